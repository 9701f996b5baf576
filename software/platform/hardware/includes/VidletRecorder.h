// The device's recording memory: images kept in the order they were taken, up to a fixed
// number of bytes, and played back one after the other from the first, starting over after
// the last. A full memory ends the recording: the images that fit stay.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "Win32Types.h"

namespace tbhardware {

class VidletRecorder {
 public:
  static constexpr ULONGLONG CAPACITY_BYTES = 64ull * 1024 * 1024;

  // Forgets the recorded sequence; playback starts again from its first image.
  void Clear();
  // Keeps a copy of the image; false when it does not fit the memory.
  bool Add(const UCHAR* aImage, ULONG aSize);
  ULONG GetCount() const;
  // Copies the next image of the sequence into aOut; false when nothing is recorded.
  bool Next(std::vector<UCHAR>& aOut);

 private:
  mutable std::mutex mLock;
  std::deque<std::vector<UCHAR>> mImages;
  ULONGLONG mBytes = 0;
  size_t mCursor = 0;
};

}  // namespace tbhardware
