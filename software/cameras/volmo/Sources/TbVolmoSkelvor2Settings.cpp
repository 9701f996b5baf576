// The Skelvor 2's property page: filled from the camera, applied to it.
#include <cmath>

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbVolmoExposureModes.h"
#include "TbVolmoSkelvor2.h"
#include "TbVolmoSkelvor2Page.h"
#include "Win32Error.h"

namespace {

// A macro and not a function, so that __FILE__, __LINE__ and GetLastError are taken at the place
// that fails.
#define TB_VOLMO_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, GetLastError())

}  // namespace

// Adds the base class's pages first, then creates this model's page and fills its members from the
// stored settings. The controls do not exist yet; they get these values when the page is first
// shown.
ULONG TbVolmoSkelvor2::AddPropertyPage(void* aSheet) {
  if (TbVolmoCamera::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return TB_VOLMO_FAIL("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR);
  }
  // Makes MFC look for the dialog template in this module. It has to stand before the page is
  // constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbVolmoSkelvor2Page(this);
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  ULONG lDecimal = 0;
  GetExposureTimeDecimal(lDecimal);
  // Joins whole microseconds and thousandths: 197 and 50 become 197.05.
  lPage->mExposureTime = static_cast<float>(lExposure + lDecimal / 1000.0);
  double lLineRate = 0.0;
  GetFrameRate(lLineRate);
  lPage->mLineRate = static_cast<ULONG>(lLineRate);
  ULONG lSynchronization = 0;
  GetSynchronizationMode(lSynchronization);
  bool lMaximum = false;
  GetMaximumExposureTime(lMaximum);
  // Three separate settings, synchronization, maximum exposure and pixel reset, collapse into one
  // combo item. OnApply splits the item up again with SettingsOfPageItem.
  lPage->mControlMode = tbvolmo::PageItemOfCameraMode(tbvolmo::CameraModeOf(lSynchronization, lMaximum, mExternalPixelReset));
  SHORT lGain = 0;
  GetGain(sAnalogGain1Index, lGain);
  lPage->mAnalogGain1 = lGain / 10.0;
  GetGain(sAnalogGain2Index, lGain);
  lPage->mAnalogGain2 = lGain / 10.0;
  GetGain(sDigitalGain1Index, lGain);
  lPage->mDigitalGain1 = lGain;
  GetGain(sDigitalGain2Index, lGain);
  lPage->mDigitalGain2 = lGain;
  SHORT lOffset = 0;
  GetOffset(sAnalogOffset1Index, lOffset);
  lPage->mOffset1 = lOffset;
  GetOffset(sAnalogOffset2Index, lOffset);
  lPage->mOffset2 = lOffset;
  bool lCalibration = false;
  GetAutomaticGainCalibration(lCalibration);
  lPage->mGainCalibration = lCalibration ? 1 : 0;
  GetAutomaticOffsetCalibration(lCalibration);
  lPage->mOffsetCalibration = lCalibration ? 1 : 0;
  USHORT lVideoMode = 0;
  GetTestPattern(lVideoMode);
  lPage->mVideoMode = lVideoMode;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Kept so that OnApply can tell this page from those of the base class.
  mPropertyPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbVolmoSkelvor2::OnApply(void* aPropertyPage) {
  // A page that is not this model's own belongs to the base class and is handed on.
  if (aPropertyPage != mPropertyPage || mPropertyPage == nullptr) return TbVolmoCamera::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbVolmoSkelvor2Page& lPage = *mPropertyPage;
  ApplyExposure(lPage.mExposureTime);
  SetFrameRate(static_cast<double>(lPage.mLineRate));
  // Both flags are cleared first, so the new synchronization mode is set without a flag left over
  // from the old control mode. The flags of the chosen item follow after it.
  SetExternalPixelReset(false);
  SetMaximumExposureTime(false);
  ULONG lSynchronization = 0;
  bool lMaximum = false;
  bool lPixelReset = false;
  tbvolmo::SettingsOfPageItem(lPage.mControlMode, lSynchronization, lMaximum, lPixelReset);
  SetSynchronizationMode(lSynchronization);
  SetMaximumExposureTime(lMaximum);
  SetExternalPixelReset(lPixelReset);
  SetGain(sAnalogGain1Index, static_cast<SHORT>(tbvolmo::GainTenths(lPage.mAnalogGain1)));
  SetGain(sAnalogGain2Index, static_cast<SHORT>(tbvolmo::GainTenths(lPage.mAnalogGain2)));
  SetGain(sDigitalGain1Index, lPage.mDigitalGain1);
  SetGain(sDigitalGain2Index, lPage.mDigitalGain2);
  SetOffset(sAnalogOffset1Index, lPage.mOffset1);
  SetOffset(sAnalogOffset2Index, lPage.mOffset2);
  SetTestPattern(static_cast<USHORT>(lPage.mVideoMode));
  // In this case the settings are stored in the object and nothing is sent to the camera.
  if (tbcamlib::SheetStoresOnly(mPropertyPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
