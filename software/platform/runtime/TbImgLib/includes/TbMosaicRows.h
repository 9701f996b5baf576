// 8-bit colour mosaic images to 24-bit blue, green, red rows, one row at a time: the pixel
// converter's fast form for such images, and the rows of pictures made smaller while they are
// converted. Each missing colour is the mean of its nearest neighbours of that colour (rows
// and columns mirrored at the edges), as for mosaics of every other depth.
#pragma once

#include <cstdint>
#include <vector>

#include "Win32Types.h"

class TbMosaicRows {
 public:
  // aTile[row & 1][column & 1] is the colour at a pixel: 0 red, 1 green, 2 blue.
  TbMosaicRows(const BYTE (&aTile)[2][2], const BYTE* aData, int aWidth, int aHeight);

  // Row aY into aOut: aWidth pixels of 3 bytes (blue, green, red).
  void Row(int aY, BYTE* aOut);

 private:
  BYTE mTile[2][2];
  const BYTE* mData;
  int mWidth;
  int mHeight;
  std::vector<std::uint16_t> mSums;  // the neighbours' sums of the row being made
};

// The mosaic tile of an 8-bit mosaic pixel type, or false for other types.
bool TbMosaicTileOf(LONGLONG aPixelType, BYTE (&aTile)[2][2]);
