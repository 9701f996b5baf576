// The Fairchild camera models behind the device double, on the virtual clock.
#pragma once

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "VidletFairchildCamera.h"
#include "VidletSerialFaults.h"

using Lines = std::vector<std::string>;
using tbhardware::VidletSerialFault;

class Osprey2KTest : public CameraModelTest<tbhardware::VidletFairchildOsprey2KModel> {};
class Osprey4KTest : public CameraModelTest<tbhardware::VidletFairchildOsprey4KModel> {};
class OwlTest : public CameraModelTest<tbhardware::VidletFairchildOwlModel> {};
