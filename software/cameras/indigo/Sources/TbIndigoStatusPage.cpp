/*
 * Shows the kind of camera on each channel in two disabled combo boxes. ReadCameraTypes asks the
 * owning camera for both kinds and moves them to the boxes through DoDataExchange. It runs when
 * the page becomes active and at each tick of a timer that lives only while the page is active.
 * The page keeps a plain pointer to the camera, which must outlive it, and mSingleChannelModule
 * has to be set before the dialog is created.
 */
#include "TbIndigoStatusPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbChannel.h"
#include "TbIndigoCamera.h"

namespace {

using P = TbIndigoStatusPage;

// The order is that of TbIndigoCamera::CameraType, because the enum value is used directly as the
// list index: 2 selects the single data channel text.
const std::vector<std::string> KINDS = {"Unknown/Not present", "Parallel Camera",
                                        "Serial Camera with single data channel",
                                        "Serial Camera with dual data channel"};

const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Indigo Status",
                     CSize(312, 66),
                     {tbmfc::GroupBox("Identification"),
                      tbmfc::Label("Channel 0 Camera"),
                      tbmfc::With(tbmfc::ComboBox(P::IDC_CHANNEL0_TYPE, KINDS), WS_DISABLED),
                      tbmfc::Label("Channel 1 Camera", P::IDC_CHANNEL1_LABEL),
                      tbmfc::With(tbmfc::ComboBox(P::IDC_CHANNEL1_TYPE, KINDS), WS_DISABLED),
                      tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbIndigoStatusPage, CPropertyPage)
  ON_WM_TIMER()
END_MESSAGE_MAP()

TbIndigoStatusPage::TbIndigoStatusPage(TbIndigoCamera* aCamera) : CPropertyPage(IDD), mOwner(aCamera) {}

TbIndigoStatusPage::~TbIndigoStatusPage() = default;

void TbIndigoStatusPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_CHANNEL1_TYPE, mChannel1Combo);
  DDX_Control(aExchange, IDC_CHANNEL1_LABEL, mChannel1Label);
  DDX_CBIndex(aExchange, IDC_CHANNEL0_TYPE, mChannel0CameraType);
  DDX_CBIndex(aExchange, IDC_CHANNEL1_TYPE, mChannel1CameraType);
}

BOOL TbIndigoStatusPage::OnInitDialog() {
  // Goes first because the base class runs the data exchange that attaches the combo box and the
  // label; ShowWindow needs them attached.
  CPropertyPage::OnInitDialog();
  if (mSingleChannelModule) {
    mChannel1Combo.ShowWindow(SW_HIDE);
    mChannel1Label.ShowWindow(SW_HIDE);
  }
  return TRUE;
}

void TbIndigoStatusPage::ReadCameraTypes() {
  mChannel0CameraType = mOwner->GetCameraType(TbChannel(0, TbString()));
  mChannel1CameraType = mOwner->GetCameraType(TbChannel(1, TbString()));
  // FALSE copies from the members to the controls; TRUE would overwrite the kinds just read.
  UpdateData(FALSE);
}

// The kinds are shown as the page opens, not only a second later.
BOOL TbIndigoStatusPage::OnSetActive() {
  ReadCameraTypes();
  SetTimer(TIMER_ID, TIMER_MS);
  return CPropertyPage::OnSetActive();
}

BOOL TbIndigoStatusPage::OnKillActive() {
  KillTimer(TIMER_ID);
  return CPropertyPage::OnKillActive();
}

void TbIndigoStatusPage::OnTimer(UINT_PTR aId) {
  if (aId == TIMER_ID) ReadCameraTypes();
  CPropertyPage::OnTimer(aId);
}
