// What a diagnosis against a device that drops whole images must show, shared by the thread's
// and the page's tests.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "TbDiagnosticStatistics.h"

// The gaps hold every ID the device dropped between the first and the last gap found; what
// else is missing (images the receiver lost on a busy machine) is a small part.
inline void ExpectDroppedAmongMissed(const DiagnosticStatistics& aStatistics, const std::vector<ULONG>& aDropped) {
  const std::set<ULONG> lMissed(aStatistics.mMissedIDs.begin(), aStatistics.mMissedIDs.end());
  ASSERT_FALSE(lMissed.empty());
  ULONG lInRange = 0;
  for (ULONG lId : aDropped) {
    if (lId < *lMissed.begin() || lId > *lMissed.rbegin()) continue;
    ++lInRange;
    EXPECT_EQ(lMissed.count(lId), 1u) << "dropped image " << lId << " not listed";
  }
  const ULONG lImages = aStatistics.mGood.mCount + aStatistics.mBad.mCount;
  EXPECT_GE(lInRange, lImages / 20) << "about one image in ten was dropped";
  EXPECT_LE(lMissed.size() - lInRange, lImages / 10) << "the receiver itself lost few images";
}
