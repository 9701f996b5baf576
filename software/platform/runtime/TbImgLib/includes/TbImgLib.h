// The image library of the runtime: pixel type identifiers (TbPixelTypeID.h), pixel types and
// the conversion targets (TbPixelType.h), the factory (TbPixelTypeFactory.h), converters
// (TbPixelConverter.h) and the RGB filter (TbRGBFilter.h).
//
// Choices of this implementation, beside those written in each header:
// - Known identifiers: the grey members 8 to 16 bits, RGB 16/24/32/48/64, RGB 32 as 0x20007,
//   the colour line formats of three-line cameras (0x20008 10-bit samples in three words,
//   0x20009 in four, 0x2000A 8-bit samples in three bytes, 0x2000C 12-bit samples in three
//   words; samples blue, green, red), Bayer GRBG and RGGB 8/10/12, YUV 4:2:2 8 and 10 bits,
//   YCrCb 4:4:4 8 bits and the 8-bit bitmap; with the normalised and interlaced bits on any of
//   them, the packed bit where a sample leaves bits of its bytes unused (grey, Bayer and the
//   three-sample line formats of 10 to 14 bits) and on RGB 24, 0x2000A and YCrCb 8 (which stay
//   three bytes), one tap arrangement on grey and Bayer types, and the planar RGB 24 0x820002.
//   Every other value is unknown.
// - Bit sizes are bits per pixel (RGB 24 is 24, YUV 4:2:2 8 is 16, YUV 10 is 20), except for the
//   colour line formats, whose bit size is that of one sample (0x2000A is 8 bits in 3 bytes);
//   byte sizes are the bytes a pixel takes, rounded up for packed types (whose lines are bit
//   streams).
// - Pixel type objects and converters handed out by reference belong to the library and live
//   until the process ends; the library's converters are shared and safe to use from several
//   threads at once.
#pragma once

#include "TbPixelConverter.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"
#include "TbPixelTypeID.h"
#include "TbRGBFilter.h"
