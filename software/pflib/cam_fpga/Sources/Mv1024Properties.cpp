// The property table of pfcam_mv1024: the common entries, then the camera's own.
#include "Mv1024Camera.h"

namespace {

// Connects property names to the code that reads and writes them through kProperties, which
// getPropertyList hands out. Read handlers put their result in aValue and return a status; write
// handlers take the new value from it. Switches and trigger settings share registers 12 and 13, so
// their writers preserve the other bits. Voltage handlers are templates, with address and DAC
// fixed at compile time, in two families: stored words in the EEPROM and live words in bank 0.
// Values learned at opening, such as the table count, come straight from the record.
int ReadTables(PfHandle aHandle, PfValue* aValue) {
  aValue->mValue.mInt = MvOf(aHandle).mTables;
  return PF_OK;
}

int WriteLinePause(PfHandle aHandle, PfValue* aValue) {
  // The value is cut to one byte and not refused, so 300 is set as 44.
  return pfSetLinePause(aHandle, static_cast<unsigned>(aValue->mValue.mInt) & 0xFF);
}

int ReadPreload(PfHandle aHandle, PfValue* aValue) {
  const int lFlags = pfReadReg(aHandle, 13);
  if (lFlags < 0) return lFlags;
  // Yields 0x20 and not 1 when the bit is set. WritePreload takes any non-zero value as on, so a
  // value read can be written back.
  aValue->mValue.mInt = lFlags & 0x20;
  return PF_OK;
}

int WritePreload(PfHandle aHandle, PfValue* aValue) { return MvChangeBit(aHandle, 13, 5, aValue->mValue.mInt != 0); }

// Voltage defaults in the EEPROM: the address (from the bank base when aBanked), the DAC.
template <unsigned TAddress, bool TBanked>
unsigned AddressOf(PfHandle aHandle) {
  // SaveBanks stores bank 0, register 48 + n at the base plus n. The banked offsets 0, 2 and 12
  // are thus the stored twins of live registers 48, 50 and 60. With a base of 93, offset 12 is
  // address 105.
  return TBanked ? MvOf(aHandle).mBankBase + TAddress : TAddress;
}

template <unsigned TAddress, bool TBanked>
int ReadStoredVoltage(PfHandle aHandle, PfValue* aValue) {
  const int lWord = MvReadEepromWord(aHandle, AddressOf<TAddress, TBanked>(aHandle));
  if (lWord < 0) return lWord;
  // The low ten bits, scaled to 16: 0x140 reads as 0x5000, and the bits above them are dropped.
  aValue->mValue.mInt = (lWord & 0x3FF) << 6;
  return PF_OK;
}

// Writes stay enabled only while the words are written.
template <unsigned TAddress, bool TBanked, unsigned TDac, bool TAlsoDefault>
int WriteStoredVoltage(PfHandle aHandle, PfValue* aValue) {
  const unsigned lWord = MvDacWord(TDac, static_cast<unsigned>(aValue->mValue.mInt) & 0xFFFF);
  pfEepromWriteEnable(aHandle, 1);
  int lResult = MvWriteEepromWord(aHandle, AddressOf<TAddress, TBanked>(aHandle), lWord);
  // Only NV_IVoltageOffsetL asks for this. Its word also goes to 21 + 4 * 5 = 41, the default of
  // DAC 5, provided the first write succeeded.
  if (lResult == PF_OK && TAlsoDefault) lResult = MvWriteEepromWord(aHandle, 21 + 4 * TDac, lWord);
  const int lDisabled = pfEepromWriteEnable(aHandle, 0);
  // The first failure is reported, but the disabling above has been tried either way.
  return lResult != PF_OK ? lResult : lDisabled;
}

template <int TRegister>
int ReadLiveVoltage(PfHandle aHandle, PfValue* aValue) {
  // Registers 48 to 63 show whichever bank was selected last, so bank 0 is chosen before reading.
  pfWriteReg(aHandle, 47, 0);
  const int lWord = MvRead16(aHandle, TRegister);
  if (lWord < 0) return lWord;
  aValue->mValue.mInt = (lWord & 0x3FF) << 6;
  return PF_OK;
}

template <int TRegister, unsigned TDac>
int WriteLiveVoltage(PfHandle aHandle, PfValue* aValue) {
  const int lResult = pfWriteReg(aHandle, 47, 0);
  // Without bank 0 the word would land in whatever bank was left selected, such as bank 4 after a
  // save.
  if (lResult != PF_OK) return lResult;
  return MvWrite16(aHandle, TRegister, static_cast<int>(MvDacWord(TDac, static_cast<unsigned>(aValue->mValue.mInt) & 0xFFFF)));
}

// A feature the header's "ROIFlags" announce; PF_NOT_SUPPORTED with no value when it does not.
int CheckRoiFeature(PfHandle aHandle, PfValue* aValue, int aBit) {
  int32_t lFlags = 0;
  const int lResult = PfGetInt(aHandle, "ROIFlags", lFlags);
  // Set before the query result is tested, so only a missing feature leaves the type as
  // PF_TYPE_NONE.
  aValue->mType = PF_TYPE_INT;
  if (lResult != PF_OK) return lResult;
  if ((lFlags & aBit) == 0) {
    aValue->mType = PF_TYPE_NONE;
    return PF_NOT_SUPPORTED;
  }
  return PF_OK;
}

int ReadLineHopping(PfHandle aHandle, PfValue* aValue) {
  int lResult = CheckRoiFeature(aHandle, aValue, 0x08);
  if (lResult != PF_OK) return lResult;
  const int lFlags = pfReadReg(aHandle, 12);
  if (lFlags < 0) return lFlags;
  // With bit 4 clear hopping is off, so the step is 1 whatever register 33 still holds.
  if ((lFlags & 0x10) == 0) {
    aValue->mValue.mInt = 1;
    return PF_OK;
  }
  lResult = pfReadReg(aHandle, 33);
  if (lResult < 0) return lResult;
  aValue->mValue.mInt = lResult;
  return PF_OK;
}

int WriteLineHopping(PfHandle aHandle, PfValue* aValue) {
  // The step is written before the switch, so hopping is not turned on with an old step. Values
  // below 2 turn it off and then read back as 1.
  const int lResult = pfWriteReg(aHandle, 33, aValue->mValue.mInt);
  return lResult != PF_OK ? lResult : MvChangeBit(aHandle, 12, 4, aValue->mValue.mInt >= 2);
}

int ReadCompression(PfHandle aHandle, PfValue* aValue) {
  const int lExposure = MvRead24(aHandle, 15);
  if (lExposure < 0) return lExposure;
  const int lLinLog2 = MvRead24(aHandle, 18);
  if (lLinLog2 < 0) return lLinLog2;
  // The share of the exposure outside the LinLog2 time: 750 of 1000 gives 25 percent. A zero
  // exposure gives 0 and avoids the division.
  aValue->mValue.mFloat = lExposure > 0 ? (1.0f - static_cast<float>(lLinLog2) / static_cast<float>(lExposure)) * 100.0f : 0.0f;
  return PF_OK;
}

int ReadMaskCount(PfHandle, PfValue* aValue) {
  aValue->mValue.mInt = 16;
  return PF_OK;
}

int ReadMultipleWindows(PfHandle aHandle, PfValue* aValue) {
  const int lResult = CheckRoiFeature(aHandle, aValue, 0x04);
  if (lResult != PF_OK) return lResult;
  const int lFlags = pfReadReg(aHandle, 12);
  if (lFlags < 0) return lFlags;
  aValue->mValue.mInt = (lFlags >> 3) & 1;
  return PF_OK;
}

int WriteMultipleWindows(PfHandle aHandle, PfValue* aValue) { return MvChangeBit(aHandle, 12, 3, aValue->mValue.mInt != 0); }

int ReadTriggerMode(PfHandle aHandle, PfValue* aValue) {
  const int lFlags = pfReadReg(aHandle, 12);
  if (lFlags < 0) return lFlags;
  const int lSource = pfReadReg(aHandle, 13);
  if (lSource < 0) return lSource;
  int lValue = 0;
  // The low three bits take the values 0, 1, 2 and 4 for sources 0 to 3; other patterns have no
  // property value and are refused.
  switch (lSource & 7) {
    case 0: lValue = 0; break;
    case 1: lValue = 1; break;
    case 2: lValue = 2; break;
    case 4: lValue = 3; break;
    default: return PF_ERR_INVALID_VALUE;
  }
  // Two flags from different registers join the source number. Register 12 at 0x80 and register 13
  // at 0x0C give 3 | 0x40 | 0x80 = 0xC3.
  if ((lFlags & 0x80) != 0) lValue |= 0x40;
  if ((lSource & 0x08) != 0) lValue |= 0x80;
  aValue->mValue.mInt = lValue;
  return PF_OK;
}

int WriteTriggerMode(PfHandle aHandle, PfValue* aValue) {
  const int lValue = aValue->mValue.mInt;
  static const int kSources[] = {0, 1, 2, 4};
  // Also keeps the index into kSources within its four entries. Bits 4 and 5 of the value are
  // ignored.
  if ((lValue & 0x0F) > 3) return PF_ERR_INVALID_VALUE;
  // Both registers are read first: a value built from a failed read would be written as settings.
  const int lFlags = pfReadReg(aHandle, 12);
  if (lFlags < 0) return lFlags;
  const int lSource = pfReadReg(aHandle, 13);
  if (lSource < 0) return lSource;
  const int lNewFlags = (lFlags & ~0x80) | ((lValue & 0x40) != 0 ? 0x80 : 0);
  // Replaces the low four bits only, as preload and clock source sit higher in the same register.
  // Writing 0xC3 over 0xA1 gives 0xAC.
  const int lNewSource = (lSource & ~0x0F) | kSources[lValue & 0x0F] | ((lValue & 0x80) != 0 ? 0x08 : 0);
  // If this write fails, register 13 is left alone; if the second fails, register 12 has already
  // changed.
  const int lResult = pfWriteReg(aHandle, 12, lNewFlags);
  return lResult != PF_OK ? lResult : pfWriteReg(aHandle, 13, lNewSource);
}

int ReadDigitalGain(PfHandle aHandle, PfValue* aValue) {
  const int lDepth = MvOf(aHandle).mMaxBitDepth;
  // A 10-bit camera has no digital gain, so the type is cleared to show that there is no value.
  if (lDepth == 10) {
    aValue->mType = PF_TYPE_NONE;
    return PF_NOT_SUPPORTED;
  }
  if (lDepth != 8) return PF_OK;
  const int lMode = pfReadBitMode(aHandle);
  if (lMode < 0) return lMode;
  // Gain is not a setting of its own but follows from the bit mode: mode 0 is gain 1 and mode 9 is
  // gain 2.
  if (lMode == 0) aValue->mValue.mInt = 1;
  if (lMode == 9) aValue->mValue.mInt = 2;
  return PF_OK;
}

int WriteDigitalGain(PfHandle aHandle, PfValue* aValue) {
  const int lDepth = MvOf(aHandle).mMaxBitDepth;
  if (lDepth == 10) return PF_ERR_UNSUPPORTED;
  if (lDepth != 8) return PF_OK;
  if (aValue->mValue.mInt != 1 && aValue->mValue.mInt != 2) return PF_ERR_INVALID_VALUE;
  // Setting the gain replaces the current bit mode, so a table mode such as 12 is lost.
  const int lResult = pfSetBitMode(aHandle, aValue->mValue.mInt == 1 ? 0 : 9);
  return lResult < 0 ? lResult : PF_OK;
}

constexpr int HIDDEN_HANDLER = PF_KIND_HANDLER | PF_KIND_HIDDEN;

// The entry with a null name ends the list, so new entries go above it. The unbanked stored
// voltages sit at 21 + 4 * DAC, for example 45 for DAC 6, the same words pfReadDACDefaults reads.
// Address and DAC in such an entry must change together.
const PfProperty kProperties[] = {
    PF_COMMON_PROPERTIES,
    {"NumberOfLUTs", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadTables, nullptr},
    {"LinePause", PF_KIND_REGISTER, PF_TYPE_INT, 32, nullptr, WriteLinePause},
    {"AddrPreload", HIDDEN_HANDLER, PF_TYPE_INT, 0, ReadPreload, WritePreload},
    {"NV_IVoltageOffsetL", HIDDEN_HANDLER, PF_TYPE_INT16, 0, ReadStoredVoltage<0, true>, WriteStoredVoltage<0, true, 5, true>},
    {"NV_IVoltageOffsetH", HIDDEN_HANDLER, PF_TYPE_INT16, 0, ReadStoredVoltage<2, true>, WriteStoredVoltage<2, true, 5, false>},
    {"NV_IVoltageSkim", HIDDEN_HANDLER, PF_TYPE_INT16, 0, ReadStoredVoltage<12, true>, WriteStoredVoltage<12, true, 3, false>},
    {"NV_IVoltageVB1", HIDDEN_HANDLER, PF_TYPE_INT16, 0, ReadStoredVoltage<21, false>, WriteStoredVoltage<21, false, 0, false>},
    {"NV_IVoltageVB2", HIDDEN_HANDLER, PF_TYPE_INT16, 0, ReadStoredVoltage<25, false>, WriteStoredVoltage<25, false, 1, false>},
    {"NV_IVoltageVB3", HIDDEN_HANDLER, PF_TYPE_INT16, 0, ReadStoredVoltage<29, false>, WriteStoredVoltage<29, false, 2, false>},
    {"NV_IVoltageCh6", HIDDEN_HANDLER, PF_TYPE_INT16, 0, ReadStoredVoltage<45, false>, WriteStoredVoltage<45, false, 6, false>},
    {"NV_IVoltageCh7", HIDDEN_HANDLER, PF_TYPE_INT16, 0, ReadStoredVoltage<49, false>, WriteStoredVoltage<49, false, 7, false>},
    {"IVoltageOffsetL", PF_KIND_HANDLER, PF_TYPE_INT16, 0, ReadLiveVoltage<48>, WriteLiveVoltage<48, 5>},
    {"IVoltageOffsetH", PF_KIND_HANDLER, PF_TYPE_INT16, 0, ReadLiveVoltage<50>, WriteLiveVoltage<50, 5>},
    {"IVoltageSkim", PF_KIND_HANDLER, PF_TYPE_INT16, 0, ReadLiveVoltage<60>, WriteLiveVoltage<60, 3>},
    {"LineHopping", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadLineHopping, WriteLineHopping},
    {"Comp", PF_KIND_HANDLER, PF_TYPE_FLOAT, 0, ReadCompression, nullptr},
    {"WOI", PF_KIND_HANDLER, PF_TYPE_ARRAY, 0, PfReadWindowProperty, PfWriteWindowProperty},
    {"NumberOfWOIMasks", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadMaskCount, nullptr},
    {"MROI", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadMultipleWindows, WriteMultipleWindows},
    {"TriggerMode", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadTriggerMode, WriteTriggerMode},
    {"DigitalGain", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadDigitalGain, WriteDigitalGain},
    {"ActiveLUT", PF_KIND_HANDLER, PF_TYPE_INT, 0, MvReadActiveTable, MvWriteActiveTable},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

}  // namespace

// The table is static and the same for every handle, so callers must not free it.
const PfProperty* getPropertyList(PfHandle) { return kProperties; }
