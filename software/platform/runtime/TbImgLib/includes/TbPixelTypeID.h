// Pixel type identifiers: the 64-bit numbers by which every part of the system names a pixel
// format, with the bit fields they are built from.
//
//   bits 0-15   member code within the family
//   bits 16-19  family: grey, colour (RGB and Bayer), YUV, bitmap
//   bit 20      normalised: samples of 10 to 16 bits stand MSB-aligned in their 16-bit word
//   bit 21      interlaced: the frame holds its first field's lines, then the second's
//   bit 22      packed: samples follow one another without padding (see TbPixelType.h)
//   bit 23      planar: only in RGB_24_PLANAR, three planes red, green, blue
//   bits 24-28  tap arrangement of two-tap cameras
#pragma once

#include "Win32Types.h"

class TbPixelTypeID {
 public:
  static constexpr LONGLONG MEMBER_MASK = 0x0000FFFF;
  static constexpr LONGLONG FAMILY_MASK = 0x000F0000;
  static constexpr LONGLONG FAMILY_GRAYSCALE = 0x00010000;
  static constexpr LONGLONG FAMILY_COLOR = 0x00020000;
  static constexpr LONGLONG FAMILY_YUV = 0x00040000;
  static constexpr LONGLONG FAMILY_BITMAP = 0x00080000;
  static constexpr LONGLONG FLAG_NORMALIZED = 0x00100000;
  static constexpr LONGLONG FLAG_INTERLACED = 0x00200000;
  static constexpr LONGLONG FLAG_PACKED = 0x00400000;
  static constexpr LONGLONG FLAG_PLANAR = 0x00800000;
  static constexpr LONGLONG TAP_MASK = 0x1F000000;
  static constexpr LONGLONG TAP_DUAL = 0x01000000;
  static constexpr LONGLONG TAP_DUAL_LEFT_RIGHT_INVERTED = 0x02000000;
  static constexpr LONGLONG TAP_DUAL_LEFT_INVERTED_RIGHT = 0x04000000;
  static constexpr LONGLONG TAP_DUAL_ALTERNATE = 0x10000000;

  // Member codes.
  static constexpr LONGLONG MEMBER_GRAY_8 = 1, MEMBER_GRAY_10 = 2, MEMBER_GRAY_12 = 3,
                            MEMBER_GRAY_14 = 4, MEMBER_GRAY_16 = 5;
  static constexpr LONGLONG MEMBER_RGB_16 = 1, MEMBER_RGB_24 = 2, MEMBER_RGB_32 = 3,
                            MEMBER_RGB_48 = 4, MEMBER_RGB_64 = 5, MEMBER_RGB_32_DWORD = 7;
  // Colour line formats (three-line colour cameras): samples blue, green, red per pixel.
  static constexpr LONGLONG MEMBER_RGB_10_LINE = 8, MEMBER_RGBX_10_LINE = 9, MEMBER_RGB_8_LINE = 0xA,
                            MEMBER_RGB_12_LINE = 0xC;
  static constexpr LONGLONG MEMBER_BAYER_GRBG_8 = 0x10, MEMBER_BAYER_GRBG_10 = 0x11,
                            MEMBER_BAYER_GRBG_12 = 0x12, MEMBER_BAYER_RGGB_8 = 0x13,
                            MEMBER_BAYER_RGGB_10 = 0x14, MEMBER_BAYER_RGGB_12 = 0x15;
  static constexpr LONGLONG MEMBER_YUV_8 = 1, MEMBER_YUV_10 = 2, MEMBER_YCRCB_8 = 5;
  static constexpr LONGLONG MEMBER_BITMAP_8 = 1;

  // The named identifiers.
  static constexpr LONGLONG GRAYSCALE_8 = 0x10001;
  static constexpr LONGLONG GRAYSCALE_10 = 0x10002;
  static constexpr LONGLONG GRAYSCALE_12 = 0x10003;
  static constexpr LONGLONG GRAYSCALE_14 = 0x10004;
  static constexpr LONGLONG GRAYSCALE_16 = 0x10005;
  static constexpr LONGLONG RGB_16 = 0x20001;
  static constexpr LONGLONG RGB_24 = 0x20002;
  static constexpr LONGLONG RGB_32 = 0x20003;
  static constexpr LONGLONG RGB_48 = 0x20004;
  static constexpr LONGLONG RGB_64 = 0x20005;
  static constexpr LONGLONG RGB_32_DWORD = 0x20007;
  static constexpr LONGLONG RGB_10_LINE = 0x20008;   // 10-bit samples in three words
  static constexpr LONGLONG RGBX_10_LINE = 0x20009;  // 10-bit samples in four words
  static constexpr LONGLONG RGB_8_LINE = 0x2000A;    // 8-bit samples in three bytes
  static constexpr LONGLONG RGB_12_LINE = 0x2000C;   // 12-bit samples in three words
  static constexpr LONGLONG RGB_24_PACKED = 0x420002;
  static constexpr LONGLONG RGB_24_PLANAR = 0x820002;
  static constexpr LONGLONG BAYER_RGB_8 = 0x20010;  // GRBG
  static constexpr LONGLONG BAYER_RGB_10 = 0x20011;
  static constexpr LONGLONG BAYER_RGB_12 = 0x20012;
  static constexpr LONGLONG BAYER_GRBG_8 = 0x20010;
  static constexpr LONGLONG BAYER_GRBG_10 = 0x20011;
  static constexpr LONGLONG BAYER_GRBG_12 = 0x20012;
  static constexpr LONGLONG BAYER_RGGB_8 = 0x20013;
  static constexpr LONGLONG BAYER_RGGB_10 = 0x20014;
  static constexpr LONGLONG BAYER_RGGB_12 = 0x20015;
  static constexpr LONGLONG YUV_8 = 0x40001;
  static constexpr LONGLONG YUV_10 = 0x40002;
  static constexpr LONGLONG YCRCB_8 = 0x40005;
  static constexpr LONGLONG BITMAP_8 = 0x80001;

  static constexpr LONGLONG Family(LONGLONG aID) { return aID & FAMILY_MASK; }
  static constexpr LONGLONG Member(LONGLONG aID) { return aID & MEMBER_MASK; }
  static constexpr bool IsGrayscale(LONGLONG aID) { return Family(aID) == FAMILY_GRAYSCALE; }
  static constexpr bool IsColor(LONGLONG aID) { return Family(aID) == FAMILY_COLOR; }
  static constexpr bool IsBayer(LONGLONG aID) {
    return IsColor(aID) && Member(aID) >= MEMBER_BAYER_GRBG_8 && Member(aID) <= MEMBER_BAYER_RGGB_12;
  }
  static constexpr bool IsYUV(LONGLONG aID) { return Family(aID) == FAMILY_YUV; }
  static constexpr bool IsBitmap(LONGLONG aID) { return Family(aID) == FAMILY_BITMAP; }
  static constexpr bool IsNormalized(LONGLONG aID) { return (aID & FLAG_NORMALIZED) != 0; }
  static constexpr bool IsInterlaced(LONGLONG aID) { return (aID & FLAG_INTERLACED) != 0; }
  static constexpr bool IsPacked(LONGLONG aID) { return (aID & FLAG_PACKED) != 0; }
  static constexpr LONGLONG Taps(LONGLONG aID) { return aID & TAP_MASK; }
};
