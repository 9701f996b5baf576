/*
 * Scales a picture up or down to the largest size that fits an area at its own ratio, centred,
 * relative to the area's corner.
 */
#include <algorithm>

#include "MfcWindowState.h"

CRect TbFitPicture(CSize aArea, int aWidth, int aHeight) {
  if (aWidth <= 0 || aHeight <= 0 || aArea.cx <= 0 || aArea.cy <= 0) return CRect();
  // The side that limits first sets the scale; the other keeps the ratio.
  long long lWidth = aArea.cx;
  long long lHeight = lWidth * aHeight / aWidth;
  // A 200x200 picture in a 100x50 area gets height 100 first, then becomes 50x50.
  if (lHeight > aArea.cy) {
    lHeight = aArea.cy;
    lWidth = lHeight * aWidth / aHeight;
  }
  // Division truncates, so a 1000x1 picture in a 100x100 area would get height 0 and vanish.
  lWidth = std::max<long long>(lWidth, 1);
  lHeight = std::max<long long>(lHeight, 1);
  const LONG lLeft = static_cast<LONG>((aArea.cx - lWidth) / 2);
  const LONG lTop = static_cast<LONG>((aArea.cy - lHeight) / 2);
  return CRect(lLeft, lTop, lLeft + static_cast<LONG>(lWidth), lTop + static_cast<LONG>(lHeight));
}
