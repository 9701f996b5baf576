// The "WOI" property over the library's own window functions.
#include "PfCore.h"

namespace {

// Presents a camera window as an array property: a read fills this record and hands out a pointer
// into it, while a write copies the caller's four numbers into a local window for pfSetWOI.
PfWindow sWindow;

}  // namespace

int PfReadWindowProperty(PfHandle aHandle, PfValue* aValue) {
  const int lResult = pfReadWOI(aHandle, &sWindow);
  if (lResult != PF_OK) return lResult;
  aValue->mValue.mArray = &sWindow.mX;
  aValue->mCount = 4;
  return PF_OK;
}

int PfWriteWindowProperty(PfHandle aHandle, PfValue* aValue) {
  if (aValue->mType != PF_TYPE_ARRAY || aValue->mCount != 4 || aValue->mValue.mArray == nullptr) return PF_ERR_TYPE_MISMATCH;
  const int32_t* lValues = aValue->mValue.mArray;
  PfWindow lWindow{lValues[0], lValues[1], lValues[2], lValues[3]};
  return pfSetWOI(aHandle, &lWindow);
}
