// The camera of a Camera Link Medium pair as its two devices see it: every frame reaches both
// devices at once under one frame number, which each sends as the frame's block ID, so the two
// halves of a frame carry one ID. A device attached to it sends only the camera's frames: a
// continuous stream every frame, a trigger the next one. Tests move the camera frame by frame
// and can let one device miss a frame, as a device does whose frame memory is still busy.
#pragma once

#include <condition_variable>
#include <mutex>

#include "Win32Types.h"

namespace tbhardware {

class VidletPairCamera {
 public:
  static constexpr UINT MEMBER_COUNT = 2;
  static constexpr UINT MISSED_BY_NONE = MEMBER_COUNT;

  // Takes the next frame; the device of member aMissedBy (0 or 1) does not get it.
  void NextFrame(UINT aMissedBy = MISSED_BY_NONE);
  // The number of the last frame taken; 0 before the first.
  ULONG GetFrame() const;
  // Waits at most aTimeoutMs for a frame after aLast. True when one came: aLast is then its
  // number and aGot whether member aMember's device got it.
  bool WaitFrame(UINT aMember, ULONG& aLast, bool& aGot, ULONG aTimeoutMs);

 private:
  mutable std::mutex mLock;
  std::condition_variable mChanged;
  ULONG mFrame = 0;
  UINT mMissedBy = MISSED_BY_NONE;
};

}  // namespace tbhardware
