/*
 * Turns a pixel type identifier into a description of its memory layout and computes line and
 * image sizes from such descriptions. TbDescribePixelType rejects identifiers with impossible
 * bits, looks up family and member in Base, and then applies the packing, tap and interlace bits.
 * An identifier it cannot describe gives a default format, which callers detect with IsKnown. The
 * size functions take plain numbers and do not check them.
 */
#include "TbPixelFormat.h"

#include "TbPixelTypeID.h"

namespace {

using ID = TbPixelTypeID;

TbPixelFormat Make(TbPixelLayout aLayout, USHORT aBits, USHORT aBytes, UINT aSampleBits = 0) {
  TbPixelFormat lFormat;
  lFormat.mLayout = aLayout;
  lFormat.mBitSize = aBits;
  lFormat.mByteSize = aBytes;
  lFormat.mSampleBits = aSampleBits;
  return lFormat;
}

// Samples deeper than 8 bits occupy two bytes each, so 10 and 16 bits both give a byte size of 2.
TbPixelFormat Samples(UINT aBits) {
  return Make(TbPixelLayout::Samples, static_cast<USHORT>(aBits), aBits > 8 ? 2 : 1, aBits);
}

// The format of the identifier without its flag bits.
TbPixelFormat Base(LONGLONG aFamily, LONGLONG aMember) {
  if (aFamily == ID::FAMILY_GRAYSCALE && aMember >= ID::MEMBER_GRAY_8 &&
      aMember <= ID::MEMBER_GRAY_16) {
    // Each member adds two bits: 1 gives 8, 3 gives 12, 5 gives 16. This relies on the grey
    // members being numbered in a row from 1.
    return Samples(static_cast<UINT>(8 + 2 * (aMember - 1)));
  }
  if (aFamily == ID::FAMILY_BITMAP && aMember == ID::MEMBER_BITMAP_8) return Samples(8);
  if (aFamily == ID::FAMILY_COLOR) {
    switch (aMember) {
      case ID::MEMBER_RGB_16: return Make(TbPixelLayout::Bgr565, 16, 2);
      case ID::MEMBER_RGB_24: return Make(TbPixelLayout::Bgr24, 24, 3);
      case ID::MEMBER_RGB_32:
      case ID::MEMBER_RGB_32_DWORD: return Make(TbPixelLayout::Bgrx32, 32, 4);
      case ID::MEMBER_RGB_48: return Make(TbPixelLayout::Bgr48, 48, 6);
      case ID::MEMBER_RGB_64: return Make(TbPixelLayout::Bgrx64, 64, 8);
      default: break;
    }
    // Colour line formats: three samples per pixel (a fourth unused one in the 10-bit pair).
    struct Line {
      LONGLONG mMember;
      UINT mSampleBits;
      USHORT mSamples;
    };
    static constexpr Line kLines[] = {{ID::MEMBER_RGB_10_LINE, 10, 3},
                                      {ID::MEMBER_RGBX_10_LINE, 10, 4},
                                      {ID::MEMBER_RGB_8_LINE, 8, 3},
                                      {ID::MEMBER_RGB_12_LINE, 12, 3}};
    for (const Line& lLine : kLines) {
      if (lLine.mMember != aMember) continue;
      const USHORT lSampleBytes = lLine.mSampleBits > 8 ? 2 : 1;
      // The bit size here is that of one sample, while the byte size covers the whole pixel: 10
      // bits with four samples gives 2 * 4 = 8 bytes.
      TbPixelFormat lFormat = Make(lLine.mSamples == 3 ? TbPixelLayout::BgrSamples : TbPixelLayout::BgrxSamples,
                                   static_cast<USHORT>(lLine.mSampleBits),
                                   static_cast<USHORT>(lSampleBytes * lLine.mSamples), lLine.mSampleBits);
      lFormat.mSamplesPerPixel = lLine.mSamples;
      return lFormat;
    }
    if (aMember >= ID::MEMBER_BAYER_GRBG_8 && aMember <= ID::MEMBER_BAYER_RGGB_12) {
      // Members run in threes, one per depth, so offsets 0, 1, 2 and again 3, 4, 5 give 8, 10 and
      // 12 bits. A member inserted among them would shift the depths.
      const LONGLONG lDepth = (aMember - ID::MEMBER_BAYER_GRBG_8) % 3;
      TbPixelFormat lFormat = Samples(static_cast<UINT>(8 + 2 * lDepth));
      lFormat.mBayer = aMember < ID::MEMBER_BAYER_RGGB_8 ? TbBayerLayout::GRBG : TbBayerLayout::RGGB;
      return lFormat;
    }
  }
  if (aFamily == ID::FAMILY_YUV) {
    switch (aMember) {
      case ID::MEMBER_YUV_8: return Make(TbPixelLayout::Uyvy8, 16, 2, 8);
      case ID::MEMBER_YUV_10: return Make(TbPixelLayout::Uyvy10, 20, 4, 10);
      case ID::MEMBER_YCRCB_8: return Make(TbPixelLayout::YCrCb8, 24, 3, 8);
      default: break;
    }
  }
  return {};
}

// The tap bits hold one value and not a set of flags, so a mixture of them matching none of these
// is refused.
bool IsTapValue(LONGLONG aTaps) {
  return aTaps == 0 || aTaps == ID::TAP_DUAL || aTaps == ID::TAP_DUAL_LEFT_RIGHT_INVERTED ||
         aTaps == ID::TAP_DUAL_LEFT_INVERTED_RIGHT || aTaps == ID::TAP_DUAL_ALTERNATE;
}

}  // namespace

TbPixelFormat TbDescribePixelType(LONGLONG aID) {
  constexpr LONGLONG kKnownBits = 0x1FFFFFFF;
  if (aID < 0 || (aID & ~kKnownBits) != 0 || !IsTapValue(ID::Taps(aID))) return {};
  // Planar colour is accepted as this one whole identifier. It must be matched before the next
  // line, which turns away any other use of the planar bit.
  if (aID == ID::RGB_24_PLANAR) return Make(TbPixelLayout::RgbPlanar, 24, 3);
  if ((aID & ID::FLAG_PLANAR) != 0) return {};

  TbPixelFormat lFormat = Base(ID::Family(aID), ID::Member(aID));
  if (!lFormat.IsKnown()) return {};
  const bool lSamples = lFormat.mLayout == TbPixelLayout::Samples;
  // Taps only rearrange single-sample lines.
  if (ID::Taps(aID) != 0 && !lSamples) return {};
  if (ID::IsPacked(aID)) {
    // Packing matters where a sample does not fill its bytes; 24-bit RGB and YCrCb are packed
    // already and keep their three bytes.
    const bool lLine = lFormat.mLayout == TbPixelLayout::BgrSamples;
    // 10 and 12-bit samples leave part of their bytes unused and become a bit stream; 8 and 16-bit
    // ones do not. A packed 8-bit grey therefore passes neither test and is unknown, while a
    // packed 8-bit colour line is accepted unchanged.
    const bool lBitStream = (lSamples || lLine) && lFormat.mSampleBits % 8 != 0;
    const bool lWholeBytes = lFormat.mLayout == TbPixelLayout::Bgr24 ||
                             lFormat.mLayout == TbPixelLayout::YCrCb8 || (lLine && !lBitStream);
    if (!lBitStream && !lWholeBytes) return {};
    lFormat.mPacked = lBitStream;
    // Once mPacked is set TbLineBytes goes by the stream bits and ignores this byte size.
    if (lBitStream) lFormat.mByteSize = static_cast<USHORT>((lFormat.StreamBits() + 7) / 8);
  }
  lFormat.mNormalized = ID::IsNormalized(aID);
  lFormat.mInterlaced = ID::IsInterlaced(aID);
  lFormat.mTaps = ID::Taps(aID);
  return lFormat;
}

ULONGLONG TbLineBytes(USHORT aStreamBits, USHORT aByteSize, bool aPacked, ULONG aWidth) {
  // Rounds the line up to a whole byte: 101 pixels of 10 bits are 1010 bits, so 127 bytes, against
  // 202 unpacked at two bytes each. The width is widened first so that the product cannot wrap at
  // 32 bits.
  if (aPacked) return (static_cast<ULONGLONG>(aWidth) * aStreamBits + 7) / 8;
  return static_cast<ULONGLONG>(aWidth) * aByteSize;
}

ULONGLONG TbImageBytes(USHORT aStreamBits, USHORT aByteSize, bool aPacked, ULONG aWidth,
                       ULONG aHeight) {
  // Each line starts on a byte boundary, so the rounding is repeated per line: two lines of 3
  // pixels at 12 bits take 5 + 5 = 10 bytes, not the 9 that 72 bits would fill.
  return TbLineBytes(aStreamBits, aByteSize, aPacked, aWidth) * aHeight;
}
