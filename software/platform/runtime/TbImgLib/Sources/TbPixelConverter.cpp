/*
 * Converts a picture between two pixel types line by line, to grey, 24-bit, 32-bit or planar
 * colour. The first Convert checks the buffer sizes in bytes and hands over to the second, which
 * works on buffer dimensions and a size to convert. Unfiltered 8-bit mosaics take a short route in
 * bytes through TbMosaicRows. Other sources are decoded to 16-bit values, demosaiced or spread
 * from grey where needed, filtered and encoded. A Conversion object lives for one call and caches
 * the decoded lines, so the converter itself keeps nothing but its two identifiers.
 */
#include "TbPixelConverter.h"

#include <vector>

#include "TbMosaicRows.h"
#include "TbPixelFormat.h"
#include "TbPixelRows.h"
#include "TbPixelTypeID.h"
#include "TbRGBFilter.h"
#include "TbResultCodes.h"

const ULONG TbPixelConverter::FLAG_INVERT_DEINTERLACER = 0x0001;
const ULONG TbPixelConverter::FLAG_BAYER_GRBG = 0x0010;
const ULONG TbPixelConverter::FLAG_BAYER_GBRG = 0x0020;
const ULONG TbPixelConverter::FLAG_BAYER_RGGB = 0x0040;
const ULONG TbPixelConverter::FLAG_BAYER_BGGR = 0x0080;
// Matters just for sources that are not mosaics, where it allows a layout flag to have them read
// as one; a mosaic source obeys the layout flags without it.
const ULONG TbPixelConverter::FLAG_BAYER_INTERPOLATE = 0x0100;

namespace {

using ID = TbPixelTypeID;

// A grey target must consist of family and member bits alone, so a grey identifier carrying
// packing, tap or interlace bits yields None. The colour targets are matched as whole identifiers.
TbTargetKind TargetOf(LONGLONG aID) {
  if (ID::IsGrayscale(aID) && aID == (aID & (ID::FAMILY_MASK | ID::MEMBER_MASK)) &&
      TbDescribePixelType(aID).IsKnown()) {
    return TbTargetKind::Grey;
  }
  switch (aID) {
    case ID::RGB_24:
    case ID::RGB_24_PACKED: return TbTargetKind::Bgr24;
    case ID::RGB_32:
    case ID::RGB_32_DWORD: return TbTargetKind::Bgrx32;
    case ID::RGB_24_PLANAR: return TbTargetKind::RgbPlanar;
    default: return TbTargetKind::None;
  }
}

// Planar colour can be written but not read. A grey target accepts plain samples alone, since
// neither colour nor a mosaic is reduced to grey here.
bool Supported(const TbPixelFormat& aSource, TbTargetKind aTarget) {
  if (!aSource.IsKnown() || aSource.mLayout == TbPixelLayout::RgbPlanar) return false;
  if (aTarget == TbTargetKind::None) return false;
  if (aTarget == TbTargetKind::Grey) {
    return aSource.mLayout == TbPixelLayout::Samples && aSource.mBayer == TbBayerLayout::None;
  }
  return true;
}

// When several layout flags are set the first test that matches wins, in the order GRBG, GBRG,
// RGGB, BGGR.
TbBayerLayout LayoutFromFlags(ULONG aFlags) {
  if ((aFlags & TbPixelConverter::FLAG_BAYER_GRBG) != 0) return TbBayerLayout::GRBG;
  if ((aFlags & TbPixelConverter::FLAG_BAYER_GBRG) != 0) return TbBayerLayout::GBRG;
  if ((aFlags & TbPixelConverter::FLAG_BAYER_RGGB) != 0) return TbBayerLayout::RGGB;
  if ((aFlags & TbPixelConverter::FLAG_BAYER_BGGR) != 0) return TbBayerLayout::BGGR;
  return TbBayerLayout::None;
}

// The tile of a mosaic layout for TbMosaicRows: the colour at [row & 1][column & 1].
void TileOf(TbBayerLayout aLayout, BYTE (&aTile)[2][2]) {
  // Colours are 0 red, 1 green, 2 blue. The table is indexed by the distance from GRBG, so its
  // order must stay that of the enumeration, and aLayout must not be None, which has no tile.
  static const BYTE kTiles[4][2][2] = {{{1, 0}, {2, 1}}, {{1, 2}, {0, 1}}, {{0, 1}, {1, 2}}, {{2, 1}, {1, 0}}};
  const BYTE (&lTile)[2][2] = kTiles[static_cast<int>(aLayout) - static_cast<int>(TbBayerLayout::GRBG)];
  for (int lRow = 0; lRow < 2; ++lRow) {
    for (int lColumn = 0; lColumn < 2; ++lColumn) aTile[lRow][lColumn] = lTile[lRow][lColumn];
  }
}

// Clamps a 64-bit size to the largest ULONG, because a plain cast would wrap a huge size to a
// small, believable one.
ULONG Saturated(ULONGLONG aValue) {
  return aValue > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(aValue);
}

// Line aY of the picture as the viewer sees it, in the source's line order.
ULONG PhysicalLine(const TbPixelFormat& aFormat, ULONG aY, ULONG aHeight, bool aInvert) {
  if (!aFormat.mInterlaced) return aY;
  const ULONG lFirstField = (aHeight + 1) / 2;
  const bool lSecond = ((aY & 1) != 0) != aInvert;
  const ULONG lLine = lSecond ? lFirstField + aY / 2 : aY / 2;
  return lLine < aHeight ? lLine : aHeight - 1;
}

// The work of one Convert call: the source's lines decoded on demand, three kept for the mosaic.
class Conversion {
 public:
  // Keeps a reference to the format and the bare input pointer, so both must outlive this object.
  Conversion(const TbPixelFormat& aSource, const BYTE* aIn, ULONG aInSizeX, ULONG aInSizeY,
             bool aInvert)
      : mSource(aSource),
        mIn(aIn),
        mWidth(aInSizeX),
        mHeight(aInSizeY),
        mInvert(aInvert),
        mLineBytes(TbLineBytes(aSource.StreamBits(), aSource.mByteSize, aSource.mPacked, aInSizeX)) {}

  // Does no mirroring, so aY must be a real picture line; Samples mirrors before it calls this.
  const BYTE* SourceLine(ULONG aY) const {
    return mIn + mLineBytes * PhysicalLine(mSource, aY, mHeight, mInvert);
  }
  ULONGLONG LineBytes() const { return mLineBytes; }

  // Decoded samples of picture line aY (mirrored at the top and bottom edges).
  const USHORT* Samples(LONGLONG aY) {
    const ULONG lY = MirrorLine(aY);
    const ULONG lSlot = lY % 3;
    if (mSlotLine[lSlot] != static_cast<LONGLONG>(lY)) {
      mSlots[lSlot].resize(mWidth);
      TbDecodeSamples(mSource, SourceLine(lY), mLineBytes, mWidth, mSlots[lSlot].data());
      // Taps are undone on the whole source line, even when fewer pixels are wanted, because they
      // rearrange samples across its full width.
      TbRestoreTaps(mSource.mTaps, mSlots[lSlot].data(), mWidth);
      mSlotLine[lSlot] = lY;
    }
    return mSlots[lSlot].data();
  }

 private:
  // Reflects without repeating the edge line: with 5 lines, -1 becomes 1 and 5 becomes 3. It holds
  // for a step of one line outside the picture; a height of 1 has no neighbour to reflect to and
  // uses its single line.
  ULONG MirrorLine(LONGLONG aY) const {
    if (mHeight == 1) return 0;
    if (aY < 0) return static_cast<ULONG>(-aY);
    if (aY >= mHeight) return static_cast<ULONG>(2 * static_cast<LONGLONG>(mHeight) - 2 - aY);
    return static_cast<ULONG>(aY);
  }

  const TbPixelFormat& mSource;
  const BYTE* mIn;
  ULONG mWidth;
  ULONG mHeight;
  bool mInvert;
  ULONGLONG mLineBytes;
  std::vector<USHORT> mSlots[3];
  // -1 equals no picture line, so the first request for each slot decodes.
  LONGLONG mSlotLine[3] = {-1, -1, -1};
};

}  // namespace

TbPixelConverter::TbPixelConverter(const LONGLONG& aSource, const LONGLONG& aDestination)
    : mSource(aSource), mDestination(aDestination) {}

TbPixelConverter::~TbPixelConverter() = default;

bool TbPixelConverter::IsSupported() const {
  return Supported(TbDescribePixelType(mSource), TargetOf(mDestination));
}

// Treats the pixels as one line, so packed formats are rounded up to a whole byte once. For a
// picture the rounding happens on each line instead, as in TbImageBytes.
ULONG TbPixelConverter::GetSourceByteSize(ULONG aPixelCount) const {
  const TbPixelFormat lFormat = TbDescribePixelType(mSource);
  return Saturated(TbLineBytes(lFormat.StreamBits(), lFormat.mByteSize, lFormat.mPacked, aPixelCount));
}

ULONG TbPixelConverter::GetDestinationByteSize(ULONG aPixelCount) const {
  const TbPixelFormat lFormat = TbDescribePixelType(mDestination);
  return Saturated(TbLineBytes(lFormat.StreamBits(), lFormat.mByteSize, lFormat.mPacked, aPixelCount));
}

ULONG TbPixelConverter::Convert(const TbRGBFilter* aFilter, const void* aIn, ULONG aInSize,
                                void* aOut, ULONG aOutSize, ULONG aWidth, ULONG aHeight,
                                ULONG aFlags, ULONG aReserved) const {
  const TbPixelFormat lSource = TbDescribePixelType(mSource);
  const TbPixelFormat lTarget = TbDescribePixelType(mDestination);
  // Tested before the sizes, since an unknown format has no meaningful byte size to compare.
  if (!IsSupported()) return TB_RESULT_UNSUPPORTED_CONVERSION;
  if (TbImageBytes(lSource.StreamBits(), lSource.mByteSize, lSource.mPacked, aWidth, aHeight) >
          aInSize ||
      TbImageBytes(lTarget.StreamBits(), lTarget.mByteSize, lTarget.mPacked, aWidth, aHeight) >
          aOutSize) {
    return TB_RESULT_BUFFER_TOO_SMALL;
  }
  // The buffers are taken to be exactly as wide as the picture, so lines follow each other without
  // padding.
  return Convert(aFilter, aIn, aWidth, aHeight, aOut, aWidth, aHeight, aWidth, aHeight, aFlags,
                 aReserved);
}

ULONG TbPixelConverter::Convert(const TbRGBFilter* aFilter, const void* aIn, ULONG aInSizeX,
                                ULONG aInSizeY, void* aOut, ULONG aOutSizeX, ULONG aOutSizeY,
                                ULONG aSizeX, ULONG aSizeY, ULONG aFlags, ULONG) const {
  const TbPixelFormat lSource = TbDescribePixelType(mSource);
  const TbTargetKind lTarget = TargetOf(mDestination);
  if (!Supported(lSource, lTarget)) return TB_RESULT_UNSUPPORTED_CONVERSION;
  // The size to convert may be smaller than either buffer, which crops at the right and bottom.
  // This test precedes the one for an empty size, so null pointers are refused even when there is
  // nothing to convert.
  if (aIn == nullptr || aOut == nullptr || aSizeX > aInSizeX || aSizeX > aOutSizeX ||
      aSizeY > aInSizeY || aSizeY > aOutSizeY) {
    return TB_RESULT_INVALID_ARGUMENT;
  }
  if (aSizeX == 0 || aSizeY == 0) return TB_RESULT_OK;

  const TbPixelFormat lFormat = TbDescribePixelType(mDestination);
  // A planar line covers one plane, one byte per pixel, while the format's three bytes would count
  // all planes. The planes then lie lPlaneSize apart, measured on the output buffer and not on the
  // converted part.
  const ULONGLONG lOutLine =
      lTarget == TbTargetKind::RgbPlanar
          ? aOutSizeX
          : TbLineBytes(lFormat.StreamBits(), lFormat.mByteSize, lFormat.mPacked, aOutSizeX);
  const ULONGLONG lPlaneSize = static_cast<ULONGLONG>(aOutSizeX) * aOutSizeY;
  BYTE* lOut = static_cast<BYTE*>(aOut);

  Conversion lWork(lSource, static_cast<const BYTE*>(aIn), aInSizeX, aInSizeY,
                   (aFlags & FLAG_INVERT_DEINTERLACER) != 0);
  TbBayerLayout lMosaic = lSource.mBayer;
  const TbBayerLayout lFlagged = LayoutFromFlags(aFlags);
  // A layout flag overrides the mosaic's own layout, so a GRBG source with FLAG_BAYER_RGGB is read
  // as RGGB. Plain samples need FLAG_BAYER_INTERPOLATE as well and stay grey if no layout flag
  // comes with it.
  if (lMosaic != TbBayerLayout::None && lFlagged != TbBayerLayout::None) lMosaic = lFlagged;
  if (lMosaic == TbBayerLayout::None && (aFlags & FLAG_BAYER_INTERPOLATE) != 0) lMosaic = lFlagged;

  // Plain 8-bit mosaics without a filter, whole lines to 24 or 32 bits: a row at a time in bytes.
  if (lMosaic != TbBayerLayout::None && lSource.mLayout == TbPixelLayout::Samples && lSource.mSampleBits == 8 &&
      lSource.mByteSize == 1 && !lSource.mPacked && !lSource.mInterlaced && lSource.mTaps == 0 && aFilter == nullptr &&
      aSizeX == aInSizeX && (lTarget == TbTargetKind::Bgr24 || lTarget == TbTargetKind::Bgrx32)) {
    BYTE lTile[2][2];
    TileOf(lMosaic, lTile);
    // One width serves as both line stride and row length, which is why this route requires aSizeX
    // to equal aInSizeX. The full source height is passed, so the last row of a picture cropped at
    // the bottom still uses the real line below it.
    TbMosaicRows lRows(lTile, static_cast<const BYTE*>(aIn), static_cast<int>(aInSizeX), static_cast<int>(aInSizeY));
    // Just the 32-bit target needs a row in between, because Row writes three bytes per pixel; for
    // 24 bits it writes straight into the output.
    std::vector<BYTE> lRow(lTarget == TbTargetKind::Bgrx32 ? 3 * static_cast<size_t>(aSizeX) : 0);
    for (ULONG lY = 0; lY < aSizeY; ++lY) {
      BYTE* lOutLinePtr = lOut + lOutLine * lY;
      if (lTarget == TbTargetKind::Bgr24) {
        lRows.Row(static_cast<int>(lY), lOutLinePtr);
        continue;
      }
      lRows.Row(static_cast<int>(lY), lRow.data());
      for (ULONG lX = 0; lX < aSizeX; ++lX) {
        lOutLinePtr[4 * lX] = lRow[3 * lX];
        lOutLinePtr[4 * lX + 1] = lRow[3 * lX + 1];
        lOutLinePtr[4 * lX + 2] = lRow[3 * lX + 2];
        lOutLinePtr[4 * lX + 3] = 0xFF;
      }
    }
    return TB_RESULT_OK;
  }

  std::vector<USHORT> lRgb(3 * static_cast<size_t>(aSizeX));
  for (ULONG lY = 0; lY < aSizeY; ++lY) {
    BYTE* lOutLinePtr = lOut + lOutLine * lY;
    if (lTarget == TbTargetKind::Grey) {
      // Grey leaves the loop here, so a filter passed with a grey target has no effect.
      TbEncodeGrey(lFormat.mSampleBits, lWork.Samples(lY), aSizeX, lOutLinePtr);
      continue;
    }
    if (lSource.mLayout != TbPixelLayout::Samples) {
      // Colour sources need no neighbouring lines, so they bypass the sample cache and are decoded
      // straight from the input.
      TbDecodeColor(lSource, lWork.SourceLine(lY), lWork.LineBytes(), aSizeX, lRgb.data());
    } else if (lMosaic != TbBayerLayout::None) {
      const USHORT* lAbove = lWork.Samples(static_cast<LONGLONG>(lY) - 1);
      const USHORT* lBelow = lWork.Samples(static_cast<LONGLONG>(lY) + 1);
      // Both widths are passed: the lines are decoded over the full source width, while only
      // aSizeX pixels are produced.
      TbDemosaicLine(lMosaic, lY, lAbove, lWork.Samples(lY), lBelow, aInSizeX, aSizeX,
                     lRgb.data());
    } else {
      TbGreyToColor(lWork.Samples(lY), aSizeX, lRgb.data());
    }
    // The filter sees full-colour 16-bit values, so it has to come after the demosaic and before
    // the encoder reduces them to the target's depth.
    if (aFilter != nullptr) TbApplyFilter(*aFilter, lRgb.data(), aSizeX);
    TbEncodeColor(lTarget, lRgb.data(), aSizeX, lOutLinePtr, lPlaneSize);
  }
  return TB_RESULT_OK;
}
