// The ZilpeX MXR-330/330Q, an area-scan camera of up to 640 x 480 pixels, 8 or 10 bits on one
// or two taps, driven through a bank of 8-bit registers at 8N1, 9600 baud. Every register
// access is a frame of four bytes, each byte sent on its own: a write 0xA5, register, 0x5A,
// data (unanswered), a read 0xA5, register, 0x55, 0x55, answered by the register's one byte.
// A 16-bit value stands in a register pair, low byte first. All its settings are 30 named
// parameters, read from the camera at construction and all written back by every update.
#pragma once

#include "TbCameraLink.h"

class TbZilpeXMXR330 : public TbCameraLink {
 public:
  explicit TbZilpeXMXR330(TbGrabber* aGrabber);
  ~TbZilpeXMXR330() override;

  ULONG LocalUpdate(bool aFlag) const override;

  // One register (aRegLen 1, aHighRegister unused) or a register pair, low byte in aRegister.
  virtual ULONG WriteCameraRegister(UCHAR aRegister, UCHAR aHighRegister, UCHAR aRegLen, USHORT aValue) const;
  virtual ULONG ReadCameraRegister(UCHAR aRegister, UCHAR aHighRegister, UCHAR aRegLen, USHORT* aValue) const;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;

 private:
  ULONG ReadCamera();
};
