/*
 * Holds the sizes of one pixel format, fixed at construction, and derives buffer sizes from them.
 * Converter questions go to TbPixelTypeFactory by identifier alone, so sizes given by a caller
 * have no influence on them.
 */
#include "TbPixelType.h"

#include "TbPixelConverter.h"
#include "TbPixelFormat.h"
#include "TbPixelTypeFactory.h"

TbPixelType::TbPixelType(const LONGLONG& aTypeID) : mTypeID(aTypeID) {
  const TbPixelFormat lFormat = TbDescribePixelType(aTypeID);
  mBitSize = lFormat.mBitSize;
  mByteSize = lFormat.mByteSize;
  mPacked = lFormat.mPacked;
  // For line formats this differs from mBitSize: three 10-bit samples keep a bit size of 10 but
  // take 30 bits in a packed line.
  mStreamBits = lFormat.StreamBits();
}

TbPixelType::TbPixelType(const LONGLONG& aTypeID, USHORT aBitSize, USHORT aByteSize,
                         bool aPacked)
    : mTypeID(aTypeID), mBitSize(aBitSize), mByteSize(aByteSize), mPacked(aPacked),
      mStreamBits(aBitSize) {}

TbPixelType::~TbPixelType() = default;

USHORT TbPixelType::GetPixelBitSize() const { return mBitSize; }

USHORT TbPixelType::GetPixelByteSize() const { return mByteSize; }

ULONG TbPixelType::GetBufferSizeFor(ULONG aSizeX, ULONG aSizeY) const {
  const ULONGLONG lBytes = TbImageBytes(mStreamBits, mByteSize, mPacked, aSizeX, aSizeY);
  // Saturates instead of wrapping: 65536 x 65536 one-byte pixels would otherwise come out as 0
  // bytes.
  return lBytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(lBytes);
}

bool TbPixelType::HasConverterTo(const TbPixelType& aDestination) const {
  return TbPixelTypeFactory::HasConverter(mTypeID, aDestination.GetTypeID());
}

bool TbPixelType::HasConverterFrom(const TbPixelType& aSource) const {
  return TbPixelTypeFactory::HasConverter(aSource.GetTypeID(), mTypeID);
}

const TbPixelConverter& TbPixelType::GetConverterTo(const TbPixelType& aDestination) const {
  return TbPixelTypeFactory::GetConverter(mTypeID, aDestination.GetTypeID());
}

const TbPixelConverter& TbPixelType::GetConverterFrom(const TbPixelType& aSource) const {
  return TbPixelTypeFactory::GetConverter(aSource.GetTypeID(), mTypeID);
}
