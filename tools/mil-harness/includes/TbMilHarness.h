// The MIL-style program the harness plays against a device at aAddress ("a.b.c.d") with the
// CV-A33CL camera on its serial port, in the current folder. Every step and every message box
// is told on standard output; the result is the number of checks that failed.
#pragma once

#include <string>
#include <vector>

#include "Win32Types.h"

namespace tbmilharness {

// A message box the program showed.
struct ShownBox {
  std::string mCaption;
  std::string mText;
};

// What the program leaves to be shown: the last frame streamed into a MIL buffer (8-bit grey,
// mWidth x mHeight; empty when none came) and every box, in the order shown.
struct PlayRecord {
  int mWidth = 0;
  int mHeight = 0;
  std::vector<UCHAR> mLastBuffer;
  std::vector<ShownBox> mBoxes;
};

int PlayProgram(const std::string& aAddress, PlayRecord& aRecord);

}  // namespace tbmilharness
