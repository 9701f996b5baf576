// The TM-4000 family's models with the Vidlet inside: each reports device module 11 and a
// sub-module that encodes its model code, output depth and colour (1, plus 2 for 10 bits,
// plus 4 for colour, plus 8 times the model code; 12 bits are not encoded). One model creator
// per known model registers under its sub-module with limits built from a few figures; a
// generic one covers model code 0.
#pragma once

#include "TbCameraLimits.h"
#include "TbString.h"
#include "Win32Types.h"

inline constexpr UCHAR PULNIX_GE_MODULE = 11;
inline constexpr const char* PULNIX_GENERIC_GE_NAME = "Pulnix TM[C]-XXXXGE";

// The limits every GE model starts from: also the generic model's, with all twelve pixel-type
// sets (mono and colour, 8, 10 and 12 bits, each for one and two taps).
TbCameraLimits PulnixGeneralLimits();
// A model's limits: its largest image, taps and the one pixel-type set of its depth and kind
// (another depth than 10 or 12 takes the 8-bit set).
TbCameraLimits PulnixGELimits(UCHAR aDepth, bool aColour, UCHAR aTaps, USHORT aWidth, USHORT aHeight);
UCHAR PulnixGESubModule(UCHAR aDepth, bool aColour, UCHAR aModelCode);
