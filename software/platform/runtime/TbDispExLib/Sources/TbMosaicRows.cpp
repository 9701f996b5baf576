#include "TbMosaicRows.h"

#include <cstring>

#include "TbPixelTypeID.h"

namespace {

int MirrorOf(int aIndex, int aSize) {
  if (aSize == 1) return 0;
  if (aIndex < 0) return -aIndex;
  if (aIndex >= aSize) return 2 * aSize - 2 - aIndex;
  return aIndex;
}

}  // namespace

bool TbMosaicTileOf(LONGLONG aPixelType, BYTE (&aTile)[2][2]) {
  static const BYTE kGrbg[2][2] = {{1, 0}, {2, 1}};
  static const BYTE kRggb[2][2] = {{0, 1}, {1, 2}};
  if (aPixelType == TbPixelTypeID::BAYER_GRBG_8) {
    std::memcpy(aTile, kGrbg, sizeof aTile);
    return true;
  }
  if (aPixelType == TbPixelTypeID::BAYER_RGGB_8) {
    std::memcpy(aTile, kRggb, sizeof aTile);
    return true;
  }
  return false;
}

TbMosaicRows::TbMosaicRows(const BYTE (&aTile)[2][2], const BYTE* aData, int aWidth, int aHeight)
    : mData(aData), mWidth(aWidth), mHeight(aHeight), mRow(static_cast<size_t>(aWidth) * 3) {
  std::memcpy(mTile, aTile, sizeof mTile);
}

namespace {

// One pixel at aX with its left and right neighbours' columns; its own colour kColour, and for
// green the colour of its horizontal neighbours kSide. Red, green, blue go to bytes 2, 1, 0.
template <int kColour, int kSide>
inline void MosaicPixel(const BYTE* aAbove, const BYTE* aLine, const BYTE* aBelow, int aX, int aLeft, int aRight, BYTE* aOut) {
  unsigned lRgb[3];
  if constexpr (kColour == 1) {
    // Green: the horizontal neighbours carry one colour, the vertical ones the other.
    lRgb[1] = aLine[aX];
    lRgb[kSide] = (static_cast<unsigned>(aLine[aLeft]) + aLine[aRight]) / 2;
    lRgb[2 - kSide] = (static_cast<unsigned>(aAbove[aX]) + aBelow[aX]) / 2;
  } else {
    lRgb[kColour] = aLine[aX];
    lRgb[1] = (static_cast<unsigned>(aLine[aLeft]) + aLine[aRight] + aAbove[aX] + aBelow[aX]) / 4;
    lRgb[2 - kColour] = (static_cast<unsigned>(aAbove[aLeft]) + aAbove[aRight] + aBelow[aLeft] + aBelow[aRight]) / 4;
  }
  BYTE* lAt = aOut + static_cast<size_t>(aX) * 3;
  lAt[0] = static_cast<BYTE>(lRgb[2]);
  lAt[1] = static_cast<BYTE>(lRgb[1]);
  lAt[2] = static_cast<BYTE>(lRgb[0]);
}

// A row whose even columns hold kEven and odd ones kOdd. The edge columns mirror; between them
// the neighbours are plain and the colours alternate, known to the compiler.
template <int kEven, int kOdd>
void MosaicRow(const BYTE* aAbove, const BYTE* aLine, const BYTE* aBelow, int aWidth, BYTE* aOut) {
  MosaicPixel<kEven, kOdd>(aAbove, aLine, aBelow, 0, MirrorOf(-1, aWidth), MirrorOf(1, aWidth), aOut);
  int lX = 1;
  for (; lX + 2 <= aWidth - 1; lX += 2) {
    MosaicPixel<kOdd, kEven>(aAbove, aLine, aBelow, lX, lX - 1, lX + 1, aOut);
    MosaicPixel<kEven, kOdd>(aAbove, aLine, aBelow, lX + 1, lX, lX + 2, aOut);
  }
  for (; lX < aWidth; ++lX) {
    if ((lX & 1) != 0) {
      MosaicPixel<kOdd, kEven>(aAbove, aLine, aBelow, lX, MirrorOf(lX - 1, aWidth), MirrorOf(lX + 1, aWidth), aOut);
    } else {
      MosaicPixel<kEven, kOdd>(aAbove, aLine, aBelow, lX, MirrorOf(lX - 1, aWidth), MirrorOf(lX + 1, aWidth), aOut);
    }
  }
}

}  // namespace

const BYTE* TbMosaicRows::Row(int aY) {
  const size_t lStride = static_cast<size_t>(mWidth);
  const BYTE* lAbove = mData + static_cast<size_t>(MirrorOf(aY - 1, mHeight)) * lStride;
  const BYTE* lLine = mData + static_cast<size_t>(aY) * lStride;
  const BYTE* lBelow = mData + static_cast<size_t>(MirrorOf(aY + 1, mHeight)) * lStride;
  const BYTE* lColours = mTile[aY & 1];
  BYTE* lOut = mRow.data();
  // A row of a mosaic has green at every other pixel and red or blue between.
  if (lColours[0] == 1) {
    if (lColours[1] == 0) MosaicRow<1, 0>(lAbove, lLine, lBelow, mWidth, lOut);
    else MosaicRow<1, 2>(lAbove, lLine, lBelow, mWidth, lOut);
  } else if (lColours[0] == 0) {
    MosaicRow<0, 1>(lAbove, lLine, lBelow, mWidth, lOut);
  } else {
    MosaicRow<2, 1>(lAbove, lLine, lBelow, mWidth, lOut);
  }
  return lOut;
}
