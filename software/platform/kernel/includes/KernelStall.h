// Busy waits. On the real clock the processor spins for the time asked; on a virtual clock the
// stalling thread moves the clock on by that much itself (the time is this processor's), so a
// driver's 10 ms reset wait neither blocks a test nor costs it real time.
#pragma once

#include "KernelTypes.h"

void KeStallExecutionProcessor(ULONG aMicroseconds);
