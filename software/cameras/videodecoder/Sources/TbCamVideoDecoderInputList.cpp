/*
 * Converts between an input's position in the list and its number and name, counting positions
 * from the start of the container.
 */
#include "TbCamVideoDecoderInputList.h"

#include <cassert>
#include <iterator>

UCHAR TbCamVideoDecoderInputList::GetInputNumber(ULONG aIndex) const {
  assert(aIndex < GetInputCount());
  return std::next(mInputs.begin(), aIndex)->first;
}

const TbString& TbCamVideoDecoderInputList::GetInputName(ULONG aIndex) const {
  assert(aIndex < GetInputCount());
  return std::next(mInputs.begin(), aIndex)->second;
}

// An unknown number gives GetInputCount(), which is not a valid index for the getters.
ULONG TbCamVideoDecoderInputList::FindPosition(UCHAR aNumber) const {
  const auto lFound = mInputs.find(aNumber);
  return lFound == mInputs.end() ? GetInputCount()
                                 : static_cast<ULONG>(std::distance(mInputs.begin(), lFound));
}
