// The QZ52's page hooks.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbVolmoQZ52.h"
#include "TbVolmoQZ52Page.h"
#include "Win32Error.h"

// Fills a new page from the current settings and adds it to the sheet. The members must be set
// before the page is shown, because its first data exchange copies them to the controls.
ULONG TbVolmoQZ52::AddPropertyPage(void* aSheet) {
  if (TbVolmoCamera::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Makes MFC look for the dialog template in this module while the page is constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbVolmoQZ52Page(this);
  ULONG lExposure = 0;
  ULONG lDecimal = 0;
  GetExposureTime(lExposure);
  GetExposureTimeDecimal(lDecimal);
  // The second part counts thousandths of a microsecond: 1500 and 250 give 1500.25.
  lPage->mExposureTime = lExposure + lDecimal / 1000.0;
  double lRate = 0.0;
  GetFrameRate(lRate);
  // The page edits whole frames per second, so 7.5 is shown as 7.
  lPage->mFrameRate = static_cast<int>(lRate);
  ULONG lMode = 0;
  bool lMaximum = false;
  GetSynchronizationMode(lMode);
  GetMaximumExposureTime(lMaximum);
  // Folds two settings into one list index. Mode 3 gives 2, or 4 with maximum exposure; free run
  // gives 0 or 1.
  lPage->mControlMode = lMode == 2 ? (lMaximum ? 4 : 3) : lMode == 3 ? (lMaximum ? 4 : 2) : (lMaximum ? 1 : 0);
  SHORT lValue = 0;
  GetGain(sLeftIndex, lValue);
  // Gains are stored in tenths, so -15 is shown as -1.5.
  lPage->mLeftGain = lValue / 10.0;
  GetGain(sRightIndex, lValue);
  lPage->mRightGain = lValue / 10.0;
  GetOffset(sLeftIndex, lValue);
  lPage->mLeftOffset = lValue;
  GetOffset(sRightIndex, lValue);
  lPage->mRightOffset = lValue;
  bool lCalibration = false;
  GetAutomaticGainCalibration(lCalibration);
  lPage->mGainCalibration = lCalibration ? TRUE : FALSE;
  GetAutomaticOffsetCalibration(lCalibration);
  lPage->mOffsetCalibration = lCalibration ? TRUE : FALSE;
  USHORT lVideoMode = 0;
  GetTestPattern(lVideoMode);
  lPage->mVideoMode = lVideoMode;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can recognise its own page.
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbVolmoQZ52::OnApply(void* aPropertyPage) {
  // Pages added by the base class come through the same hook and are passed on to it.
  if (aPropertyPage != mPage || mPage == nullptr) return TbVolmoCamera::OnApply(aPropertyPage);
  // A multicast slave reports success without taking over the page's values.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbVolmoQZ52Page& lPage = *mPage;
  ULONG lWhole = 0;
  ULONG lThousandths = 0;
  tbvolmo::SplitExposure(lPage.mExposureTime, lWhole, lThousandths);
  SetExposureTime(lWhole);
  SetExposureTimeDecimal(lThousandths);
  SetFrameRate(static_cast<double>(lPage.mFrameRate));
  // Cleared up front, so that just cases 1 and 4 have to switch it on.
  SetMaximumExposureTime(false);
  switch (lPage.mControlMode) {
    case 1: SetMaximumExposureTime(true); SetSynchronizationMode(0); break;
    case 2: SetSynchronizationMode(3); break;
    case 3: SetSynchronizationMode(2); break;
    case 4: SetMaximumExposureTime(true); SetSynchronizationMode(3); break;
    default: SetSynchronizationMode(0); break;
  }
  SetGain(sLeftIndex, tbvolmo::GainTenths(lPage.mLeftGain));
  SetGain(sRightIndex, tbvolmo::GainTenths(lPage.mRightGain));
  SetOffset(sLeftIndex, lPage.mLeftOffset);
  SetOffset(sRightIndex, lPage.mRightOffset);
  SetTestPattern(static_cast<USHORT>(lPage.mVideoMode));
  // When the sheet is only to store, the values stay in the settings and LocalUpdate is not run.
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
