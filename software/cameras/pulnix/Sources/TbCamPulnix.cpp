// The TbCamPulnix module: its resources' module state and the vendor export. The models
// register through their creator statics, one group per model source file.
//
// The plug-in keeps no application object of its own: in this process the host's application
// object is the only one, and the module state above carries the plug-in's resources.
#include "MfcResources.h"
#include "TbCameraCreator.h"
#include "TbPulnixVendor.h"
#include "Win32Types.h"

TB_DEFINE_MODULE_STATE("TbCamPulnix")

TB_CAMERA_PLUGIN_EXPORT ULONG TbGetVendorID() { return PULNIX_VENDOR_ID; }
