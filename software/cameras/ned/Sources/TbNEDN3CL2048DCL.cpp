/*
 * Registers a camera model and keeps its gains and offsets in step with the hardware through short
 * text commands on serial port 1. Values start as constructor defaults or come from the property
 * page, are stored through the base class's setters, and are read back by LocalUpdate, which sends
 * them one by one. InternalUpdate does the same before the base class's own update. On a multicast
 * slave the constructor, LocalUpdate and OnApply return before any serial traffic.
 */
#include "TbNEDN3CL2048DCL.h"

#include <string>

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbNEDN3CL2048DCLPage.h"
#include "TbNedCommand.h"
#include "TbNedVendor.h"
#include "TbResultCodes.h"

namespace {

const TbModelCreator<> sN3CL2048DCLCreator("NED N3CL2048DCL", NED_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbNEDN3CL2048DCL(aGrabber);
});

TbCameraLimits Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 1;
  lLimits.mSupportedImageTypes[1] = 0;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 4096;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16384;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 2048;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 16384;
  // An equal minimum and maximum pins a setting to one value, here no decimation; taps, black
  // level and digital shift are pinned the same way.
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 3;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 1023;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 15;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  // Indexed by synchronization mode: only mode 2 is supported, the one the constructor selects.
  const ULONG lModes[5] = {0, 0, 1, 0, 0};
  for (int lMode = 0; lMode < 5; ++lMode) lLimits.mSupportedSyncModes[lMode] = lModes[lMode];
  lLimits.mMinExposureTime = 1;
  lLimits.mMaxExposureTime = 0xFFFFFFFF;
  lLimits.mMinFrameRate = 0.01;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("RGB 24, 1 tap"), 0x420002, 1);
  return lLimits;
}

}  // namespace

TbNEDN3CL2048DCL::TbNEDN3CL2048DCL(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, Limits(), false, true, 1, true, false, true, false, true, false, true, false, true,
                   false, true, false, 0, true, 0, true),
      mPage(nullptr) {
  // Defaults come before the multicast check so that a slave's object holds them too.
  SetImageType(0);
  SetSynchronizationMode(2);
  SetSizeX(2048);
  for (USHORT lChannel : {sRedGain, sGreenGain, sBlueGain}) SetGain(lChannel, 240);
  for (USHORT lChannel : {sRedOffset, sGreenOffset, sBlueOffset}) SetOffset(lChannel, 5);
  SetExposureTime(1);
  SetFrameRate(1.0);
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  TbDevice& lDevice = GetGrabber().GetDevice();
  // The port is configured and its answer queue reset before the first command, because
  // ResetCamera waits for an OK on this port.
  lDevice.ConfigPort(1, TbString("8N1-9600"));
  lDevice.ResetAnswerQueue(1);
  // A constructor returns no code, so after a failed reset the recorded error is left for the
  // caller to read.
  if (ResetCamera() == TB_RESULT_OK) ClearErrorInfo();
}

TbNEDN3CL2048DCL::~TbNEDN3CL2048DCL() = default;

ULONG TbNEDN3CL2048DCL::ResetCamera() { return tbned::SendCommandAndWaitOK(*this, "z\r"); }

// Sends three gains, then three offsets, each waiting for its OK. The first failure ends the
// update, so the camera may already hold the earlier values.
ULONG TbNEDN3CL2048DCL::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  GetGrabber().GetDevice().ResetAnswerQueue(1);
  struct Command {
    char mLetter;
    bool mGain;
    USHORT mChannel;
  };
  for (const Command& lCommand : {Command{'r', true, sRedGain}, Command{'g', true, sGreenGain},
                                  Command{'b', true, sBlueGain}, Command{'q', false, sRedOffset},
                                  Command{'o', false, sGreenOffset}, Command{'p', false, sBlueOffset}}) {
    SHORT lValue = 0;
    if (lCommand.mGain) {
      GetGain(lCommand.mChannel, lValue);
    } else {
      GetOffset(lCommand.mChannel, lValue);
    }
    // The 16-bit value as unsigned decimal.
    const std::string lText = lCommand.mLetter + std::to_string(static_cast<USHORT>(lValue)) + "\r";
    // A red gain of 240 goes out as "r240\r", a green offset of 5 as "o5\r".
    const ULONG lResult = tbned::SendCommandAndWaitOK(*this, lText.c_str());
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}

ULONG TbNEDN3CL2048DCL::InternalUpdate(bool aFlag) const {
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) return lResult;
  return TbCameraLink::InternalUpdate(aFlag);
}

ULONG TbNEDN3CL2048DCL::AddPropertyPage(void* aSheet) {
  const ULONG lResult = TbCameraLink::AddPropertyPage(aSheet);
  if (lResult != TB_RESULT_OK) return lResult;
  // Must precede the page's construction so that MFC looks up the dialog's resources in this
  // module, not in the host program.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbNEDN3CL2048DCLPage(this);
  SHORT lValue = 0;
  GetGain(sRedGain, lValue);
  lPage->mRedGain = lValue;
  GetGain(sGreenGain, lValue);
  lPage->mGreenGain = lValue;
  GetGain(sBlueGain, lValue);
  lPage->mBlueGain = lValue;
  GetOffset(sRedOffset, lValue);
  lPage->mRedOffset = lValue;
  GetOffset(sGreenOffset, lValue);
  lPage->mGreenOffset = lValue;
  GetOffset(sBlueOffset, lValue);
  lPage->mBlueOffset = lValue;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // OnApply recognises its own page by this pointer; until it is set, any non-null page goes to
  // the base class.
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbNEDN3CL2048DCL::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // On a slave the page's values are neither stored nor sent, yet the call succeeds.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  SetGain(sRedGain, mPage->mRedGain);
  SetGain(sGreenGain, mPage->mGreenGain);
  SetGain(sBlueGain, mPage->mBlueGain);
  SetOffset(sRedOffset, mPage->mRedOffset);
  SetOffset(sGreenOffset, mPage->mGreenOffset);
  SetOffset(sBlueOffset, mPage->mBlueOffset);
  // The setters have already run, so the new values stay in this object even when nothing is sent.
  if (tbned::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
