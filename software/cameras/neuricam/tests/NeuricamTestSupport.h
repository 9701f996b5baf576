// The CLinkCam model (57600 baud) behind the device double, on the virtual clock, and the
// camera's protected hooks opened for the tests.
#pragma once

#include <vector>

#include "CameraTestSupport.h"
#include "TbNeuricamCLinkCam.h"
#include "VidletNeuricamCLinkCamCamera.h"
#include "VidletSerialFaults.h"

using Bytes = std::vector<UCHAR>;
using tbhardware::VidletSerialFault;

class TbNeuricamCLinkCamProbe : public TbNeuricamCLinkCam {
 public:
  using TbNeuricamCLinkCam::AddPropertyPage;
  using TbNeuricamCLinkCam::InternalUpdate;
  using TbNeuricamCLinkCam::TbNeuricamCLinkCam;
};

class NeuricamTest : public CameraModelTest<tbhardware::VidletNeuricamCLinkCamModel> {
 protected:
  Bytes TakeBytes() {
    Bytes lBytes = mCamera.GetReceived();
    mCamera.ClearReceived();
    return lBytes;
  }
};
