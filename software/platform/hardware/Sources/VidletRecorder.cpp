/*
 * Holds copies of images up to a byte budget and plays them back in a loop.
 */
#include "VidletRecorder.h"

namespace tbhardware {

void VidletRecorder::Clear() {
  std::lock_guard lGuard(mLock);
  mImages.clear();
  mBytes = 0;
  mCursor = 0;
}

bool VidletRecorder::Add(const UCHAR* aImage, ULONG aSize) {
  std::lock_guard lGuard(mLock);
  // An image over the budget is refused whole; the ones already held stay.
  if (mBytes + aSize > CAPACITY_BYTES) return false;
  mImages.emplace_back(aImage, aImage + aSize);
  mBytes += aSize;
  return true;
}

ULONG VidletRecorder::GetCount() const {
  std::lock_guard lGuard(mLock);
  return static_cast<ULONG>(mImages.size());
}

bool VidletRecorder::Next(std::vector<UCHAR>& aOut) {
  std::lock_guard lGuard(mLock);
  if (mImages.empty()) return false;
  // Images added during playback are reached before the wrap to the first.
  if (mCursor >= mImages.size()) mCursor = 0;
  aOut = mImages[mCursor++];
  return true;
}

}  // namespace tbhardware
