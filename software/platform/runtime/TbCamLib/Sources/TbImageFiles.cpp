// The image buffer's file writers: raw bytes and Windows bitmaps.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "TbImageBuffer.h"
#include "TbPixelConverter.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"
#include "TbResultCodes.h"

namespace {

// Writes aParts to a new file; a failed write removes what was written.
ULONG WriteFile(const TbString& aFileName, const std::vector<std::pair<const void*, size_t>>& aParts) {
  std::FILE* lFile = std::fopen(aFileName.c_str_ascii(), "wb");
  if (lFile == nullptr) return TB_RESULT_CANNOT_OPEN_FILE;
  bool lWritten = true;
  for (const auto& [lBytes, lCount] : aParts) {
    if (lCount != 0 && std::fwrite(lBytes, 1, lCount, lFile) != lCount) lWritten = false;
  }
  if (std::fclose(lFile) != 0) lWritten = false;
  if (!lWritten) {
    std::remove(aFileName.c_str_ascii());
    return TB_RESULT_FILE_ERROR;
  }
  return TB_RESULT_OK;
}

void PutU16(std::vector<UCHAR>& aOut, ULONG aValue) {
  aOut.push_back(static_cast<UCHAR>(aValue));
  aOut.push_back(static_cast<UCHAR>(aValue >> 8));
}
void PutU32(std::vector<UCHAR>& aOut, ULONG aValue) {
  PutU16(aOut, aValue & 0xFFFF);
  PutU16(aOut, aValue >> 16);
}

// BITMAPFILEHEADER (14 bytes) and BITMAPINFOHEADER (40 bytes), then the palette.
constexpr ULONG FILE_HEADER_SIZE = 14;
constexpr ULONG INFO_HEADER_SIZE = 40;

std::vector<UCHAR> BitmapHeaders(ULONG aWidth, ULONG aHeight, USHORT aBitCount,
                                 ULONG aPaletteEntries, ULONG aImageSize) {
  const ULONG lOffset = FILE_HEADER_SIZE + INFO_HEADER_SIZE + 4 * aPaletteEntries;
  std::vector<UCHAR> lOut;
  lOut.push_back('B');
  lOut.push_back('M');
  PutU32(lOut, lOffset + aImageSize);  // file size
  PutU32(lOut, 0);                     // two reserved words
  PutU32(lOut, lOffset);               // offset of the pixels
  PutU32(lOut, INFO_HEADER_SIZE);
  PutU32(lOut, aWidth);
  PutU32(lOut, aHeight);  // positive: rows bottom-up
  PutU16(lOut, 1);        // planes
  PutU16(lOut, aBitCount);
  PutU32(lOut, 0);  // BI_RGB
  PutU32(lOut, aImageSize);
  PutU32(lOut, 2835);  // 72 dpi
  PutU32(lOut, 2835);
  PutU32(lOut, aPaletteEntries);
  PutU32(lOut, 0);
  for (ULONG lEntry = 0; lEntry < aPaletteEntries; ++lEntry) {
    const UCHAR lGrey = static_cast<UCHAR>(lEntry);
    lOut.insert(lOut.end(), {lGrey, lGrey, lGrey, 0});
  }
  return lOut;
}

}  // namespace

ULONG TbImageBuffer::SaveRaw(const TbString& aFileName, const UCHAR* aData, ULONG aSize) {
  if (aData == nullptr && aSize != 0) return TB_RESULT_INVALID_ARGUMENT;
  return WriteFile(aFileName, {{aData, aSize}});
}

ULONG TbImageBuffer::SaveBitmap(const TbString& aFileName, const UCHAR* aData, ULONG aSize,
                                ULONG aSizeX, ULONG aSizeY, LONGLONG aPixelTypeID, ULONG aFlags,
                                const TbRGBFilter* aFilter) {
  if (aData == nullptr || aSizeX == 0 || aSizeY == 0) return TB_RESULT_INVALID_ARGUMENT;
  if (!TbPixelTypeFactory::HasPixelType(aPixelTypeID)) return TB_RESULT_UNSUPPORTED_CONVERSION;
  const TbPixelType& lSource = TbPixelTypeFactory::GetPixelType(aPixelTypeID);
  const ULONG lNeeded = lSource.GetBufferSizeFor(aSizeX, aSizeY);
  if (lNeeded == 0xFFFFFFFFu) return TB_RESULT_INVALID_ARGUMENT;
  if (aSize < lNeeded) return TB_RESULT_BUFFER_TOO_SMALL;

  const ULONG lLayouts = TbPixelConverter::FLAG_BAYER_GRBG | TbPixelConverter::FLAG_BAYER_GBRG |
                         TbPixelConverter::FLAG_BAYER_RGGB | TbPixelConverter::FLAG_BAYER_BGGR;
  const bool lInterpolated = (aFlags & TbPixelConverter::FLAG_BAYER_INTERPOLATE) != 0 &&
                             (aFlags & lLayouts) != 0;
  const bool lGrey = (lSource.IsGrayscale() || lSource.IsBitmap()) && !lInterpolated;
  // Colour is converted straight to 24-bit blue, green, red: the bytes of a bitmap's row.
  const LONGLONG lTarget = lGrey ? TbPixelTypeID::GRAYSCALE_8 : TbPixelTypeID::RGB_24;
  const ULONG lBytesPerPixel = lGrey ? 1 : 3;
  const ULONGLONG lRowBytes = ((ULONGLONG{aSizeX} * lBytesPerPixel) + 3) & ~ULONGLONG{3};
  const ULONGLONG lImageBytes = lRowBytes * aSizeY;
  if (lImageBytes > 0x7FFFFFFFu) return TB_RESULT_INVALID_ARGUMENT;

  // The file's rows: bottom-up, each padded with zeros to four bytes.
  std::unique_ptr<UCHAR[]> lRows(new (std::nothrow) UCHAR[static_cast<size_t>(lImageBytes)]);
  if (!lRows) return TB_RESULT_NOT_ENOUGH_MEMORY;
  const size_t lLineBytes = static_cast<size_t>(aSizeX) * lBytesPerPixel;
  const size_t lStride = static_cast<size_t>(lRowBytes);
  const size_t lPadding = lStride - lLineBytes;
  auto lRow = [&](ULONG aRow) { return lRows.get() + static_cast<size_t>(aRow) * lStride; };

  // The image in the target form, top row first: converted straight into the file's rows when
  // a row is a whole number of pixels (then turned over in place), else through a buffer. A
  // colour image already in the target form is still converted when a filter is given, as one
  // in any other form would be.
  const UCHAR* lPixels = aData;
  std::unique_ptr<UCHAR[]> lConverted;
  bool lInPlace = false;
  if (aPixelTypeID != lTarget || (!lGrey && aFilter != nullptr)) {
    const TbPixelConverter& lConverter = TbPixelTypeFactory::GetConverter(aPixelTypeID, lTarget);
    ULONG lResult = TB_RESULT_OK;
    if (lPadding % lBytesPerPixel == 0) {
      const ULONG lStridePixels = static_cast<ULONG>(lStride / lBytesPerPixel);
      lResult = lConverter.Convert(aFilter, aData, aSizeX, aSizeY, lRows.get(), lStridePixels, aSizeY, aSizeX, aSizeY, aFlags, 0);
      lInPlace = true;
    } else {
      const ULONG lOutSize = TbPixelTypeFactory::GetPixelType(lTarget).GetBufferSizeFor(aSizeX, aSizeY);
      if (lOutSize == 0xFFFFFFFFu) return TB_RESULT_INVALID_ARGUMENT;
      lConverted.reset(new (std::nothrow) UCHAR[lOutSize]);
      if (!lConverted) return TB_RESULT_NOT_ENOUGH_MEMORY;
      lResult = lConverter.Convert(aFilter, aData, aSize, lConverted.get(), lOutSize, aSizeX, aSizeY, aFlags, 0);
      lPixels = lConverted.get();
    }
    if (lResult != TB_RESULT_OK) return lResult;
  }
  if (lInPlace) {
    std::vector<UCHAR> lSwap(lLineBytes);
    for (ULONG lTop = 0, lBottom = aSizeY - 1; lTop < lBottom; ++lTop, --lBottom) {
      std::memcpy(lSwap.data(), lRow(lTop), lLineBytes);
      std::memcpy(lRow(lTop), lRow(lBottom), lLineBytes);
      std::memcpy(lRow(lBottom), lSwap.data(), lLineBytes);
    }
  } else {
    for (ULONG lY = 0; lY < aSizeY; ++lY) {
      std::memcpy(lRow(aSizeY - 1 - lY), lPixels + static_cast<size_t>(lY) * lLineBytes, lLineBytes);
    }
  }
  if (lPadding != 0) {
    for (ULONG lY = 0; lY < aSizeY; ++lY) std::memset(lRow(lY) + lLineBytes, 0, lPadding);
  }
  const std::vector<UCHAR> lHeaders =
      BitmapHeaders(aSizeX, aSizeY, lGrey ? 8 : 24, lGrey ? 256 : 0, static_cast<ULONG>(lImageBytes));
  return WriteFile(aFileName, {{lHeaders.data(), lHeaders.size()}, {lRows.get(), static_cast<size_t>(lImageBytes)}});
}
