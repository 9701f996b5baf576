// The Volmo Brantel: a one-tap LVDS line-scan camera of up to 2048 pixels without a serial
// protocol. The Vidlet's GPIO outputs (port extension 0x1005) drive its control inputs: bit 1
// is the horizontal pixel mode (set for binning X 1, clear for 2), bits 3 and 2 the gain code
// (gain + 1) modulo 4. The camera always runs externally synchronised; its sync, pixel-reset
// and clock-divider signals are routed by the user in the GPIO look-up table.
//
// A device without the GPIO port extension cannot drive the camera: the constructor records 26
// and every update returns it.
#pragma once

#include "TbCameraLVDS.h"

class TbVolmoBrantelPage;

class TbVolmoBrantel : public TbCameraLVDS {
 public:
  static constexpr USHORT GAIN_CHANNEL = 1;

  explicit TbVolmoBrantel(TbGrabber* aGrabber);
  ~TbVolmoBrantel() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  // The output bits of a gain (bits 3 and 2) and back.
  static USHORT GainBits(LONG aGain);
  static LONG GainOfBits(USHORT aOutputs);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG NoGpioPort() const;

  TbVolmoBrantelPage* mPage;
};
