// The Teli camera models behind the device double, on the virtual clock.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "CameraTestSupport.h"
#include "VidletSerialFaults.h"
#include "VidletTeliCamera.h"

using tbhardware::VidletBytes;
using tbhardware::VidletSerialFault;
using tbhardware::VidletTeliCamera;

// A register write as the camera hears it.
using Write = std::pair<UCHAR, UCHAR>;

template <VidletTeliCamera::Model M>
class TeliTest : public CameraModelTest<VidletTeliCamera> {
 protected:
  TeliTest() : CameraModelTest<VidletTeliCamera>(M) {}

  // The writes the camera heard since the last call, in order; reads are left out.
  std::vector<Write> TakeWrites() {
    std::vector<Write> lWrites;
    for (const VidletBytes& lFrame : mCamera.GetFrames()) {
      if (lFrame.size() != 6 || lFrame[3] == 'R') continue;
      lWrites.emplace_back(static_cast<UCHAR>(std::stoul(std::string(lFrame.begin() + 1, lFrame.begin() + 3), nullptr, 16)),
                           static_cast<UCHAR>(std::stoul(std::string(lFrame.begin() + 3, lFrame.begin() + 5), nullptr, 16)));
    }
    mCamera.ClearReceived();
    return lWrites;
  }
  // The registers the camera was asked to read since the last call, in order.
  std::vector<UCHAR> TakeReads() {
    std::vector<UCHAR> lReads;
    for (const VidletBytes& lFrame : mCamera.GetFrames()) {
      if (lFrame.size() == 6 && lFrame[3] == 'R') {
        lReads.push_back(static_cast<UCHAR>(std::stoul(std::string(lFrame.begin() + 1, lFrame.begin() + 3), nullptr, 16)));
      }
    }
    mCamera.ClearReceived();
    return lReads;
  }
};

// The fault that hits the read of aRegister.
inline VidletSerialFault OnRead(UCHAR aRegister) {
  char lText[8];
  std::snprintf(lText, sizeof lText, "\x02%02XRQ", static_cast<unsigned>(aRegister));
  return VidletSerialFault::On(std::string(lText));
}
// The fault that hits a write to aRegister.
inline VidletSerialFault OnWrite(UCHAR aRegister) {
  char lText[8];
  std::snprintf(lText, sizeof lText, "\x02%02X", static_cast<unsigned>(aRegister));
  return VidletSerialFault::On(std::string(lText));
}
