// TbSemaphore: a counting semaphore as a TbSynchro. A wait (WaitUntilSignaled) gives 0 when it
// obtained a count.
#pragma once

#include "TbSynchro.h"

class TbSemaphore : public TbSynchro {
 public:
  // Counts outside 0 <= initial <= maximum, maximum > 0, leave the object without a handle.
  TbSemaphore(LONG aInitialCount, LONG aMaximumCount);
  ~TbSemaphore() override;

  // Gives aCount back. A release that would pass the maximum changes nothing and gives 27.
  ULONG Signal(LONG aCount = 1);
};
