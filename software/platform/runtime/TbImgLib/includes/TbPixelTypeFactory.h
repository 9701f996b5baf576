// Pixel types and converters by identifier.
#pragma once

#include "TbPixelType.h"
#include "Win32Types.h"

class TbPixelConverter;

class TbPixelTypeFactory {
 public:
  static bool HasPixelType(const LONGLONG& aTypeID);
  // The library's own object, valid until the process ends; never freed by the caller. An
  // identifier the library does not know gives an object with sizes 0.
  static const TbPixelType& GetPixelType(const LONGLONG& aTypeID);
  // A new object that the caller deletes; null for an identifier the library does not know.
  static TbPixelType* CreatePixelType(const LONGLONG& aTypeID);

  static bool HasConverter(const LONGLONG& aSource, const LONGLONG& aDestination);
  // The library's converter, valid until the process ends; a pair it cannot convert gives a
  // converter that refuses with 35.
  static const TbPixelConverter& GetConverter(const LONGLONG& aSource,
                                              const LONGLONG& aDestination);
};
