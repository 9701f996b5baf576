// The set-IP dialog: what it shows, the numbers it accepts, and the answer it has the grabber
// driver send.
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "TbDeviceFinder.h"
#include "TbSetIPDialog.h"

namespace {

// Plays a user against the set-IP dialog while a scripted driver stands in for the grabber's and
// records what is sent. Each test fills the dialog's members and registers a script before
// DoModal, because the script runs while the dialog is open. What the dialog returned and what the
// driver recorded are checked once DoModal is back.
class SetIPDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // A skip in the base SetUp leaves only that function, so it has to be checked again here.
    if (IsSkipped()) return;
    const UCHAR lMAC[6] = {0x00, 0x1B, 0x21, 0x00, 0x00, 0x01};
    std::memcpy(mDriver[0].mMAC, lMAC, 6);
    const UCHAR lHostIP[4] = {10, 0, 0, 1};
    std::memcpy(mDriver[0].mIP, lHostIP, 4);
    mDialog.mAccessMode = TbDeviceFinder::MODE_DRV;
    // The same MAC as the scripted adapter's, so that the dialog's send ends up in mDriver[0].
    mDialog.mAdapter = TbAdapterID(lMAC);
  }
  // Takes the driver's lock itself. The mutex is not recursive, so call this before locking it,
  // never while holding it.
  size_t Sent() {
    std::lock_guard<std::mutex> lHold(mDriver.Lock());
    return mDriver[0].mBootp.size();
  }
  ScriptedDriver mDriver{false, 1};
  TbSetIPDialog mDialog;
};

}  // namespace

TEST_F(SetIPDialogTest, ShowsTheAddressWithoutBracketsAndTheMACWithDashes) {
  mDialog.mMAC = "00.0C.8D.00.00.07";
  mDialog.mIP = "[192.168.1.254]";
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Set IP Address");
    EXPECT_EQ(aDialog.Text(IDC_SETIP_MAC), "00-0C-8D-00-00-07");
    EXPECT_EQ(aDialog.Text(IDC_SETIP_ADDRESS), "192.168.1.254");
    EXPECT_EQ(aDialog.FocusId(), IDC_SETIP_ADDRESS);
    EXPECT_EQ(mDialog.mFocusField, 3u);
    aDialog.Cancel();
  });
  EXPECT_EQ(mDialog.DoModal(), IDCANCEL);
  EXPECT_EQ(Sent(), 0u);
}

TEST_F(SetIPDialogTest, OnlyOneTo254InTheFieldsThenTheAddressIsSent) {
  mDialog.mMAC = "00.0C.8D.00.00.07";
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    struct Case {
      BYTE mFields[4];
      bool mAccepted;
    };
    // Each row breaks the range in one field only: 0 in the first or last, 255 in the first,
    // second or last.
    const Case lRefused[] = {{{0, 1, 2, 3}, false}, {{10, 1, 2, 0}, false}, {{10, 255, 2, 3}, false},
                             {{255, 1, 2, 3}, false}, {{10, 1, 2, 255}, false}};
    for (const Case& lCase : lRefused) {
      // Drops earlier prompts, so the count below covers this address alone.
      TbUi::TakePrompts();
      EXPECT_TRUE(aDialog.SetAddress(IDC_SETIP_ADDRESS, lCase.mFields[0], lCase.mFields[1], lCase.mFields[2],
                                     lCase.mFields[3]));
      EXPECT_TRUE(aDialog.Ok());
      EXPECT_FALSE(aDialog.HasEnded()) << int{lCase.mFields[0]} << "." << int{lCase.mFields[3]};
      std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
      ASSERT_EQ(lPrompts.size(), 1u);
      EXPECT_EQ(lPrompts[0].mText, "Only values 1 to 254 are allowed in the IP address fields");
    }
    EXPECT_EQ(Sent(), 0u);
    // Zeros in the middle are allowed.
    EXPECT_TRUE(aDialog.SetAddress(IDC_SETIP_ADDRESS, 10, 0, 0, 5));
    EXPECT_TRUE(aDialog.Ok());
    EXPECT_TRUE(aDialog.HasEnded());
  });
  EXPECT_EQ(mDialog.DoModal(), IDOK);
  // The address comes back in brackets, although the field shows it without them.
  EXPECT_STREQ(mDialog.mIP.c_str_ascii(), "[10.0.0.5]");
  // Must stop the test on failure, since mBootp[0] is read below.
  ASSERT_EQ(Sent(), 1u);
  // The answer names the device by its MAC, read back with dashes.
  std::lock_guard<std::mutex> lHold(mDriver.Lock());
  const std::vector<UCHAR>& lBootp = mDriver[0].mBootp[0];
  const UCHAR lMAC[6] = {0x00, 0x0C, 0x8D, 0x00, 0x00, 0x07};
  // Searches the whole message for the six bytes, so the test does not depend on their offset.
  EXPECT_NE(std::search(lBootp.begin(), lBootp.end(), lMAC, lMAC + 6), lBootp.end());
  const UCHAR lAddress[4] = {10, 0, 0, 5};
  EXPECT_NE(std::search(lBootp.begin(), lBootp.end(), lAddress, lAddress + 4), lBootp.end());
}

TEST_F(SetIPDialogTest, AFailedSetIPIsToldAndTheDialogStaysOpen) {
  // The address is within range, so the refusal comes from the unreadable MAC and not from the
  // field check.
  mDialog.mMAC = "not a MAC";
  mDialog.mIP = "10.0.0.5";
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Text(IDC_SETIP_ADDRESS), "10.0.0.5");
    TbUi::TakePrompts();
    EXPECT_TRUE(aDialog.Ok());
    EXPECT_FALSE(aDialog.HasEnded());
    std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
    ASSERT_EQ(lPrompts.size(), 1u);
    EXPECT_EQ(lPrompts[0].mText, "Cannot set IP on device");
    EXPECT_EQ(aDialog.FocusId(), IDC_SETIP_ADDRESS);
    // Corrected, it goes through.
    EXPECT_TRUE(aDialog.Type(IDC_SETIP_MAC, "00-0C-8D-00-00-07"));
    EXPECT_TRUE(aDialog.Ok());
    EXPECT_TRUE(aDialog.HasEnded());
  });
  EXPECT_EQ(mDialog.DoModal(), IDOK);
  // One message for two presses of OK: the failed attempt sent nothing.
  EXPECT_EQ(Sent(), 1u);
}
