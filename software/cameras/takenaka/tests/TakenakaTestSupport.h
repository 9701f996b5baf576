// The FC1320CL camera model behind the device double, on the virtual clock.
#pragma once

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "VidletSerialFaults.h"
#include "VidletTakenakaFC1320Camera.h"

using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;

class TakenakaTest : public CameraModelTest<tbhardware::VidletTakenakaFC1320Camera> {
 protected:
  // The commands the camera heard since the last call, without their STX and ETX.
  Commands TakeFrames() {
    Commands lCommands;
    for (const tbhardware::VidletBytes& lFrame : mCamera.GetFrames()) lCommands.emplace_back(lFrame.begin() + 1, lFrame.end() - 1);
    mCamera.ClearReceived();
    return lCommands;
  }
};
