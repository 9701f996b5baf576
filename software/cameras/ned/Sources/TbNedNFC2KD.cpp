/*
 * Drives a one-tap grey line-scan camera through short text commands, keeping its settings in the
 * TbCameraLink parameters. The constructor sets starting values and, unless the grabber is a
 * multicast slave, resets the camera. LocalUpdate sends the stored values; InternalUpdate and
 * OnApply both go through it, so the command order is kept in one place. AddPropertyPage copies
 * the stored values into a new page and remembers it in mPage, by which OnApply recognises that
 * page and copies the edits back.
 */
#include "TbNedNFC2KD.h"

#include <cstdio>

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbNEDNFC2KDPage.h"
#include "TbNedCommand.h"
#include "TbNedVendor.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

namespace {

TbCameraLimits Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 1;
  lLimits.mSupportedImageTypes[1] = 0;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 2048;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16384;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 2047;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 16383;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 1;
  // The gain and offset ranges equal GAIN_MAX and OFFSET_MAX of the page; change them together.
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 407;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 15;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  // Indexed by synchronisation mode: 0 and 2 are supported, the two that ControlCommandOf and the
  // page tell apart.
  const ULONG lModes[5] = {1, 0, 1, 0, 0};
  for (int lMode = 0; lMode < 5; ++lMode) lLimits.mSupportedSyncModes[lMode] = lModes[lMode];
  lLimits.mMinExposureTime = 1;
  lLimits.mMaxExposureTime = 2;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 1.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 1 taps"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 1 taps"), 0x410002, 1);
  return lLimits;
}

const TbCameraLimits sLimits = Limits();

const TbModelCreator<> sNFC2KDCreator("NED NFC2KD", NED_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbNedNFC2KD(aGrabber);
});

constexpr LONGLONG NORMALIZED = 0x100000;
constexpr LONGLONG PACKED = 0x400000;

}  // namespace

TbNedNFC2KD::TbNedNFC2KD(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, sLimits, true, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mPage(nullptr) {
  // An error from the base constructor is left in place for the caller to find; going on would
  // erase it in ClearErrorInfo below.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetTapQuantity(1);
  SetImageType(0);
  SetPixelType(0x10001);
  if (!GetGrabber().IsMulticastSlave()) {
    TbDevice& lDevice = GetGrabber().GetDevice();
    lDevice.ConfigPort(1, TbString("8N1-9600"));
    // Old bytes are dropped before sending, or an earlier "OK" could pass for the answer to the
    // reset.
    lDevice.ResetAnswerQueue(1);
    tbned::SendCommandCheckOK(*this, "z\r");
  }
  ClearErrorInfo();
}

TbNedNFC2KD::~TbNedNFC2KD() = default;

const char* TbNedNFC2KD::OutputCommandOf(LONGLONG aPixelType) {
  // Both flags are masked off before the comparison: 0x410002 and 0x110002 become 0x10002 and give
  // "v1\r", while 0x10001 gives "v0\r".
  return (aPixelType & ~(NORMALIZED | PACKED)) == 0x10001 ? "v0\r" : "v1\r";
}

const char* TbNedNFC2KD::ControlCommandOf(ULONG aSynchronizationMode) {
  return aSynchronizationMode == 2 ? "t1\r" : "t0\r";
}

ULONG TbNedNFC2KD::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  GetGrabber().GetDevice().ResetAnswerQueue(1);
  ULONG lResult = TB_RESULT_OK;
  LONGLONG lPixelType = 0;
  if ((lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  // A failure here or below returns at once, so settings already accepted stay in force and the
  // later ones are not sent.
  if ((lResult = tbned::SendCommandCheckOK(*this, OutputCommandOf(lPixelType))) != TB_RESULT_OK) return lResult;
  char lText[16];
  SHORT lValue = 0;
  GetGain(1, lValue);
  // Gain 407 becomes "g407\r". The largest USHORT gives seven characters and a terminator, which
  // fits the 16 bytes.
  std::snprintf(lText, sizeof lText, "g%u\r", static_cast<unsigned>(static_cast<USHORT>(lValue)));
  if ((lResult = tbned::SendCommandCheckOK(*this, lText)) != TB_RESULT_OK) return lResult;
  GetOffset(1, lValue);
  std::snprintf(lText, sizeof lText, "o%u\r", static_cast<unsigned>(static_cast<USHORT>(lValue)));
  if ((lResult = tbned::SendCommandCheckOK(*this, lText)) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  return tbned::SendCommandCheckOK(*this, ControlCommandOf(lMode));
}

ULONG TbNedNFC2KD::InternalUpdate(bool aFlag) const {
  // Kept as a separate statement so that the commands have finished before GetLastError is read
  // for the call below.
  const ULONG lOwn = LocalUpdate(aFlag);
  return tbcamlib::UpdateAfterOwnSettings(*this, lOwn, GetLastError(),
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}

ULONG TbNedNFC2KD::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Needed before the page is created, so that its dialog template is looked up in this module and
  // not in the host program.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbNEDNFC2KDPage(this);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  lPage->mControlMode = lMode == 2 ? 1 : 0;
  SHORT lValue = 0;
  GetGain(1, lValue);
  lPage->mGain = lValue;
  GetOffset(1, lValue);
  lPage->mOffset = lValue;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbNedNFC2KD::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // A slave returns before the setters, so edits made on its page are not stored either.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  // TbNedPage::OnOK has validated the fields before calling here. Any index but 1, including -1
  // for no selection, gives mode 0.
  SetSynchronizationMode(mPage->mControlMode == 1 ? 2 : 0);
  SetGain(1, mPage->mGain);
  SetOffset(1, mPage->mOffset);
  if (tbned::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
