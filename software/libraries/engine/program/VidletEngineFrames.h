// The images vidlet-engine sends: raw files of the image size from a folder, in name order,
// or a test pattern. They lie in memory the driver reaches (VirtualAlloc).
#pragma once

#include <string>
#include <vector>

#include "Win32Types.h"

class VidletEngineFrames {
 public:
  // The pattern's byte at aOffset of image aImage: each image a shifted ramp, so every byte
  // and every image differ from their neighbours.
  static UCHAR PatternByte(ULONG aImage, ULONG aOffset) {
    return static_cast<UCHAR>(aOffset + aOffset / 251 + 17 * aImage);
  }
  static constexpr ULONG PATTERN_IMAGES = 8;

  VidletEngineFrames() = default;
  ~VidletEngineFrames();
  VidletEngineFrames(const VidletEngineFrames&) = delete;
  VidletEngineFrames& operator=(const VidletEngineFrames&) = delete;

  // From aFolder (files of another size are skipped with a warning), or the pattern when
  // aFolder is empty. False with aError when there is nothing to send.
  bool Load(const std::string& aFolder, ULONG aSize, std::string& aError, std::vector<std::string>& aWarnings);
  ULONG GetCount() const { return static_cast<ULONG>(mFrames.size()); }
  const UCHAR* Get(ULONG aIndex) const { return mFrames[aIndex % mFrames.size()]; }

 private:
  UCHAR* Allocate(std::string& aError);
  ULONG mSize = 0;
  std::vector<UCHAR*> mFrames;
};
