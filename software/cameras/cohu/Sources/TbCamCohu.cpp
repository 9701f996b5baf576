// The TbCamCohu module: its resources' module state, in place of the plug-in's application
// object. The plug-in exports no vendor number; the cameras register through their creator
// statics.
#include "MfcResources.h"

TB_DEFINE_MODULE_STATE("TbCamCohu")
