// The Teli cameras' XML element names and the names of their own settings, built while the
// plug-in loads.
#pragma once

#include "TbString.h"

namespace tbteli {

extern const TbString sKeyCS6910CL;
extern const TbString sKeyAutomaticExposure;
extern const TbString sKeyAutomaticExposureArea;
extern const TbString sKeyAutomaticExposureLock;
extern const TbString sKeyGammaCorrection;
extern const TbString sKeyAperture;
extern const TbString sKeyWhiteBalanceMode;
extern const TbString sKeyWhiteBalanceTemperature;

}  // namespace tbteli
