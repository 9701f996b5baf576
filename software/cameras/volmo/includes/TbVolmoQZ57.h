// The Volmo QZ57: a 12-bit monochrome LVDS area camera of up to 3072 x 2048 pixels whose
// settings are byte registers on the camera serial port (8N1, 9600 baud): a read sends the
// address OR 0x40 and takes one byte, a write sends address and value pairs, the reset the
// lone byte 0x80; nothing is acknowledged, and each write is given 500 ms.
//
// The class keeps what it last wrote to or read from each register and leaves unchanged
// registers alone; a full update, a reset and construction forget it. An update turns the
// synchronisation mode, gain 1 (1x or 4x) and the binning into the control register (0x82),
// and the exposure time and frame period into the registers from 0x8A, lowering the frame rate
// to what the binning allows and the exposure time to what the period leaves. A multicast
// slave sends no settings and no trigger.
#pragma once

#include <array>

#include "TbCameraLVDS.h"

class TbVolmoQZ57Page;

class TbVolmoQZ57 : public TbCameraLVDS {
 public:
  static constexpr USHORT GAIN_CHANNEL = 1;

  explicit TbVolmoQZ57(TbGrabber* aGrabber);
  ~TbVolmoQZ57() override;

  // A pulse on the serial trigger line: aDuration ms in mode 2, 20 ms in mode 3; 28 in any
  // other mode, 26 on a multicast slave, nothing sent then.
  virtual ULONG SetSerialTrigger(ULONG aDuration);

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;
  ULONG OnApply(void* aPropertyPage) override;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG ReadRegister(UCHAR aAddress, UCHAR* aValue) const;
  ULONG WriteRegister(UCHAR aAddress, const UCHAR* aData, ULONG aDataSize) const;
  void ForgetRegisters() const;

  mutable std::array<UCHAR, 256> mRegisters;
  TbVolmoQZ57Page* mPage;
};
