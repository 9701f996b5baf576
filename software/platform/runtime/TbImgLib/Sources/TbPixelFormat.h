// What the library knows of an identifier: its sizes and how its pixels are laid out.
#pragma once

#include "Win32Types.h"

enum class TbPixelLayout {
  Unknown,
  Samples,    // one sample per pixel: grey, Bayer mosaic, 8-bit bitmap
  Bgr565,     // 16-bit word, blue in bits 0-4, green 5-10, red 11-15
  Bgr24,      // bytes blue, green, red
  Bgrx32,     // bytes blue, green, red, unused
  Bgr48,      // 16-bit words blue, green, red
  Bgrx64,     // 16-bit words blue, green, red, unused
  RgbPlanar,  // three planes of bytes: red, green, blue
  Uyvy8,      // 4:2:2, bytes U, Y0, V, Y1 per pixel pair
  Uyvy10,     // 4:2:2, 16-bit words U, Y0, V, Y1 per pixel pair
  YCrCb8,     // 4:4:4, bytes Y, Cr, Cb
  BgrSamples,   // colour line formats: samples blue, green, red of mSampleBits each
  BgrxSamples,  // the same with a fourth, unused sample
};

// The colour of each position of a 2 x 2 mosaic tile, row by row: 0 red, 1 green, 2 blue.
enum class TbBayerLayout { None, GRBG, GBRG, RGGB, BGGR };

struct TbPixelFormat {
  TbPixelLayout mLayout = TbPixelLayout::Unknown;
  USHORT mBitSize = 0;
  USHORT mByteSize = 0;
  UINT mSampleBits = 0;       // significant bits of one sample (Samples, Uyvy10)
  bool mNormalized = false;   // samples MSB-aligned in their word
  bool mPacked = false;       // samples as a bit stream, LSB first, each line byte-aligned
  bool mInterlaced = false;
  TbBayerLayout mBayer = TbBayerLayout::None;
  LONGLONG mTaps = 0;
  USHORT mSamplesPerPixel = 1;  // BgrSamples 3, BgrxSamples 4, else 1

  bool IsKnown() const { return mLayout != TbPixelLayout::Unknown; }
  // Bits one pixel takes in a packed line.
  USHORT StreamBits() const { return static_cast<USHORT>(mBitSize * mSamplesPerPixel); }
};

TbPixelFormat TbDescribePixelType(LONGLONG aID);

// Bytes of one line of aWidth pixels (packed lines end on a byte boundary; aStreamBits are the
// bits of one packed pixel), and of an image; 64-bit so that no product of 32-bit sizes
// overflows.
ULONGLONG TbLineBytes(USHORT aStreamBits, USHORT aByteSize, bool aPacked, ULONG aWidth);
ULONGLONG TbImageBytes(USHORT aStreamBits, USHORT aByteSize, bool aPacked, ULONG aWidth,
                       ULONG aHeight);
