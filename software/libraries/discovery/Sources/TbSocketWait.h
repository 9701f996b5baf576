// Waiting for a socket to become readable, on the clock seam: in real time through poll, on a
// virtual clock by probing the socket while the seam's time runs to the deadline.
#pragma once

#include "Win32Clock.h"

// 1 readable, 0 the deadline passed, -1 the wait failed (errno tells why).
int TbWaitReadable(int aSocket, tbplatform::Nanoseconds aDeadline);
