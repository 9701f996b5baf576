// The keys of the CV-A33CL: its XML element and one per setting; each key is the repository
// parameter name, the XML child element and the by-name accessor's name. Defined with the
// creator in TbJAICVA33CL.cpp, keys first.
#pragma once

#include "TbString.h"

extern const TbString sKeyJAICVA33CL;
extern const TbString sKeyAutoTriggerMode;
extern const TbString sKeyAutoTrigger;
extern const TbString sKeyTriggerInput;
extern const TbString sKeyTriggerPolarity;
extern const TbString sKeyShutterMode;
extern const TbString sKeyShutterSpeed;
extern const TbString sKeyCalibrateSensor;

// The model's name in the XML messages.
inline constexpr const char* JAI_CVA33CL_DISPLAY_NAME = "Jai CV A33 CL";
