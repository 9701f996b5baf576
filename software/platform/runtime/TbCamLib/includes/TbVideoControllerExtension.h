// One register transfer of a grabber's video controller: the path to the decoder chip on
// device modules that reach it without their I2C bus. The controller's registers are 0 (the
// chip register of the transfer), 1 (the data byte: written before a write transfer, read after
// a read transfer) and 3 (status: 0x10 transfer error, 0x20 transfer done; writing 0x20
// acknowledges); the device holds controller register i as its register
// TB_REGISTER_VIDEO_CONTROLLER + 4 i (TbGrabberRegisters.h).
//
// A short-lived object per access: a write is SetAddress, SetData, SetWrite(true), Save; a read
// is SetRead(true), SetAddress, Save, Load, GetData. Save writes the data byte when the write
// flag is set and sends nothing for a read; Load reads the byte of the register when the read
// flag is set. Every operation returns a result code; a failure stays in the object's error
// record (the device's error copied for a failed transfer).
#pragma once

#include "TbErrorInterface.h"
#include "Win32Types.h"

class TbGrabber;

class TbVideoControllerExtension : public TbErrorInterface {
 public:
  static constexpr UCHAR REGISTER_CHIP_ADDRESS = 0;
  static constexpr UCHAR REGISTER_DATA = 1;
  static constexpr UCHAR REGISTER_STATUS = 3;
  static constexpr UCHAR STATUS_ERROR = 0x10;
  static constexpr UCHAR STATUS_DONE = 0x20;

  TbVideoControllerExtension();
  ~TbVideoControllerExtension() override;

  // A controller register index, 0 to 15 (18 otherwise, nothing changed).
  ULONG SetAddress(UCHAR aAddress);
  ULONG SetData(UCHAR aData);
  ULONG SetWrite(bool aWrite);
  ULONG SetRead(bool aRead);
  ULONG GetData(UCHAR& aData) const;

  ULONG Save(TbGrabber& aGrabber);
  ULONG Load(TbGrabber& aGrabber);

 private:
  ULONG Register() const;

  UCHAR mAddress = 0;
  UCHAR mData = 0;
  bool mWrite = false;
  bool mRead = false;
};
