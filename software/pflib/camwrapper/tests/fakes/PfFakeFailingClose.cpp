// A model library whose first close fails, so its handle lives on: a later call must still
// find its code loaded.
#include "pfcam.h"

namespace {

struct FakeRecord {
  void* mReserved;
  int mCloses;
};

}  // namespace

int pfOpenCamera(intptr_t, PfHandle* aHandle) {
  *aHandle = new FakeRecord{nullptr, 0};
  return PF_OK;
}

int pfCloseCamera(PfHandle aHandle) {
  FakeRecord* lRecord = static_cast<FakeRecord*>(aHandle);
  if (lRecord->mCloses++ == 0) return PF_ERR_ARGUMENT;
  delete lRecord;
  return PF_OK;
}

int pfReadReg(PfHandle aHandle, int) { return 70 + static_cast<FakeRecord*>(aHandle)->mCloses; }
