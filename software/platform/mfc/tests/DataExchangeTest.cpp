/*
 * Checks how the DDX_ and DDV_ routines of a dialog move values between its members and its
 * controls, with a scripted user instead of a person. UpdateData(FALSE) carries the members into
 * the controls, and OK runs the same DoDataExchange the other way and closes the dialog when the
 * values pass. Each test queues a lambda with OnDialog and then calls DoModal, which runs the
 * lambda while the dialog is open, so the queueing has to come first. The last test leaves data
 * exchange aside and checks what edit styles and a text limit do to typing.
 */
#include <cmath>

#include "MfcTestSupport.h"

namespace {

enum : int {
  IDD_VALUES = 7001,
  IDC_INT = 1001,
  IDC_UINT,
  IDC_SHORT,
  IDC_FLOAT,
  IDC_DOUBLE,
  IDC_NAME,
  IDC_BYTE,
  IDC_CHECK,
  IDC_RADIO_A,
  IDC_RADIO_B,
  IDC_RADIO_C,
  IDC_COMBO,
  IDC_SLIDER,
  IDC_LONGLONG,
};

// DDX_Radio counts buttons from the first of a group up to the next control with WS_GROUP. The
// combo box carries that style to end the group, so A, B and C have the indexes 0, 1 and 2.
const TbResourceRegistration sValues(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_VALUES,
                     "Values",
                     CSize(200, 180),
                     {tbmfc::Label("Int"), tbmfc::Edit(IDC_INT), tbmfc::Label("UInt"), tbmfc::Edit(IDC_UINT),
                      tbmfc::Label("Short"), tbmfc::Edit(IDC_SHORT), tbmfc::Label("Float"), tbmfc::Edit(IDC_FLOAT),
                      tbmfc::Label("Double"), tbmfc::Edit(IDC_DOUBLE), tbmfc::Label("Name"), tbmfc::Edit(IDC_NAME),
                      tbmfc::Label("Byte"), tbmfc::Edit(IDC_BYTE), tbmfc::Label("Long"), tbmfc::Edit(IDC_LONGLONG),
                      tbmfc::CheckBox(IDC_CHECK, "Check"), tbmfc::GroupBox("Mode"),
                      tbmfc::RadioButton(IDC_RADIO_A, "A", true), tbmfc::RadioButton(IDC_RADIO_B, "B"),
                      tbmfc::RadioButton(IDC_RADIO_C, "C"), tbmfc::EndGroupBox(),
                      tbmfc::With(tbmfc::ComboBox(IDC_COMBO, {"zero", "one", "two"}), WS_GROUP),
                      tbmfc::Slider(IDC_SLIDER), tbmfc::DefPushButton(IDOK, "OK"), tbmfc::PushButton(IDCANCEL, "Cancel")}});

// The members are public because the tests read them after DoModal: the window is gone by then,
// but the object still holds the saved values.
class TbValuesDialog : public CDialog {
 public:
  TbValuesDialog() : CDialog(IDD_VALUES) {}

  // The initial values lie inside the limits of DoDataExchange, and mUInt sits exactly on its
  // upper one. 1.5 and 0.25 have exact binary forms, so their texts compare without rounding.
  int mInt = -5;
  UINT mUInt = 600000000;
  short mShort = -300;
  float mFloat = 1.5f;
  double mDouble = 0.25;
  CString mName = "cam";
  BYTE mByte = 7;
  LONGLONG mLongLong = -1;
  int mCheck = 1;
  int mRadio = 2;
  int mCombo = 1;
  int mSlider = 40;

 protected:
  // The base class already loads the controls once. The second load comes after SetRange, so that
  // the slider's position is placed against its final range of 0 to 255.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER))->SetRange(0, 255);
    UpdateData(FALSE);
    return TRUE;
  }
  // Serves both directions. Each DDV call directly follows the DDX call of its control, because a
  // refusal puts the focus on the control exchanged last. A refusal also leaves the function at
  // once, with the members before it already written: for "11", mInt holds 11 by the time
  // DDV_MinMaxInt refuses it.
  void DoDataExchange(CDataExchange* aExchange) override {
    DDX_Text(aExchange, IDC_INT, mInt);
    DDV_MinMaxInt(aExchange, mInt, -10, 10);
    DDX_Text(aExchange, IDC_UINT, mUInt);
    DDV_MinMaxUInt(aExchange, mUInt, 1, 600000000);
    // Needs no DDV call for its limits: DDX_Text itself holds the text to the range of the
    // member's type, so 32768 is refused here and 256 in the byte edit.
    DDX_Text(aExchange, IDC_SHORT, mShort);
    DDX_Text(aExchange, IDC_FLOAT, mFloat);
    DDV_MinMaxFloat(aExchange, mFloat, 0.5f, 2.5f);
    DDX_Text(aExchange, IDC_DOUBLE, mDouble);
    DDV_MinMaxDouble(aExchange, mDouble, 0.0, 1.0);
    DDX_Text(aExchange, IDC_NAME, mName);
    DDV_MaxChars(aExchange, mName, 4);
    DDX_Text(aExchange, IDC_BYTE, mByte);
    DDX_Text(aExchange, IDC_LONGLONG, mLongLong);
    DDX_Check(aExchange, IDC_CHECK, mCheck);
    DDX_Radio(aExchange, IDC_RADIO_A, mRadio);
    DDX_CBIndex(aExchange, IDC_COMBO, mCombo);
    DDX_Slider(aExchange, IDC_SLIDER, mSlider);
  }
};

class DataExchangeTest : public TbUiTest {};

TEST_F(DataExchangeTest, LoadsEveryKindIntoItsControl) {
  TbValuesDialog lDialog;
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Values");
    EXPECT_EQ(aDialog.Text(IDC_INT), "-5");
    EXPECT_EQ(aDialog.Text(IDC_UINT), "600000000");
    EXPECT_EQ(aDialog.Text(IDC_SHORT), "-300");
    EXPECT_EQ(aDialog.Text(IDC_FLOAT), "1.5");
    EXPECT_EQ(aDialog.Text(IDC_DOUBLE), "0.25");
    EXPECT_EQ(aDialog.Text(IDC_NAME), "cam");
    EXPECT_EQ(aDialog.Text(IDC_BYTE), "7");
    EXPECT_TRUE(aDialog.IsChecked(IDC_CHECK));
    EXPECT_FALSE(aDialog.IsChecked(IDC_RADIO_A));
    EXPECT_TRUE(aDialog.IsChecked(IDC_RADIO_C));
    EXPECT_EQ(aDialog.SelectedText(IDC_COMBO), "one");
    EXPECT_EQ(aDialog.Position(IDC_SLIDER), 40);
    // Cancel closes without saving, so this test covers the load direction alone.
    aDialog.Cancel();
  });
  EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
}

// The entries sit mostly on the limits, which count as valid: 10, 1, 2.5 and four characters for
// the DDV checks, 32767 and 255 for the types. The spaces around 10 are ignored, and -9000000000
// needs more than 32 bits.
TEST_F(DataExchangeTest, SavesWhatTheUserEntered) {
  TbValuesDialog lDialog;
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_TRUE(aDialog.Type(IDC_INT, " 10 "));
    EXPECT_TRUE(aDialog.Type(IDC_UINT, "1"));
    EXPECT_TRUE(aDialog.Type(IDC_SHORT, "32767"));
    EXPECT_TRUE(aDialog.Type(IDC_FLOAT, "2.5"));
    EXPECT_TRUE(aDialog.Type(IDC_DOUBLE, "1e-3"));
    EXPECT_TRUE(aDialog.Type(IDC_NAME, "abcd"));
    EXPECT_TRUE(aDialog.Type(IDC_BYTE, "255"));
    EXPECT_TRUE(aDialog.Type(IDC_LONGLONG, "-9000000000"));
    // mCheck starts at 1, so one click clears the box and 0 is saved.
    EXPECT_TRUE(aDialog.Click(IDC_CHECK));
    EXPECT_TRUE(aDialog.Click(IDC_RADIO_A));
    EXPECT_TRUE(aDialog.Select(IDC_COMBO, 2));
    // 300 is past the range set in OnInitDialog, so the slider stops at 255.
    EXPECT_TRUE(aDialog.Slide(IDC_SLIDER, 300));
    EXPECT_TRUE(aDialog.Ok());
  });
  // An assertion rather than an expectation, since the members hold the entered values only after
  // an accepted OK.
  ASSERT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(lDialog.mInt, 10);
  EXPECT_EQ(lDialog.mUInt, 1u);
  EXPECT_EQ(lDialog.mShort, 32767);
  EXPECT_FLOAT_EQ(lDialog.mFloat, 2.5f);
  EXPECT_DOUBLE_EQ(lDialog.mDouble, 0.001);
  EXPECT_EQ(lDialog.mName, "abcd");
  EXPECT_EQ(lDialog.mByte, 255);
  EXPECT_EQ(lDialog.mLongLong, -9000000000LL);
  EXPECT_EQ(lDialog.mCheck, 0);
  EXPECT_EQ(lDialog.mRadio, 0);
  EXPECT_EQ(lDialog.mCombo, 2);
  EXPECT_EQ(lDialog.mSlider, 255);
  EXPECT_TRUE(MessageBoxTexts().empty());
}

// A refused value: the framework's message, the dialog stays open with the focus on the
// control, and OK after a correction closes it.
TEST_F(DataExchangeTest, RefusedValueKeepsTheDialogOpenOnThatControl) {
  struct Case {
    int mControl;
    const char* mText;
    const char* mMessage;
  };
  // The message tells which step refused. Text that does not convert fails in DDX_Text, as
  // 4294967296 does, one more than a 32-bit UINT can hold. Text that converts but breaks a limit
  // fails with the range message, as 0 does against the minimum of 1.
  const Case lCases[] = {
      {IDC_INT, "abc", "Please enter an integer."},
      {IDC_INT, "11", "Please enter an integer between -10 and 10."},
      {IDC_INT, "1 2", "Please enter an integer."},
      {IDC_UINT, "-1", "Please enter a positive integer."},
      {IDC_UINT, "4294967296", "Please enter a positive integer."},
      {IDC_UINT, "0", "Please enter an integer between 1 and 600000000."},
      {IDC_UINT, "600000001", "Please enter an integer between 1 and 600000000."},
      {IDC_SHORT, "32768", "Please enter an integer between -32768 and 32767."},
      {IDC_FLOAT, "x", "Please enter a number."},
      {IDC_FLOAT, "3", "Please enter a number between 0.5 and 2.5."},
      {IDC_DOUBLE, "nan", "Please enter a number."},
      {IDC_DOUBLE, "", "Please enter a number."},
      {IDC_DOUBLE, "1.5", "Please enter a number between 0 and 1."},
      {IDC_NAME, "abcde", "Please enter no more than 4 characters."},
      {IDC_BYTE, "256", "Please enter an integer between 0 and 255."},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.mText) + " in " + std::to_string(lCase.mControl));
    TbValuesDialog lDialog;
    // Capturing lCase by reference is sound because DoModal runs the lambda within the same pass
    // of the loop.
    TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
      // Set as the program would: the limit of DDV_MaxChars holds back typing itself.
      ASSERT_TRUE(SetWindowText(aDialog.Item(lCase.mControl), lCase.mText));
      // Ok reports that the button could be pressed, not that the values were accepted, which is
      // why IsOpen is checked separately.
      EXPECT_TRUE(aDialog.Ok());
      EXPECT_TRUE(aDialog.IsOpen());
      EXPECT_EQ(aDialog.FocusId(), lCase.mControl);
      std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
      ASSERT_EQ(lPrompts.size(), 2u);  // the dialog, then the message
      EXPECT_EQ(lPrompts[1].mText, lCase.mMessage);
      // The type also holds the button bits; the mask leaves just the icon to compare.
      EXPECT_EQ(lPrompts[1].mType & MB_ICONMASK, MB_ICONEXCLAMATION);
      EXPECT_EQ(lPrompts[1].mOwner, aDialog.Window()) << "the message shows over the dialog that refused";
      aDialog.Cancel();
    });
    EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
    // The cases share one test, so the shared TbUi state is reset by hand between them.
    TbUi::Reset();
  }
}

TEST_F(DataExchangeTest, DigitsOnlyReadOnlyAndLimitedEditsHoldBackTyping) {
  // Registered when the test first runs, ahead of the dialog that looks up 7002. Being static, it
  // is registered once and outlives the dialog.
  static const TbResourceRegistration sEdits(
      AfxGetAppModuleState(),
      TbDialogTemplate{7002,
                       "Edits",
                       CSize(),
                       {tbmfc::Edit(11, ES_NUMBER), tbmfc::Edit(12, ES_READONLY), tbmfc::Edit(13),
                        tbmfc::Edit(14, ES_MULTILINE | ES_WANTRETURN), tbmfc::PushButton(IDOK, "OK")}});
  CDialog lDialog(7002);
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    // ES_NUMBER drops the characters that are not digits and keeps the rest. Type still returns
    // true after such a loss; it returns false for the read-only edit below.
    EXPECT_TRUE(aDialog.Type(11, "1a2-3"));
    EXPECT_EQ(aDialog.Text(11), "123");
    EXPECT_FALSE(aDialog.Type(12, "x"));
    static_cast<CEdit*>(CWnd::FromHandle(aDialog.Item(13)))->SetLimitText(3);
    EXPECT_TRUE(aDialog.Type(13, "abcdef"));
    EXPECT_EQ(aDialog.Text(13), "abc");
    // ES_WANTRETURN lets Enter break the line in this edit instead of pressing a button, so one
    // line break gives two lines.
    EXPECT_TRUE(aDialog.Type(14, "line 1\r\nline 2"));
    EXPECT_EQ(static_cast<CEdit*>(CWnd::FromHandle(aDialog.Item(14)))->GetLineCount(), 2);
    aDialog.Ok();
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
}

}  // namespace
