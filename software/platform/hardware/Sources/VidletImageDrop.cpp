/*
 * Decides at random, from a seeded generator, whether to drop an image, and records the IDs of
 * those dropped.
 */
#include "VidletImageDrop.h"

namespace tbhardware {

void VidletImageDrop::Set(double aChance, ULONG aSeed) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mChance = aChance;
  mRandom.seed(aSeed);
  mCount = 0;
  mIDs.clear();
}

bool VidletImageDrop::Drops(ULONG aBlockID) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (mChance <= 0.0) return false;
  std::uniform_real_distribution<double> lChance(0.0, 1.0);
  // The draw lies in [0, 1), so a chance of 1.0 drops every image.
  if (lChance(mRandom) >= mChance) return false;
  ++mCount;
  // The list stops growing at KEPT_IDS while mCount goes on.
  if (mIDs.size() < KEPT_IDS) mIDs.push_back(aBlockID);
  return true;
}

ULONGLONG VidletImageDrop::GetCount() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mCount;
}

std::vector<ULONG> VidletImageDrop::GetDroppedIDs() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mIDs;
}

}  // namespace tbhardware
