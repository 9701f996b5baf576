/*
 * Runs the 4020 by translating between an exposure time in µs and the camera's counter, which
 * falls as the time grows. The constructor fills the parameters from the camera's replies through
 * ReadBack; LocalUpdate sends them back, from InternalUpdate or from an applied property page.
 * AddPropertyPage copies the parameters into the page and remembers it in mPage, and OnApply uses
 * that pointer to recognise its own page and take the values back. Saving and loading wrap the
 * frame's work and add an element that marks the document.
 */
#include "TbSVSVistek4020.h"

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbSVSVistek4020Page.h"
#include "TbSVSVistekProtocol.h"
#include "TbSVSVistekVendor.h"
#include "TbStartingLimits.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

namespace {

using tbsvsvistek::CHANNEL;

constexpr const char* DISPLAY_NAME = "SVS Vistek 4020";
// The counter of a zero exposure, and the length of one counter step in µs.
constexpr LONG COUNTER_ZERO = 2069;
// CounterOf divides by this and ExposureTimeOf multiplies by it, so both directions must share the
// one constant.
constexpr ULONG STEP = 61;

// Built before the creator, as the plug-in's registration order has it.
const TbString sElementKey("svs_vistek_4020");

// The lambda runs when a camera is made for a grabber, so the limits are built anew for that
// camera.
const TbModelCreator<> s4020Creator(DISPLAY_NAME, SVS_VISTEK_VENDOR_NAME, [](TbGrabber* aGrabber) {
  const TbCameraLimits lLimits = TbSVSVistek4020::Limits();
  return new (__FILE__, __LINE__) TbSVSVistek4020(aGrabber, lLimits);
});

}  // namespace

TbCameraLimits TbSVSVistek4020::Limits() {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 2048;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 2048;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 2048;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 2048;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 511;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 1023;
  lLimits.mMinExposureTime = 61;
  // Higher than the counter can express: counter 0 stands for 2069 * 61 = 126209 µs, so times from
  // there up to 127634 are accepted and sent as counter 0.
  lLimits.mMaxExposureTime = 127634;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 1 taps"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 1 taps"), 0x410002, 1);
  return lLimits;
}

// Times from 2070 steps on would give a counter below zero, which the camera cannot take: they
// get the camera's longest exposure, counter 0.
ULONG TbSVSVistek4020::CounterOf(ULONG aExposureTime) {
  // Works in signed LONG so that a long time shows as a negative number instead of wrapping. 32582
  // / 61 is 534, giving counter 1535; 127634 / 61 is 2092, giving -23 and so 0.
  const LONG lCounter = COUNTER_ZERO - static_cast<LONG>(aExposureTime / STEP);
  return lCounter < 0 ? 0 : static_cast<ULONG>(lCounter);
}

// Inverse of CounterOf up to the rounding to whole steps: 1000 µs becomes counter 2053, which
// reads back as 976 µs.
LONG TbSVSVistek4020::ExposureTimeOf(ULONG aCounter) {
  return (COUNTER_ZERO - static_cast<LONG>(aCounter)) * static_cast<LONG>(STEP);
}

TbSVSVistek4020::TbSVSVistek4020(TbGrabber* aGrabber, const TbCameraLimits& aLimits)
    : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mPage(nullptr) {
  // Leaves a base constructor's error in place, which ClearErrorInfo at the end would otherwise
  // remove.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetImageType(1);
  SetPixelType(GetLimits().GetPixelTypeID(0));
  SetTapQuantity(GetLimits().mMinTapQuantity);
  // A slave does not question the camera and keeps the values set so far.
  if (!GetGrabber().IsMulticastSlave()) ReadBack();
  // A missing reply or a refused value during the read-back does not count as a failed creation.
  ClearErrorInfo();
}

TbSVSVistek4020::~TbSVSVistek4020() = default;

// What the camera reports; a field that is missing or not hexadecimal takes its own value.
// Nothing received keeps the frame's values.
void TbSVSVistek4020::ReadBack() {
  // Nothing has set up the port yet when the constructor gets here, so this precedes the first
  // command.
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ConfigPort(tbsvsvistek::PORT, TbString(tbsvsvistek::LINE));
  TbString lReply;
  if (tbsvsvistek::ReadBack(lDevice, 'C', lReply)) {
    USHORT lValue = 0;
    SetGain(CHANNEL, tbsvsvistek::ReadHexField(lReply, "Gain1", lValue) ? LONG{lValue} : 48);
    SetOffset(CHANNEL, tbsvsvistek::ReadHexField(lReply, "Offset1", lValue) ? LONG{lValue} : 49);
    // The reply holds a counter, which is turned into µs before it reaches the parameter: "05FF"
    // is 1535 and gives 534 * 61 = 32574. The fallback 32582 is already a time.
    SetExposureTime(static_cast<ULONG>(
        tbsvsvistek::ReadHexField(lReply, "Expocounter", lValue) ? ExposureTimeOf(lValue) : 32582));
    if (tbsvsvistek::ReadHexField(lReply, "CamMode", lValue)) {
      SetSynchronizationMode(tbsvsvistek::SynchronizationModeOf(lValue));
      SetBinningX(1);
      SetBinningY(1);
    }
    // The exception among the numeric fields: a missing frame rate sets no substitute and leaves
    // the parameter alone.
    if (tbsvsvistek::ReadHexField(lReply, "Frames/s", lValue)) SetFrameRate(static_cast<double>(lValue));
  }
  if (tbsvsvistek::ReadBack(lDevice, 'I', lReply)) {
    // The result is not checked; without the field the serial number stays as it was.
    tbsvsvistek::GetReplyField(lReply, TbString("Serial no."), mSerialNumber);
  }
}

// Sends offset, gain, counter and mode, but does not run the frame's update. The flag has no
// effect.
ULONG TbSVSVistek4020::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  SHORT lOffset = 0;
  SHORT lGain = 0;
  ULONG lExposure = 0;
  ULONG lMode = 0;
  GetOffset(CHANNEL, lOffset);
  GetGain(CHANNEL, lGain);
  GetExposureTime(lExposure);
  GetSynchronizationMode(lMode);
  // The time is converted only here, on its way out, so the parameter keeps the user's µs value
  // unrounded. The final true has a failure recorded together with the system error.
  return tbsvsvistek::SendConfiguration(*this, lOffset, lGain, CounterOf(lExposure), tbsvsvistek::ModeByteOf(lMode),
                                        true);
}

ULONG TbSVSVistek4020::InternalUpdate(bool aFlag) const {
  // Kept as a statement of its own: the order in which arguments are evaluated is not fixed, and
  // GetLastError below must be read after the camera's settings were sent.
  const ULONG lOwn = LocalUpdate(aFlag);
  return tbcamlib::UpdateAfterOwnSettings(*this, lOwn, GetLastError(),
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}

ULONG TbSVSVistek4020::ResetCamera() { return tbsvsvistek::SendReset(GetGrabber().GetDevice()); }

// The element holds nothing: it marks the document as one for this camera.
ULONG TbSVSVistek4020::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::BeginElement(*this, aDocument, sElementKey, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  // Steps back out of the element, so that what is written next does not end up inside it.
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// The frame's part is loaded first, so when the element is refused the load fails with the
// standard parameters already taken over.
ULONG TbSVSVistek4020::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::EnterElement(*this, aDocument, sElementKey, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbSVSVistek4020::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Switches MFC to this module's state before the page is made, because the page's dialog
  // template is registered under that state.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbSVSVistek4020Page(this);
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  lPage->mExposureTime = static_cast<LONG>(lExposure);
  lPage->mExposureMin = static_cast<LONG>(GetLimits().mMinExposureTime);
  lPage->mExposureMax = static_cast<LONG>(GetLimits().mMaxExposureTime);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // Synchronisation mode 2 is list entry 1 and mode 3 is entry 2; any other mode shows as entry 0.
  // The table in OnApply is the reverse and must change along with this.
  lPage->mControlMode = lMode == 2 ? 1 : lMode == 3 ? 2 : 0;
  SHORT lValue = 0;
  GetGain(CHANNEL, lValue);
  lPage->mGain = lValue;
  GetOffset(CHANNEL, lValue);
  lPage->mOffset = lValue;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered only after the page is in the sheet; OnApply compares against it.
  mPage = lPage;
  return TB_RESULT_OK;
}

// The page's values go through the setters, the first refusal ending the apply with its error;
// they are sent at once unless the sheet only stores.
ULONG TbSVSVistek4020::OnApply(void* aPropertyPage) {
  // Must come before the comparison with mPage: while no page exists mPage is null too, so a null
  // argument would match it and be dereferenced below.
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const ULONG lModes[3] = {0, 2, 3};
  // An index outside 0 .. 2, such as the -1 of an empty selection, becomes mode 0 instead of
  // reading past the table.
  const ULONG lMode = mPage->mControlMode >= 0 && mPage->mControlMode < 3 ? lModes[mPage->mControlMode] : 0;
  // The setters run one after another without undoing: if the gain is refused, the new exposure
  // time and mode are already in the parameters, though nothing has been sent.
  ULONG lResult = SetExposureTime(static_cast<ULONG>(mPage->mExposureTime));
  if (lResult == TB_RESULT_OK) lResult = SetSynchronizationMode(lMode);
  if (lResult == TB_RESULT_OK) lResult = SetGain(CHANNEL, static_cast<SHORT>(mPage->mGain));
  if (lResult == TB_RESULT_OK) lResult = SetOffset(CHANNEL, static_cast<SHORT>(mPage->mOffset));
  if (lResult != TB_RESULT_OK) return lResult;
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  // Only the camera's four commands go out here; the frame's update is not run.
  return LocalUpdate(false);
}

ULONG TbSVSVistek4020::GetVendor(TbString& aVendor) {
  aVendor = SVS_VISTEK_VENDOR_TEXT;
  return TB_RESULT_OK;
}

ULONG TbSVSVistek4020::GetSerialNumber(TbString& aSerialNumber) {
  aSerialNumber = mSerialNumber;
  return TB_RESULT_OK;
}
