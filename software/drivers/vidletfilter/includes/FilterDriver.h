// The filter driver's object: every request to one of its control devices reaches the
// dispatcher, which hands it to the device that the device object belongs to.
#pragma once

#include "KernelIo.h"

namespace vidletfilter {

DRIVER_OBJECT* GetDriverObject();

}  // namespace vidletfilter
