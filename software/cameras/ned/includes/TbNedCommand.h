// The two NED exchanges: a command, then the camera's answer, which must hold "OK". The colour
// camera polls for its answer for ten polls of 25 ms; the monochrome camera waits 50 ms once
// and looks once. Either way an answer already begun is read on to its "OK". Both record what went wrong in the camera: the device's
// error for a failed send or read, "Invalid response from camera" (19) for an answer without
// "OK" or none at all.
#pragma once

#include "Win32Types.h"

class TbCameraInterface;

namespace tbned {

ULONG SendCommandAndWaitOK(const TbCameraInterface& aCamera, const char* aCommand);
ULONG SendCommandCheckOK(const TbCameraInterface& aCamera, const char* aCommand);

// A non-zero user-data word on the page's sheet: the values are stored and not sent.
bool SheetStoresOnly(const void* aPage);

}  // namespace tbned
