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

namespace tbteli {

extern const TbString sKeyCSB1100CL;
extern const TbString sKeyRollingShutter;
extern const TbString sKeyDefectPixelCorrection;
extern const TbString sKeyTriggerPolarity;
extern const TbString sKeyCurrentWindow;
extern const TbString sKeyWindowEnabled;
extern const TbString sKeyWindowOffsetX;
extern const TbString sKeyWindowOffsetY;
extern const TbString sKeyWindowSizeX;
extern const TbString sKeyWindowSizeY;
extern const TbString sKeyWindow;
extern const TbString sKeyId;
extern const TbString sKeyEnabled;
extern const TbString sKeyWidth;
extern const TbString sKeyHeight;
extern const TbString sKeyOffsetX;
extern const TbString sKeyOffsetY;

}  // namespace tbteli
