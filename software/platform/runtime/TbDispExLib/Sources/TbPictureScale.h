// Pictures of a sub-display: made in buffers that are used again once nothing shows them any
// more, and made smaller to fit the window by averaging each output pixel over the source
// pixels it covers (every source pixel counts, so a line one pixel thin stays visible).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "MfcWindowState.h"

class TbPicturePool {
 public:
  // A aWidth x aHeight picture to write: one of the pool's that nobody else holds, else new.
  std::shared_ptr<TbWindowImage> Take(int aWidth, int aHeight);

 private:
  static constexpr size_t kKept = 4;
  std::mutex mLock;
  std::vector<std::shared_ptr<TbWindowImage>> mPictures;
};

// aFrom made aWidth x aHeight (each no larger than aFrom's) into aTo.
void TbShrinkPicture(const TbWindowImage& aFrom, int aWidth, int aHeight, TbWindowImage& aTo);

// The same averaging on any rows of aChannels bytes a pixel: aFrom (aFromWidth x aFromHeight,
// aFromStride bytes a row) made aWidth x aHeight into aTo (rows aToStride bytes apart).
void TbShrinkSamples(const BYTE* aFrom, int aFromWidth, int aFromHeight, size_t aFromStride, int aChannels, int aWidth,
                     int aHeight, BYTE* aTo, size_t aToStride);

// The same with the source's rows made on demand: aRow(y) gives row y (aFromWidth pixels), each
// row asked for once, in order from the top, and read before the next is asked for.
void TbShrinkRows(const std::function<const BYTE*(int)>& aRow, int aFromWidth, int aFromHeight, int aChannels, int aWidth,
                  int aHeight, BYTE* aTo, size_t aToStride);
