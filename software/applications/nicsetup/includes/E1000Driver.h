// The Intel adapter drivers' entries in the Drivers list ("E1000" for the PCI chips, "E1Express"
// for the PCI Express ones): their facts and removal; their update only explains the procedure.
#pragma once

#include "DriverEntry.h"

class E1000Driver : public DriverEntry {
 public:
  // The family's first driver instance and its supported-adapter count (the PCI scan's).
  E1000Driver(const TbString& aFirstInstance, ULONG aCount, bool aPciExpress);
  ULONG Remove(CWnd* aParent) override;
  ULONG Update(CWnd* aParent) override;

 private:
  // Some present device uses the driver: a supported adapter, or any other PCI device (the PC's
  // own Intel adapter) whose service it is.
  bool mInUse = false;
};

// The Windows path of a service's "ImagePath": "\SystemRoot\" is the Windows folder, "\??\" is
// dropped, a path with a drive letter stays, any other is relative to the Windows folder.
TbString ResolveImagePath(const TbString& aImagePath);
