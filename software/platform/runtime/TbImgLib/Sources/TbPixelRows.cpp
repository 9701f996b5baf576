/*
 * Turns raw pixel lines into 16-bit full-scale values and those into target bytes, one line per
 * call. Single-sample lines start in TbDecodeSamples, with TbRestoreTaps putting mirrored halves
 * back in order before TbGreyToColor or TbDemosaicLine makes triplets; TbDecodeColor yields
 * triplets directly. TbApplyFilter changes triplets in place, so it belongs before TbEncodeColor.
 * Nothing is kept between calls, and the caller sizes all buffers: only packed and 4:2:2 reads are
 * checked against aLineBytes.
 */
#include "TbPixelRows.h"

#include <algorithm>
#include <cmath>

#include "TbPixelTypeID.h"
#include "TbRGBFilter.h"

namespace {

USHORT Word(const BYTE* aBytes) { return static_cast<USHORT>(aBytes[0] | (aBytes[1] << 8)); }

// A sample of aBits significant bits to full scale.
USHORT Scale(UINT aValue, UINT aBits, bool aNormalized) {
  // aBits must not exceed 16, or this unsigned difference wraps.
  const UINT lDrop = 16 - aBits;
  // An MSB-aligned sample is already at full scale; only the bits below it are cleared, so 12-bit
  // 0xABCF becomes 0xABC0.
  if (aNormalized) return static_cast<USHORT>(aValue & (0xFFFFu << lDrop));
  // The mask drops bits above the sample. Packed readers rely on it, since their word still
  // carries bits of the following sample: 12-bit 0x5ABC becomes 0xABC0.
  return static_cast<USHORT>((aValue & ((1u << aBits) - 1)) << lDrop);
}

USHORT From8(UINT aValue) { return static_cast<USHORT>(aValue << 8); }

// 5 and 6-bit fields to full scale by repeating their bits.
USHORT From5(UINT aValue) {
  // The field must already be cut to 5 bits. Repeating it makes 31 reach 0xFFFF and 16 become
  // 0x8421, where a plain shift would stop at 0xF800.
  return static_cast<USHORT>((aValue << 11) | (aValue << 6) | (aValue << 1) | (aValue >> 4));
}
USHORT From6(UINT aValue) {
  return static_cast<USHORT>((aValue << 10) | (aValue << 4) | (aValue >> 2));
}

BYTE Clip8(int aValue) { return static_cast<BYTE>(std::clamp(aValue, 0, 255)); }

// ITU-R BT.601, studio range, in 8.8 fixed point.
void YuvToRgb(int aY, int aU, int aV, USHORT* aRgb) {
  // The 128 is half of the 256 divided out below, so the shift rounds: Y 235 gives 65390 >> 8 =
  // 255, and Y 16 gives 0.
  const int lC = 298 * (aY - 16) + 128;
  const int lD = aU - 128;
  const int lE = aV - 128;
  // Extreme input leaves the byte range and needs the clip: Y 255 with neutral chroma comes to 278
  // and is held at 255.
  aRgb[0] = From8(Clip8((lC + 409 * lE) >> 8));
  aRgb[1] = From8(Clip8((lC - 100 * lD - 208 * lE) >> 8));
  aRgb[2] = From8(Clip8((lC + 516 * lD) >> 8));
}

// The colour (0 red, 1 green, 2 blue) at each position of the 2 x 2 tile.
const BYTE kTiles[5][2][2] = {
    {{1, 1}, {1, 1}},  // none
    {{1, 0}, {2, 1}},  // GRBG
    {{1, 2}, {0, 1}},  // GBRG
    {{0, 1}, {1, 2}},  // RGGB
    {{2, 1}, {1, 0}},  // BGGR
};

ULONG Mirror(LONGLONG aIndex, ULONG aSize) {
  if (aSize == 1) return 0;
  if (aIndex < 0) return static_cast<ULONG>(-aIndex);
  if (aIndex >= aSize) return static_cast<ULONG>(2 * static_cast<LONGLONG>(aSize) - 2 - aIndex);
  return static_cast<ULONG>(aIndex);
}

// Sample aK of pixel aX of a colour line format: bytes, 16-bit words or a packed bit stream.
USHORT LineSample(const TbPixelFormat& aFormat, const BYTE* aLine, ULONGLONG aLineBytes, ULONG aX,
                  UINT aK) {
  const UINT lBits = aFormat.mSampleBits;
  if (aFormat.mPacked) {
    // Counts samples, not pixels: with three 10-bit samples, sample 2 of pixel 1 starts at bit 50,
    // which is bit 2 of byte 6.
    const ULONGLONG lBit = (static_cast<ULONGLONG>(aX) * aFormat.mSamplesPerPixel + aK) * lBits;
    UINT lWord = 0;
    // Up to 7 leading bits plus a 16-bit sample fit in three bytes. The length test keeps the last
    // sample from reading past the line; absent bytes count as zero.
    for (UINT lByte = 0; lByte < 3 && lBit / 8 + lByte < aLineBytes; ++lByte) {
      lWord |= static_cast<UINT>(aLine[lBit / 8 + lByte]) << (8 * lByte);
    }
    return Scale(lWord >> (lBit % 8), lBits, false);
  }
  const BYTE* lPixel = aLine + static_cast<ULONGLONG>(aX) * aFormat.mByteSize;
  if (lBits == 8) return From8(lPixel[aK]);
  return Scale(Word(lPixel + 2 * aK), lBits, aFormat.mNormalized);
}

// The sum is formed in 32 bits, so two or four full-scale samples cannot overflow; the fraction is
// dropped.
USHORT Mean2(UINT aA, UINT aB) { return static_cast<USHORT>((aA + aB) / 2); }
USHORT Mean4(UINT aA, UINT aB, UINT aC, UINT aD) {
  return static_cast<USHORT>((aA + aB + aC + aD) / 4);
}

}  // namespace

void TbDecodeSamples(const TbPixelFormat& aFormat, const BYTE* aLine, ULONGLONG aLineBytes,
                     ULONG aWidth, USHORT* aSamples) {
  const UINT lBits = aFormat.mSampleBits;
  if (aFormat.mPacked) {
    for (ULONG lX = 0; lX < aWidth; ++lX) {
      // 12-bit sample 3 starts at bit 36: byte 4, shifted right by 4.
      const ULONGLONG lBit = static_cast<ULONGLONG>(lX) * lBits;
      const ULONGLONG lByte = lBit / 8;
      UINT lWord = 0;
      for (UINT lK = 0; lK < 3 && lByte + lK < aLineBytes; ++lK) {
        lWord |= static_cast<UINT>(aLine[lByte + lK]) << (8 * lK);
      }
      aSamples[lX] = Scale(lWord >> (lBit % 8), lBits, false);
    }
  } else if (lBits == 8) {
    for (ULONG lX = 0; lX < aWidth; ++lX) aSamples[lX] = From8(aLine[lX]);
  } else {
    for (ULONG lX = 0; lX < aWidth; ++lX) {
      aSamples[lX] = Scale(Word(aLine + 2 * lX), lBits, aFormat.mNormalized);
    }
  }
}

// Works on decoded samples because packed ones cannot be reversed bytewise, and has to precede
// demosaicing, which relies on true neighbours. On an odd width the middle sample belongs to the
// right half. aTaps is compared whole, so it must hold the tap bits alone; other values leave the
// line as it is.
void TbRestoreTaps(LONGLONG aTaps, USHORT* aSamples, ULONG aWidth) {
  const ULONG lHalf = aWidth / 2;
  if (aTaps == TbPixelTypeID::TAP_DUAL_LEFT_RIGHT_INVERTED) {
    std::reverse(aSamples + lHalf, aSamples + aWidth);
  } else if (aTaps == TbPixelTypeID::TAP_DUAL_LEFT_INVERTED_RIGHT) {
    std::reverse(aSamples, aSamples + lHalf);
  }
}

void TbDecodeColor(const TbPixelFormat& aFormat, const BYTE* aLine, ULONGLONG aLineBytes,
                   ULONG aCount, USHORT* aRgb) {
  for (ULONG lX = 0; lX < aCount; ++lX) {
    USHORT* lOut = aRgb + 3 * lX;
    const BYTE* lPixel = aLine + static_cast<ULONGLONG>(lX) * aFormat.mByteSize;
    switch (aFormat.mLayout) {
      case TbPixelLayout::Bgr565: {
        const UINT lWord = Word(lPixel);
        lOut[0] = From5(lWord >> 11);
        lOut[1] = From6((lWord >> 5) & 0x3F);
        lOut[2] = From5(lWord & 0x1F);
        break;
      }
      case TbPixelLayout::Bgr24:
      case TbPixelLayout::Bgrx32:
        lOut[0] = From8(lPixel[2]);
        lOut[1] = From8(lPixel[1]);
        lOut[2] = From8(lPixel[0]);
        break;
      case TbPixelLayout::Bgr48:
      case TbPixelLayout::Bgrx64:
        lOut[0] = Word(lPixel + 4);
        lOut[1] = Word(lPixel + 2);
        lOut[2] = Word(lPixel);
        break;
      case TbPixelLayout::Uyvy8:
      case TbPixelLayout::Uyvy10: {
        // Pixel pairs share U and V: 4 components of 1 or 2 bytes each.
        const ULONGLONG lSize = aFormat.mLayout == TbPixelLayout::Uyvy8 ? 1 : 2;
        // Both pixels of a pair find the same group: pixels 4 and 5 of a 10-bit line start at byte
        // 16.
        const ULONGLONG lPair = (lX / 2) * 4 * lSize;
        auto lComponent = [&](ULONGLONG aOffset) -> int {
          const ULONGLONG lAt = lPair + aOffset * lSize;
          // 128 is neutral chroma, so a V cut off by an odd width adds no tint.
          if (lAt + lSize > aLineBytes) return 128;
          if (lSize == 1) return aLine[lAt];
          return Scale(Word(aLine + lAt), 10, aFormat.mNormalized) >> 8;
        };
        // The even pixel takes component 1 as its luma, the odd one component 3.
        YuvToRgb(lComponent(1 + 2 * (lX & 1)), lComponent(0), lComponent(2), lOut);
        break;
      }
      case TbPixelLayout::YCrCb8:
        // Cr is stored before Cb, while YuvToRgb takes Cb first, hence the swapped indices.
        YuvToRgb(lPixel[0], lPixel[2], lPixel[1], lOut);
        break;
      case TbPixelLayout::BgrSamples:
      case TbPixelLayout::BgrxSamples:
        // Blue, green, red: the sample order of the other RGB formats.
        for (UINT lK = 0; lK < 3; ++lK) lOut[2 - lK] = LineSample(aFormat, aLine, aLineBytes, lX, lK);
        break;
      default:
        lOut[0] = lOut[1] = lOut[2] = 0;
        break;
    }
  }
}

void TbGreyToColor(const USHORT* aSamples, ULONG aCount, USHORT* aRgb) {
  for (ULONG lX = 0; lX < aCount; ++lX) {
    aRgb[3 * lX] = aRgb[3 * lX + 1] = aRgb[3 * lX + 2] = aSamples[lX];
  }
}

// aWidth governs the mirroring and aCount the output, so a narrower area still interpolates its
// last column from the real sample beside it. The parity of aY selects the tile row, so it must be
// the row's number within the mosaic.
void TbDemosaicLine(TbBayerLayout aLayout, ULONG aY, const USHORT* aAbove, const USHORT* aLine,
                    const USHORT* aBelow, ULONG aWidth, ULONG aCount, USHORT* aRgb) {
  // The enumerators index kTiles directly, so both must keep the same order.
  const auto& lTile = kTiles[static_cast<int>(aLayout)];
  for (ULONG lX = 0; lX < aCount; ++lX) {
    const ULONG lLeft = Mirror(static_cast<LONGLONG>(lX) - 1, aWidth);
    const ULONG lRight = Mirror(static_cast<LONGLONG>(lX) + 1, aWidth);
    const int lColor = lTile[aY & 1][lX & 1];
    USHORT* lOut = aRgb + 3 * lX;
    if (lColor == 1) {
      // Green: the horizontal neighbours carry one colour, the vertical ones the other.
      const int lSide = lTile[aY & 1][(lX + 1) & 1];
      lOut[1] = aLine[lX];
      lOut[lSide] = Mean2(aLine[lLeft], aLine[lRight]);
      // Red is 0 and blue 2, so 2 - lSide names the other one. At row 0, column 0 of GRBG, red
      // comes from the sides and blue from above and below.
      lOut[2 - lSide] = Mean2(aAbove[lX], aBelow[lX]);
    } else {
      lOut[lColor] = aLine[lX];
      lOut[1] = Mean4(aLine[lLeft], aLine[lRight], aAbove[lX], aBelow[lX]);
      // At a red or blue pixel the opposite colour sits only on the diagonals.
      lOut[2 - lColor] =
          Mean4(aAbove[lLeft], aAbove[lRight], aBelow[lLeft], aBelow[lRight]);
    }
  }
}

void TbApplyFilter(const TbRGBFilter& aFilter, USHORT* aRgb, ULONG aCount) {
  // Reduces a value to the filter's depth, which keeps the index inside its table: a 10-bit filter
  // looks up 0xFFC0 at 1023. Bits below that depth are lost even with an identity table.
  const UINT lShift = 16 - aFilter.GetBitSize();
  const USHORT* lTables[3] = {aFilter.GetTable(TbRGBFilter::RED),
                              aFilter.GetTable(TbRGBFilter::GREEN),
                              aFilter.GetTable(TbRGBFilter::BLUE)};
  for (ULONG lIndex = 0; lIndex < 3 * aCount; ++lIndex) {
    const USHORT* lTable = lTables[lIndex % 3];
    aRgb[lIndex] = static_cast<USHORT>(lTable[aRgb[lIndex] >> lShift] << lShift);
  }
}

void TbEncodeGrey(UINT aBits, const USHORT* aSamples, ULONG aCount, BYTE* aOut) {
  const UINT lShift = 16 - aBits;
  if (aBits == 8) {
    for (ULONG lX = 0; lX < aCount; ++lX) aOut[lX] = static_cast<BYTE>(aSamples[lX] >> 8);
    return;
  }
  for (ULONG lX = 0; lX < aCount; ++lX) {
    // Truncates rather than rounds, and stores LSB-aligned, low byte first: 12-bit 0xFFF0 becomes
    // the bytes FF 0F.
    const UINT lValue = aSamples[lX] >> lShift;
    aOut[2 * lX] = static_cast<BYTE>(lValue);
    aOut[2 * lX + 1] = static_cast<BYTE>(lValue >> 8);
  }
}

void TbEncodeColor(TbTargetKind aKind, const USHORT* aRgb, ULONG aCount, BYTE* aOut,
                   ULONGLONG aPlaneSize) {
  for (ULONG lX = 0; lX < aCount; ++lX) {
    const BYTE lRed = static_cast<BYTE>(aRgb[3 * lX] >> 8);
    const BYTE lGreen = static_cast<BYTE>(aRgb[3 * lX + 1] >> 8);
    const BYTE lBlue = static_cast<BYTE>(aRgb[3 * lX + 2] >> 8);
    switch (aKind) {
      case TbTargetKind::Bgrx32:
        aOut[4 * lX] = lBlue;
        aOut[4 * lX + 1] = lGreen;
        aOut[4 * lX + 2] = lRed;
        aOut[4 * lX + 3] = 0xFF;
        break;
      case TbTargetKind::Bgr24:
        aOut[3 * lX] = lBlue;
        aOut[3 * lX + 1] = lGreen;
        aOut[3 * lX + 2] = lRed;
        break;
      case TbTargetKind::RgbPlanar:
        aOut[lX] = lRed;
        // aOut points at the line within the red plane; the same line of green and blue lies one
        // and two planes further on.
        aOut[aPlaneSize + lX] = lGreen;
        aOut[2 * aPlaneSize + lX] = lBlue;
        break;
      default:
        break;
    }
  }
}
