// The test pattern of the container: moving bars written into an image buffer of one pixel
// type, and the buffer's token in the handle table.
#pragma once

#include <memory>

#include "Win32Types.h"

class TbImageBuffer;

namespace tbtools {

class PatternSource {
 public:
  PatternSource(ULONG aWidth, ULONG aHeight, LONGLONG aPixelType);
  ~PatternSource();
  PatternSource(const PatternSource&) = delete;
  PatternSource& operator=(const PatternSource&) = delete;

  // Writes the next image; false when the buffer refused it.
  bool WriteImage();
  LONG Token() const { return mToken; }
  ULONG Images() const { return mImages; }
  LONGLONG PixelType() const { return mPixelType; }

 private:
  std::unique_ptr<TbImageBuffer> mBuffer;
  LONGLONG mPixelType;
  ULONG mWidth;
  ULONG mHeight;
  LONG mToken = 0;
  ULONG mImages = 0;
};

}  // namespace tbtools
