// The line stages of a conversion. Values between the stages are 16-bit, full scale: an 8-bit
// value v travels as v << 8, a 12-bit one as v << 4.
#pragma once

#include "TbPixelFormat.h"
#include "Win32Types.h"

class TbRGBFilter;

enum class TbTargetKind { None, Grey, Bgr24, Bgrx32, RgbPlanar };

// One line of single samples, aWidth of them, from a line of aLineBytes bytes.
void TbDecodeSamples(const TbPixelFormat& aFormat, const BYTE* aLine, ULONGLONG aLineBytes,
                     ULONG aWidth, USHORT* aSamples);
// Undoes a tap arrangement that mirrors half of each line.
void TbRestoreTaps(LONGLONG aTaps, USHORT* aSamples, ULONG aWidth);
// aCount pixels of a colour line as red, green, blue triplets.
void TbDecodeColor(const TbPixelFormat& aFormat, const BYTE* aLine, ULONGLONG aLineBytes,
                   ULONG aCount, USHORT* aRgb);
// Grey samples as triplets.
void TbGreyToColor(const USHORT* aSamples, ULONG aCount, USHORT* aRgb);
// Bilinear interpolation of line aY of a mosaic aWidth samples wide; aAbove and aBelow are the
// neighbouring lines (mirrored at the image's edges).
void TbDemosaicLine(TbBayerLayout aLayout, ULONG aY, const USHORT* aAbove, const USHORT* aLine,
                    const USHORT* aBelow, ULONG aWidth, ULONG aCount, USHORT* aRgb);
void TbApplyFilter(const TbRGBFilter& aFilter, USHORT* aRgb, ULONG aCount);
// Grey samples of aBits bits in 1 or 2 bytes each.
void TbEncodeGrey(UINT aBits, const USHORT* aSamples, ULONG aCount, BYTE* aOut);
// Colour triplets into a target line; planar targets write into three planes aPlaneSize apart.
void TbEncodeColor(TbTargetKind aKind, const USHORT* aRgb, ULONG aCount, BYTE* aOut,
                   ULONGLONG aPlaneSize);
