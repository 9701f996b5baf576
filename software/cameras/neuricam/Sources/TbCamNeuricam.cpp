// The TbCamNeuricam module: its resources' module state. The two models register through their
// creator statics; the plug-in has no vendor number.
#include "MfcResources.h"

TB_DEFINE_MODULE_STATE("TbCamNeuricam")
