// The NED camera models behind the device double, on the virtual clock.
#pragma once

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "VidletNedCamera.h"
#include "VidletSerialFaults.h"

using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;

class N3CLTest : public CameraModelTest<tbhardware::VidletNedN3CL2048DCLModel> {};
class NFC2KDTest : public CameraModelTest<tbhardware::VidletNedNFC2KDModel> {};
