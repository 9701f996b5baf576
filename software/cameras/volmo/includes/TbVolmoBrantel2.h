// The Volmo Brantel 2: a one-tap Camera Link line-scan camera of up to 8192 pixels a line,
// driven through the Volmo ASCII commands (TbVolmoCamera.h). Beside the base's settings it has
// the external pixel reset (the camera's PRIN input), its exposure modes
// (TbVolmoExposureModes.h), the video mode (the test pattern parameter), the data mode (the
// pixel type), the analog gain in tenths of a dB (gain channel 1), the digital gain (2) and the
// analog offset (offset channel 1).
//
// The constructor reads the camera's parameter dump; a key the dump lacks keeps its default, a
// value that does not scan ends the reading with 19 "Invalid response from camera". Gains are
// taken to the nearest tenth, exposure times to the nearest thousandth. LocalUpdate sends the
// settings, each answer read with its status; the first failure ends it. An exposure longer
// than the line period allows is sent as that limit, to the thousandth.
#pragma once

#include "TbVolmoLineScanCamera.h"

class TbVolmoBrantel2Page;

// The pixel reset and the dump and update steps it shares: TbVolmoLineScanCamera.h.
class TbVolmoBrantel2 : public TbVolmoLineScanCamera {
 public:
  static constexpr USHORT sAnalogGainIndex = 1;
  static constexpr USHORT sDigitalGainIndex = 2;
  static constexpr USHORT sAnalogOffsetIndex = 1;

  explicit TbVolmoBrantel2(TbGrabber* aGrabber);
  ~TbVolmoBrantel2() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  // The exposure the line period leaves at aLineRate, in thousandths of a µs: the period less
  // 0.3 µs, cut to the thousandth.
  static ULONGLONG ExposureLimitThousandths(double aLineRate);

 protected:
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG ReadCamera();
  TbVolmoBrantel2Page* mPage;
};
