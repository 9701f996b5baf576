// The harness's window: the last buffer at full size, the boxes the program showed listed
// below it, in a window of the user-interface stand-in drawn by its Qt backend (a display is
// needed: a virtual X display in tests).
#pragma once

#include <string>

#include "TbMilHarness.h"

namespace tbmilharness {

struct WindowOptions {
  bool mCheck = false;     // check that the window shows the buffer and every box
  std::string mFolder;     // save the window's picture there as mil-harness.png, "" for none
};

// Shows aRecord, saves and checks as asked; the number of checks that failed.
int ShowRecord(const PlayRecord& aRecord, const WindowOptions& aOptions);

}  // namespace tbmilharness
