// The decoder's image page (dialog 104, "Video Decoder Image Settings"): colour killer and
// threshold, the luminance and trap filters, the peaking gain, automatic cropping and the four
// picture controls. A picture slider writes the chip as soon as it is released, and Cancel
// writes back the picture the chip had when the page opened; a multicast slave's page writes
// nothing to the chip.
//
// The hue slider spans the camera's hue, -128 to 127 degrees (slider 52 to 307, the hue plus
// 180), so the value the slider sent is the value the camera keeps.
#pragma once

#include "TbRS170Page.h"

class TbRS170ImageSettings : public TbDecoderPage {
 public:
  enum { IDD = 104 };
  enum : int {
    IDC_COLOR_KILLER = 1038,
    IDC_LUMINANCE_FILTER = 1040,
    IDC_GAIN = 1041,
    IDC_BRIGHTNESS = 1042,
    IDC_SATURATION = 1043,
    IDC_HUE = 1044,
    IDC_CONTRAST = 1045,
    IDC_TRAP_FILTER = 1046,
    IDC_THRESHOLD = 1047,
    IDC_THRESHOLD_SPIN = 1048,
    IDC_AUTO_CROPPING = 1071,
  };
  static constexpr int HUE_OFFSET = 180;
  static constexpr int HUE_MINIMUM = -128;
  static constexpr int HUE_MAXIMUM = 127;

  explicit TbRS170ImageSettings(TbCamVideoDecoder* aCamera);
  ~TbRS170ImageSettings() override;

  int mAutoCropping = 0;
  int mColorKiller = 0;
  int mThreshold = -18;
  int mLuminanceFilter = 0;
  int mTrapFilter = 0;
  int mGain = 0;
  int mBrightness = 128;
  int mSaturation = 128;
  int mHue = 0;
  int mContrast = 128;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnCancel() override;
  void BeforeApply() override { mHue -= HUE_OFFSET; }
  void AfterRefused() override { mHue += HUE_OFFSET; }
  void OnSliderReleased(UINT aId, NMHDR* aHeader, LRESULT* aResult);
  DECLARE_MESSAGE_MAP()

 private:
  // Writes one picture register, unless the camera is a multicast slave.
  void WriteChip(UCHAR aRegister, UCHAR aValue);

  CSliderCtrl mSliders[4];
  CSpinButtonCtrl mThresholdSpin;
  int mOpenBrightness = 128;
  int mOpenSaturation = 128;
  int mOpenContrast = 128;
  int mOpenHue = 0;
};
