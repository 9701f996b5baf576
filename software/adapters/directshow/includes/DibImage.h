// The grab engine's work image, apart from the engine's header so that code on the MFC
// stand-in's windows (the property page) can use the engine without the memory GDI's handles.
#pragma once

#include "Win32Bitmap.h"
#include "Win32Gdi.h"
#include "Win32Types.h"

// The work image: a DIB section selected into a memory context.
class DibImage {
 public:
  DibImage();
  virtual ~DibImage();
  DibImage(const DibImage&) = delete;
  DibImage& operator=(const DibImage&) = delete;
  // The pixel memory, or null.
  void* Create(USHORT aWidth, USHORT aHeight, INT aDepth);
  ULONG GetStride() const { return TbBitmapStride(mInfo.bmiHeader.biWidth, mInfo.bmiHeader.biBitCount); }
  ULONG GetSize() const { return GetStride() * static_cast<ULONG>(mInfo.bmiHeader.biHeight); }
  const BITMAPINFOHEADER& GetHeader() const { return mInfo.bmiHeader; }
  const RGBQUAD& GetColor(int aIndex) const { return mInfo.bmiColors[aIndex]; }
  void* GetBits() const { return mBits; }

 private:
  HDC mDC = nullptr;
  HBITMAP mBitmap = nullptr;
  // A BITMAPINFO with its 256 colours.
  struct {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
  } mInfo{};
  void* mBits = nullptr;
};
static_assert(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) == 1064);
