#include "TbPictureScale.h"

#include <algorithm>
#include <cstdint>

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

void TbShrinkPicture(const TbWindowImage& aFrom, int aWidth, int aHeight, TbWindowImage& aTo) {
  aTo.mWidth = aWidth;
  aTo.mHeight = aHeight;
  aTo.mPixels.resize(static_cast<size_t>(aWidth) * static_cast<size_t>(aHeight) * 4);
  const size_t lStride = static_cast<size_t>(aFrom.mWidth) * 4;
  // Column spans once: output column x covers source columns [mFirst[x], mFirst[x + 1]).
  std::vector<int> lColumns(static_cast<size_t>(aWidth) + 1);
  for (int lX = 0; lX <= aWidth; ++lX) {
    lColumns[static_cast<size_t>(lX)] = static_cast<int>(static_cast<long long>(lX) * aFrom.mWidth / aWidth);
  }
  std::vector<std::uint64_t> lSums(static_cast<size_t>(aWidth) * 3);
  for (int lY = 0; lY < aHeight; ++lY) {
    const int lTop = static_cast<int>(static_cast<long long>(lY) * aFrom.mHeight / aHeight);
    const int lBottom = std::max(lTop + 1, static_cast<int>(static_cast<long long>(lY + 1) * aFrom.mHeight / aHeight));
    std::fill(lSums.begin(), lSums.end(), 0u);
    for (int lRow = lTop; lRow < lBottom; ++lRow) {
      const BYTE* lLine = aFrom.mPixels.data() + static_cast<size_t>(lRow) * lStride;
      for (int lX = 0; lX < aWidth; ++lX) {
        const int lEnd = std::max(lColumns[static_cast<size_t>(lX)] + 1, lColumns[static_cast<size_t>(lX) + 1]);
        std::uint64_t* lSum = &lSums[static_cast<size_t>(lX) * 3];
        for (int lColumn = lColumns[static_cast<size_t>(lX)]; lColumn < lEnd; ++lColumn) {
          const BYTE* lPixel = lLine + static_cast<size_t>(lColumn) * 4;
          lSum[0] += lPixel[0];
          lSum[1] += lPixel[1];
          lSum[2] += lPixel[2];
        }
      }
    }
    BYTE* lOut = aTo.mPixels.data() + static_cast<size_t>(lY) * static_cast<size_t>(aWidth) * 4;
    for (int lX = 0; lX < aWidth; ++lX) {
      const std::uint64_t lWidth = static_cast<std::uint64_t>(std::max(lColumns[static_cast<size_t>(lX)] + 1, lColumns[static_cast<size_t>(lX) + 1]) -
                                                    lColumns[static_cast<size_t>(lX)]);
      const std::uint64_t lCount = lWidth * static_cast<std::uint64_t>(lBottom - lTop);
      for (int lChannel = 0; lChannel < 3; ++lChannel) {
        lOut[lX * 4 + lChannel] = static_cast<BYTE>((lSums[static_cast<size_t>(lX) * 3 + static_cast<size_t>(lChannel)] + lCount / 2) / lCount);
      }
      lOut[lX * 4 + 3] = 0;
    }
  }
}
