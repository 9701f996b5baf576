// Copy programs from user mode, with any operands, against packets at any input offset:
// validation must hold every accepted program inside the buffer, whatever the device sends.
#include <cstdint>
#include <cstring>
#include <memory>

#include "DataCopier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 8) return 0;
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mCopyOpCount = aData[0] % 33;
  ULONG lBufferSize = (aData[1] | aData[2] << 8) % 8192;
  size_t lAt = 3;
  for (ULONG i = 0; i < lSetting.mCopyOpCount; ++i) {
    if (lAt + 3 > aSize) return 0;
    lSetting.mCopyOps[i].mCode = aData[lAt] % 10;
    // Small operands mostly, now and then a huge one.
    ULONG lOperand = aData[lAt + 1] | aData[lAt + 2] << 8;
    if (aData[lAt] & 0x80) lOperand *= 65537;
    lSetting.mCopyOps[i].mOperand = lOperand;
    lAt += 3;
  }
  DataCopierByte lCopier;
  lCopier.SetSetting(&lSetting);
  if (!lCopier.Reset()) return 0;
  std::unique_ptr<UCHAR[]> lBuffer(new UCHAR[lBufferSize == 0 ? 1 : lBufferSize]);
  lCopier.SetBuffer(lBuffer.get(), lBufferSize, lBufferSize);
  while (lAt + 6 <= aSize) {
    ULONG lOffset = aData[lAt] | aData[lAt + 1] << 8 | static_cast<ULONG>(aData[lAt + 2]) << 16;
    ULONG lCount = (aData[lAt + 3] | aData[lAt + 4] << 8) % 2048;
    UCHAR lKind = aData[lAt + 5];
    lAt += 6;
    if (lKind & 1) lCopier.SetInputSize(lOffset * (lKind >> 1));  // the device names an image size
    std::unique_ptr<UCHAR[]> lPayload(new UCHAR[lCount == 0 ? 1 : lCount]);
    std::memset(lPayload.get(), lKind, lCount);
    lCopier.CopyPacket(lPayload.get(), lCount, lOffset);
  }
  return 0;
}
