// The NED NFC2KD monochrome line-scan camera: 8- or 10-bit output (v), one gain (g), one offset
// (o) and the control mode (t: free run or external sync, level-controlled), each command
// answered with a text holding "OK" within one fixed 50 ms wait. No XML element of its own; the
// constructor resets the camera ("z") and ignores how that went.
#pragma once

#include "TbCameraLink.h"

class TbNEDNFC2KDPage;

class TbNedNFC2KD : public TbCameraLink {
 public:
  explicit TbNedNFC2KD(TbGrabber* aGrabber);
  ~TbNedNFC2KD() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  // The output command of a pixel type: "v0\r" for 8-bit grey, "v1\r" for everything else.
  static const char* OutputCommandOf(LONGLONG aPixelType);
  // The control-mode command of a synchronisation mode: "t1\r" for mode 2, else "t0\r".
  static const char* ControlCommandOf(ULONG aSynchronizationMode);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  TbNEDNFC2KDPage* mPage;
};
