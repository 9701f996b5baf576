// The typed block operations of a device: each one a fixed sequence of parameter accesses on
// one hardware block (or on the device itself), reporting the first failure with the block's
// error text in the device's own record.
//
// This is a part of TbDevice's class body (TbDevice.h includes it inside the class), so every
// deliverable that talks to a device has the same operations inline, and no second copy of
// them exists. It needs TbParameterAccess.h and TbDeviceExtension.h, which TbDevice.h includes.
//
// Every block operation asks for its block first: a device without it records 26 "Not
// supported" (the FIFO tests then answer false, GetRescalerSize 0), so a script asking for
// pulse generator 99 gets an error instead of a block without parameters. GetGPIOFunction
// zeroes GPIO 8 to 11 before anything else: those lines have no parameter.
//
// The parameter types of each block are TbDeviceExtension's table; values written from fewer
// bits than the parameter holds are widened here (the pulse generator's 16-bit width and delay,
// the rescaler's 16-bit divider).

// No include guard: it is meant for that one place.
#define TB_DEVICE_BLOCK_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, 0)

// --- pulse generators (0x0000 + index) ---
ULONG GetPulseGenerator(USHORT aIndex, USHORT* aDelay, USHORT* aWidth, UCHAR* aGranularity,
                        bool* aPeriodic, UCHAR* aTriggerMode) {
  // The block type is the base plus the index, so pulse generator 2 is block type 0x0002.
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_PULSE_GENERATOR + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  // These three parameters are read as 32-bit values, but the outputs are narrower, so they pass
  // through locals and are cut to size: a width of 70000 would arrive as 4464 (70000 - 65536). The
  // ULONG overload below returns them whole.
  ULONG lWidth = 0, lDelay = 0, lGranularity = 0;
  // The load comes before the reads, and when it fails no output has been written yet.
  if (lBlock->LoadFromDevice() != TB_RESULT_OK) return BlockFailure(*lBlock);
  // ULONG{0} fixes the type of the identifier; a bare 0 is also a null pointer constant and could
  // match an overload that takes a pointer.
  if (lBlock->GetParameter(ULONG{0}, lWidth) != TB_RESULT_OK) return BlockFailure(*lBlock);
  *aWidth = static_cast<USHORT>(lWidth);
  // Width is parameter 0 and delay parameter 1, the reverse of the argument order.
  if (lBlock->GetParameter(ULONG{1}, lDelay) != TB_RESULT_OK) return BlockFailure(*lBlock);
  *aDelay = static_cast<USHORT>(lDelay);
  // Outputs are filled as the reads succeed: if this one fails, the caller's width and delay are
  // already new while the other three values are still the old ones.
  if (lBlock->GetParameter(ULONG{2}, lGranularity) != TB_RESULT_OK) return BlockFailure(*lBlock);
  *aGranularity = static_cast<UCHAR>(lGranularity);
  if (TbGetParameterBool(*lBlock, 3, *aPeriodic) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{4}, *aTriggerMode) != TB_RESULT_OK) {
    return BlockFailure(*lBlock);
  }
  return TB_RESULT_OK;
}

// Does the same five reads without narrowing. The pointer types alone choose between the two
// overloads, so a caller's variables must be all ULONG for delay, width and granularity, or
// USHORT, USHORT and UCHAR for the one above. The pointers are written through unchecked and must
// be valid.
ULONG GetPulseGenerator(USHORT aIndex, ULONG* aDelay, ULONG* aWidth, ULONG* aGranularity,
                        bool* aPeriodic, UCHAR* aTriggerMode) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_PULSE_GENERATOR + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  // The chain runs left to right and stops at the first failure, so the load comes before the
  // reads and BlockFailure is called right after the access that failed.
  if (lBlock->LoadFromDevice() != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{0}, *aWidth) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{1}, *aDelay) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{2}, *aGranularity) != TB_RESULT_OK ||
      TbGetParameterBool(*lBlock, 3, *aPeriodic) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{4}, *aTriggerMode) != TB_RESULT_OK) {
    return BlockFailure(*lBlock);
  }
  return TB_RESULT_OK;
}

// Hands the five values to the block one by one and then saves them with a single SaveToDevice. If
// a value is refused the save is not reached; values the block took before that are not taken back
// here.
ULONG SetPulseGenerator(USHORT aIndex, USHORT aDelay, USHORT aWidth, UCHAR aGranularity,
                        bool aPeriodic, UCHAR aTriggerMode) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_PULSE_GENERATOR + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  // The braces widen to ULONG and would not compile for a conversion that can lose a value. Width
  // goes to parameter 0 and delay to 1, as in the getters.
  if (lBlock->SetParameter(ULONG{0}, ULONG{aWidth}, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{1}, ULONG{aDelay}, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{2}, ULONG{aGranularity}, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{3}, aPeriodic, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{4}, aTriggerMode, false) != TB_RESULT_OK ||
      lBlock->SaveToDevice() != TB_RESULT_OK) {
    return BlockFailure(*lBlock);
  }
  return TB_RESULT_OK;
}

// --- GPIO look-up table (0x1000) ---
ULONG GetGPIOConfiguration(UCHAR* aLI0, UCHAR* aLI1, UCHAR* aLI2, UCHAR* aLI3, UCHAR* aLI4,
                           UCHAR* aLI5, UCHAR* aLI6, UCHAR* aLI7) {
  // The position in this array is the parameter number: aLI3 is element 3 and receives parameter
  // 3. Reordering the entries would swap the inputs.
  UCHAR* const lValues[8] = {aLI0, aLI1, aLI2, aLI3, aLI4, aLI5, aLI6, aLI7};
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_GPIO_LOOK_UP_TABLE);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->LoadFromDevice() != TB_RESULT_OK) return BlockFailure(*lBlock);
  // ReadBlock has already reported a failure through BlockFailure, so its result is passed on
  // without a second report.
  return ReadBlock(*lBlock, 0, lValues, 8);
}

ULONG SetGPIOConfiguration(UCHAR aLI0, UCHAR aLI1, UCHAR aLI2, UCHAR aLI3, UCHAR aLI4,
                           UCHAR aLI5, UCHAR aLI6, UCHAR aLI7) {
  const UCHAR lValues[8] = {aLI0, aLI1, aLI2, aLI3, aLI4, aLI5, aLI6, aLI7};
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_GPIO_LOOK_UP_TABLE);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  // A refused value returns here, before Save, so this call does not save a half-written set of
  // inputs.
  if (const ULONG lResult = WriteBlock(*lBlock, 0, lValues, 8); lResult != TB_RESULT_OK) return lResult;
  return Save(*lBlock);
}

// Sets the table from one program text instead of eight input selections. The text is parameter 8,
// directly after the inputs at 0 to 7, and it is saved the same way.
ULONG SetGPIOLookUpTable(const TbString& aProgram) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_GPIO_LOOK_UP_TABLE);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->SetParameter(ULONG{8}, aProgram, false) != TB_RESULT_OK) return BlockFailure(*lBlock);
  return Save(*lBlock);
}

// --- GPIO function selection (0x1002): GPIO 0 to 7 at 0 to 7, CC1 to CC4 at 9 to 12 ---
ULONG GetGPIOFunction(UCHAR* aGPIO0, UCHAR* aGPIO1, UCHAR* aGPIO2, UCHAR* aGPIO3, UCHAR* aGPIO4,
                      UCHAR* aGPIO5, UCHAR* aGPIO6, UCHAR* aGPIO7, UCHAR* aGPIO8, UCHAR* aGPIO9,
                      UCHAR* aGPIO10, UCHAR* aGPIO11, UCHAR* aCC1, UCHAR* aCC2, UCHAR* aCC3,
                      UCHAR* aCC4) {
  *aGPIO8 = *aGPIO9 = *aGPIO10 = *aGPIO11 = 0;
  // The function selections lie in two separate runs of parameters, so there is one array for each
  // run; parameter 8 lies between them and is not accessed.
  UCHAR* const lGPIO[8] = {aGPIO0, aGPIO1, aGPIO2, aGPIO3, aGPIO4, aGPIO5, aGPIO6, aGPIO7};
  UCHAR* const lCC[4] = {aCC1, aCC2, aCC3, aCC4};
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_GPIO_FUNCTION);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->LoadFromDevice() != TB_RESULT_OK) return BlockFailure(*lBlock);
  if (const ULONG lResult = ReadBlock(*lBlock, 0, lGPIO, 8); lResult != TB_RESULT_OK) return lResult;
  // Starting at 9, the four elements take parameters 9, 10, 11 and 12. By now the eight GPIO
  // outputs are filled, and they stay filled if a CC read fails.
  return ReadBlock(*lBlock, 9, lCC, 4);
}

// Takes the same sixteen values that GetGPIOFunction returns, so a caller can read, change one and
// write back. The arguments for GPIO 8 to 11 are unnamed and have no effect.
ULONG SetGPIOFunction(UCHAR aGPIO0, UCHAR aGPIO1, UCHAR aGPIO2, UCHAR aGPIO3, UCHAR aGPIO4,
                      UCHAR aGPIO5, UCHAR aGPIO6, UCHAR aGPIO7, UCHAR /*aGPIO8*/,
                      UCHAR /*aGPIO9*/, UCHAR /*aGPIO10*/, UCHAR /*aGPIO11*/, UCHAR aCC1,
                      UCHAR aCC2, UCHAR aCC3, UCHAR aCC4) {
  const UCHAR lGPIO[8] = {aGPIO0, aGPIO1, aGPIO2, aGPIO3, aGPIO4, aGPIO5, aGPIO6, aGPIO7};
  const UCHAR lCC[4] = {aCC1, aCC2, aCC3, aCC4};
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_GPIO_FUNCTION);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (const ULONG lResult = WriteBlock(*lBlock, 0, lGPIO, 8); lResult != TB_RESULT_OK) return lResult;
  // Both runs are written before the one Save. If a CC value is refused, the eight GPIO values
  // have been handed to the block but this call does not save them.
  if (const ULONG lResult = WriteBlock(*lBlock, 9, lCC, 4); lResult != TB_RESULT_OK) return lResult;
  return Save(*lBlock);
}

// --- input debouncing (0x1001) ---
ULONG GetDebouncing(USHORT* aInput0, USHORT* aInput1, USHORT* aInput2, USHORT* aInput3) {
  // The element type makes ReadBlock work with USHORT here, so the 16-bit values are read without
  // a cast.
  USHORT* const lValues[4] = {aInput0, aInput1, aInput2, aInput3};
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_INPUT_DEBOUNCING);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->LoadFromDevice() != TB_RESULT_OK) return BlockFailure(*lBlock);
  return ReadBlock(*lBlock, 0, lValues, 4);
}

ULONG SetDebouncing(USHORT aInput0, USHORT aInput1, USHORT aInput2, USHORT aInput3) {
  const USHORT lValues[4] = {aInput0, aInput1, aInput2, aInput3};
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_INPUT_DEBOUNCING);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (const ULONG lResult = WriteBlock(*lBlock, 0, lValues, 4); lResult != TB_RESULT_OK) return lResult;
  return Save(*lBlock);
}

// --- rescalers (0x0010 + index) ---
ULONG GetRescaler(USHORT aIndex, UCHAR* aGranularity, UCHAR* aMultiplicator, ULONG* aDivider,
                  UCHAR* aInput, bool* aBackupEnabled, UCHAR* aBackupInput,
                  USHORT* aBackupWindow) {
  // Rescaler 2 is block type 0x0012.
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_RESCALER + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  // The backup input is parameter 6 and the backup window parameter 5. The accesses follow the
  // argument order, not the numbers, so 6 before 5 is intended to stay.
  if (lBlock->LoadFromDevice() != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{0}, *aGranularity) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{1}, *aMultiplicator) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{2}, *aDivider) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{3}, *aInput) != TB_RESULT_OK ||
      TbGetParameterBool(*lBlock, 4, *aBackupEnabled) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{6}, *aBackupInput) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{5}, *aBackupWindow) != TB_RESULT_OK) {
    return BlockFailure(*lBlock);
  }
  return TB_RESULT_OK;
}

// The divider is 16 bits wide here but 32 bits in GetRescaler, so the largest divider this call
// can set is 65535. Parameters 5 and 6 are paired as in the getter: the window goes to 5 and the
// input to 6.
ULONG SetRescaler(USHORT aIndex, UCHAR aGranularity, UCHAR aMultiplicator, USHORT aDivider,
                  UCHAR aInput, bool aBackupEnabled, UCHAR aBackupInput, USHORT aBackupWindow) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_RESCALER + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->SetParameter(ULONG{0}, aGranularity, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{1}, aMultiplicator, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{2}, ULONG{aDivider}, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{3}, aInput, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{4}, aBackupEnabled, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{6}, aBackupInput, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{5}, aBackupWindow, false) != TB_RESULT_OK ||
      lBlock->SaveToDevice() != TB_RESULT_OK) {
    return BlockFailure(*lBlock);
  }
  return TB_RESULT_OK;
}

// Reads parameter 7 as a double without calling LoadFromDevice first, unlike GetRescaler.
ULONG GetRescalerInputFrequency(USHORT aIndex, double* aFrequency) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_RESCALER + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->GetParameter(ULONG{7}, *aFrequency) != TB_RESULT_OK) return BlockFailure(*lBlock);
  return TB_RESULT_OK;
}

// Lets the block work out settings for a frequency: the target goes into parameter 9, and the
// proposal is read from 10, 11 and 12. The target has to be set before those reads. Nothing is
// saved, so applying the proposal takes a separate SetRescaler, whose divider argument holds at
// most 65535.
ULONG GetBestRescalerSettings(USHORT aIndex, double aTargetFrequency, UCHAR* aGranularity,
                              UCHAR* aMultiplicator, ULONG* aDivider) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_RESCALER + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->SetParameter(ULONG{9}, aTargetFrequency, false) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{10}, *aGranularity) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{11}, *aMultiplicator) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{12}, *aDivider) != TB_RESULT_OK) {
    return BlockFailure(*lBlock);
  }
  return TB_RESULT_OK;
}

// The largest divider rescaler 0 takes; 0 without rescalers.
ULONG GetRescalerSize() {
  // Asks HasExtension directly instead of Block, so a device without rescalers gets 0 and no error
  // is recorded.
  if (!HasExtension(TbDeviceExtension::TYPE_RESCALER)) return 0;
  LONGLONG lMinimum = 0, lMaximum = 0;
  // The type without an index is rescaler 0, and parameter 2 is its divider. The result of the
  // range call is not looked at; both limits start at 0, so a range that is not filled in also
  // gives 0.
  GetExtension(TbDeviceExtension::TYPE_RESCALER).GetParameterRange(ULONG{2}, lMinimum, lMaximum);
  return static_cast<ULONG>(lMaximum);
}

// --- delayers (0x0030 + index) ---
ULONG GetDelayer(USHORT aIndex, USHORT* aDelay, UCHAR* aReference, UCHAR* aInput) {
  // Delayer 1 is block type 0x0031.
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_DELAYER + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->LoadFromDevice() != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{0}, *aDelay) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{1}, *aReference) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{2}, *aInput) != TB_RESULT_OK) {
    return BlockFailure(*lBlock);
  }
  return TB_RESULT_OK;
}

// Sets delay, reference and input as parameters 0 to 2, then saves once; a refused value returns
// before the save.
ULONG SetDelayer(USHORT aIndex, USHORT aDelay, UCHAR aReference, UCHAR aInput) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_DELAYER + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->SetParameter(ULONG{0}, aDelay, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{1}, aReference, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{2}, aInput, false) != TB_RESULT_OK ||
      lBlock->SaveToDevice() != TB_RESULT_OK) {
    return BlockFailure(*lBlock);
  }
  return TB_RESULT_OK;
}

// --- counters (0x0020 + index) ---
ULONG GetCounter(USHORT aIndex, UCHAR* aUpEvent, UCHAR* aDownEvent, UCHAR* aClearEvent,
                 UCHAR* aClearInput) {
  // The order up, down, clear event, clear input matches parameters 0 to 3 and must stay the same
  // as in SetCounter.
  UCHAR* const lValues[4] = {aUpEvent, aDownEvent, aClearEvent, aClearInput};
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_COUNTER + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->LoadFromDevice() != TB_RESULT_OK) return BlockFailure(*lBlock);
  return ReadBlock(*lBlock, 0, lValues, 4);
}

ULONG SetCounter(USHORT aIndex, UCHAR aUpEvent, UCHAR aDownEvent, UCHAR aClearEvent,
                 UCHAR aClearInput) {
  const UCHAR lValues[4] = {aUpEvent, aDownEvent, aClearEvent, aClearInput};
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_COUNTER + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  // These four event selections are saved together; the compare value is parameter 4 and has its
  // own setter.
  if (const ULONG lResult = WriteBlock(*lBlock, 0, lValues, 4); lResult != TB_RESULT_OK) return lResult;
  return Save(*lBlock);
}

// Sets parameter 4 and makes no Save call, unlike SetCounter, so the one SetParameter is the whole
// operation.
ULONG SetCounterCompareValue(USHORT aIndex, ULONG aValue) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_COUNTER + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->SetParameter(ULONG{4}, aValue, false) != TB_RESULT_OK) return BlockFailure(*lBlock);
  return TB_RESULT_OK;
}

// Reads back the compare value, parameter 4, without a load.
ULONG GetCounterCompareValue(USHORT aIndex, ULONG* aValue) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_COUNTER + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->GetParameter(ULONG{4}, *aValue) != TB_RESULT_OK) return BlockFailure(*lBlock);
  return TB_RESULT_OK;
}

// Reads parameter 5, the running count, not the compare value at 4. There is no load before it.
ULONG GetCurrentCounterValue(USHORT aIndex, ULONG* aValue) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_COUNTER + aIndex);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->GetParameter(ULONG{5}, *aValue) != TB_RESULT_OK) return BlockFailure(*lBlock);
  return TB_RESULT_OK;
}

// --- timestamp counter (0x1003) ---
ULONG GetTimestampCounter(UCHAR* aGranularity, UCHAR* aSetMode, UCHAR* aSetInput,
                          UCHAR* aClearMode, UCHAR* aClearInput, UCHAR* aCounterSelect) {
  // Elements 0 to 5 are parameters 0 to 5. The broadcast flag that SetTimestampCounter also writes
  // is not returned.
  UCHAR* const lValues[6] = {aGranularity, aSetMode, aSetInput, aClearMode, aClearInput,
                             aCounterSelect};
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_TIMESTAMP_COUNTER);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->LoadFromDevice() != TB_RESULT_OK) return BlockFailure(*lBlock);
  return ReadBlock(*lBlock, 0, lValues, 6);
}

ULONG SetTimestampCounter(UCHAR aGranularity, UCHAR aSetMode, UCHAR aSetInput, UCHAR aClearMode,
                          UCHAR aClearInput, UCHAR aCounterSelect, bool aBroadcast) {
  const UCHAR lValues[6] = {aGranularity, aSetMode, aSetInput, aClearMode, aClearInput,
                            aCounterSelect};
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_TIMESTAMP_COUNTER);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (const ULONG lResult = WriteBlock(*lBlock, 0, lValues, 6); lResult != TB_RESULT_OK) return lResult;
  // The broadcast flag is parameter 7, so it cannot join the run 0 to 5 above: a seventh array
  // element would land on parameter 6. It is set before Save so that it is part of the same save.
  if (lBlock->SetParameter(ULONG{7}, aBroadcast, false) != TB_RESULT_OK) return BlockFailure(*lBlock);
  return Save(*lBlock);
}

// Sets the broadcast flag first, so that the choice is in place when the value goes into parameter
// 8. No Save follows.
ULONG SetTimestampCounterValue(ULONG aValue, bool aBroadcast) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_TIMESTAMP_COUNTER);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->SetParameter(ULONG{7}, aBroadcast, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{8}, aValue, false) != TB_RESULT_OK) {
    return BlockFailure(*lBlock);
  }
  return TB_RESULT_OK;
}

// Returns parameter 8, the value that SetTimestampCounterValue writes; the running value is
// parameter 9, read by the next method.
ULONG GetTimestampCounterSetValue(ULONG* aValue) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_TIMESTAMP_COUNTER);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->GetParameter(ULONG{8}, *aValue) != TB_RESULT_OK) return BlockFailure(*lBlock);
  return TB_RESULT_OK;
}

ULONG GetTimestampCounterCurrentValue(ULONG* aValue) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_TIMESTAMP_COUNTER);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->GetParameter(ULONG{9}, *aValue) != TB_RESULT_OK) return BlockFailure(*lBlock);
  return TB_RESULT_OK;
}

// --- timestamp triggers (0x1004) ---
// The time is the block's 32-bit parameter: it is carried whole.
ULONG SetTimestampTrigger(USHORT aMask, UCHAR aCounter, ULONG aTime) {
  // The mask, counter and time go to parameters 2, 3 and 4, and the true for parameter 5 comes
  // last, when the three are in place. If one of them is refused, parameter 5 is not written.
  // There is no Save.
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_TIMESTAMP_TRIGGERS);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->SetParameter(ULONG{2}, aMask, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{3}, aCounter, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{4}, aTime, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{5}, true, false) != TB_RESULT_OK) {
    return BlockFailure(*lBlock);
  }
  return TB_RESULT_OK;
}

// Clearing is a trigger with mask, counter and time all 0, so it goes through the same four
// writes, including the final true, and fails in the same ways.
ULONG ClearTimestampTriggers() { return SetTimestampTrigger(0, 0, 0); }

// A failed read answers false, unreported.
bool IsTimestampTriggerFIFOFull() { return TimestampTriggerFlag(0); }
// False is also the answer when the device has no trigger block, so full and empty can both be
// false, and false here does not prove that entries are waiting.
bool IsTimestampTriggerFIFOEmpty() { return TimestampTriggerFlag(1); }

// --- GPIO port (0x1005) ---
ULONG WriteGPIO(USHORT aSet, USHORT aClear, bool aBroadcast) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_GPIO_PORT);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  // The set and clear masks and the broadcast flag come first, and parameter 3 is written last
  // with a LONG 0. A failure before it leaves parameter 3 unwritten. The method ends without a
  // Save.
  if (lBlock->SetParameter(ULONG{0}, aSet, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{1}, aClear, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{2}, aBroadcast, false) != TB_RESULT_OK ||
      lBlock->SetParameter(ULONG{3}, LONG{0}, false) != TB_RESULT_OK) {
    return BlockFailure(*lBlock);
  }
  return TB_RESULT_OK;
}

// Reads parameters 4 and 5, not the set and clear masks that WriteGPIO puts into 0 and 1. If the
// second read fails, aControl has already been written.
ULONG ReadGPIO(USHORT* aControl, USHORT* aInputs) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_GPIO_PORT);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->GetParameter(ULONG{4}, *aControl) != TB_RESULT_OK ||
      lBlock->GetParameter(ULONG{5}, *aInputs) != TB_RESULT_OK) {
    return BlockFailure(*lBlock);
  }
  return TB_RESULT_OK;
}

// --- GPIO interrupts (0x1006): bits 0 to 3 of the mask, one parameter each ---
ULONG GetGPIOInterrupts(USHORT* aMask) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_GPIO_INTERRUPTS);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  if (lBlock->LoadFromDevice() != TB_RESULT_OK) return BlockFailure(*lBlock);
  *aMask = 0;
  // Builds the mask from four yes/no parameters: with 0 and 2 enabled it becomes 1 | 4 = 5. The
  // mask was cleared after the load, so a failed load leaves the caller's value alone, while a
  // failed read in this loop leaves the bits found so far.
  for (ULONG lBit = 0; lBit < 4; ++lBit) {
    bool lEnabled = false;
    if (TbGetParameterBool(*lBlock, lBit, lEnabled) != TB_RESULT_OK) return BlockFailure(*lBlock);
    if (lEnabled) *aMask = static_cast<USHORT>(*aMask | (1u << lBit));
  }
  return TB_RESULT_OK;
}

// A failing save is returned as the block gave it.
ULONG SetGPIOInterrupts(USHORT aMask) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_GPIO_INTERRUPTS);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  for (ULONG lBit = 0; lBit < 4; ++lBit) {
    // The comparison turns the bit into a bool, the type the getter reads. All four parameters are
    // written, so a 0 bit switches its interrupt off. Bits 4 to 15 are ignored: 0x00F5 has the
    // same effect as 0x0005, which is 0 and 2 on, 1 and 3 off.
    if (lBlock->SetParameter(lBit, (aMask & (1u << lBit)) != 0, false) != TB_RESULT_OK) {
      return BlockFailure(*lBlock);
    }
  }
  return lBlock->SaveToDevice();
}

// --- inter-packet delay (0x1007) ---
ULONG GetInterPacketDelay(USHORT* aDelay) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_INTER_PACKET_DELAY);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  // One 16-bit parameter, read without a load.
  if (lBlock->GetParameter(ULONG{0}, *aDelay) != TB_RESULT_OK) return BlockFailure(*lBlock);
  return TB_RESULT_OK;
}

ULONG SetInterPacketDelay(USHORT aDelay) {
  TbDeviceExtension* lBlock = Block(TbDeviceExtension::TYPE_INTER_PACKET_DELAY);
  if (lBlock == nullptr) return TB_RESULT_NOT_SUPPORTED;
  // The counterpart of the read above: one SetParameter and no Save.
  if (lBlock->SetParameter(ULONG{0}, aDelay, false) != TB_RESULT_OK) return BlockFailure(*lBlock);
  return TB_RESULT_OK;
}

// --- device parameters ---
// The read's own result is not reported.
ULONG GetPacketSize(ULONG* aValue) {
  if (aValue == nullptr) return TB_DEVICE_BLOCK_FAIL("aVal can not be NULL!", TB_RESULT_INVALID_ARGUMENT);
  // The packet size belongs to the device itself, not to a block. The qualified name calls the
  // repository's GetParameter directly, past a GetParameter that a derived class may declare.
  TbParameterRepository::GetParameter(ULONG{ID_PACKET_SIZE}, *aValue);
  return TB_RESULT_OK;
}

ULONG IsDataGeneratorEnabled(bool* aValue) {
  if (aValue == nullptr) return TB_DEVICE_BLOCK_FAIL("aVal can not be NULL!", TB_RESULT_INVALID_ARGUMENT);
  // Here the result of the read goes to the caller as it is, unlike in GetPacketSize.
  return TbGetParameterBool(*this, ID_DATA_GENERATOR, *aValue);
}

// The count is returned directly, cut to 16 bits, so there is no result code through which a
// caller could learn of a failed read.
USHORT GetChannelCount() const { return static_cast<USHORT>(TbGetParameterValue(*this, ID_CHANNEL_COUNT)); }

 private:
// The block of aType, or null with 26 "Not supported" recorded when the device lacks it.
TbDeviceExtension* Block(ULONG aType) {
  if (!HasExtension(aType)) {
    // The record is made here, while the null return tells the caller to answer
    // TB_RESULT_NOT_SUPPORTED itself. Both places must use the same code, or the result and the
    // recorded error would differ.
    TB_DEVICE_BLOCK_FAIL("Not supported", TB_RESULT_NOT_SUPPORTED);
    return nullptr;
  }
  // Points to the object GetExtension refers to, not to a copy; callers use it for one operation
  // and do not delete it.
  return &GetExtension(aType);
}

// Reads parameters aFirst, aFirst + 1, ... into aValues in order; the first failure ends it.
template <typename T>
ULONG ReadBlock(TbDeviceExtension& aBlock, ULONG aFirst, T* const* aValues, ULONG aCount) {
  for (ULONG lAt = 0; lAt < aCount; ++lAt) {
    // Values before the failing one have already reached the caller. For aFirst 9 and aCount 4, a
    // failure at lAt 2 is parameter 11, with 9 and 10 written.
    if (aBlock.GetParameter(aFirst + lAt, *aValues[lAt]) != TB_RESULT_OK) return BlockFailure(aBlock);
  }
  return TB_RESULT_OK;
}

// The counterpart of ReadBlock: sets consecutive parameters from an array of values and stops at
// the first refusal, which it reports. It does not save, so a caller can write several runs and
// then call Save once, as SetGPIOFunction does.
template <typename T>
ULONG WriteBlock(TbDeviceExtension& aBlock, ULONG aFirst, const T* aValues, ULONG aCount) {
  for (ULONG lAt = 0; lAt < aCount; ++lAt) {
    if (aBlock.SetParameter(aFirst + lAt, aValues[lAt], false) != TB_RESULT_OK) return BlockFailure(aBlock);
  }
  return TB_RESULT_OK;
}

// Ends the setters that use WriteBlock, and SetGPIOLookUpTable; a failed save is reported through
// BlockFailure like a failed parameter. Call it after the last parameter is set.
ULONG Save(TbDeviceExtension& aBlock) {
  return aBlock.SaveToDevice() != TB_RESULT_OK ? BlockFailure(aBlock) : ULONG{TB_RESULT_OK};
}

// Serves both FIFO tests, with 0 for full and 1 for empty. It asks HasExtension instead of Block,
// so a missing trigger block gives false without recording an error.
bool TimestampTriggerFlag(ULONG aIdentifier) {
  if (!HasExtension(TbDeviceExtension::TYPE_TIMESTAMP_TRIGGERS)) return false;
  bool lValue = false;
  TbGetParameterBool(GetExtension(TbDeviceExtension::TYPE_TIMESTAMP_TRIGGERS), aIdentifier, lValue);
  return lValue;
}

#undef TB_DEVICE_BLOCK_FAIL

 public:
