// The read handlers of the common entries that every library shares.
#include "PfCore.h"

int PfReadBitModeFlags(PfHandle aHandle, PfValue* aValue) {
  aValue->mValue.mInt = static_cast<int32_t>(PfCommonOf(aHandle)->mBitModeMask);
  return PF_OK;
}

int PfReadResolution(PfHandle aHandle, PfValue* aValue) {
  aValue->mValue.mArray = PfCommonOf(aHandle)->mResolution;
  aValue->mCount = 2;
  return PF_OK;
}

// The header bytes count only while the valid flag is set, so without it the call returns
// PF_ERR_HEADER and leaves aValue alone. Field 3 is in steps of 0.005: a stored 8000 reads as
// 40.0.
int PfReadPixelClock(PfHandle aHandle, PfValue* aValue) {
  const PfCommonRecord& lRecord = *PfCommonOf(aHandle);
  int32_t lClock = 0;
  if ((lRecord.mFlags & PF_FLAG_HEADER_VALID) == 0 || !PfHeaderField(lRecord, 3, PF_TYPE_INT16, lClock)) {
    return PF_ERR_HEADER;
  }
  aValue->mValue.mFloat = static_cast<float>(lClock) * 0.005f;
  return PF_OK;
}

// Goes through the property by name, so a failure there is passed on with aValue untouched. Only
// the low four bits are kept: 0x2A gives 10.
int PfReadMaxBitdepth(PfHandle aHandle, PfValue* aValue) {
  int32_t lTaps = 0;
  const int lResult = PfGetInt(aHandle, "CameraTapsBits", lTaps);
  if (lResult != PF_OK) return lResult;
  aValue->mType = PF_TYPE_INT;
  aValue->mValue.mInt = lTaps & 0x0F;
  return PF_OK;
}
