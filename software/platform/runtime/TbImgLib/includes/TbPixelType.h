// A pixel format: its identifier, its sizes and the converters the library has for it.
#pragma once

#include "TbObject.h"
#include "TbPixelTypeID.h"
#include "Win32Types.h"

class TbPixelConverter;

class TbPixelType : public TbObject {
 public:
  // The sizes the library knows for the identifier; 0 and 0 for an identifier it does not know.
  explicit TbPixelType(const LONGLONG& aTypeID);
  // Sizes given by the caller. aPacked: lines are bit streams of aBitSize bits per pixel,
  // padded to a whole byte; otherwise every pixel takes aByteSize bytes.
  TbPixelType(const LONGLONG& aTypeID, USHORT aBitSize, USHORT aByteSize, bool aPacked);
  virtual ~TbPixelType();

  const LONGLONG& GetTypeID() const { return mTypeID; }
  virtual USHORT GetPixelBitSize() const;
  virtual USHORT GetPixelByteSize() const;
  bool IsPacked() const { return mPacked; }
  // Bytes of an image of aSizeX x aSizeY pixels; 0xFFFFFFFF when that does not fit in 32 bits.
  virtual ULONG GetBufferSizeFor(ULONG aSizeX, ULONG aSizeY) const;

  bool IsGrayscale() const { return TbPixelTypeID::IsGrayscale(mTypeID); }
  bool IsColor() const { return TbPixelTypeID::IsColor(mTypeID); }
  bool IsBayer() const { return TbPixelTypeID::IsBayer(mTypeID); }
  bool IsYUV() const { return TbPixelTypeID::IsYUV(mTypeID); }
  bool IsBitmap() const { return TbPixelTypeID::IsBitmap(mTypeID); }
  bool IsNormalized() const { return TbPixelTypeID::IsNormalized(mTypeID); }
  bool IsInterlaced() const { return TbPixelTypeID::IsInterlaced(mTypeID); }

  // Converters owned by the library, valid until the process ends. A pair the library cannot
  // convert gives a converter whose Convert refuses with 35.
  bool HasConverterTo(const TbPixelType& aDestination) const;
  bool HasConverterFrom(const TbPixelType& aSource) const;
  const TbPixelConverter& GetConverterTo(const TbPixelType& aDestination) const;
  const TbPixelConverter& GetConverterFrom(const TbPixelType& aSource) const;

 private:
  LONGLONG mTypeID;
  USHORT mBitSize;
  USHORT mByteSize;
  bool mPacked;
  USHORT mStreamBits;  // bits of one pixel in a packed line
};

// The conversion targets: 8-bit grey, 32-bit BGR (bytes blue, green, red, 0xFF), and 24-bit
// RGB in three planes (red, then green, then blue, each width x height bytes).
class TbGrayscale8 : public TbPixelType {
 public:
  TbGrayscale8() : TbPixelType(TbPixelTypeID::GRAYSCALE_8) {}
};

class TbBGR32 : public TbPixelType {
 public:
  TbBGR32() : TbPixelType(TbPixelTypeID::RGB_32) {}
};

class TbRGB24 : public TbPixelType {
 public:
  TbRGB24() : TbPixelType(TbPixelTypeID::RGB_24_PLANAR) {}
};
