// One image of a buffer turned into what a sub-display shows.
#pragma once

#include <memory>

#include "MfcWindowState.h"
#include "Win32Types.h"

class TbPicturePool;
class TbRGBFilter;

// Converts aSize bytes of aWidth x aHeight pixels of aPixelType into a 32-bit BGR picture
// (through aFilter, with aFlags for the converter); aRGBMode 1 swaps red and blue. 0 and the
// picture (a buffer of aPool when given), or the converter's code.
ULONG TbMakeDisplayPicture(const UCHAR* aData, ULONG aSize, ULONG aWidth, ULONG aHeight, LONGLONG aPixelType,
                           const TbRGBFilter* aFilter, ULONG aFlags, ULONG aRGBMode,
                           std::shared_ptr<const TbWindowImage>& aPicture, TbPicturePool* aPool = nullptr);

// Whether an image of aPixelType can be made smaller while it is converted, giving the same
// picture as converting it whole and then shrinking it: 8-bit grey and 8-bit mosaic images, with
// no filter and no mosaic layout asked for in aFlags.
bool TbCanShrinkBeforeConverting(LONGLONG aPixelType, const TbRGBFilter* aFilter, ULONG aFlags);

// The picture aWidth x aHeight (smaller than the image) of such an image, made into aPicture
// without a whole converted image: grey is averaged before it becomes colour, a mosaic is
// converted a row at a time into the sums. 0, or the code of a buffer too small for the image.
ULONG TbMakeShrunkPicture(const UCHAR* aData, ULONG aSize, ULONG aImageWidth, ULONG aImageHeight, LONGLONG aPixelType,
                          ULONG aRGBMode, int aWidth, int aHeight, TbWindowImage& aPicture);
