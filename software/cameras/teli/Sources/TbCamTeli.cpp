// The TbCamTeli module: its resources' module state. The plug-in exports no vendor number; the
// cameras register through their creator statics.
#include "MfcResources.h"

TB_DEFINE_MODULE_STATE("TbCamTeli")
