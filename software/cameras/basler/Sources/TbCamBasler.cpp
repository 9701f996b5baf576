// The TbCamBasler module: its resources' module state and the vendor export. The models
// register through their creator statics.
#include "MfcResources.h"
#include "TbBaslerVendor.h"
#include "TbCameraCreator.h"
#include "Win32Types.h"

TB_DEFINE_MODULE_STATE("TbCamBasler")

TB_CAMERA_PLUGIN_EXPORT ULONG TbGetVendorID() { return BASLER_VENDOR_ID; }
