/*
 * Shows the decoder's picture settings in a property page and previews the four sliders on the
 * chip while the page is open. Releasing a slider writes its register at once, and cancelling
 * writes back the values kept when the page opened. The other fields travel through DoDataExchange
 * into members. Inside the dialog the hue is shifted by HUE_OFFSET, which is taken off again
 * before HueCode builds a register value.
 */
#include "TbRS170ImageSettings.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCamVideoDecoder.h"

namespace {

using P = TbRS170ImageSettings;

// The order is shared with mSliders and lPositions, with hue at index 2. OnSliderReleased computes
// the same index from the control id, so the four ids must be consecutive in this order.
const int kSliders[4] = {P::IDC_BRIGHTNESS, P::IDC_SATURATION, P::IDC_HUE, P::IDC_CONTRAST};

const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Video Decoder Image Settings",
                     CSize(312, 200),
                     {tbmfc::GroupBox("Filtering settings"),
                      tbmfc::Label("Color Killer"),
                      tbmfc::ComboBox(P::IDC_COLOR_KILLER, {"Automatic", "Enabled", "Disabled"}),
                      tbmfc::Label("Threshold"),
                      tbmfc::Edit(P::IDC_THRESHOLD),
                      tbmfc::Spin(P::IDC_THRESHOLD_SPIN),
                      tbmfc::Label("Luminance Filter"),
                      tbmfc::ComboBox(P::IDC_LUMINANCE_FILTER, {"Comb Filter", "Chroma Trap Filter"}),
                      tbmfc::Label("Luminance Filter"),
                      tbmfc::ComboBox(P::IDC_TRAP_FILTER, {"No notch", "Notch 1", "Notch 2", "Notch 3"}),
                      tbmfc::Label("Peaking Gain"),
                      tbmfc::ComboBox(P::IDC_GAIN, {"0", "0.5", "1", "2"}),
                      tbmfc::CheckBox(P::IDC_AUTO_CROPPING, "Enable Auto Cropping"),
                      tbmfc::GroupBox("Picture settings"),
                      tbmfc::Label("Brightness"),
                      tbmfc::Slider(P::IDC_BRIGHTNESS),
                      tbmfc::Label("Color"),
                      tbmfc::Slider(P::IDC_SATURATION),
                      tbmfc::Label("Hue"),
                      tbmfc::Slider(P::IDC_HUE),
                      tbmfc::Label("Contrast"),
                      tbmfc::Slider(P::IDC_CONTRAST),
                      tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbRS170ImageSettings, TbDecoderPage)
  ON_CBN_SELCHANGE(TbRS170ImageSettings::IDC_COLOR_KILLER, OnChange)
  ON_BN_CLICKED(TbRS170ImageSettings::IDC_AUTO_CROPPING, OnChange)
  ON_NOTIFY_RANGE(NM_RELEASEDCAPTURE, TbRS170ImageSettings::IDC_BRIGHTNESS, TbRS170ImageSettings::IDC_CONTRAST,
                  OnSliderReleased)
END_MESSAGE_MAP()

TbRS170ImageSettings::TbRS170ImageSettings(TbCamVideoDecoder* aCamera) : TbDecoderPage(IDD, aCamera) {}

TbRS170ImageSettings::~TbRS170ImageSettings() = default;

BOOL TbRS170ImageSettings::OnInitDialog() {
  mOpenBrightness = mBrightness;
  mOpenSaturation = mSaturation;
  mOpenContrast = mContrast;
  mOpenHue = mHue;
  // The shift comes after mOpenHue is taken, so the kept value stays unshifted, and before the
  // base call, whose data exchange already puts mHue on the slider.
  mHue += HUE_OFFSET;
  CPropertyPage::OnInitDialog();
  const int lPositions[4] = {mBrightness, mSaturation, mHue, mContrast};
  for (int i = 0; i < 4; ++i) {
    if (i == 2) {
      mSliders[i].SetRange(HUE_MINIMUM + HUE_OFFSET, HUE_MAXIMUM + HUE_OFFSET);
    } else {
      mSliders[i].SetRange(0, 255);
    }
    // Positions are set again because the exchange in the base call ran before SetRange. A
    // trackbar starts with the range 0 to 100 and would have cut a brightness of 200 down to 100.
    mSliders[i].SetPos(lPositions[i]);
  }
  // Same limits as the DDV_MinMaxInt check in DoDataExchange; change both together.
  mThresholdSpin.SetRange32(-30, -18);
  return TRUE;
}

void TbRS170ImageSettings::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  for (int i = 0; i < 4; ++i) DDX_Control(aExchange, kSliders[i], mSliders[i]);
  DDX_Control(aExchange, IDC_THRESHOLD_SPIN, mThresholdSpin);
  DDX_CBIndex(aExchange, IDC_COLOR_KILLER, mColorKiller);
  DDX_Text(aExchange, IDC_THRESHOLD, mThreshold);
  // Must directly follow the DDX call for the threshold, since MFC returns the focus to the
  // control exchanged last when the check fails.
  DDV_MinMaxInt(aExchange, mThreshold, -30, -18);
  DDX_CBIndex(aExchange, IDC_LUMINANCE_FILTER, mLuminanceFilter);
  DDX_CBIndex(aExchange, IDC_TRAP_FILTER, mTrapFilter);
  DDX_CBIndex(aExchange, IDC_GAIN, mGain);
  DDX_Check(aExchange, IDC_AUTO_CROPPING, mAutoCropping);
  DDX_Slider(aExchange, IDC_BRIGHTNESS, mBrightness);
  DDX_Slider(aExchange, IDC_SATURATION, mSaturation);
  DDX_Slider(aExchange, IDC_HUE, mHue);
  DDX_Slider(aExchange, IDC_CONTRAST, mContrast);
}

// Does nothing on a multicast slave or while the camera has no register interface, so callers need
// no check of their own.
void TbRS170ImageSettings::WriteChip(UCHAR aRegister, UCHAR aValue) {
  if (mCamera->GetGrabber().IsMulticastSlave() || mCamera->GetRegisters() == nullptr) return;
  mCamera->GetRegisters()->Write(mCamera->GetGrabber(), TbCamVideoDecoder::CHIP_ADDRESS, aRegister, aValue);
}

void TbRS170ImageSettings::OnSliderReleased(UINT aId, NMHDR*, LRESULT* aResult) {
  *aResult = 0;
  // IDC_HUE, for instance, gives index 2. The message map lets only ids from IDC_BRIGHTNESS to
  // IDC_CONTRAST through, which keeps the index within the array.
  const int lPosition = mSliders[aId - IDC_BRIGHTNESS].GetPos();
  switch (aId) {
    case IDC_BRIGHTNESS: WriteChip(0x09, static_cast<UCHAR>(lPosition)); break;
    case IDC_SATURATION: WriteChip(0x0A, static_cast<UCHAR>(lPosition)); break;
    case IDC_CONTRAST: WriteChip(0x0C, static_cast<UCHAR>(lPosition)); break;
    // Hue is the one slider left for this case. A position equal to HUE_OFFSET stands for hue 0.
    default: WriteChip(0x0B, TbCamVideoDecoder::HueCode(lPosition - HUE_OFFSET)); break;
  }
}

// Writes all four opening values whether or not a slider was moved. mOpenHue goes to HueCode as it
// is, because it never had the offset added.
void TbRS170ImageSettings::OnCancel() {
  WriteChip(0x09, static_cast<UCHAR>(mOpenBrightness));
  WriteChip(0x0A, static_cast<UCHAR>(mOpenSaturation));
  WriteChip(0x0C, static_cast<UCHAR>(mOpenContrast));
  WriteChip(0x0B, TbCamVideoDecoder::HueCode(mOpenHue));
  CPropertyPage::OnCancel();
}
