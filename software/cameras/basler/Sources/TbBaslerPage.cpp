/*
 * Builds the dialog templates of a one-tap and a two-tap camera page and exchanges their controls
 * with the page's members. Both templates come from one builder and both pages share one message
 * map and one data exchange, with mTwoTaps deciding whether the second tap's controls take part.
 * Each listed control reports edits to OnChange of the base page, which also runs the apply
 * sequence. The control mode box offers three of the five synchronisation modes, so its index has
 * to be converted in both directions.
 */
#include "TbBaslerPage.h"

#include <vector>

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCameraInterface.h"

namespace {

using P = TbBaslerPage;

// The two templates differ in the second tap's controls and the mirror image.
TbDialogTemplate PageTemplate(UINT aId, const char* aCaption, bool aTwoTaps) {
  // The order here is the order of the controls, and each GroupBox needs its EndGroupBox. The
  // frame rate field goes without ES_NUMBER because that style would refuse a decimal point.
  std::vector<TbControlTemplate> lControls{
      tbmfc::GroupBox("Synchronization"),
      tbmfc::Label("Control Mode"),
      tbmfc::ComboBox(P::IDC_CONTROL_MODE,
                      {"Free-Run, Programmable", "Ex Sync, Level-Controlled", "Ex Sync, Programmable"}),
      tbmfc::Label("Exposure Time (\xC2\xB5s)"),
      tbmfc::Edit(P::IDC_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
      tbmfc::Label("Frame Rate"),
      tbmfc::Edit(P::IDC_FRAME_RATE),
      tbmfc::EndGroupBox(),
      tbmfc::GroupBox("Image"),
      tbmfc::Label("Digital Shift"),
      tbbasler::DigitalShiftBox(P::IDC_DIGITAL_SHIFT),
      tbmfc::Label("Test Pattern"),
      tbmfc::ComboBox(P::IDC_TEST_PATTERN, {"No test image", "Test image 1", "Test image 2", "Test image 3"})};
  if (aTwoTaps) lControls.push_back(tbmfc::CheckBox(P::IDC_MIRROR_IMAGE, "Mirror Image"));
  lControls.push_back(tbmfc::EndGroupBox());
  lControls.push_back(tbmfc::GroupBox("Gain"));
  lControls.push_back(tbmfc::Label("Left"));
  lControls.push_back(tbmfc::Edit(P::IDC_GAIN_LEFT, ES_AUTOHSCROLL | ES_NUMBER));
  if (aTwoTaps) {
    lControls.push_back(tbmfc::Label("Right"));
    lControls.push_back(tbmfc::Edit(P::IDC_GAIN_RIGHT, ES_AUTOHSCROLL | ES_NUMBER));
  }
  lControls.push_back(tbmfc::EndGroupBox());
  lControls.push_back(tbmfc::GroupBox("Offset"));
  lControls.push_back(tbmfc::Label("Left"));
  lControls.push_back(tbmfc::Edit(P::IDC_OFFSET_LEFT, ES_AUTOHSCROLL | ES_NUMBER));
  if (aTwoTaps) {
    lControls.push_back(tbmfc::Label("Right"));
    lControls.push_back(tbmfc::Edit(P::IDC_OFFSET_RIGHT, ES_AUTOHSCROLL | ES_NUMBER));
  }
  lControls.push_back(tbmfc::EndGroupBox());
  return TbDialogTemplate{aId, aCaption, CSize(312, 262), lControls};
}

// The tap flag must match the aTwoTaps given to the page that uses the template, or the data
// exchange would ask for controls the dialog does not have.
const TbResourceRegistration sA202KTemplate(AfxGetStaticModuleState(),
                                            PageTemplate(TbBaslerA202KPage::IDD, "Basler A202K", true));
const TbResourceRegistration sA102KTemplate(AfxGetStaticModuleState(),
                                            PageTemplate(TbBaslerA102KPage::IDD, "Basler A102K", false));

}  // namespace

// The entries for the right tap and the mirror image do no harm on a one-tap page: without the
// control, no notification arrives.
BEGIN_MESSAGE_MAP(TbBaslerPage, TbBaslerSettingsPage)
  ON_CBN_SELCHANGE(TbBaslerPage::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbBaslerPage::IDC_DIGITAL_SHIFT, OnChange)
  ON_CBN_SELCHANGE(TbBaslerPage::IDC_TEST_PATTERN, OnChange)
  ON_EN_CHANGE(TbBaslerPage::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbBaslerPage::IDC_FRAME_RATE, OnChange)
  ON_EN_CHANGE(TbBaslerPage::IDC_GAIN_LEFT, OnChange)
  ON_EN_CHANGE(TbBaslerPage::IDC_GAIN_RIGHT, OnChange)
  ON_EN_CHANGE(TbBaslerPage::IDC_OFFSET_LEFT, OnChange)
  ON_EN_CHANGE(TbBaslerPage::IDC_OFFSET_RIGHT, OnChange)
  ON_BN_CLICKED(TbBaslerPage::IDC_MIRROR_IMAGE, OnChange)
END_MESSAGE_MAP()

TbBaslerPage::TbBaslerPage(UINT aTemplate, TbCameraInterface* aCamera, bool aTwoTaps)
    : TbBaslerSettingsPage(aTemplate, aCamera), mTwoTaps(aTwoTaps) {}

TbBaslerPage::~TbBaslerPage() = default;

// Box entries 0, 1 and 2 stand for synchronisation modes 0, 2 and 3. Modes 1 and 4 have no entry
// and show as entry 0, which SynchronizationModeOf turns into mode 0, so they do not survive a
// round trip.
int TbBaslerPage::ControlModeOf(ULONG aSynchronizationMode) {
  return aSynchronizationMode == 2 ? 1 : (aSynchronizationMode == 3 ? 2 : 0);
}

ULONG TbBaslerPage::SynchronizationModeOf(int aControlMode) {
  return aControlMode == 1 ? 2 : (aControlMode == 2 ? 3 : 0);
}

// Runs in both directions, filling the controls or reading them back. Each DDV call must directly
// follow the DDX call of its control, because MFC puts the focus on the control exchanged last
// when a value is out of range.
void TbBaslerPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  const TbCameraLimits& lLimits = mCamera->GetLimits();
  ExchangeTiming(aExchange, IDC_CONTROL_MODE, IDC_EXPOSURE, IDC_FRAME_RATE, mControlMode, mExposureTime, mFrameRate);
  DDX_CBIndex(aExchange, IDC_DIGITAL_SHIFT, mDigitalShift);
  DDX_CBIndex(aExchange, IDC_TEST_PATTERN, mTestPattern);
  DDX_Text(aExchange, IDC_GAIN_LEFT, mGain1);
  DDV_MinMaxLong(aExchange, mGain1, lLimits.mMinGain, lLimits.mMaxGain);
  DDX_Text(aExchange, IDC_OFFSET_LEFT, mOffset1);
  DDV_MinMaxLong(aExchange, mOffset1, lLimits.mMinOffset, lLimits.mMaxOffset);
  // A one-tap dialog lacks the controls below, so mMirrorImage, mGain2 and mOffset2 keep their
  // values.
  if (!mTwoTaps) return;
  DDX_Check(aExchange, IDC_MIRROR_IMAGE, mMirrorImage);
  DDX_Text(aExchange, IDC_GAIN_RIGHT, mGain2);
  DDV_MinMaxLong(aExchange, mGain2, lLimits.mMinGain, lLimits.mMaxGain);
  DDX_Text(aExchange, IDC_OFFSET_RIGHT, mOffset2);
  DDV_MinMaxLong(aExchange, mOffset2, lLimits.mMinOffset, lLimits.mMaxOffset);
}
