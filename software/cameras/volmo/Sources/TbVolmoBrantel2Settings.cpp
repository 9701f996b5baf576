// The Brantel 2's property page: filled from the camera, applied to it.
#include <cmath>

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbVolmoBrantel2.h"
#include "TbVolmoBrantel2Page.h"
#include "TbVolmoExposureModes.h"
#include "Win32Error.h"

// Copies the stored settings into a new page; the camera itself is not queried here. Where a
// calibration is on, the page reads the live value when its dialog opens.
ULONG TbVolmoBrantel2::AddPropertyPage(void* aSheet) {
  if (TbVolmoCamera::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__, 0);
  }
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbVolmoBrantel2Page(this);
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  ULONG lDecimal = 0;
  GetExposureTimeDecimal(lDecimal);
  // Joins the whole µs and the thousandths into one number: 197 and 50 are shown as 197.05.
  lPage->mExposureTime = static_cast<float>(lExposure + lDecimal / 1000.0);
  double lLineRate = 0.0;
  GetFrameRate(lLineRate);
  lPage->mLineRate = static_cast<int>(lLineRate);
  ULONG lSynchronization = 0;
  GetSynchronizationMode(lSynchronization);
  bool lMaximum = false;
  GetMaximumExposureTime(lMaximum);
  // Three separate settings make up one control mode, and OnApply splits the chosen item into the
  // same three.
  lPage->mControlMode =
      tbvolmo::PageItemOfCameraMode(tbvolmo::CameraModeOf(lSynchronization, lMaximum, mExternalPixelReset));
  SHORT lGain = 0;
  GetGain(sAnalogGainIndex, lGain);
  // The page works with the gain as a decimal while the camera object holds tenths, so a stored 15
  // is shown as 1.5 and GainTenths turns it back in OnApply.
  lPage->mAnalogGain = lGain / 10.0;
  GetGain(sDigitalGainIndex, lGain);
  lPage->mDigitalGain = lGain;
  SHORT lOffset = 0;
  GetOffset(sAnalogOffsetIndex, lOffset);
  lPage->mOffset = lOffset;
  bool lCalibration = false;
  GetAutomaticGainCalibration(lCalibration);
  lPage->mGainCalibration = lCalibration ? 1 : 0;
  GetAutomaticOffsetCalibration(lCalibration);
  lPage->mOffsetCalibration = lCalibration ? 1 : 0;
  USHORT lVideoMode = 0;
  GetTestPattern(lVideoMode);
  lPage->mVideoMode = lVideoMode;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  mPage = lPage;
  return TB_RESULT_OK;
}

// Stores the page's values and, unless the sheet only stores, sends them. It reads the page's
// members, not its controls, so the page must have run UpdateData(TRUE) beforehand, as its OnOK
// does.
ULONG TbVolmoBrantel2::OnApply(void* aPropertyPage) {
  if (aPropertyPage != mPage || mPage == nullptr) return TbVolmoCamera::OnApply(aPropertyPage);
  // On a multicast slave the page's values are dropped without being stored, and the caller still
  // gets success.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbVolmoBrantel2Page& lPage = *mPage;
  ApplyExposure(lPage.mExposureTime);
  SetFrameRate(static_cast<double>(lPage.mLineRate));
  ULONG lSynchronization = 0;
  bool lMaximum = false;
  bool lPixelReset = false;
  tbvolmo::SettingsOfPageItem(lPage.mControlMode, lSynchronization, lMaximum, lPixelReset);
  SetExternalPixelReset(lPixelReset);
  SetMaximumExposureTime(lMaximum);
  SetSynchronizationMode(lSynchronization);
  SetGain(sAnalogGainIndex, tbvolmo::GainTenths(lPage.mAnalogGain));
  SetGain(sDigitalGainIndex, lPage.mDigitalGain);
  SetOffset(sAnalogOffsetIndex, lPage.mOffset);
  SetTestPattern(static_cast<USHORT>(lPage.mVideoMode));
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  // Sends only this model's commands; the rest of the update chain is not run from here.
  return LocalUpdate(false);
}
