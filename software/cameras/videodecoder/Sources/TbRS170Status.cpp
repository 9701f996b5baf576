/*
 * Displays the live state of the decoder on a page whose controls are all disabled. A timer runs
 * while the page is active, and each tick reads three chip registers through the camera's register
 * interface. The values are decoded into list indices and pushed to the controls with
 * UpdateData(FALSE).
 */
#include "TbRS170Status.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCamVideoDecoder.h"
#include "TbResultCodes.h"

namespace {

using P = TbRS170Status;

// The two-state lists of register 0x81, bit 7 first.
const int kBitLists[8] = {P::IDC_PEAK_WHITE,     P::IDC_LINE_ALTERNATING, P::IDC_FIELD_RATE,
                          P::IDC_LOST_LOCK,      P::IDC_COLOR_LOCK,       P::IDC_VERTICAL_LOCK,
                          P::IDC_HORIZONTAL_LOCK, P::IDC_TV_VCR};

// Disables a control so that it displays a value but takes no input.
TbControlTemplate Shown(TbControlTemplate aControl) { return tbmfc::With(std::move(aControl), WS_DISABLED); }

// The order of the strings is the decoding table, because register bits and codes are used
// directly as list indices. In the two-state lists a clear bit shows the first string and a set
// bit the second, so a set field rate bit shows "50 Hz".
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Video Decoder Status",
        CSize(312, 200),
        {tbmfc::GroupBox("Decoding Status"),
         Shown(tbmfc::ComboBox(P::IDC_PEAK_WHITE, {"Peak White detected", "Peak White not detected"})),
         Shown(tbmfc::ComboBox(P::IDC_LINE_ALTERNATING, {"Nonline alternating", "Line alternating"})),
         Shown(tbmfc::ComboBox(P::IDC_FIELD_RATE, {"60 Hz", "50 Hz"})),
         Shown(tbmfc::ComboBox(P::IDC_LOST_LOCK, {"No lost lock since last read", "Lost lock since last read"})),
         Shown(tbmfc::ComboBox(P::IDC_COLOR_LOCK, {"Color subcarrier is not locked", "Color subcarrier is locked"})),
         Shown(tbmfc::ComboBox(P::IDC_VERTICAL_LOCK, {"Vertical sync is not locked", "Vertical sync is locked"})),
         Shown(tbmfc::ComboBox(P::IDC_HORIZONTAL_LOCK,
                               {"Horizontal sync is not locked", "Horizontal sync is locked"})),
         Shown(tbmfc::ComboBox(P::IDC_TV_VCR, {"TV", "VCR"})),
         Shown(tbmfc::ComboBox(P::IDC_GAIN, {"-3 dB", "0 dB", "3 dB", "6 dB", "Undetermined"})),
         tbmfc::GroupBox("Input Status"),
         Shown(tbmfc::ComboBox(P::IDC_VIDEO_STANDARD,
                               {"(J, M) NTSC Square Pixel", "(J, M) NTSC ITU-R BT.601",
                                "(B, G, H, I, N) PAL Square Pixel", "(B, G, H, I, N) PAL  ITU-R BT.601",
                                "(M) PAL Square Pixel", "(M) PAL ITU-R BT.601", "(Combination-N) PAL Square Pixel",
                                "(Combination-N) ITU-R BT.601", "NTSC 4.43 Square Pixel", "NTSC 4.43 ITU-R BT.601",
                                "SECAM Square Pixel", "SECAM ITU-R BT.601"})),
         Shown(tbmfc::CheckBox(P::IDC_AUTOSWITCH, "Autoswitch mode")),
         tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbRS170Status, CPropertyPage)
  ON_WM_TIMER()
END_MESSAGE_MAP()

TbRS170Status::TbRS170Status(TbCamVideoDecoder* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbRS170Status::~TbRS170Status() = default;

// Turns the gain byte into an index of the IDC_GAIN list: 0x80 gives 1, shown as "0 dB". Any byte
// other than the four listed, including the 0 that remains after a failed read, gives 4,
// "Undetermined".
int TbRS170Status::GainIndex(UCHAR aValue) {
  switch (aValue) {
    case 0x40: return 0;
    case 0x80: return 1;
    case 0xC0: return 2;
    case 0xFF: return 3;
    default: return 4;
  }
}

BOOL TbRS170Status::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL TbRS170Status::OnSetActive() {
  // Started here rather than in OnInitDialog, and stopped in OnKillActive, so the chip is polled
  // only while the page is in front.
  SetTimer(TIMER_ID, TIMER_MS);
  return CPropertyPage::OnSetActive();
}

BOOL TbRS170Status::OnKillActive() {
  KillTimer(TIMER_ID);
  return CPropertyPage::OnKillActive();
}

void TbRS170Status::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  for (int i = 0; i < 8; ++i) DDX_CBIndex(aExchange, kBitLists[i], mBits[i]);
  DDX_CBIndex(aExchange, IDC_GAIN, mGain);
  DDX_CBIndex(aExchange, IDC_VIDEO_STANDARD, mStandard);
  DDX_Check(aExchange, IDC_AUTOSWITCH, mAutoswitch);
}

void TbRS170Status::OnTimer(UINT_PTR aId) {
  // Without a register interface the tick leaves the display as it was.
  if (aId == TIMER_ID && mCamera->GetRegisters() != nullptr) {
    VideoDecoderInterface& lRegisters = *mCamera->GetRegisters();
    TbGrabber& lGrabber = mCamera->GetGrabber();
    UCHAR lStatus = 0, lGain = 0, lStandard = 0;
    lRegisters.Read(lGrabber, TbCamVideoDecoder::CHIP_ADDRESS, 0x81, lStatus);
    // Bit 7 lands in mBits[0], matching kBitLists. A status of 0x0E sets entries 4, 5 and 6:
    // color, vertical and horizontal lock.
    for (int i = 0; i < 8; ++i) mBits[i] = (lStatus >> (7 - i)) & 1;
    lRegisters.Read(lGrabber, TbCamVideoDecoder::CHIP_ADDRESS, 0x83, lGain);
    mGain = GainIndex(lGain);
    lRegisters.Read(lGrabber, TbCamVideoDecoder::CHIP_ADDRESS, 0x88, lStandard);
    mAutoswitch = (lStandard & 0x80) != 0 ? 1 : 0;
    // The low four bits index the standard list, so 0x83 means autoswitch on and entry 3. Unlike
    // the list on the settings page, this one has no "Autoswitch" entry at the front, so the two
    // indices differ by one. Codes 12 to 15 have no entry and leave the box blank.
    mStandard = lStandard & 0x0F;
    UpdateData(FALSE);
  }
  CPropertyPage::OnTimer(aId);
}
