/*
 * Shows the shutter, image, gain and offset settings of a TM-6710CL and sends each edit to the
 * camera as it is made, without waiting for Apply. The constructor copies the camera's values into
 * the page's fields, DoDataExchange moves them to and from the controls with range checks, and
 * each handler calls Take and then passes its own field to the matching setter. mInitialized keeps
 * the handlers quiet until OnInitDialog has finished. The limits stand both in the spin ranges and
 * in the exchange, so the two have to be changed together.
 */
#include "TbTM6710Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbPulnixTM6710.h"

namespace {

using P = TbTM6710Page;

// The order of the strings in a combo box carries meaning, because the selected index is what the
// page exchanges. The scan mode index is cast straight to ScanMode, so that list must follow the
// enum's values. ES_NUMBER suits the edits here since none of the ranges goes below zero.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Pulnix TM-6710CL",
                     CSize(260, 190),
                     {tbmfc::GroupBox("Shutter"),
                      tbmfc::Label("Mode"),
                      tbmfc::ComboBox(P::IDC_SHUTTER_MODE, {"Free Run Programmable", "External Sync (Async Shutter)"}),
                      tbmfc::Label("Dial"),
                      tbmfc::Edit(P::IDC_DIAL, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Spin(P::IDC_DIAL_SPIN),
                      tbmfc::GroupBox("Image"),
                      tbmfc::Label("Scan Mode"),
                      tbmfc::ComboBox(P::IDC_SCAN_MODE, {"Normal", "200 lines", "100 lines", "Two-Row Binning"}),
                      tbmfc::Label("Sync Out"),
                      tbmfc::ComboBox(P::IDC_SYNC_OUT, {"Continuous", "One Shot"}),
                      tbmfc::CheckBox(P::IDC_HALF_CLOCK, "Half Clock Speed"),
                      tbmfc::GroupBox("Gains && Offsets"),
                      tbmfc::Label("Main Gain"),
                      tbmfc::Edit(P::IDC_MAIN_GAIN, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Spin(P::IDC_MAIN_GAIN_SPIN),
                      tbmfc::Label("Gain \"A\""),
                      tbmfc::Edit(P::IDC_GAIN_A, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Spin(P::IDC_GAIN_A_SPIN),
                      tbmfc::Label("Gain \"B\""),
                      tbmfc::Edit(P::IDC_GAIN_B, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Spin(P::IDC_GAIN_B_SPIN),
                      tbmfc::Label("Offset \"A\""),
                      tbmfc::Edit(P::IDC_OFFSET_A, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Spin(P::IDC_OFFSET_A_SPIN),
                      tbmfc::Label("Offset \"B\""),
                      tbmfc::Edit(P::IDC_OFFSET_B, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Spin(P::IDC_OFFSET_B_SPIN),
                      tbmfc::Label("VTop"),
                      tbmfc::Edit(P::IDC_VTOP, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Spin(P::IDC_VTOP_SPIN),
                      tbmfc::EndGroupBox()}});

// Runs parallel to mSpins: index 0 is the dial with its range of 0 to 9, and indexes 1 to 6 share
// the range 0 to 255.
const int sSpinIds[7] = {P::IDC_DIAL_SPIN,     P::IDC_MAIN_GAIN_SPIN, P::IDC_GAIN_A_SPIN, P::IDC_GAIN_B_SPIN,
                         P::IDC_OFFSET_A_SPIN, P::IDC_OFFSET_B_SPIN,  P::IDC_VTOP_SPIN};

}  // namespace

// Edit controls send EN_CHANGE when the program sets their text too, not just on typing, which is
// why the handlers go through Take.
BEGIN_MESSAGE_MAP(TbTM6710Page, TbPulnixPage)
  ON_CBN_SELCHANGE(TbTM6710Page::IDC_SHUTTER_MODE, OnShutterMode)
  ON_EN_CHANGE(TbTM6710Page::IDC_DIAL, OnDial)
  ON_CBN_SELCHANGE(TbTM6710Page::IDC_SCAN_MODE, OnScanMode)
  ON_CBN_SELCHANGE(TbTM6710Page::IDC_SYNC_OUT, OnSyncOut)
  ON_BN_CLICKED(TbTM6710Page::IDC_HALF_CLOCK, OnHalfClock)
  ON_EN_CHANGE(TbTM6710Page::IDC_MAIN_GAIN, OnMainGain)
  ON_EN_CHANGE(TbTM6710Page::IDC_GAIN_A, OnGainA)
  ON_EN_CHANGE(TbTM6710Page::IDC_GAIN_B, OnGainB)
  ON_EN_CHANGE(TbTM6710Page::IDC_OFFSET_A, OnOffsetA)
  ON_EN_CHANGE(TbTM6710Page::IDC_OFFSET_B, OnOffsetB)
  ON_EN_CHANGE(TbTM6710Page::IDC_VTOP, OnVTop)
END_MESSAGE_MAP()

TbTM6710Page::TbTM6710Page(TbPulnixTM6710* aCamera) : TbPulnixPage(IDD, aCamera), mCamera(aCamera) {
  // The fields are filled before the window exists, so the first data exchange shows the camera's
  // state.
  bool lFlag = false;
  mCamera->GetAsyncShutterMode(lFlag);
  mShutterMode = lFlag ? 1 : 0;
  UCHAR lDial = 0;
  mCamera->GetShutterValue(lDial);
  mDial = lDial;
  TbPulnixTM6710::ScanMode lScan = TbPulnixTM6710::SCAN_NORMAL;
  mCamera->GetScanMode(lScan);
  // The enum value is used directly as the combo box index; OnScanMode casts it back.
  mScanMode = lScan;
  mCamera->GetAsyncSyncOut(lFlag);
  mSyncOut = lFlag ? 1 : 0;
  mCamera->GetHalfClock(lFlag);
  mHalfClock = lFlag ? 1 : 0;
  // Each channel is paired with its field, and the SHORT in the loop is needed because GetGain
  // fills a SHORT while the fields are int.
  const std::pair<USHORT, int*> lGains[] = {{TbPulnixTM6710::sMainGain, &mMainGain},
                                            {TbPulnixTM6710::sChannelAGain, &mGainA},
                                            {TbPulnixTM6710::sChannelBGain, &mGainB}};
  for (const auto& lGain : lGains) {
    SHORT lValue = 0;
    mCamera->GetGain(lGain.first, lValue);
    *lGain.second = lValue;
  }
  // VTop is read through GetOffset as a channel of its own, beside the two channel offsets.
  const std::pair<USHORT, int*> lOffsets[] = {{TbPulnixTM6710::sChannelAOffset, &mOffsetA},
                                              {TbPulnixTM6710::sChannelBOffset, &mOffsetB},
                                              {TbPulnixTM6710::sVTopOffset, &mVTop}};
  for (const auto& lOffset : lOffsets) {
    SHORT lValue = 0;
    mCamera->GetOffset(lOffset.first, lValue);
    *lOffset.second = lValue;
  }
}

TbTM6710Page::~TbTM6710Page() = default;

// Runs in both directions, filling the controls or reading them back. Each range check directly
// follows the exchange of its field, because on failure MFC returns the focus to the control
// exchanged last.
void TbTM6710Page::DoDataExchange(CDataExchange* aExchange) {
  TbPulnixPage::DoDataExchange(aExchange);
  for (int lSpin = 0; lSpin < 7; ++lSpin) DDX_Control(aExchange, sSpinIds[lSpin], mSpins[lSpin]);
  DDX_CBIndex(aExchange, IDC_SHUTTER_MODE, mShutterMode);
  DDX_Text(aExchange, IDC_DIAL, mDial);
  DDV_MinMaxInt(aExchange, mDial, 0, 9);
  DDX_CBIndex(aExchange, IDC_SCAN_MODE, mScanMode);
  DDX_CBIndex(aExchange, IDC_SYNC_OUT, mSyncOut);
  DDX_Check(aExchange, IDC_HALF_CLOCK, mHalfClock);
  const std::pair<int, int*> lNumbers[] = {{IDC_MAIN_GAIN, &mMainGain}, {IDC_GAIN_A, &mGainA},
                                           {IDC_GAIN_B, &mGainB},       {IDC_OFFSET_A, &mOffsetA},
                                           {IDC_OFFSET_B, &mOffsetB},   {IDC_VTOP, &mVTop}};
  // Typing 300 in one of these fields fails the check against 255: MFC tells the user, UpdateData
  // returns FALSE, and nothing is sent to the camera.
  for (const auto& lNumber : lNumbers) {
    DDX_Text(aExchange, lNumber.first, *lNumber.second);
    DDV_MinMaxInt(aExchange, *lNumber.second, 0, 255);
  }
}

// The base call comes first because it runs the data exchange that attaches mSpins; setting a
// range on a spin without a window would fail.
BOOL TbTM6710Page::OnInitDialog() {
  TbPulnixPage::OnInitDialog();
  mSpins[0].SetRange32(0, 9);
  for (int lSpin = 1; lSpin < 7; ++lSpin) mSpins[lSpin].SetRange32(0, 255);
  // Set last, so that change notifications raised while the controls are being filled do not send
  // values back to the camera.
  mInitialized = true;
  return TRUE;
}

// Reads and checks the whole page, not just the control that changed, so one field out of range
// holds back every handler until it is corrected. The flag is tested first so that half-built
// controls are not read.
bool TbTM6710Page::Take() { return mInitialized && UpdateData(TRUE) != FALSE; }

// Each change goes to the camera at once; the camera's answer is its own to report.
void TbTM6710Page::OnShutterMode() {
  // Index 1 is "External Sync (Async Shutter)" and gives true; index 0 gives false.
  if (Take()) mCamera->SetAsyncShutterMode(mShutterMode == 1);
}
void TbTM6710Page::OnDial() {
  // Take has limited the dial to 0 to 9, so the cast loses nothing.
  if (Take()) mCamera->SetShutterValue(static_cast<UCHAR>(mDial));
}
void TbTM6710Page::OnScanMode() {
  if (Take()) mCamera->SetScanMode(static_cast<TbPulnixTM6710::ScanMode>(mScanMode));
}
void TbTM6710Page::OnSyncOut() {
  // Index 1, "One Shot", turns the flag on; "Continuous" turns it off.
  if (Take()) mCamera->SetAsyncSyncOut(mSyncOut == 1);
}
void TbTM6710Page::OnHalfClock() {
  if (Take()) mCamera->SetHalfClock(mHalfClock == 1);
}
void TbTM6710Page::OnMainGain() {
  // The exchange limits gains and offsets to 0 to 255, which fits a SHORT in this handler and
  // those below.
  if (Take()) mCamera->SetGain(TbPulnixTM6710::sMainGain, static_cast<SHORT>(mMainGain));
}
void TbTM6710Page::OnGainA() {
  if (Take()) mCamera->SetGain(TbPulnixTM6710::sChannelAGain, static_cast<SHORT>(mGainA));
}
void TbTM6710Page::OnGainB() {
  if (Take()) mCamera->SetGain(TbPulnixTM6710::sChannelBGain, static_cast<SHORT>(mGainB));
}
void TbTM6710Page::OnOffsetA() {
  if (Take()) mCamera->SetOffset(TbPulnixTM6710::sChannelAOffset, static_cast<SHORT>(mOffsetA));
}
void TbTM6710Page::OnOffsetB() {
  if (Take()) mCamera->SetOffset(TbPulnixTM6710::sChannelBOffset, static_cast<SHORT>(mOffsetB));
}
void TbTM6710Page::OnVTop() {
  if (Take()) mCamera->SetOffset(TbPulnixTM6710::sVTopOffset, static_cast<SHORT>(mVTop));
}
