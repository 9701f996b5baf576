// The TbCamDevael module: its resources' module state. The model registers through its
// creator static; the plug-in has no vendor number.
#include "MfcResources.h"

TB_DEFINE_MODULE_STATE("TbCamDevael")
