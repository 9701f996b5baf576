// The MS4100 camera model behind the device double, on the virtual clock.
#pragma once

#include <vector>

#include "CameraTestSupport.h"
#include "TbDuncanTechMS4100.h"
#include "VidletDuncanTechMS4100Model.h"
#include "VidletSerialFaults.h"

using tbhardware::VidletBytes;
using tbhardware::VidletSerialFault;
using Model = tbhardware::VidletDuncanTechMS4100Model;

// The command identifiers of the frames the camera took since the last call.
class MS4100Test : public CameraModelTest<Model> {
 protected:
  std::vector<VidletBytes> TakeFrames() {
    std::vector<VidletBytes> lFrames = mCamera.GetFrames();
    mCamera.ClearReceived();
    return lFrames;
  }
  std::vector<int> TakeIDs() {
    std::vector<int> lIDs;
    for (const VidletBytes& lFrame : TakeFrames()) lIDs.push_back(lFrame.size() > 3 ? lFrame[3] : -1);
    return lIDs;
  }
  // The data bytes of a request frame.
  static VidletBytes DataOf(const VidletBytes& aFrame) { return VidletBytes(aFrame.begin() + 4, aFrame.end() - 1); }
};
