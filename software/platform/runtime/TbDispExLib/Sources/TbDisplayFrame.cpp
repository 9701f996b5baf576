/*
 * Turns one raw image into the 32-bit picture that a sub-display shows, by one of two routes. The
 * general route converts every pixel at full size through a converter from the factory. The other
 * shrinks while converting and needs no full-size picture, but it relies on the caller having
 * first asked TbCanShrinkBeforeConverting, as it does not check the pixel type itself. Neither
 * route keeps state between calls.
 */
#include "TbDisplayFrame.h"

#include <utility>
#include <vector>

#include "TbMosaicRows.h"
#include "TbPixelConverter.h"
#include "TbPixelTypeFactory.h"
#include "TbPixelTypeID.h"
#include "TbPictureScale.h"
#include "TbResultCodes.h"

ULONG TbMakeDisplayPicture(const UCHAR* aData, ULONG aSize, ULONG aWidth, ULONG aHeight, LONGLONG aPixelType,
                           const TbRGBFilter* aFilter, ULONG aFlags, ULONG aRGBMode,
                           std::shared_ptr<const TbWindowImage>& aPicture, TbPicturePool* aPool) {
  if (aData == nullptr || aWidth == 0 || aHeight == 0) return TB_RESULT_INVALID_ARGUMENT;
  // At most 67108864 pixels, so 8192 x 8192 just passes. The product is widened to 64 bits first,
  // or large sizes could wrap and slip under the limit.
  if (static_cast<ULONGLONG>(aWidth) * aHeight > 64ull * 1024 * 1024) return TB_RESULT_INVALID_ARGUMENT;
  std::shared_ptr<TbWindowImage> lPicture;
  if (aPool != nullptr) {
    lPicture = aPool->Take(static_cast<int>(aWidth), static_cast<int>(aHeight));
  } else {
    lPicture = std::make_shared<TbWindowImage>();
    lPicture->mWidth = static_cast<int>(aWidth);
    lPicture->mHeight = static_cast<int>(aHeight);
    lPicture->mPixels.resize(static_cast<size_t>(aWidth) * aHeight * 4);
  }
  const TbPixelConverter& lConverter = TbPixelTypeFactory::GetConverter(aPixelType, TbPixelTypeID::RGB_32);
  ULONG lResult = lConverter.Convert(aFilter, aData, aSize, lPicture->mPixels.data(),
                                     static_cast<ULONG>(lPicture->mPixels.size()), aWidth, aHeight, aFlags, 0);
  // aPicture is assigned only after success, so a failed conversion leaves the caller's earlier
  // picture in place.
  if (lResult != TB_RESULT_OK) return lResult;
  if (aRGBMode == 1) {
    // Swaps bytes 0 and 2 of each pixel, while green and the fourth byte stay. Adding 3 on the
    // left avoids subtracting from an unsigned size, which would wrap for an empty picture.
    for (size_t lAt = 0; lAt + 3 < lPicture->mPixels.size(); lAt += 4) std::swap(lPicture->mPixels[lAt], lPicture->mPixels[lAt + 2]);
  }
  aPicture = std::move(lPicture);
  return TB_RESULT_OK;
}

bool TbCanShrinkBeforeConverting(LONGLONG aPixelType, const TbRGBFilter* aFilter, ULONG aFlags) {
  const ULONG lMosaic = TbPixelConverter::FLAG_BAYER_GRBG | TbPixelConverter::FLAG_BAYER_GBRG | TbPixelConverter::FLAG_BAYER_RGGB |
                        TbPixelConverter::FLAG_BAYER_BGGR | TbPixelConverter::FLAG_BAYER_INTERPOLATE;
  // Filled by TbMosaicTileOf but not used here; only its yes or no matters.
  BYTE lTile[2][2];
  return (aPixelType == TbPixelTypeID::GRAYSCALE_8 || TbMosaicTileOf(aPixelType, lTile)) && aFilter == nullptr &&
         (aFlags & lMosaic) == 0;
}

ULONG TbMakeShrunkPicture(const UCHAR* aData, ULONG aSize, ULONG aImageWidth, ULONG aImageHeight, LONGLONG aPixelType,
                          ULONG aRGBMode, int aWidth, int aHeight, TbWindowImage& aPicture) {
  if (aData == nullptr || aWidth <= 0 || aHeight <= 0 || aImageWidth == 0 || aImageHeight == 0) return TB_RESULT_INVALID_ARGUMENT;
  // One byte per pixel, as both accepted kinds have: 640 x 480 needs 307200 bytes. Rows are taken
  // to follow each other without padding.
  if (static_cast<ULONGLONG>(aImageWidth) * aImageHeight > aSize) return TB_RESULT_BUFFER_TOO_SMALL;
  aPicture.mWidth = aWidth;
  aPicture.mHeight = aHeight;
  // Old contents need no clearing, since both branches write all four bytes of every pixel.
  aPicture.mPixels.resize(static_cast<size_t>(aWidth) * static_cast<size_t>(aHeight) * 4);
  BYTE* lPixels = aPicture.mPixels.data();
  const size_t lCount = static_cast<size_t>(aWidth) * static_cast<size_t>(aHeight);
  const int lImageWidth = static_cast<int>(aImageWidth);
  const int lImageHeight = static_cast<int>(aImageHeight);
  BYTE lTile[2][2];
  if (TbMosaicTileOf(aPixelType, lTile)) {
    // Shrunk as 3-byte pixels into the last three quarters of the picture, then spread to 4
    // bytes from the front (each pixel is read before it is written over).
    TbMosaicRows lRows(lTile, aData, lImageWidth, lImageHeight);
    std::vector<BYTE> lRow(static_cast<size_t>(aImageWidth) * 3);
    // Skipping one byte per pixel leaves exactly the three needed. With 4 pixels, the colours fill
    // bytes 4 to 15 of 16.
    BYTE* lColours = lPixels + lCount;
    TbShrinkRows(
        [&](int aRow) {
          // Each call overwrites the same row buffer, so a returned pointer holds its row only
          // until the next call.
          lRows.Row(aRow, lRow.data());
          return static_cast<const BYTE*>(lRow.data());
        }, lImageWidth, lImageHeight, 3, aWidth, aHeight, lColours,
                 static_cast<size_t>(aWidth) * 3);
    // Red goes to byte 0 in mode 1 and to byte 2 otherwise; blue takes 2 - lRed, the opposite end.
    const size_t lRed = aRGBMode == 1 ? 0 : 2;
    for (size_t lAt = 0; lAt < lCount; ++lAt) {
      // All three colours are read before any write, because source and target meet near the end:
      // of 4 pixels, the last is read from bytes 13 to 15 and written to 12 to 15. Running
      // backwards would destroy colours not yet read.
      const BYTE lBlue = lColours[3 * lAt];
      const BYTE lGreen = lColours[3 * lAt + 1];
      const BYTE lRedValue = lColours[3 * lAt + 2];
      lPixels[4 * lAt + 2 - lRed] = lBlue;
      lPixels[4 * lAt + 1] = lGreen;
      lPixels[4 * lAt + lRed] = lRedValue;
      lPixels[4 * lAt + 3] = 0;
    }
    return TB_RESULT_OK;
  }
  // Grey averaged into the last quarter of the picture, then spread to blue, green and red from
  // the front (each pixel is read before it is written over).
  BYTE* lGreys = lPixels + 3 * lCount;
  // aRGBMode plays no part for grey, as the three colour bytes are equal.
  TbShrinkSamples(aData, lImageWidth, lImageHeight, aImageWidth, 1, aWidth, aHeight, lGreys, static_cast<size_t>(aWidth));
  for (size_t lAt = 0; lAt < lCount; ++lAt) {
    // Copied out first because the last pixel's grey lies in its own fourth byte, which is then
    // set to 0.
    const BYTE lGrey = lGreys[lAt];
    lPixels[4 * lAt] = lGrey;
    lPixels[4 * lAt + 1] = lGrey;
    lPixels[4 * lAt + 2] = lGrey;
    lPixels[4 * lAt + 3] = 0;
  }
  return TB_RESULT_OK;
}
