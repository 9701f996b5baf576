// The TbCamVolmo module: its resources' module state and the vendor export. The models register
// through their creator statics, one per model source file.
//
// The plug-in keeps no application object of its own: in this process the host's application
// object is the only one, and the module state carries the plug-in's resources.
#include "MfcResources.h"
#include "TbCameraCreator.h"
#include "TbVolmoVendor.h"
#include "Win32Types.h"

TB_DEFINE_MODULE_STATE("TbCamVolmo")

TB_CAMERA_PLUGIN_EXPORT ULONG TbGetVendorID() { return VOLMO_VENDOR_ID; }
