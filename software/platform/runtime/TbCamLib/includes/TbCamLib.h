// The camera and grabber library of the runtime: camera limits (TbCameraLimits.h), image
// buffers with raw and bitmap saving (TbImageBuffer.h), camera creators and the registry with
// its plug-in loader and picker (TbCameraCreator.h, TbCameraRegistry.h), the camera base classes
// (TbCameraInterface.h, TbCameraLink.h, TbCameraLVDS.h) and the grabber's extensions. Each
// header lists the choices of this implementation. The grabber interface is
// software/includes/TbGrabber.h; TbCamLib implements it over TbComLib's TbDevice.
#pragma once

#include "TbCameraCreator.h"
#include "TbCameraInterface.h"
#include "TbCameraLVDS.h"
#include "TbCameraLink.h"
#include "TbCameraLimits.h"
#include "TbCameraRegistry.h"
#include "TbGrabberExtension.h"
#include "TbImageBuffer.h"
