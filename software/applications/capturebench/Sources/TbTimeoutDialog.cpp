/*
 * Lets the user try out image, packet and link settings and shows the timeouts that follow from
 * them. Each change of an input reaches OnInputChanged, which reads the controls into the members,
 * has Calculate work out the results and writes everything back. mInitialised and mRefreshing keep
 * the dialog's own writes from being taken for user input.
 */
#include "TbTimeoutDialog.h"

#include "TbTimeoutCalculation.h"
#include "TrabonDiagnosticResources.h"

namespace {

using namespace tbmfc;

TbControlTemplate NumberEdit(int aId) { return Edit(aId, ES_NUMBER | ES_AUTOHSCROLL); }
TbControlTemplate Result(int aId) { return Edit(aId, ES_READONLY | ES_AUTOHSCROLL); }

const TbResourceRegistration sTemplate(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_TIMEOUT_CALCULATOR,
                     "Timeout Calculator",
                     CSize(260, 0),
                     {GroupBox("Input"),
                      Label("Image Size (bytes)"), NumberEdit(IDC_CALC_IMAGE_SIZE), Spin(IDC_CALC_IMAGE_SIZE_SPIN),
                      Label("Link"),
                      ComboBox(IDC_CALC_LINK, {"Gigabit Ethernet (100 MB/s)", "Fast Ethernet (10 MB/s)"}),
                      Label("Packet Size (bytes)"), NumberEdit(IDC_CALC_PACKET_SIZE), Spin(IDC_CALC_PACKET_SIZE_SPIN),
                      Label("Maximum total request time"), NumberEdit(IDC_CALC_MAXIMUM), Spin(IDC_CALC_MAXIMUM_SPIN),
                      CheckBox(IDC_CALC_LINE_SCAN, "Line Scan Mode"),
                      Label("lines", IDC_CALC_LINES_LABEL), NumberEdit(IDC_CALC_LINES), Spin(IDC_CALC_LINES_SPIN),
                      GroupBox("Result"),
                      Label("First Packet Timeout"), Result(IDC_CALC_FIRST_PACKET),
                      Label("Packet Timeout"), Result(IDC_CALC_PACKET_TIMEOUT),
                      Label("Request Timeout"), Result(IDC_CALC_REQUEST),
                      EndGroupBox(),
                      DefPushButton(IDOK, "OK"), PushButton(IDCANCEL, "Cancel")}});

void SetSpinRange(CWnd* aSpin, int aLower, int aUpper) {
  // Needs the 32-bit form, as some upper bounds are far beyond 16 bits. A missing control is
  // passed over.
  if (auto* lSpin = static_cast<CSpinButtonCtrl*>(aSpin)) lSpin->SetRange32(aLower, aUpper);
}

}  // namespace

BEGIN_MESSAGE_MAP(TbTimeoutDialog, CDialog)
  ON_EN_CHANGE(IDC_CALC_IMAGE_SIZE, OnInputChanged)
  ON_EN_CHANGE(IDC_CALC_MAXIMUM, OnInputChanged)
  ON_EN_CHANGE(IDC_CALC_PACKET_SIZE, OnInputChanged)
  ON_EN_CHANGE(IDC_CALC_LINES, OnInputChanged)
  ON_CBN_SELCHANGE(IDC_CALC_LINK, OnInputChanged)
  ON_BN_CLICKED(IDC_CALC_LINE_SCAN, OnInputChanged)
END_MESSAGE_MAP()

TbTimeoutDialog::TbTimeoutDialog() : CDialog(IDD_TIMEOUT_CALCULATOR, nullptr) {}

// Each range check directly follows the exchange of its own field, because a failed check puts the
// focus on the control exchanged last.
void TbTimeoutDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Text(aExchange, IDC_CALC_FIRST_PACKET, mFirstPacketTimeout);
  DDX_Text(aExchange, IDC_CALC_IMAGE_SIZE, mImageSize);
  DDV_MinMaxULong(aExchange, mImageSize, 32, 2147483647);
  DDX_CBIndex(aExchange, IDC_CALC_LINK, mLinkType);
  DDX_Text(aExchange, IDC_CALC_PACKET_TIMEOUT, mPacketTimeout);
  DDX_Text(aExchange, IDC_CALC_REQUEST, mRequestTimeout);
  DDX_Text(aExchange, IDC_CALC_PACKET_SIZE, mPacketSize);
  DDV_MinMaxULong(aExchange, mPacketSize, 32, 16224);
  DDX_Text(aExchange, IDC_CALC_MAXIMUM, mMaximumTime);
  DDV_MinMaxULong(aExchange, mMaximumTime, 1, 2147483647);
  DDX_Check(aExchange, IDC_CALC_LINE_SCAN, mLineScan);
  DDX_Text(aExchange, IDC_CALC_LINES, mLines);
  DDV_MinMaxULong(aExchange, mLines, 1, 16383);
  // The multiples are checked only when reading from the controls. Fail throws and so ends the
  // exchange; PrepareEditCtrl before it names the field that gets the focus. A packet size of 1500
  // is refused, as it leaves 28 over 32, while 1504 passes.
  if (aExchange->m_bSaveAndValidate) {
    if (mImageSize % 4 != 0) {
      AfxMessageBox("Image size must be a multiple of 4!");
      aExchange->PrepareEditCtrl(IDC_CALC_IMAGE_SIZE);
      aExchange->Fail();
    }
    if (mPacketSize % 32 != 0) {
      AfxMessageBox("Packet size must be a multiple of 32!");
      aExchange->PrepareEditCtrl(IDC_CALC_PACKET_SIZE);
      aExchange->Fail();
    }
  }
}

// Works on the members alone. The controls must have been read before, and UpdateData(FALSE) has
// to follow for the results to be seen.
void TbTimeoutDialog::Calculate() {
  TbTimeoutInputs lInputs;
  lInputs.mImageSize = mImageSize;
  lInputs.mLinkType = mLinkType;
  lInputs.mPacketSize = mPacketSize;
  lInputs.mMaximumTime = mMaximumTime;
  lInputs.mLineScan = mLineScan != 0;
  lInputs.mLines = mLines;
  const TbTimeoutResults lResults = TbCalculateTimeouts(lInputs);
  mFirstPacketTimeout = lResults.mFirstPacket;
  mPacketTimeout = lResults.mPacket;
  mRequestTimeout = lResults.mRequest;
}

void TbTimeoutDialog::EnableLines() {
  GetDlgItem(IDC_CALC_LINES)->EnableWindow(mLineScan != 0);
  GetDlgItem(IDC_CALC_LINES_LABEL)->EnableWindow(mLineScan != 0);
}

BOOL TbTimeoutDialog::OnInitDialog() {
  // 32 is the smallest image size the exchange accepts.
  if (mImageSize < 32) mImageSize = 32;
  // Comes before the base class's OnInitDialog, which copies the members into the controls.
  Calculate();
  // Filling the edit fields sends change messages, which would otherwise start a recalculation
  // from half-filled controls.
  mRefreshing = true;
  CDialog::OnInitDialog();
  SetSpinRange(GetDlgItem(IDC_CALC_PACKET_SIZE_SPIN), 32, 16224);
  SetSpinRange(GetDlgItem(IDC_CALC_MAXIMUM_SPIN), 1, 2147483647);
  SetSpinRange(GetDlgItem(IDC_CALC_IMAGE_SIZE_SPIN), 32, 2147483647);
  SetSpinRange(GetDlgItem(IDC_CALC_LINES_SPIN), 1, 16383);
  // The lines field starts out disabled; EnableLines sets it by the check box from the first input
  // onwards.
  GetDlgItem(IDC_CALC_LINES)->EnableWindow(FALSE);
  GetDlgItem(IDC_CALC_LINES_LABEL)->EnableWindow(FALSE);
  // The user types the size.
  SetDlgItemText(IDC_CALC_IMAGE_SIZE, "");
  mRefreshing = false;
  mInitialised = true;
  return TRUE;
}

void TbTimeoutDialog::OnInputChanged() {
  if (!mInitialised || mRefreshing) return;
  auto* lLink = static_cast<CComboBox*>(GetDlgItem(IDC_CALC_LINK));
  mLinkType = lLink != nullptr ? lLink->GetCurSel() : -1;
  // Read one by one and not through UpdateData(TRUE), whose range checks would bring up a message
  // while a number is still being typed. An empty field reads as 0.
  mImageSize = GetDlgItemInt(IDC_CALC_IMAGE_SIZE, nullptr, FALSE);
  mPacketSize = GetDlgItemInt(IDC_CALC_PACKET_SIZE, nullptr, FALSE);
  mMaximumTime = GetDlgItemInt(IDC_CALC_MAXIMUM, nullptr, FALSE);
  mLines = GetDlgItemInt(IDC_CALC_LINES, nullptr, FALSE);
  // Zero lines, as in a field just emptied, count as one, the lowest number the exchange allows.
  if (mLines == 0) mLines = 1;
  mLineScan = IsDlgButtonChecked(IDC_CALC_LINE_SCAN) ? 1 : 0;
  Calculate();
  EnableLines();
  // UpdateData also rewrites the input fields, and their change messages would call this method
  // again without the flag.
  mRefreshing = true;
  UpdateData(FALSE);
  mRefreshing = false;
}
