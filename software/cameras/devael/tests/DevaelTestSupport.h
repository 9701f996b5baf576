// The Devael camera model behind the device double, on the virtual clock, and the camera's
// protected hooks opened for the tests.
#pragma once

#include <vector>

#include "CameraTestSupport.h"
#include "TbDevaelMV10.h"
#include "VidletDevaelCamera.h"
#include "VidletSerialFaults.h"

using Bytes = std::vector<UCHAR>;
using tbhardware::VidletBytes;
using tbhardware::VidletSerialFault;

class TbDevaelProbe : public TbDevaelMV10 {
 public:
  using TbDevaelMV10::AddPropertyPage;
  using TbDevaelMV10::InternalLoad;
  using TbDevaelMV10::TbDevaelMV10;
};

class DevaelTest : public CameraModelTest<tbhardware::VidletDevaelMV10Model> {
 protected:
  // The registers written since the last call, in order: the second byte of each "W" frame
  // triple the camera heard.
  std::vector<UCHAR> TakeWrites() {
    const std::vector<UCHAR> lBytes = mCamera.GetReceived();
    mCamera.ClearReceived();
    std::vector<UCHAR> lWrites;
    for (size_t lAt = 0; lAt + 2 < lBytes.size();) {
      if (lBytes[lAt] == 'W') {
        lWrites.push_back(lBytes[lAt + 1]);
        lAt += 3;
      } else {
        lAt += lBytes[lAt] == 'R' ? 2 : 1;
      }
    }
    return lWrites;
  }
};
