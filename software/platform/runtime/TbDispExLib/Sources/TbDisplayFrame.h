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
