/*
 * Holds what the Basler settings pages share: two combo boxes, change tracking, the apply sequence
 * and the exchange of the timing fields. Applying runs from OnApply through OnOK, which reads the
 * controls, hands the page to the camera and records success in mApplied.
 */
#include "TbBaslerSettingsPage.h"

#include "MfcDataExchange.h"
#include "TbCameraInterface.h"
#include "TbResultCodes.h"

// The order matches the synchronisation modes 0 to 4, so the index needs no conversion.
TbControlTemplate tbbasler::ControlModeBox(int aId) {
  return tbmfc::ComboBox(aId, {"Free-Run, Programmable", "Free-Run, Edge-Controlled", "Ex Sync, Level-Controlled",
                               "Ex Sync, Programmable", "Ex Sync, Edge-Controlled"});
}

TbControlTemplate tbbasler::DigitalShiftBox(int aId) {
  return tbmfc::ComboBox(aId, {"No Digital Shift", "Shift by one", "Shift by two", "Shift by three"});
}

TbBaslerSettingsPage::TbBaslerSettingsPage(UINT aTemplate, TbCameraInterface* aCamera)
    : CPropertyPage(aTemplate), mCamera(aCamera) {}

TbBaslerSettingsPage::~TbBaslerSettingsPage() = default;

BOOL TbBaslerSettingsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  InitControls();
  // Set last, because filling the edit fields sends change notifications that must not mark the
  // page as modified.
  mInitialized = true;
  return TRUE;
}

void TbBaslerSettingsPage::OnChange() {
  if (mInitialized) SetModified(TRUE);
}

void TbBaslerSettingsPage::OnOK() {
  // Cleared first, so that a failed attempt cannot report the success of an earlier one.
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  AfterApply();
  mApplied = true;
  CPropertyPage::OnOK();
}

// OnOK returns nothing, so mApplied carries its outcome; FALSE keeps the property sheet open.
BOOL TbBaslerSettingsPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}

void TbBaslerSettingsPage::ExchangeTiming(CDataExchange* aExchange, int aModeId, int aExposureId, int aRateId,
                                          int& aMode, ULONG& aExposure, double& aRate) {
  const TbCameraLimits& lLimits = mCamera->GetLimits();
  DDX_CBIndex(aExchange, aModeId, aMode);
  DDX_Text(aExchange, aExposureId, aExposure);
  DDV_MinMaxULong(aExchange, aExposure, lLimits.mMinExposureTime, lLimits.mMaxExposureTime);
  DDX_Text(aExchange, aRateId, aRate);
  // The rate's bounds are whole numbers: 3.14 .. 400000 shows as 3 .. 400000.
  DDV_MinMaxDouble(aExchange, aRate, static_cast<double>(static_cast<ULONG>(lLimits.mMinFrameRate)),
                   static_cast<double>(static_cast<ULONG>(lLimits.mMaxFrameRate)));
}
