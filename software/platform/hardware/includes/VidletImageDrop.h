// Whole images the device leaves out: each image takes its block ID, and by a seeded chance
// nothing of it is sent, as when a device loses an image before it reaches the wire. A
// receiver then sees a gap in the image IDs. The IDs left out are kept (the first
// KEPT_IDS of them) so a test can hold them against what the receiver missed.
#pragma once

#include <mutex>
#include <random>
#include <vector>

#include "Win32Types.h"

namespace tbhardware {

class VidletImageDrop {
 public:
  static constexpr size_t KEPT_IDS = 65536;

  // aChance 0 to 1 per image; starts the pattern of aSeed and forgets what was dropped.
  void Set(double aChance, ULONG aSeed);
  // Whether the image of aBlockID is left out (counted when it is).
  bool Drops(ULONG aBlockID);
  ULONGLONG GetCount() const;
  std::vector<ULONG> GetDroppedIDs() const;

 private:
  mutable std::mutex mLock;
  double mChance = 0.0;
  std::mt19937 mRandom{1};
  ULONGLONG mCount = 0;
  std::vector<ULONG> mIDs;
};

}  // namespace tbhardware
