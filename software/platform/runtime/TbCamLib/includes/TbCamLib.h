// The camera and grabber library of the runtime: camera limits (TbCameraLimits.h), image
// buffers with raw and bitmap saving (TbImageBuffer.h), camera creators and the registry with
// its plug-in loader (TbCameraCreator.h, TbCameraRegistry.h). Each header lists the choices of
// this implementation. The grabber interface is software/includes/TbGrabber.h.
#pragma once

#include "TbCameraCreator.h"
#include "TbCameraLimits.h"
#include "TbCameraRegistry.h"
#include "TbImageBuffer.h"
