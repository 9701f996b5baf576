// The grabber driver's entry in the Drivers list: its facts, removal and update.
#pragma once

#include "DriverEntry.h"

class GrabNicDriver : public DriverEntry {
 public:
  // The grabber family's first driver instance and its adapter count (the PCI scan's).
  GrabNicDriver(const TbString& aFirstInstance, ULONG aCount);
  ULONG Remove(CWnd* aParent) override;
  ULONG Update(CWnd* aParent) override;
};
