// The colour-matrix and shutter-preset dialogs on their own and from the TMC-6700CL page, and
// the page's controls, ranges and enable rules.
#include "MfcResources.h"
#include "PulnixTestSupport.h"
#include "TbColorMatrix.h"
#include "TbPresetDialog.h"
#include "TbPulnixTMC6700.h"
#include "TbTMC6700CLPage.h"
#include "VidletPulnixRegisterCamera.h"

namespace {

using D = TbColorMatrix;
const int sMatrixEdits[9] = {D::IDC_RR, D::IDC_RG, D::IDC_RB, D::IDC_GR, D::IDC_GG, D::IDC_GB, D::IDC_BR, D::IDC_BG, D::IDC_BB};

// Fixture for the dialogs by themselves: no camera, grabber or serial peer is made, so a test sets
// the dialog's members, runs it and reads the members back.
class PulnixDialogTest : public ::testing::Test {
 protected:
  // The script is reached through a static call and outlives the fixture. gtest runs TearDown also
  // after an ASSERT has ended the test body, so the reset stands between one test and the next in
  // that case too.
  void TearDown() override { TbUi::Reset(); }
  // Copies a matrix into the dialog's nine separate members. The pointer table fixes the order,
  // row by row from RR to BB, which has to be the order of the matrices in sPresets. The array
  // reference lets the compiler refuse a matrix that has not nine values.
  void Fill(TbColorMatrix& aDialog, const float (&aMatrix)[9]) {
    float* const lTo[9] = {&aDialog.mRR, &aDialog.mRG, &aDialog.mRB, &aDialog.mGR, &aDialog.mGG,
                           &aDialog.mGB, &aDialog.mBR, &aDialog.mBG, &aDialog.mBB};
    for (int lAt = 0; lAt < 9; ++lAt) *lTo[lAt] = aMatrix[lAt];
  }
  // The dialogs' templates are the plug-in's resources.
  AFX_MAINTAIN_STATE2 mModule{AfxGetStaticModuleState()};
};

// The mode opens at the built-in matrix the coefficients equal exactly, else "Custom"; only
// "Custom" lets the coefficients be typed.
TEST_F(PulnixDialogTest, ColorMatrixModes) {
  // Differs by one step in BB only: 1.15625 + 0.03125 = 1.1875. Multiples of 1/32 are exact in a
  // float, so the dialog's comparison for equality has no rounding to forgive and this has to open
  // as "Custom".
  const float lOffByOne[9] = {1.28125f, -0.09375f, -0.1875f, -0.09375f, 1.15625f, -0.0625f, -0.03125f, -0.125f,
                              1.15625f + 1.0f / 32};
  // All nine values lie inside the range the dialog accepts, so "Custom" is expected here because
  // no built-in matrix matches, not because a value is out of range.
  const float lBBNegative[9] = {1.75f, -0.25f, -0.5f, -0.1875f, 1.3125f, -0.125f, -0.125f, -0.5f, -1.625f};
  // mMode is the index in the mode list: 0 Unity, 1 Preset 1, 2 Preset 2, 3 Custom. The camera's
  // default matrix is expected at 1, which DialogsFromThePage relies on when it opens the dialog
  // for a new camera.
  const struct {
    const float* mMatrix;
    int mMode;
  } lCases[] = {{TbColorMatrix::sPresets[0], 0},
                {TbColorMatrix::sPresets[1], 1},
                {TbPulnixTMC6700::sDefaultColorMatrix, 1},
                {TbColorMatrix::sPresets[2], 2},
                {lOffByOne, 3},
                {lBBNegative, 3}};
  for (const auto& lCase : lCases) {
    TbColorMatrix lDialog;
    // In the table the matrices have decayed to plain pointers; the cast restores the nine-element
    // array type that Fill takes.
    Fill(lDialog, *reinterpret_cast<const float(*)[9]>(lCase.mMatrix));
    // -1 is no mode, so the check after DoModal fails if the handler below never ran.
    int lShown = -1;
    bool lEditable = false;
    // The handler is registered before DoModal because DoModal returns only when the dialog has
    // ended; it runs inside that call and hands its findings out through the captured locals.
    TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Caption(), "Color Matrix");
      EXPECT_EQ(aDialog.Items(TbColorMatrix::IDC_MODE),
                (std::vector<std::string>{"Unity", "Preset 1", "Preset 2", "Custom"}));
      lShown = aDialog.Selection(TbColorMatrix::IDC_MODE);
      lEditable = aDialog.IsEnabled(TbColorMatrix::IDC_GG);
      aDialog.Cancel();
    });
    EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
    EXPECT_EQ(lShown, lCase.mMode);
    EXPECT_EQ(lEditable, lCase.mMode == 3);
  }
}

// Choosing a built-in matrix shows it; "Custom" then keeps it, editable. Coefficients outside
// -4 to 3.96875 keep the dialog open with the standard message.
TEST_F(PulnixDialogTest, ColorMatrixEditing) {
  TbColorMatrix lDialog;
  Fill(lDialog, TbColorMatrix::sPresets[0]);
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    // Starting from Unity, the choice of Preset 2 has to replace the shown coefficients at once,
    // while the edits stay locked.
    ASSERT_TRUE(aDialog.Select(TbColorMatrix::IDC_MODE, 2));
    EXPECT_EQ(aDialog.Text(TbColorMatrix::IDC_RR), "1.28125");
    EXPECT_FALSE(aDialog.IsEnabled(TbColorMatrix::IDC_RR));
    ASSERT_TRUE(aDialog.Select(TbColorMatrix::IDC_MODE, 3));
    EXPECT_EQ(aDialog.Text(TbColorMatrix::IDC_BG), "-0.125");
    EXPECT_TRUE(aDialog.IsEnabled(TbColorMatrix::IDC_RR));
    // The limits are -128/32 = -4 and 127/32 = 3.96875. 3.97 and -4.01 lie just outside, so each
    // OK must leave the dialog open, and the handler goes on with the same dialog.
    ASSERT_TRUE(aDialog.Type(TbColorMatrix::IDC_GG, "3.97"));
    aDialog.Ok();
    EXPECT_FALSE(aDialog.HasEnded());
    ASSERT_TRUE(aDialog.Type(TbColorMatrix::IDC_GG, "-4.01"));
    aDialog.Ok();
    EXPECT_FALSE(aDialog.HasEnded());
    ASSERT_TRUE(aDialog.Type(TbColorMatrix::IDC_GG, "-4"));
    ASSERT_TRUE(aDialog.Type(TbColorMatrix::IDC_BB, "3.96875"));
    aDialog.Ok();
    EXPECT_TRUE(aDialog.HasEnded());
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  // One message for each refused OK, none for the accepted one.
  EXPECT_EQ(TakeMessages().size(), 2u);
  // RR and BG were not typed and must still hold Preset 2's values; GG and BB hold the two limits
  // themselves, which shows that both ends are included.
  EXPECT_EQ(lDialog.mRR, 1.28125f);
  EXPECT_EQ(lDialog.mGG, -4.0f);
  EXPECT_EQ(lDialog.mBB, 3.96875f);
  EXPECT_EQ(lDialog.mBG, -0.125f);
}

// Nineteen values, each with its edit and spin: shown, stepped by their spins, read back;
// 0 and 1048 are taken, 1049 keeps the dialog open.
TEST_F(PulnixDialogTest, PresetDialogExchangesNineteenValues) {
  TbPresetDialog lDialog;
  // A different value in each row, so that two edits exchanged with each other would show.
  for (int lAt = 0; lAt < TbPresetDialog::VALUE_COUNT; ++lAt) lDialog.mValues[lAt] = 100u + lAt;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Shutter Presets");
    for (int lAt = 0; lAt < TbPresetDialog::VALUE_COUNT; ++lAt) {
      EXPECT_EQ(aDialog.Text(TbPresetDialog::sEditIds[lAt]), std::to_string(100 + lAt));
      EXPECT_EQ(aDialog.Range(TbPresetDialog::sSpinIds[lAt]), (std::pair<int, int>{0, 1048}));
      // Each spin moves by a different amount, which proves that it drives its own edit. Row 5
      // goes from 105 by 6 to 111, the 100 + 2 * 5 + 1 checked after OK.
      ASSERT_TRUE(aDialog.Spin(TbPresetDialog::sSpinIds[lAt], lAt + 1));
    }
    ASSERT_TRUE(aDialog.Type(TbPresetDialog::sEditIds[0], "1049"));
    aDialog.Ok();
    EXPECT_FALSE(aDialog.HasEnded());
    ASSERT_TRUE(aDialog.Type(TbPresetDialog::sEditIds[0], "1048"));
    ASSERT_TRUE(aDialog.Type(TbPresetDialog::sEditIds[18], "0"));
    aDialog.Ok();
    EXPECT_TRUE(aDialog.HasEnded());
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Please enter an integer between 0 and 1048."});
  EXPECT_EQ(lDialog.mValues[0], 1048u);
  // Rows 0 and 18 were typed over and are checked apart; the rows between keep what their spins
  // made of them.
  for (int lAt = 1; lAt < 18; ++lAt) EXPECT_EQ(lDialog.mValues[lAt], 100u + 2 * lAt + 1) << lAt;
  EXPECT_EQ(lDialog.mValues[18], 0u);
  // The rows: manual presets 9 down to 1, direct, asynchronous 8 down to 1, direct.
  EXPECT_EQ(TbPresetDialog::ManualPresetAt(9), 0);
  // Manual preset n stands at row 9 - n and asynchronous preset n at row 18 - n, which leaves rows
  // 9 and 18 to the two direct values.
  EXPECT_EQ(TbPresetDialog::ManualPresetAt(1), 8);
  EXPECT_EQ(TbPresetDialog::AsyncPresetAt(8), 10);
  EXPECT_EQ(TbPresetDialog::AsyncPresetAt(1), 17);
}

class PulnixTMC6700PageTest : public PulnixCameraTest<tbhardware::VidletPulnixRegisterCamera> {};

// Whether the sheet's active page is marked modified.
bool IsModified(const TbDialogDriver& aSheet) {
  // FromHandle gives back the sheet's own object only if the handle belongs to one in this
  // thread's map; otherwise it makes a temporary CWnd, the cast yields null and the answer is
  // false.
  const auto* lSheet = dynamic_cast<const CPropertySheet*>(CWnd::FromHandle(aSheet.Window()));
  const CPropertyPage* lPage = lSheet != nullptr ? lSheet->GetActivePage() : nullptr;
  return lPage != nullptr && lPage->IsModified();
}

using P = TbTMC6700CLPage;

// The page's enable rules, ranges (the VCA gain and ADC offset over their whole register
// byte) and the level-controlled mode, which runs from dial 9.
TEST_F(PulnixTMC6700PageTest, PageRulesRangesAndApply) {
  mPeer.Preset(1, 0x06, 0x00);  // external white balance off
  // The register holds the gain with its bits in reverse order: 0x3F is 0011 1111, reversed 1111
  // 1100, which is 252. Both presets come before the camera is constructed, so that the page can
  // show them.
  mPeer.Preset(1, 0x01, 0x3F);  // VCA gain 252
  TbPulnixTMC6700 lCamera(&mGrabber, PulnixTMC6700Limits());
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Pulnix TMC-6700CL", "Pulnix Information"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Text(P::IDC_VCA_GAIN), "252");
    EXPECT_EQ(lPage.Text(P::IDC_ADC_OFFSET), "230");
    EXPECT_EQ(lPage.Text(P::IDC_RAM_BANK), "1");
    EXPECT_EQ(lPage.Range(P::IDC_VCA_GAIN_SPIN), (std::pair<int, int>{0, 255}));
    EXPECT_EQ(lPage.Range(P::IDC_WB_RED_SPIN), (std::pair<int, int>{-128, 127}));
    EXPECT_EQ(lPage.Items(P::IDC_EDGE_MODE),
              (std::vector<std::string>{"Off", "Horizontal", "Vertical", "Horizontal &Vertical"}));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_WB_RED));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_WB_BLUE_SPIN));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_EDGE_LEVEL));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_DIAL));
    // Filling the controls when the page opens must not count as a change by the user.
    EXPECT_FALSE(IsModified(aSheet));
    ASSERT_TRUE(lPage.Click(P::IDC_EXTERNAL_WB));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_WB_RED));
    EXPECT_TRUE(IsModified(aSheet));
    ASSERT_TRUE(lPage.Select(P::IDC_EDGE_MODE, 2));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_EDGE_LEVEL_SPIN));
    ASSERT_TRUE(lPage.Click(P::IDC_DIRECT_SHUTTER));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_DIAL));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_DIAL_SPIN));
    // A change that has nothing to do with the shutter must not enable the dial again while the
    // direct shutter is on.
    ASSERT_TRUE(lPage.Click(P::IDC_GAMMA));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_DIAL));
    ASSERT_TRUE(lPage.Click(P::IDC_DIRECT_SHUTTER));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_DIAL));
    // Out of range: the sheet stays.
    for (const std::pair<int, const char*>& lBad : {std::pair<int, const char*>{P::IDC_VCA_GAIN, "256"},
                                                   {P::IDC_ADC_OFFSET, "-1"},
                                                   {P::IDC_RAM_BANK, "5"},
                                                   {P::IDC_EDGE_LEVEL, "4"},
                                                   {P::IDC_WB_RED, "128"}}) {
      // The old text is put back after each refusal; otherwise the next OK would be refused for
      // this field and prove nothing about the next one.
      const std::string lOld = lPage.Text(lBad.first);
      ASSERT_TRUE(lPage.Type(lBad.first, lBad.second));
      aSheet.Ok();
      EXPECT_FALSE(aSheet.HasEnded()) << lBad.second;
      ASSERT_TRUE(aSheet.SelectPage(1));
      ASSERT_TRUE(lPage.Type(lBad.first, lOld));
    }
    ASSERT_TRUE(lPage.Type(P::IDC_VCA_GAIN, "79"));
    ASSERT_TRUE(lPage.Type(P::IDC_ADC_OFFSET, "241"));
    // Typed on purpose together with mode 2: the camera must end at dial 9 and not at this 4.
    ASSERT_TRUE(lPage.Type(P::IDC_DIAL, "4"));
    ASSERT_TRUE(lPage.Select(P::IDC_MODE, 2));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  // Clears away the messages of the refused values; their wording is not checked here.
  TakeMessages();
  ULONG lMode = 0;
  UCHAR lDial = 0;
  lCamera.GetSynchronizationMode(lMode);
  lCamera.GetShutterDial(lDial);
  EXPECT_EQ(lMode, 2u);
  EXPECT_EQ(lDial, 9);
  SHORT lValue = 0;
  lCamera.GetGain(TbPulnixTMC6700::sVCAGainIndex, lValue);
  EXPECT_EQ(lValue, 79);
  lCamera.GetOffset(TbPulnixTMC6700::sADCOffsetIndex, lValue);
  EXPECT_EQ(lValue, 241);
  // 0x19 is 0x10 with the dial's 9 below it; the mask leaves the upper three bits unchecked.
  EXPECT_EQ(mPeer.Register(1, 0x07) & 0x1F, 0x19);
  // 79 is 0100 1111, so the register must hold 1111 0010, 0xF2. The value is no mirror image of
  // itself, so a missing reversal would show.
  EXPECT_EQ(mPeer.Register(1, 0x01), TbPulnixTMC6700::ReverseBits(79));
  EXPECT_EQ(mPeer.Register(1, 0x06) & 0x0D, 0x09);
}

// The two dialogs from the page: OK brings their values to the page (marked modified, also
// when nothing changed) and with the page's OK to the camera; Cancel changes nothing.
TEST_F(PulnixTMC6700PageTest, DialogsFromThePage) {
  TbPulnixTMC6700 lCamera(&mGrabber, PulnixTMC6700Limits());
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    // Registered before the click, because the click opens a modal dialog and comes back only when
    // that dialog has ended. The same holds for the handlers below, which run nested inside the
    // sheet's own.
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) { aDialog.Cancel(); });
    ASSERT_TRUE(lPage.Click(P::IDC_COLOR_MATRIX));
    EXPECT_FALSE(IsModified(aSheet));
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) { aDialog.Ok(); });
    ASSERT_TRUE(lPage.Click(P::IDC_COLOR_MATRIX));
    EXPECT_TRUE(IsModified(aSheet));
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      // Still Preset 1, the camera's default: the cancelled run and the unchanged OK before it
      // have altered nothing.
      EXPECT_EQ(aDialog.Selection(TbColorMatrix::IDC_MODE), 1);
      ASSERT_TRUE(aDialog.Select(TbColorMatrix::IDC_MODE, 0));
      aDialog.Ok();
    });
    ASSERT_TRUE(lPage.Click(P::IDC_COLOR_MATRIX));
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Text(TbPresetDialog::sEditIds[TbPresetDialog::ManualPresetAt(1)]), "256");
      EXPECT_EQ(aDialog.Text(TbPresetDialog::sEditIds[TbPresetDialog::AsyncPresetAt(8)]), "128");
      ASSERT_TRUE(aDialog.Type(TbPresetDialog::sEditIds[TbPresetDialog::ManualPresetAt(2)], "1000"));
      ASSERT_TRUE(aDialog.Type(TbPresetDialog::sEditIds[TbPresetDialog::ASYNC_DIRECT_AT], "7"));
      aDialog.Ok();
    });
    ASSERT_TRUE(lPage.Click(P::IDC_PRESETS));
    // Up to here the new values are held by the page; this OK takes them to the camera.
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  float lMatrix[9] = {};
  lCamera.GetColorMatrix(lMatrix[0], lMatrix[1], lMatrix[2], lMatrix[3], lMatrix[4], lMatrix[5], lMatrix[6],
                         lMatrix[7], lMatrix[8]);
  EXPECT_EQ(std::vector<float>(lMatrix, lMatrix + 9),
            std::vector<float>(TbColorMatrix::sPresets[0], TbColorMatrix::sPresets[0] + 9));
  USHORT lPreset = 0;
  lCamera.GetManualShutterPreset(2, lPreset);
  EXPECT_EQ(lPreset, 1000);
  lCamera.GetAsyncDirectShutter(lPreset);
  EXPECT_EQ(lPreset, 7);
  // Coefficients are sent in steps of 1/32, so 1.0 becomes 32, 0x20.
  EXPECT_EQ(mPeer.Register(1, 0x26), 0x20);  // RR 1.0
  EXPECT_EQ(mPeer.Register(1, 0x1A), 0xE8);  // manual preset 2, low byte of 1000
  // The high byte follows at the next address: 1000 is 0x03E8, that is 3 * 256 + 232.
  EXPECT_EQ(mPeer.Register(1, 0x1B), 0x03);
}

}  // namespace
