// The CIS camera model behind the device double, on the virtual clock, and the camera's
// protected hooks opened for the tests.
#pragma once

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "TbVCC8850CL.h"
#include "VidletCISCamera.h"
#include "VidletSerialFaults.h"

using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;

class TbVCC8850CLProbe : public TbVCC8850CL {
 public:
  using TbVCC8850CL::AddPropertyPage;
  using TbVCC8850CL::TbVCC8850CL;
};

class CISTest : public CameraModelTest<tbhardware::VidletCISVCC8850CLModel> {};
