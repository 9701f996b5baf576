// The TbCamRedLake module: its resources' module state. The plug-in exports no vendor number;
// the MS4100 registers through its creator static.
#include "MfcResources.h"

TB_DEFINE_MODULE_STATE("TbCamRedLake")
