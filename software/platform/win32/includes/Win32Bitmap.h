// The device-independent bitmap records: header, palette entry and the header with its colours.
#pragma once

#include <cstddef>

#include "Win32Types.h"

inline constexpr DWORD BI_RGB = 0;

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  USHORT biPlanes;
  USHORT biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == 20);

struct RGBQUAD {
  UCHAR rgbBlue;
  UCHAR rgbGreen;
  UCHAR rgbRed;
  UCHAR rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFO) == 44);

// Bytes of one row of a bitmap: rows are padded to 4 bytes.
constexpr DWORD TbBitmapStride(LONG aWidth, USHORT aBitCount) {
  return ((static_cast<DWORD>(aWidth) * aBitCount + 31u) & ~31u) / 8u;
}
