// One-byte register access to a decoder chip, over the device's I2C bus (port 3, the chip's
// address as the transfer's info) or through the grabber's video controller, which passes the
// transfer on and reports it in its status register. Both paths share the decoder's reset
// pulse (device register 0x68) and the initialisation sequence. No error record: every failure
// is returned as the device's or the controller's code, 12 for a controller transfer that
// failed or never finished.
#pragma once

#include "Win32Types.h"

class TbGrabber;

class VideoDecoderInterface {
 public:
  virtual ~VideoDecoderInterface() = default;
  virtual ULONG Write(TbGrabber& aGrabber, UCHAR aAddress, UCHAR aSubAddress, UCHAR aValue) = 0;
  // aValue changes only on success.
  virtual ULONG Read(TbGrabber& aGrabber, UCHAR aAddress, UCHAR aSubAddress, UCHAR& aValue) = 0;
  // 0x10000000 then 0 to device register 0x68, then 25 ms.
  virtual ULONG Reset(TbGrabber& aGrabber);
  // The seven writes of the initialisation sequence; the first failure ends it.
  virtual ULONG Init(TbGrabber& aGrabber, UCHAR aAddress);

 protected:
  // The third value of the sequence differs between the paths.
  virtual UCHAR OutputControl() const = 0;
};

class VideoDecoderI2C : public VideoDecoderInterface {
 public:
  ULONG Write(TbGrabber& aGrabber, UCHAR aAddress, UCHAR aSubAddress, UCHAR aValue) override;
  ULONG Read(TbGrabber& aGrabber, UCHAR aAddress, UCHAR aSubAddress, UCHAR& aValue) override;

 protected:
  UCHAR OutputControl() const override { return 0x84; }
};

class VideoDecoderRegister : public VideoDecoderInterface {
 public:
  // Status reads a transfer to a register below 0x90 may take; from 0x90 on the status is
  // read once and acknowledged, done or not (the chip's fast control registers).
  static constexpr ULONG STATUS_READS = 100;
  static constexpr UCHAR FAST_REGISTERS = 0x90;

  ULONG Write(TbGrabber& aGrabber, UCHAR aAddress, UCHAR aSubAddress, UCHAR aValue) override;
  ULONG Read(TbGrabber& aGrabber, UCHAR aAddress, UCHAR aSubAddress, UCHAR& aValue) override;

 protected:
  UCHAR OutputControl() const override { return 0x80; }

 private:
  static ULONG WriteController(TbGrabber& aGrabber, UCHAR aIndex, UCHAR aValue);
  static ULONG ReadController(TbGrabber& aGrabber, UCHAR aIndex, UCHAR& aValue);
  static ULONG WaitForTransfer(TbGrabber& aGrabber, ULONG aLimit);
};
