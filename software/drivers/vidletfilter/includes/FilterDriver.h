// The filter driver's object: every request to one of its control devices reaches the
// dispatcher, which hands it to the device that the device object belongs to.
#pragma once

#include "DiagTool.h"
#include "KernelIo.h"

namespace vidletfilter {

// Loads the driver on first use: its object and its trace ring.
DRIVER_OBJECT* GetDriverObject();
// The driver's one ring of trace texts ("VidletFilter", "Driver", "DiagTool"), made when the
// driver loads.
DiagTool& GetDiagTool();

}  // namespace vidletfilter
