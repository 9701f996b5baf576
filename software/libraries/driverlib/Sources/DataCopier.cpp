#include "DataCopier.h"

#include <algorithm>
#include <cstring>

#include "FastMem.h"

void DataCopier::UpdateLastPacketId() {
  if (mPacketSize == 0) return;
  // Room for the image trailer behind the image bytes.
  ULONGLONG lInput = static_cast<ULONGLONG>(GetInputSize()) + IMAGE_TRAILER_SIZE;
  mLastPacketId = static_cast<ULONG>((lInput + mPacketSize - 1) / mPacketSize - 1);
}

void DataCopier::SetBuffer(UCHAR* aBuffer, ULONG aImageSize, ULONG aBufferSize) {
  mBuffer = aBuffer;
  mOutputSize = aImageSize;
  mBufferSize = aBufferSize;
  UpdateLastPacketId();
}

void DataCopier::SetPacketSize(ULONG aPacketSize) {
  mPacketSize = aPacketSize;
  UpdateLastPacketId();
}

void DataCopierDirect::SetInputSize(ULONG aInputBytes) {
  mOutputSize = aInputBytes;
  UpdateLastPacketId();
}

bool DataCopierDirect::CopyPacket(const UCHAR* aData, ULONG aCount, ULONG aInputOffset) {
  ULONG lLimit = OutputLimit();
  ULONG lRoom = aInputOffset >= lLimit ? 0 : lLimit - aInputOffset;
  if (aCount < lRoom) {
    TbFastCopy(mBuffer + aInputOffset, aData, aCount);
    return false;
  }
  if (lRoom > 0) TbFastCopy(mBuffer + aInputOffset, aData, lRoom);
  return true;
}
