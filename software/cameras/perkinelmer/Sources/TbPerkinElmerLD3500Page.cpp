/*
 * Shows the camera's mode, gain and offset as three lists and hands the user's choice back to the
 * camera. The public index fields carry the values: the camera fills them before the page is added
 * to the sheet, DoDataExchange moves them to and from the lists, and the camera's OnApply reads
 * them. OK and Apply enter at OnApply, which runs OnOK and then reports mApplied, so a failed
 * exchange or a refusing camera keeps the page open.
 */
#include "TbPerkinElmerLD3500Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbPerkinElmerLD3500.h"
#include "TbResultCodes.h"

namespace {

using P = TbPerkinElmerLD3500Page;

// The order of the entries is part of the contract with the camera: mode position 0 is mode 0,
// position 1 is mode 2, and a gain's position is the gain itself.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "PerkinElmer LD3521",
                     CSize(312, 79),
                     {tbmfc::GroupBox("Synchronization"),
                      tbmfc::Label("Mode"),
                      tbmfc::ComboBox(P::IDC_SYNC_MODE, {"Free Running, Programmable", "External Sync, Level-Controlled"}),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Gain and Offset"),
                      tbmfc::Label("Gain"),
                      tbmfc::ComboBox(P::IDC_GAIN, {"0 (0 dB)", "1 (3.5 dB)", "2 (7.0 dB)", "3 (10.5 dB)", "4 (14.0 dB)",
                                                    "5 (17.5 dB)", "6 (21.0 dB)", "7 (24.5 dB)"}),
                      tbmfc::Label("Offset"),
                      tbmfc::With(tbmfc::ComboBox(P::IDC_OFFSET, {"0", "1", "2", "3", "4", "5", "6", "7"}), WS_DISABLED),
                      tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbPerkinElmerLD3500Page, CPropertyPage)
  ON_CBN_SELCHANGE(TbPerkinElmerLD3500Page::IDC_GAIN, OnChange)
  ON_CBN_SELCHANGE(TbPerkinElmerLD3500Page::IDC_OFFSET, OnChange)
  ON_CBN_SELCHANGE(TbPerkinElmerLD3500Page::IDC_SYNC_MODE, OnChange)
END_MESSAGE_MAP()

TbPerkinElmerLD3500Page::TbPerkinElmerLD3500Page(TbPerkinElmerLD3500* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbPerkinElmerLD3500Page::~TbPerkinElmerLD3500Page() = default;

void TbPerkinElmerLD3500Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_SYNC_MODE, mSyncModeCombo);
  DDX_Control(aExchange, IDC_GAIN, mGainCombo);
  DDX_Control(aExchange, IDC_OFFSET, mOffsetCombo);
  DDX_CBIndex(aExchange, IDC_SYNC_MODE, mSyncModeIndex);
  DDX_CBIndex(aExchange, IDC_GAIN, mGainIndex);
  DDX_CBIndex(aExchange, IDC_OFFSET, mOffsetIndex);
}

BOOL TbPerkinElmerLD3500Page::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Set only after the base class has filled the lists, so OnChange ignores selections made before
  // the page is ready.
  mInitialized = true;
  return TRUE;
}

void TbPerkinElmerLD3500Page::OnChange() {
  if (mInitialized) SetModified(TRUE);
}

void TbPerkinElmerLD3500Page::OnOK() {
  // Cleared first, so the success of an earlier Apply cannot stand for this one.
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

BOOL TbPerkinElmerLD3500Page::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
