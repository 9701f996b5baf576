// The Cohu camera models behind the device double, on the virtual clock.
#pragma once

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "VidletCohuCamera.h"
#include "VidletSerialFaults.h"

using tbhardware::VidletBytes;
using tbhardware::VidletCohuCamera;
using tbhardware::VidletSerialFault;

// "<letter><data>" of each command the camera heard.
using Commands = std::vector<std::string>;

template <bool A7700>
class CohuTest : public CameraModelTest<VidletCohuCamera> {
 protected:
  CohuTest() : CameraModelTest<VidletCohuCamera>(A7700) {}
  Commands TakeFrames() {
    Commands lCommands;
    for (const VidletBytes& lFrame : mCamera.GetFrames()) {
      if (lFrame.size() >= 6) lCommands.emplace_back(lFrame.begin() + 3, lFrame.end() - 2);
    }
    mCamera.ClearReceived();
    return lCommands;
  }
};

// The fault that hits the command with aLetter.
inline VidletSerialFault OnLetter(char aLetter) {
  return VidletSerialFault::On(VidletBytes{0x02, 0x01, 0x63, static_cast<UCHAR>(aLetter)});
}
