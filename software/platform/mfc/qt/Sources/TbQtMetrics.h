// Sizes of controls in the application's font, as the Qt widgets that show them ask for.
#pragma once

#include "MfcResources.h"

namespace tbqt {

CSize FontUnits();
CSize MeasureControl(const TbControlTemplate& aControl);

}  // namespace tbqt
