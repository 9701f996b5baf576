// A camera's settings element as Capture Bench saves it, for a camera model of the simulated
// device: the run command writes it into the configuration it opens the program with, so the
// program finds its camera's settings for every model the device can carry.
#pragma once

#include <string>

#include "TbErrorInterface.h"
#include "TbString.h"
#include "Win32Types.h"

class TbCameraRegistry;

// Capture Bench's camera type for the device's camera model aDeviceModel ("Adimec 1000m"):
// the registered model whose name reads the same (letters and digits alike, case aside), or
// else the first registered one whose name begins so ("Adimec 1000m/S"). Empty when none fits.
TbString TbCameraTypeFor(TbCameraRegistry& aRegistry, const std::string& aDeviceModel);

// Creates a camera of type aType through the registry on a grabber whose device carries the
// camera model aDeviceModel on its serial port and is named aDeviceName, and saves the
// camera's element into the document aPath as Capture Bench saves a configuration: the file
// is loaded (or created with the root "Capture_Bench"), that camera's element replaced and
// the file written. 0, or the failing code with the reason in aError.
ULONG TbSaveCameraElement(const std::string& aDeviceModel, const TbString& aType, const TbString& aDeviceName,
                          const std::string& aPath, TbErrorInterface& aError);
