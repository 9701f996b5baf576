// The Volmo Skelvor 2: a two-tap Camera Link line-scan camera of up to 8192 pixels a line,
// driven through the Volmo ASCII commands (TbVolmoCamera.h). Beside the base's settings it has
// the external pixel reset (the camera's PRIN input ending the exposure), its exposure modes,
// the video mode (the test pattern parameter), the data mode (the pixel type), analog gains in
// tenths of a dB (channels 1 and 2), digital gains (3 and 4) and analog offsets (1 and 2).
//
// The constructor reads the camera's parameter dump; a key the dump lacks keeps its default, a
// value that does not scan ends the reading with 19 "Invalid response from camera" left in the
// error record. LocalUpdate sends every setting, each command's answer read with its status;
// the first failure ends it.
#pragma once

#include "TbVolmoLineScanCamera.h"

class TbVolmoSkelvor2Page;

// The pixel reset and the dump and update steps it shares: TbVolmoLineScanCamera.h.
class TbVolmoSkelvor2 : public TbVolmoLineScanCamera {
 public:
  static constexpr USHORT sAnalogGain1Index = 1;
  static constexpr USHORT sAnalogGain2Index = 2;
  static constexpr USHORT sDigitalGain1Index = 3;
  static constexpr USHORT sDigitalGain2Index = 4;
  static constexpr USHORT sAnalogOffset1Index = 1;
  static constexpr USHORT sAnalogOffset2Index = 2;

  explicit TbVolmoSkelvor2(TbGrabber* aGrabber);
  ~TbVolmoSkelvor2() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

 protected:
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG ReadCamera();
  TbVolmoSkelvor2Page* mPropertyPage;
};
