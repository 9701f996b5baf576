// TbEvent: a system event as a TbSynchro, constructed as (manual reset, initially signalled).
// A failed creation leaves the object without a handle: its operations then give 8.
#pragma once

#include "TbSynchro.h"

class TbEvent : public TbSynchro {
 public:
  TbEvent(bool aManualReset, bool aInitialState);
  ~TbEvent() override;

  // 0, or 7 when the system refuses.
  virtual ULONG Signal();
  virtual ULONG Reset();
};
