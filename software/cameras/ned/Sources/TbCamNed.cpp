// The TbCamNed module: its resources' module state and the vendor export. The models register
// through their creator statics, one per camera source file.
#include "MfcResources.h"
#include "TbCameraCreator.h"
#include "TbNedVendor.h"
#include "Win32Types.h"

TB_DEFINE_MODULE_STATE("TbCamNed")

TB_CAMERA_PLUGIN_EXPORT ULONG TbGetVendorID() { return NED_VENDOR_ID; }
