// The Photonfocus camera's by-name accessors and its property page: filling it and applying it.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbPhotonFocusCamera.h"
#include "TbPhotonFocusPage.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

namespace {
// The page has a single external sync switch, so it knows two modes: this one and 0.
constexpr ULONG SYNC_EXTERNAL = 3;
}  // namespace

// The overload handles the names whose settings are bool; other names go on to the base class.
// Names are looked up through Name(), so a name table passed to the constructor changes what is
// matched here. The setters store the value, and an update sends it later.
ULONG TbPhotonFocusCamera::SetParameter(const TbString& aName, bool aValue) {
  if (aName == Name(PF_NAME_HIGH_GAIN)) return SetHighGainActive(aValue);
  if (aName == Name(PF_NAME_LUT_ENABLED)) return SetLUTEnabled(aValue);
  if (aName == Name(PF_NAME_CLOCK_SOURCE)) return SetClockSource(aValue);
  if (aName == Name(PF_NAME_CLOCK_INVERT)) return SetClockInvert(aValue);
  if (aName == Name(PF_NAME_SKIM)) return SetSkim(aValue);
  if (aName == Name(PF_NAME_CONSTANT_FRAME_RATE)) return SetConstantFrameRate(aValue);
  if (aName == Name(PF_NAME_NON_VOLATILE_LUT)) return SetNonVolatileLUT(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}
// Answers from the stored settings without asking the camera, so a value set but not yet sent is
// already returned.
ULONG TbPhotonFocusCamera::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == Name(PF_NAME_HIGH_GAIN)) return GetHighGainActive(aValue);
  if (aName == Name(PF_NAME_LUT_ENABLED)) return GetLUTEnabled(aValue);
  if (aName == Name(PF_NAME_CLOCK_SOURCE)) return GetClockSource(aValue);
  if (aName == Name(PF_NAME_CLOCK_INVERT)) return GetClockInvert(aValue);
  if (aName == Name(PF_NAME_SKIM)) return GetSkim(aValue);
  if (aName == Name(PF_NAME_CONSTANT_FRAME_RATE)) return GetConstantFrameRate(aValue);
  if (aName == Name(PF_NAME_NON_VOLATILE_LUT)) return GetNonVolatileLUT(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}
// SetActiveLUT refuses an index at or above the camera's table count, so this can fail where the
// bool settings do not.
ULONG TbPhotonFocusCamera::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == Name(PF_NAME_ACTIVE_LUT)) return SetActiveLUT(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}
ULONG TbPhotonFocusCamera::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == Name(PF_NAME_ACTIVE_LUT)) return GetActiveLUT(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}
ULONG TbPhotonFocusCamera::SetParameter(const TbString& aName, USHORT aValue) {
  if (aName == Name(PF_NAME_LINE_PAUSE)) return SetLinePause(aValue);
  if (aName == Name(PF_NAME_LINLOG)) return SetLinLog(aValue);
  if (aName == Name(PF_NAME_LINLOG2L)) return SetLinLog2L(aValue);
  if (aName == Name(PF_NAME_LINLOG2H)) return SetLinLog2H(aValue);
  // The cast selects the base overload for LONGLONG; the USHORT is widened without loss.
  return TbCameraLink::SetParameter(aName, static_cast<LONGLONG>(aValue), false);
}
ULONG TbPhotonFocusCamera::GetParameter(const TbString& aName, USHORT& aValue) const {
  if (aName == Name(PF_NAME_LINE_PAUSE)) return GetLinePause(aValue);
  if (aName == Name(PF_NAME_LINLOG)) return GetLinLog(aValue);
  if (aName == Name(PF_NAME_LINLOG2L)) return GetLinLog2L(aValue);
  if (aName == Name(PF_NAME_LINLOG2H)) return GetLinLog2H(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}
ULONG TbPhotonFocusCamera::SetParameter(const TbString& aName, float aValue) {
  if (aName == Name(PF_NAME_LINLOG2F)) return SetLinLog2F(aValue);
  // Widened to double to reach the base overload for floating-point values.
  return TbCameraLink::SetParameter(aName, static_cast<double>(aValue), false);
}
ULONG TbPhotonFocusCamera::GetParameter(const TbString& aName, float& aValue) const {
  if (aName == Name(PF_NAME_LINLOG2F)) return GetLinLog2F(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// Adds the base class's pages first, then fills a page of its own from the current settings. The
// page works on copies, and nothing returns to the camera object before OnApply.
ULONG TbPhotonFocusCamera::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Must precede the construction of the page, so that its dialog template is looked up in the
  // plug-in's resources and not in the host's.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbPhotonFocusPage(this);
  // Without this flag the tab would show the template's caption instead of pszTitle.
  lPage->m_psp.dwFlags |= PSP_USETITLE;
  lPage->m_psp.pszTitle = mModelName.c_str_ascii();
  lPage->mLUTCount = static_cast<int>(mLUTCount);
  lPage->mActiveLUT = mActiveLUT;
  lPage->mNonVolatileLUT = mNonVolatileLUT ? TRUE : FALSE;
  lPage->mLUTs = mLUTData;
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  lPage->mExposureTime = lExposure;
  double lRate = 0.0;
  GetFrameRate(lRate);
  const TbCameraLimits& lLimits = GetLimits();
  // The page works with the frame time in milliseconds, the inverse of the rate, so the limits
  // change places: a highest rate of 20000 gives a minimum of 0.05 and a lowest rate of 1 gives a
  // maximum of 1000.
  lPage->mFrameTime = 1000.0 / lRate;
  lPage->mFrameTimeMin = 1000.0 / lLimits.mMaxFrameRate;
  lPage->mFrameTimeMax = 1000.0 / lLimits.mMinFrameRate;
  lPage->mExposureMin = lLimits.mMinExposureTime;
  lPage->mExposureMax = lLimits.mMaxExposureTime;
  // The offset DAC takes only the limits' range.
  lPage->mGlobalOffsetMin = static_cast<UINT>(std::max(0, static_cast<int>(lLimits.mMinOffset)));
  // Clamped at 0 before the cast, since a negative limit would turn into a huge UINT: -1 would
  // become 4294967295.
  lPage->mGlobalOffsetMax = static_cast<UINT>(std::max(0, static_cast<int>(lLimits.mMaxOffset)));
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  lPage->mExternalSync = lMode == SYNC_EXTERNAL ? TRUE : FALSE;
  bool lFlip = false;
  GetImageFlip(lFlip);
  lPage->mImageFlip = lFlip ? TRUE : FALSE;
  lPage->mLinePause = mLinePause;
  lPage->mHighGainActive = mHighGainActive ? TRUE : FALSE;
  lPage->mLUTEnabled = mLUTEnabled ? TRUE : FALSE;
  lPage->mClockSource = mClockSource ? TRUE : FALSE;
  lPage->mClockInvert = mClockInvert ? TRUE : FALSE;
  lPage->mSkim = mSkim ? TRUE : FALSE;
  lPage->mConstantFrameRate = mConstantFrameRate ? TRUE : FALSE;
  lPage->mLinLog = mLinLog;
  lPage->mLinLog2L = mLinLog2L;
  lPage->mLinLog2H = mLinLog2H;
  lPage->mLinLog2F = mLinLog2F;
  SHORT lOffset = 0;
  GetOffset(1, lOffset);
  lPage->mGlobalOffset = static_cast<UINT>(lOffset);
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can tell this page from the base class's pages.
  mPage = lPage;
  return TB_RESULT_OK;
}

// Takes the page's values into the settings, sends the differences unless the sheet only stores,
// then writes the timing in force back to the page.
ULONG TbPhotonFocusCamera::OnApply(void* aPage) {
  if (aPage != mPage || mPage == nullptr) return TbCameraLink::OnApply(aPage);
  // A multicast slave does not control the camera, so applying succeeds without touching the
  // settings.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbPhotonFocusPage& lPage = *mPage;
  // Every value is taken; the first one refused is reported and nothing is sent.
  ULONG lRefused = TB_RESULT_OK;
  // Keeps the first refusal. The setter runs as the argument, before this body, so later values
  // are still stored after one has been refused.
  const auto lTake = [&](ULONG aResult) {
    if (lRefused == TB_RESULT_OK && aResult != TB_RESULT_OK) lRefused = aResult;
  };
  lTake(SetExposureTime(lPage.mExposureTime));
  // Back from milliseconds to a rate: 0.05 gives 20000.
  lTake(SetFrameRate(1000.0 / lPage.mFrameTime));
  lTake(SetSynchronizationMode(lPage.mExternalSync ? SYNC_EXTERNAL : 0));
  lTake(SetImageFlip(lPage.mImageFlip != FALSE));
  // Capped before the narrowing cast, which would otherwise wrap 65537 to 1; SetLinePause then
  // checks the real range.
  lTake(SetLinePause(static_cast<USHORT>(std::min<UINT>(lPage.mLinePause, 0xFFFF))));
  lTake(SetHighGainActive(lPage.mHighGainActive != FALSE));
  lTake(SetLUTEnabled(lPage.mLUTEnabled != FALSE));
  lTake(SetClockSource(lPage.mClockSource != FALSE));
  lTake(SetClockInvert(lPage.mClockInvert != FALSE));
  lTake(SetSkim(lPage.mSkim != FALSE));
  lTake(SetConstantFrameRate(lPage.mConstantFrameRate != FALSE));
  lTake(SetLinLog(static_cast<USHORT>(lPage.mLinLog)));
  lTake(SetLinLog2L(static_cast<USHORT>(lPage.mLinLog2L)));
  lTake(SetLinLog2H(static_cast<USHORT>(lPage.mLinLog2H)));
  lTake(SetLinLog2F(lPage.mLinLog2F));
  lTake(SetOffset(1, static_cast<SHORT>(static_cast<USHORT>(lPage.mGlobalOffset))));
  // Assigned directly, because SetActiveLUT refuses even index 0 on a camera without tables and
  // would fail the whole apply.
  if (lPage.mActiveLUT < LUT_TABLES) mActiveLUT = lPage.mActiveLUT;
  mNonVolatileLUT = lPage.mNonVolatileLUT != FALSE;
  mLUTData = lPage.mLUTs;
  // The values accepted so far stay stored, so a later update will send them.
  if (lRefused != TB_RESULT_OK) return lRefused;
  // LocalUpdate(false) sends just what differs from the state last known to be in the camera.
  const ULONG lResult = tbcamlib::SheetStoresOnly(mPage) ? TB_RESULT_OK : LocalUpdate(false);
  // Read again because LocalUpdate may have replaced exposure and frame rate by what the camera
  // reported after they were sent.
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  lPage.mExposureTime = lExposure;
  double lRate = 0.0;
  GetFrameRate(lRate);
  lPage.mFrameTime = 1000.0 / lRate;
  return lResult;
}
