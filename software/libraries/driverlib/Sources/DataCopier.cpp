/*
 * Holds the buffer sizes of an image copy; each setter here recomputes the last packet ID the
 * image needs.
 */
#include "DataCopier.h"

#include <algorithm>
#include <cstring>

#include "FastMem.h"

void DataCopier::UpdateLastPacketId() {
  if (mPacketSize == 0) return;
  // Room for the image trailer behind the image bytes.
  ULONGLONG lInput = static_cast<ULONGLONG>(GetInputSize()) + IMAGE_TRAILER_SIZE;
  // Rounds up to whole packets, less one because IDs start at 0: lInput 3000 with packets of 1400
  // gives 3 - 1 = 2.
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
