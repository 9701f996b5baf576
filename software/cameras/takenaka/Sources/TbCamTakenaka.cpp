// The TbCamTakenaka module: its resources' module state. The plug-in exports no vendor number;
// the FC1320CL registers through its creator static.
#include "MfcResources.h"

TB_DEFINE_MODULE_STATE("TbCamTakenaka")
