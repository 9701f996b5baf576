// How long a device test waits for what a sound device sends at once (an answer, a line of
// the device program). Only a broken device or a badly overloaded machine ever reaches it, so
// it is generous: it keeps such a test from hanging without failing a slow but sound run.
#pragma once

inline constexpr int kFailureBoundMs = 30000;
