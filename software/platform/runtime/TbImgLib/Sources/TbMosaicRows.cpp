#include "TbMosaicRows.h"

#include <cstdint>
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
    : mData(aData), mWidth(aWidth), mHeight(aHeight) {
  std::memcpy(mTile, aTile, sizeof mTile);
}

namespace {

// Green at even columns when kGreenFirst, and kOther (0 red, 2 blue) between; the colour the
// green pixels' horizontal neighbours carry is kOther too. From the sums of each pixel's
// horizontal (aH), vertical (aV) and diagonal (aD) neighbours.
template <bool kGreenFirst, int kOther>
void Interleave(const BYTE* aLine, const std::uint16_t* aH, const std::uint16_t* aV, const std::uint16_t* aD, int aWidth,
                BYTE* aOut) {
  // Bytes of the output pixel: blue 0, green 1, red 2; colour c goes to byte 2 - c.
  constexpr int kOtherByte = 2 - kOther;
  constexpr int kThirdByte = kOther;  // the colour neither green nor kOther, 2 - (2 - kOther)
  for (int lX = 0; lX < aWidth; ++lX) {
    BYTE* lAt = aOut + static_cast<size_t>(lX) * 3;
    const bool lGreen = ((lX & 1) == 0) == kGreenFirst;
    if (lGreen) {
      lAt[1] = aLine[lX];
      lAt[kOtherByte] = static_cast<BYTE>(aH[lX] / 2);
      lAt[kThirdByte] = static_cast<BYTE>(aV[lX] / 2);
    } else {
      lAt[kOtherByte] = aLine[lX];
      lAt[1] = static_cast<BYTE>((aH[lX] + aV[lX]) / 4);
      lAt[kThirdByte] = static_cast<BYTE>(aD[lX] / 4);
    }
  }
}

}  // namespace

void TbMosaicRows::Row(int aY, BYTE* aOut) {
  const size_t lStride = static_cast<size_t>(mWidth);
  const BYTE* __restrict lAbove = mData + static_cast<size_t>(MirrorOf(aY - 1, mHeight)) * lStride;
  const BYTE* __restrict lLine = mData + static_cast<size_t>(aY) * lStride;
  const BYTE* __restrict lBelow = mData + static_cast<size_t>(MirrorOf(aY + 1, mHeight)) * lStride;
  mSums.resize(3 * lStride);
  std::uint16_t* __restrict lH = mSums.data();
  std::uint16_t* __restrict lV = lH + lStride;
  std::uint16_t* __restrict lD = lV + lStride;
  // The neighbours' sums of every pixel: plain loops the compiler makes vector adds, the edge
  // columns mirrored.
  for (int lX = 0; lX < mWidth; ++lX) lV[lX] = static_cast<std::uint16_t>(lAbove[lX] + lBelow[lX]);
  for (int lX = 1; lX + 1 < mWidth; ++lX) {
    lH[lX] = static_cast<std::uint16_t>(lLine[lX - 1] + lLine[lX + 1]);
    lD[lX] = static_cast<std::uint16_t>(lV[lX - 1] + lV[lX + 1]);
  }
  for (int lX : {0, mWidth - 1}) {
    const int lLeft = MirrorOf(lX - 1, mWidth);
    const int lRight = MirrorOf(lX + 1, mWidth);
    lH[lX] = static_cast<std::uint16_t>(lLine[lLeft] + lLine[lRight]);
    lD[lX] = static_cast<std::uint16_t>(lV[lLeft] + lV[lRight]);
  }
  // A row of a mosaic has green at every other pixel and red or blue between.
  const BYTE* lColours = mTile[aY & 1];
  if (lColours[0] == 1) {
    if (lColours[1] == 0) Interleave<true, 0>(lLine, lH, lV, lD, mWidth, aOut);
    else Interleave<true, 2>(lLine, lH, lV, lD, mWidth, aOut);
  } else if (lColours[0] == 0) {
    Interleave<false, 0>(lLine, lH, lV, lD, mWidth, aOut);
  } else {
    Interleave<false, 2>(lLine, lH, lV, lD, mWidth, aOut);
  }
}
