// The example of docs/architecture.md, built and run as it is written there.
#include <algorithm>

#include "MfcTestSupport.h"

namespace {

class DocumentedExampleTest : public TbUiTest {};

enum { IDD_OPTIONS = 158, IDC_PACKET_SIZE = 1052, IDC_PACKET_SPIN = 1053, IDC_SIMPLE = 1169,
       IDC_HIGH = 1161, IDC_COUNT = 1170 };

// WS_GROUP on the label after the radio buttons ends their group, which makes mMemoryManager 0 for
// the simple manager and 1 for the high one.
static const TbResourceRegistration sOptions(AfxGetAppModuleState(), TbDialogTemplate{
    IDD_OPTIONS, "Application Options", CSize(260, 0),
    {tbmfc::GroupBox("Default Timeouts && Packet size"),
     tbmfc::Label("Packet Size (bytes)"), tbmfc::Edit(IDC_PACKET_SIZE, ES_NUMBER),
     tbmfc::Without(tbmfc::Spin(IDC_PACKET_SPIN), UDS_SETBUDDYINT),  // the dialog steps it
     tbmfc::GroupBox("Memory Manager (*)"),
     tbmfc::RadioButton(IDC_SIMPLE, "Siimple Memory Manager", true),
     tbmfc::RadioButton(IDC_HIGH, "High Memory Manager"),
     tbmfc::With(tbmfc::Label("Max Buffer Count"), WS_GROUP), tbmfc::Edit(IDC_COUNT),
     tbmfc::EndGroupBox(),
     tbmfc::DefPushButton(IDOK, "OK"), tbmfc::PushButton(IDCANCEL, "Cancel")}});

class TbOptionsDialog : public CDialog {
 public:
  TbOptionsDialog(CWnd* aParent) : CDialog(IDD_OPTIONS, aParent) {}
  UINT mPacketSize = 0;
  int mMemoryManager = 0;
  UINT mBufferCount = 16;

 protected:
  // The test for a multiple of 32 is limited to saving, so a member such as 1500 can still be
  // loaded and shown. Saving 1500 unchanged would be refused, while 1504 is 47 * 32 and passes.
  void DoDataExchange(CDataExchange* aExchange) override {
    DDX_Text(aExchange, IDC_PACKET_SIZE, mPacketSize);
    DDV_MinMaxUInt(aExchange, mPacketSize, 32, 16224);
    DDX_Radio(aExchange, IDC_SIMPLE, mMemoryManager);
    DDX_Text(aExchange, IDC_COUNT, mBufferCount);
    DDV_MinMaxUInt(aExchange, mBufferCount, 5, 1024);
    if (aExchange->m_bSaveAndValidate && mPacketSize % 32 != 0) {
      AfxMessageBox("Packet size must be a multiple of 32");
      // The count edit was exchanged last, so the exchange has to be pointed back at the packet
      // size before Fail, or the focus would go to the wrong edit.
      aExchange->PrepareEditCtrl(IDC_PACKET_SIZE);
      aExchange->Fail();  // the dialog stays open, focus on the edit
    }
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();  // loads the controls from the members
    static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_PACKET_SPIN))->SetRange32(32, 16224);
    return TRUE;
  }
  // Both radio buttons are mapped to this handler. It reads the state of the simple button instead
  // of asking which one was clicked.
  void OnMemoryManager() { GetDlgItem(IDC_COUNT)->EnableWindow(IsDlgButtonChecked(IDC_SIMPLE)); }
  // The integer division first rounds down to a multiple of 32: 1500 becomes 46 * 32 = 1472, and a
  // step up gives 1504. The result 0 lets the spin control move its own position as well, which
  // does not touch the edit without UDS_SETBUDDYINT.
  void OnDeltaposPacketSize(NMHDR* aHeader, LRESULT* aResult) {
    UINT lSize = GetDlgItemInt(IDC_PACKET_SIZE, nullptr, FALSE) / 32 * 32;
    lSize = reinterpret_cast<NMUPDOWN*>(aHeader)->iDelta > 0 ? lSize + 32 : lSize - 32;
    // The cast to a signed type comes before the clamp: stepping down from 0 wraps the unsigned
    // value, the cast turns it into -32, and the clamp raises that to 32.
    SetDlgItemInt(IDC_PACKET_SIZE, std::clamp<LONG>(static_cast<LONG>(lSize), 32, 16224), FALSE);
    *aResult = 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TbOptionsDialog, CDialog)
  ON_BN_CLICKED(IDC_SIMPLE, OnMemoryManager)
  ON_BN_CLICKED(IDC_HIGH, OnMemoryManager)
  ON_NOTIFY(UDN_DELTAPOS, IDC_PACKET_SPIN, OnDeltaposPacketSize)
END_MESSAGE_MAP()

// A test drives it without a screen:
TEST_F(DocumentedExampleTest, PacketSizeStepsToTheNextMultipleOf32) {
  TbOptionsDialog lDialog(nullptr);
  lDialog.mPacketSize = 1500;
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_TRUE(aDialog.Spin(IDC_PACKET_SPIN, +1));
    EXPECT_EQ(aDialog.Text(IDC_PACKET_SIZE), "1504");
    EXPECT_TRUE(aDialog.Click(IDC_HIGH));
    EXPECT_FALSE(aDialog.IsEnabled(IDC_COUNT));
    aDialog.Ok();
  });
  // The count edit is disabled by now but is still exchanged, and its 16 lies within 5 to 1024, so
  // OK is accepted.
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(lDialog.mMemoryManager, 1);
}

}  // namespace
