// One hardware block of a connected device (a pulse generator, the GPIO port, ...), chosen by
// its type code and kept as a parameter repository.
//
// LoadFromDevice fetches every parameter from the device, SaveToDevice sends them all
// (docs/device-protocol.md). On the video decoder modules (types 4, 8 and 10) the types 0x10 to
// 0x7F are the SAA decoders' blocks of each channel (block base + channel: 0x10 source, 0x20
// picture, 0x30 gain, 0x40 and 0x50 filters, 0x60 synchronisation, 0x70 status, fetched when
// read). Parameters that the hardware changes by itself are fetched when
// they are read; the GPIO port sends its outputs when its write action (parameter 3) is
// written. The parameters of each family are this library's table (TbDeviceExtension.cpp).
#pragma once

#include "TbParameterRepository.h"
#include "Win32Types.h"

class TbDevice;

class TbDeviceExtension : public TbParameterRepository {
 public:
  // Type codes: numbered families (base + index) and single blocks.
  static constexpr ULONG TYPE_PULSE_GENERATOR = 0x0000;
  static constexpr ULONG TYPE_RESCALER = 0x0010;
  static constexpr ULONG TYPE_COUNTER = 0x0020;
  static constexpr ULONG TYPE_DELAYER = 0x0030;
  static constexpr ULONG TYPE_GPIO_LOOK_UP_TABLE = 0x1000;
  static constexpr ULONG TYPE_INPUT_DEBOUNCING = 0x1001;
  static constexpr ULONG TYPE_GPIO_FUNCTION = 0x1002;
  static constexpr ULONG TYPE_TIMESTAMP_COUNTER = 0x1003;
  static constexpr ULONG TYPE_TIMESTAMP_TRIGGERS = 0x1004;
  static constexpr ULONG TYPE_GPIO_PORT = 0x1005;
  static constexpr ULONG TYPE_GPIO_INTERRUPTS = 0x1006;
  static constexpr ULONG TYPE_INTER_PACKET_DELAY = 0x1007;
  // Numbered families hold up to 16 blocks.
  static constexpr ULONG FAMILY_SIZE = 16;

  // A block of aType on aDevice; a type this library does not know gets no parameters.
  TbDeviceExtension(TbDevice* aDevice, ULONG aType);
  ~TbDeviceExtension() override;

  ULONG GetType() const { return mType; }
  // Whether this library knows the parameters of aType.
  static bool IsKnownType(ULONG aType);
  // The family base of aType (aType itself for single blocks).
  static ULONG GetFamily(ULONG aType);

  virtual ULONG LoadFromDevice();
  virtual ULONG SaveToDevice();

 protected:
  ULONG OnParameterGet(ULONG aIndex, ULONG aIdentifier, const TbString& aName) override;
  ULONG OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName, bool aNotifyOnly,
                       const TbString& aValueText, LONGLONG aValue, double aRealValue) override;

 private:
  friend class TbDevice;
  TbDevice* mDevice;  // null for the stand-in of a block the device lacks
  ULONG mType;
  bool mTransferring = false;  // LoadFromDevice stores values without fetching again
  // A video decoder module's block (0x10 to 0x7F): its decoder parameters.
  bool mDecoder = false;
};
