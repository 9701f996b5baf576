// The numbered inputs of a video decoder: input number to name, always in ascending order of
// the number; a number pushed again takes the new name.
#pragma once

#include <map>

#include "TbString.h"
#include "Win32Types.h"

class TbCamVideoDecoderInputList {
 public:
  void Clear() { mInputs.clear(); }
  void push_back(UCHAR aNumber, const TbString& aName) { mInputs[aNumber] = aName; }
  ULONG GetInputCount() const { return static_cast<ULONG>(mInputs.size()); }
  // aIndex must be below GetInputCount.
  UCHAR GetInputNumber(ULONG aIndex) const;
  const TbString& GetInputName(ULONG aIndex) const;
  bool FindInputByNumber(UCHAR aNumber) const { return mInputs.count(aNumber) != 0; }
  // The position of aNumber in the list; GetInputCount when it is not there.
  ULONG FindPosition(UCHAR aNumber) const;

 private:
  std::map<UCHAR, TbString> mInputs;
};
