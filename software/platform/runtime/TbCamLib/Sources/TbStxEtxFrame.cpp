/*
 * Checks an answer's STX and ETX and points the caller at the body between them, inside the same
 * buffer.
 */
#include "TbStxEtxFrame.h"

namespace tbcamlib {

bool SplitStxEtx(const UCHAR* aAnswer, UINT aSize, UINT aMinimumBody, const UCHAR*& aBody, UINT& aBodySize) {
  aBody = nullptr;
  aBodySize = 0;
  // The size test comes first because the unsigned aSize - 2 would wrap.
  if (aAnswer == nullptr || aSize < 2 || aSize - 2 < aMinimumBody) return false;
  if (aAnswer[0] != STX || aAnswer[aSize - 1] != ETX) return false;
  aBody = aAnswer + 1;
  aBodySize = aSize - 2;
  return true;
}

}  // namespace tbcamlib
