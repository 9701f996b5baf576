// The device header's typed accessors: each a fixed sequence of parameter accesses on one
// block, reporting the first failure with the block's error in the device's record.
#include "TbComAssert.h"
#include "TbDevice.h"
#include "TbParameterAccess.h"

// Turns typed calls for pulse generators, GPIO and its interrupts into numbered parameter accesses
// on the device's extension blocks. Setters that end in SaveToDevice fill the block first and then
// transfer it as a whole; the matching getters load the block before reading it. The conditions
// are chained with ||, so the first failure stops the sequence and BlockFailure brings the block's
// error to the device. The last few methods read the device's own parameters and need no block.
#define TB_DEVICE_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, 0)

using Block = TbDeviceExtension;

ULONG TbDevice::SetPulseGenerator(USHORT aIndex, USHORT aDelay, USHORT aWidth,
                                  UCHAR aGranularity, bool aPeriodic, UCHAR aTriggerMode) {
  // The family starts at type 0, so the generator's index is also its block type. Callers must
  // make sure the block exists.
  TB_COM_ASSERT(HasExtension(0x00000000 + aIndex));
  Block& lBlock = GetExtension(0x00000000 + aIndex);
  // The block numbers the width 0 and the delay 1, the reverse of this method's argument order.
  if (lBlock.SetParameter(ULONG{0}, ULONG{aWidth}, false) != TB_RESULT_OK ||
      lBlock.SetParameter(ULONG{1}, ULONG{aDelay}, false) != TB_RESULT_OK ||
      lBlock.SetParameter(ULONG{2}, ULONG{aGranularity}, false) != TB_RESULT_OK ||
      lBlock.SetParameter(ULONG{3}, aPeriodic, false) != TB_RESULT_OK ||
      lBlock.SetParameter(ULONG{4}, aTriggerMode, false) != TB_RESULT_OK ||
      lBlock.SaveToDevice() != TB_RESULT_OK) {
    return BlockFailure(lBlock);
  }
  return TB_RESULT_OK;
}

ULONG TbDevice::GetPulseGenerator(USHORT aIndex, USHORT* aDelay, USHORT* aWidth,
                                  UCHAR* aGranularity, bool* aPeriodic, UCHAR* aTriggerMode) {
  TB_COM_ASSERT(HasExtension(0x00000000 + aIndex));
  TB_COM_ASSERT(aDelay != 0 && aWidth != 0 && aGranularity != 0 && aPeriodic != 0 &&
                aTriggerMode != 0);
  Block& lBlock = GetExtension(0x00000000 + aIndex);
  // Loading comes first so that the values are the device's current ones. If a later read fails,
  // the outputs before it have already been written.
  if (lBlock.LoadFromDevice() != TB_RESULT_OK ||
      lBlock.GetParameter(ULONG{0}, *aWidth) != TB_RESULT_OK ||
      lBlock.GetParameter(ULONG{1}, *aDelay) != TB_RESULT_OK ||
      lBlock.GetParameter(ULONG{2}, *aGranularity) != TB_RESULT_OK ||
      TbGetParameterBool(lBlock, 3, *aPeriodic) != TB_RESULT_OK ||
      lBlock.GetParameter(ULONG{4}, *aTriggerMode) != TB_RESULT_OK) {
    return BlockFailure(lBlock);
  }
  return TB_RESULT_OK;
}

ULONG TbDevice::SetGPIOLookUpTable(const TbString& aProgram) {
  TB_COM_ASSERT(HasExtension(0x00001000));
  Block& lBlock = GetExtension(0x00001000);
  // The whole program is handed over as text in parameter 8.
  if (lBlock.SetParameter(ULONG{8}, aProgram, false) != TB_RESULT_OK ||
      lBlock.SaveToDevice() != TB_RESULT_OK) {
    return BlockFailure(lBlock);
  }
  return TB_RESULT_OK;
}

ULONG TbDevice::ReadGPIO(USHORT* aControl, USHORT* aInputs) {
  TB_COM_ASSERT(HasExtension(0x00001005));
  TB_COM_ASSERT(aControl != 0 && aInputs != 0);
  Block& lBlock = GetExtension(0x00001005);
  // If the second read fails, aControl already holds its new value.
  if (lBlock.GetParameter(ULONG{4}, *aControl) != TB_RESULT_OK ||
      lBlock.GetParameter(ULONG{5}, *aInputs) != TB_RESULT_OK) {
    return BlockFailure(lBlock);
  }
  return TB_RESULT_OK;
}

ULONG TbDevice::WriteGPIO(USHORT aSet, USHORT aClear, bool aFlag) {
  TB_COM_ASSERT(HasExtension(0x00001005));
  Block& lBlock = GetExtension(0x00001005);
  // Parameters 0 to 3 are written in this order. A failure at the clear mask, for example, leaves
  // the set mask written and parameters 2 and 3 untouched.
  if (lBlock.SetParameter(ULONG{0}, aSet, false) != TB_RESULT_OK ||
      lBlock.SetParameter(ULONG{1}, aClear, false) != TB_RESULT_OK ||
      lBlock.SetParameter(ULONG{2}, aFlag, false) != TB_RESULT_OK ||
      lBlock.SetParameter(ULONG{3}, LONG{0}, false) != TB_RESULT_OK) {
    return BlockFailure(lBlock);
  }
  return TB_RESULT_OK;
}

ULONG TbDevice::GetGPIOInterrupts(USHORT* aMask) {
  TB_COM_ASSERT(aMask != 0);
  // A missing block is an ordinary result here, not an assertion, so callers may use this call to
  // find out whether the device has GPIO interrupts.
  if (!HasExtension(TbDeviceExtension::TYPE_GPIO_INTERRUPTS)) {
    return TB_DEVICE_FAIL("Not supported", TB_RESULT_NOT_SUPPORTED);
  }
  Block& lBlock = GetExtension(TbDeviceExtension::TYPE_GPIO_INTERRUPTS);
  if (lBlock.LoadFromDevice() != TB_RESULT_OK) return BlockFailure(lBlock);
  *aMask = 0;
  // Parameter i becomes bit i of the mask: with 0 and 2 enabled the result is 0x5.
  for (ULONG i = 0; i < 4; ++i) {
    bool lEnabled = false;
    if (TbGetParameterBool(lBlock, i, lEnabled) != TB_RESULT_OK) return BlockFailure(lBlock);
    if (lEnabled) *aMask = static_cast<USHORT>(*aMask | (1u << i));
  }
  return TB_RESULT_OK;
}

ULONG TbDevice::SetGPIOInterrupts(USHORT aMask) {
  if (!HasExtension(TbDeviceExtension::TYPE_GPIO_INTERRUPTS)) {
    return TB_DEVICE_FAIL("Not supported", TB_RESULT_NOT_SUPPORTED);
  }
  Block& lBlock = GetExtension(TbDeviceExtension::TYPE_GPIO_INTERRUPTS);
  for (ULONG i = 0; i < 4; ++i) {
    // Each of the four parameters is written, so a cleared bit disables its interrupt. 0x5 enables
    // 0 and 2 and disables 1 and 3; bits from 4 upwards are ignored.
    if (lBlock.SetParameter(i, (aMask & (1u << i)) != 0, false) != TB_RESULT_OK) {
      return BlockFailure(lBlock);
    }
  }
  return lBlock.SaveToDevice();
}

ULONG TbDevice::GetPacketSize(ULONG* aValue) {
  if (aValue == nullptr) return TB_DEVICE_FAIL("aVal can not be NULL!", TB_RESULT_INVALID_ARGUMENT);
  // Reads the stored parameter without a command, so it also works without a connection.
  TbParameterRepository::GetParameter(ULONG{ID_PACKET_SIZE}, *aValue);
  return TB_RESULT_OK;
}

ULONG TbDevice::IsDataGeneratorEnabled(bool* aValue) {
  if (aValue == nullptr) return TB_DEVICE_FAIL("aVal can not be NULL!", TB_RESULT_INVALID_ARGUMENT);
  // Reports the stored parameter; the device's register is not read.
  return TbGetParameterBool(*this, ID_DATA_GENERATOR, *aValue);
}

USHORT TbDevice::GetChannelCount() const {
  // The cast loses nothing, as the parameter's maximum is 0xFFFF. Until a device has been
  // identified this is the default of 1.
  return static_cast<USHORT>(TbGetParameterValue(*this, ID_CHANNEL_COUNT));
}
