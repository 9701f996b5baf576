#include "TbPictureScale.h"

#include <algorithm>
#include <cstdint>
#include <functional>

std::shared_ptr<TbWindowImage> TbPicturePool::Take(int aWidth, int aHeight) {
  const size_t lBytes = static_cast<size_t>(aWidth) * static_cast<size_t>(aHeight) * 4;
  std::lock_guard<std::mutex> lHold(mLock);
  std::shared_ptr<TbWindowImage> lPicture;
  for (auto& lKept : mPictures) {
    // Held by the pool alone: no window shows it and no frame carries it.
    if (lKept.use_count() == 1) {
      lPicture = lKept;
      break;
    }
  }
  if (!lPicture) {
    lPicture = std::make_shared<TbWindowImage>();
    if (mPictures.size() < kKept) mPictures.push_back(lPicture);
  }
  lPicture->mWidth = aWidth;
  lPicture->mHeight = aHeight;
  lPicture->mPixels.resize(lBytes);
  return lPicture;
}

void TbShrinkSamples(const BYTE* aFrom, int aFromWidth, int aFromHeight, size_t aFromStride, int aChannels, int aWidth,
                     int aHeight, BYTE* aTo, size_t aToStride) {
  TbShrinkRows([&](int aRow) { return aFrom + static_cast<size_t>(aRow) * aFromStride; }, aFromWidth, aFromHeight, aChannels,
               aWidth, aHeight, aTo, aToStride);
}

namespace {

// The area below which an output sample is made by a float multiply: (sum + n / 2) / n rounded
// down, for n samples, is below 256.5 and its float error below 2^-15; a quotient that is not
// whole lies at least 1 / n below the next whole number, more than the 2^-13 added.
constexpr std::int32_t kMultiplied = 4096;
constexpr float kLift = 1.0f / 8192;

// Output column x the sum of aCount[x] pixels from aFirst[x] of aSums, for every column; each
// sums aWidest pixels with those beyond its own masked off (aSums is padded for that). A fixed
// kChannels lets the compiler unroll the channels; 0 takes aChannels.
template <size_t kChannels>
void SumAcross(const std::int32_t* aSums, const int* aFirst, const int* aCount, int aWidth, int aWidest, std::int32_t* aOut,
               size_t aChannels = kChannels) {
  const size_t lChannels = kChannels != 0 ? kChannels : aChannels;
  for (size_t lX = 0; lX < static_cast<size_t>(aWidth); ++lX) {
    const std::int32_t* lFrom = aSums + static_cast<size_t>(aFirst[lX]) * lChannels;
    std::int32_t* lTo = aOut + lX * lChannels;
    for (size_t lChannel = 0; lChannel < lChannels; ++lChannel) lTo[lChannel] = 0;
    for (int lColumn = 0; lColumn < aWidest; ++lColumn) {
      const std::int32_t lMask = lColumn < aCount[lX] ? -1 : 0;
      const std::int32_t* lPixel = lFrom + static_cast<size_t>(lColumn) * lChannels;
      for (size_t lChannel = 0; lChannel < lChannels; ++lChannel) lTo[lChannel] += lPixel[lChannel] & lMask;
    }
  }
}

}  // namespace

void TbShrinkRows(const std::function<const BYTE*(int)>& aRow, int aFromWidth, int aFromHeight, int aChannels, int aWidth,
                  int aHeight, BYTE* aTo, size_t aToStride) {
  const size_t lChannels = static_cast<size_t>(aChannels);
  const size_t lSpan = static_cast<size_t>(aFromWidth) * lChannels;
  const size_t lOutSpan = static_cast<size_t>(aWidth) * lChannels;
  // Output column x covers source columns [lFirst[x], lFirst[x] + lCount[x]): every source
  // column counts once. Each column sums lWidest samples, those beyond its own masked off, so
  // the loop has no branch on the varying widths; the sums row is padded for the widest.
  std::vector<int> lFirst(static_cast<size_t>(aWidth));
  std::vector<int> lCount(static_cast<size_t>(aWidth));
  int lWidest = 1;
  for (int lX = 0; lX < aWidth; ++lX) {
    const int lAt = static_cast<int>(static_cast<long long>(lX) * aFromWidth / aWidth);
    const int lEnd = std::max(lAt + 1, static_cast<int>(static_cast<long long>(lX + 1) * aFromWidth / aWidth));
    lFirst[static_cast<size_t>(lX)] = lAt;
    lCount[static_cast<size_t>(lX)] = lEnd - lAt;
    lWidest = std::max(lWidest, lEnd - lAt);
  }
  std::vector<std::int32_t> lColumnSums(lSpan + static_cast<size_t>(lWidest) * lChannels, 0);
  std::vector<std::int32_t> lAreaSums(lOutSpan);
  // Output rows cover one of two row counts (r or r + 1 source rows): the halves and scales of
  // each output sample for each.
  struct TbDividers {
    int mRows = 0;
    bool mMultiplied = true;
    std::vector<std::int32_t> mHalf;
    std::vector<std::int32_t> mArea;
    std::vector<float> mScale;
  } lTables[2];
  for (int lY = 0; lY < aHeight; ++lY) {
    const int lTop = static_cast<int>(static_cast<long long>(lY) * aFromHeight / aHeight);
    const int lBottom = std::max(lTop + 1, static_cast<int>(static_cast<long long>(lY + 1) * aFromHeight / aHeight));
    // The rows of this output line summed per source sample: plain loops over contiguous bytes
    // that the compiler turns into vector adds.
    std::int32_t* __restrict lSums = lColumnSums.data();
    const BYTE* __restrict lLine = aRow(lTop);
    for (size_t lAt = 0; lAt < lSpan; ++lAt) lSums[lAt] = lLine[lAt];
    for (int lRow = lTop + 1; lRow < lBottom; ++lRow) {
      const BYTE* __restrict lNext = aRow(lRow);
      for (size_t lAt = 0; lAt < lSpan; ++lAt) lSums[lAt] += lNext[lAt];
    }
    const int lRows = lBottom - lTop;
    TbDividers& lTable = lTables[lTables[0].mRows == 0 || lTables[0].mRows == lRows ? 0 : 1];
    if (lTable.mRows != lRows) {
      lTable.mRows = lRows;
      lTable.mMultiplied = true;
      lTable.mHalf.resize(lOutSpan);
      lTable.mArea.resize(lOutSpan);
      lTable.mScale.resize(lOutSpan);
      for (size_t lAt = 0; lAt < lOutSpan; ++lAt) {
        const std::int32_t lArea = lCount[lAt / lChannels] * lRows;
        lTable.mArea[lAt] = lArea;
        lTable.mHalf[lAt] = lArea / 2;
        lTable.mScale[lAt] = 1.0f / static_cast<float>(lArea);
        if (lArea >= kMultiplied) lTable.mMultiplied = false;
      }
    }
    // Across: each output sample the sum of its columns.
    switch (lChannels) {
      case 1: SumAcross<1>(lSums, lFirst.data(), lCount.data(), aWidth, lWidest, lAreaSums.data()); break;
      case 3: SumAcross<3>(lSums, lFirst.data(), lCount.data(), aWidth, lWidest, lAreaSums.data()); break;
      case 4: SumAcross<4>(lSums, lFirst.data(), lCount.data(), aWidth, lWidest, lAreaSums.data()); break;
      default: SumAcross<0>(lSums, lFirst.data(), lCount.data(), aWidth, lWidest, lAreaSums.data(), lChannels); break;
    }
    const std::int32_t* __restrict lArea = lAreaSums.data();
    // Then each sum made a mean, rounded: one multiply a sample, in vectors.
    BYTE* __restrict lOut = aTo + static_cast<size_t>(lY) * aToStride;
    const std::int32_t* __restrict lHalf = lTable.mHalf.data();
    const float* __restrict lScale = lTable.mScale.data();
    if (lTable.mMultiplied) {
      for (size_t lAt = 0; lAt < lOutSpan; ++lAt) {
        lOut[lAt] = static_cast<BYTE>(static_cast<std::int32_t>(static_cast<float>(lArea[lAt] + lHalf[lAt]) * lScale[lAt] + kLift));
      }
    } else {
      for (size_t lAt = 0; lAt < lOutSpan; ++lAt) lOut[lAt] = static_cast<BYTE>((lArea[lAt] + lHalf[lAt]) / lTable.mArea[lAt]);
    }
  }
}

void TbShrinkPicture(const TbWindowImage& aFrom, int aWidth, int aHeight, TbWindowImage& aTo) {
  aTo.mWidth = aWidth;
  aTo.mHeight = aHeight;
  aTo.mPixels.resize(static_cast<size_t>(aWidth) * static_cast<size_t>(aHeight) * 4);
  // The fourth byte of a 32-bit picture carries no colour: it is averaged with the rest (the
  // loops stay contiguous) and then cleared.
  TbShrinkSamples(aFrom.mPixels.data(), aFrom.mWidth, aFrom.mHeight, static_cast<size_t>(aFrom.mWidth) * 4, 4, aWidth,
                  aHeight, aTo.mPixels.data(), static_cast<size_t>(aWidth) * 4);
  for (size_t lAt = 3; lAt < aTo.mPixels.size(); lAt += 4) aTo.mPixels[lAt] = 0;
}
