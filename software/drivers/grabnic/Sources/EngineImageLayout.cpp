#include "EngineImageLayout.h"

#include <algorithm>

// A packet before a trailer-only last packet carries the image's rest and padding up to P, and
// names all P bytes, as a device does: every packet but the last names the packet size, so a
// receiver can tell a whole packet from a cut one; the image's size is its buffer's.
ULONG EnginePacketPiece::LengthField() const {
  return mImageLength + (mLast ? EngineImageLayout::TRAILER_SIZE : mPadding);
}

ULONG EnginePacketPiece::StreamBytes() const {
  return mImageLength + mPadding + (mLast ? EngineImageLayout::TRAILER_SIZE : 0);
}

bool EngineImageLayout::IsValidPacketSize(ULONG aPacketSize) {
  return aPacketSize >= TRAILER_SIZE && aPacketSize % TRAILER_SIZE == 0;
}

EngineImageLayout::EngineImageLayout(ULONG aImageSize, ULONG aPacketSize)
    : mImageSize(aImageSize),
      mPacketSize(aPacketSize),
      mPadded(static_cast<ULONG>((static_cast<ULONGLONG>(aImageSize) + TRAILER_SIZE - 1) / TRAILER_SIZE *
                                 TRAILER_SIZE)) {
  const ULONGLONG lStream = static_cast<ULONGLONG>(mPadded) + TRAILER_SIZE;
  mCount = aPacketSize == 0 ? 0 : static_cast<ULONG>((lStream + aPacketSize - 1) / aPacketSize);
}

EnginePacketPiece EngineImageLayout::GetPiece(ULONG aIndex) const {
  const ULONGLONG lStart = static_cast<ULONGLONG>(aIndex) * mPacketSize;
  const ULONGLONG lEnd = std::min<ULONGLONG>(lStart + mPacketSize, static_cast<ULONGLONG>(mPadded) + TRAILER_SIZE);
  EnginePacketPiece lPiece{};
  lPiece.mLast = aIndex + 1 == mCount;
  const ULONGLONG lImageEnd = std::min<ULONGLONG>(lEnd, mImageSize);
  if (lStart < lImageEnd) {
    lPiece.mImageOffset = static_cast<ULONG>(lStart);
    lPiece.mImageLength = static_cast<ULONG>(lImageEnd - lStart);
  }
  // The padding lies inside the 32-byte block that ends at the padded size, so in one packet.
  const ULONGLONG lPadStart = std::max<ULONGLONG>(lStart, mImageSize);
  const ULONGLONG lPadEnd = std::min<ULONGLONG>(lEnd, mPadded);
  if (lPadStart < lPadEnd) lPiece.mPadding = static_cast<ULONG>(lPadEnd - lPadStart);
  return lPiece;
}
