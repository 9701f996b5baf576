#include "PatternSource.h"

#include <typeinfo>

#include "ComHandleTable.h"
#include "TbImageBuffer.h"

namespace tbtools {

PatternSource::PatternSource(ULONG aWidth, ULONG aHeight, LONGLONG aPixelType)
    : mBuffer(std::make_unique<TbImageBuffer>(aWidth, aHeight, aPixelType)),
      mPixelType(aPixelType),
      mWidth(aWidth),
      mHeight(aHeight) {
  // The display takes the newest image; older ones need not wait.
  mBuffer->SetQueueSize(2);
  mToken = tbcom::HandleTable::Instance().Add(mBuffer.get(), typeid(TbImageBuffer).name());
}

PatternSource::~PatternSource() { tbcom::HandleTable::Instance().Withdraw(mToken); }

bool PatternSource::WriteImage() {
  UCHAR* lData = nullptr;
  ULONG lSize = 0;
  if (mBuffer->LockForWrite(&lData, &lSize) != 0) return false;
  // Diagonal bars that move a few pixels each image; each byte of a pixel its own phase, so
  // colour types show colours.
  const ULONG lPixelBytes = mWidth * mHeight == 0 ? 1 : lSize / (mWidth * mHeight);
  const ULONG lShift = mImages * 4;
  for (ULONG lY = 0; lY < mHeight; ++lY) {
    UCHAR* lRow = lData + static_cast<size_t>(lY) * mWidth * lPixelBytes;
    for (ULONG lX = 0; lX < mWidth; ++lX) {
      for (ULONG lByte = 0; lByte < lPixelBytes; ++lByte) {
        lRow[lX * lPixelBytes + lByte] = static_cast<UCHAR>(((lX + lY + lShift) * (lByte + 1)) & 0xFF);
      }
    }
  }
  TbImageBuffer::ImageInfo lInfo;
  lInfo.mSize = lSize;
  lInfo.mImageID = ++mImages;
  lInfo.mTimestamp = mImages * 40000;
  return mBuffer->SignalWriteEnd(lData, lInfo) == 0;
}

}  // namespace tbtools
