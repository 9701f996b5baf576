// A converter from one pixel type to another.
//
// The library's converters are shared and stateless: Convert may run on one converter from
// several threads at once. Every form converts the area of aSizeX x aSizeY pixels at the top
// left of both images; lines are as long as the image widths say (GetBufferSizeFor). Results:
// 0; 35 when the pair is not convertible (an identifier the library does not know included);
// 18 for a null image or an area outside either image; 4 when the byte-size form is given fewer bytes than
// the images need. An empty area converts nothing and gives 0. The last argument, which every
// caller passes as 0, is reserved and not looked at.
//
// How pixels are read and written (left to this library):
// - Grey and Bayer samples of 10 to 16 bits sit in little-endian 16-bit words, LSB-aligned, or
//   MSB-aligned when the identifier is normalised; packed ones form an LSB-first bit stream per
//   line. Reduction to 8 bits keeps the top bits (12-bit 4095 -> 255, 2048 -> 128).
// - RGB 16 is 5-6-5 with blue in the low bits; RGB 24 and its packed form are bytes blue, green,
//   red; RGB 32 and 0x20007 bytes blue, green, red, unused; RGB 48 and 64 16-bit words in that
//   order, full 16-bit scale whether normalised or not.
// - YUV 8 is 4:2:2 as bytes U, Y0, V, Y1; YUV 10 the same order in 16-bit words (10 bits,
//   MSB-aligned when normalised); YCrCb 8 is 4:4:4 bytes Y, Cr, Cb. They become RGB by ITU-R
//   BT.601 with studio range (Y 16 to 235). On an odd width the last pixel has no V: it takes 128.
// - Bayer mosaics are interpolated bilinearly; the edges mirror the mosaic. A Bayer layout flag
//   in aFlags (FLAG_BAYER_GRBG, _GBRG, _RGGB, _BGGR; the first set in that order) overrides the
//   identifier's layout; with FLAG_BAYER_INTERPOLATE and a layout flag, a grey source converted
//   to a colour type is interpolated as that mosaic.
// - Interlaced sources hold their first field's lines, then the second's; the converter weaves
//   them (first field on even lines, or on odd lines with FLAG_INVERT_DEINTERLACER).
// - Tap arrangements: "Dual Left Right Inverted" (0x02000000) delivers the right half of each
//   line mirrored, "Dual Left Inverted Right" (0x04000000) the left half; the converter puts
//   them back in order. The other tap values need no rearranging.
// - Targets: every grey type without flags (from grey and bitmap sources only), RGB 24 and its
//   packed form, RGB 32, 0x20007 (alpha byte 0xFF) and the planar RGB 24 of TbRGB24 (from every
//   known source but planar RGB). Everything else is refused with 35.
// - An RGB filter applies to colour targets only and may be null (no filter).
#pragma once

#include "TbObject.h"
#include "Win32Types.h"

class TbRGBFilter;

class TbPixelConverter : public TbObject {
 public:
  static const ULONG FLAG_INVERT_DEINTERLACER;
  static const ULONG FLAG_BAYER_GRBG;
  static const ULONG FLAG_BAYER_GBRG;
  static const ULONG FLAG_BAYER_RGGB;
  static const ULONG FLAG_BAYER_BGGR;
  static const ULONG FLAG_BAYER_INTERPOLATE;

  TbPixelConverter(const LONGLONG& aSource, const LONGLONG& aDestination);
  virtual ~TbPixelConverter();

  const LONGLONG& GetSourceType() const { return mSource; }
  const LONGLONG& GetDestinationType() const { return mDestination; }
  // Whether Convert can do anything but refuse.
  bool IsSupported() const;
  // Bytes of that many pixels, saturated at 0xFFFFFFFF.
  ULONG GetSourceByteSize(ULONG aPixelCount) const;
  ULONG GetDestinationByteSize(ULONG aPixelCount) const;

  // Whole images of aWidth x aHeight, with the byte sizes of both buffers checked.
  virtual ULONG Convert(const TbRGBFilter* aFilter, const void* aIn, ULONG aInSize, void* aOut,
                        ULONG aOutSize, ULONG aWidth, ULONG aHeight, ULONG aFlags,
                        ULONG aReserved) const;
  // An area of two images given by their sizes in pixels.
  virtual ULONG Convert(const TbRGBFilter* aFilter, const void* aIn, ULONG aInSizeX,
                        ULONG aInSizeY, void* aOut, ULONG aOutSizeX, ULONG aOutSizeY,
                        ULONG aSizeX, ULONG aSizeY, ULONG aFlags, ULONG aReserved) const;
  ULONG Convert(const TbRGBFilter& aFilter, const void* aIn, ULONG aInSizeX, ULONG aInSizeY,
                void* aOut, ULONG aOutSizeX, ULONG aOutSizeY, ULONG aSizeX, ULONG aSizeY,
                ULONG aFlags, ULONG aReserved) const {
    return Convert(&aFilter, aIn, aInSizeX, aInSizeY, aOut, aOutSizeX, aOutSizeY, aSizeX, aSizeY,
                   aFlags, aReserved);
  }
  // The same without a filter.
  ULONG Convert(const void* aIn, ULONG aInSizeX, ULONG aInSizeY, void* aOut, ULONG aOutSizeX,
                ULONG aOutSizeY, ULONG aSizeX, ULONG aSizeY, ULONG aFlags,
                ULONG aReserved) const {
    return Convert(static_cast<const TbRGBFilter*>(nullptr), aIn, aInSizeX, aInSizeY, aOut,
                   aOutSizeX, aOutSizeY, aSizeX, aSizeY, aFlags, aReserved);
  }

 private:
  LONGLONG mSource;
  LONGLONG mDestination;
};
