// The TbCamSVSVistek module: its resources' module state and the vendor export. The models
// register through their creator statics: the 285 family's six, then the 4020.
#include "MfcResources.h"
#include "TbCameraCreator.h"
#include "TbSVSVistekVendor.h"
#include "Win32Types.h"

TB_DEFINE_MODULE_STATE("TbCamSVSVistek")

TB_CAMERA_PLUGIN_EXPORT ULONG TbGetVendorID() { return SVS_VISTEK_VENDOR_ID; }
