// The TbCamIndigo module: its resources' module state and the vendor export. The three models
// register through their creator statics.
#include "MfcResources.h"
#include "TbCameraCreator.h"
#include "Win32Types.h"

TB_DEFINE_MODULE_STATE("TbCamIndigo")

TB_CAMERA_PLUGIN_EXPORT ULONG TbGetVendorID() { return 19; }
