// The TbCamZilpex module: its resources' module state and the vendor export. The model
// registers through its creator static.
#include "MfcResources.h"
#include "TbCameraCreator.h"
#include "Win32Types.h"

TB_DEFINE_MODULE_STATE("TbCamZilpex")

TB_CAMERA_PLUGIN_EXPORT ULONG TbGetVendorID() { return 30; }
