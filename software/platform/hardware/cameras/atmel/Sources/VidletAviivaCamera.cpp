#include "VidletAviivaCamera.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sM2(VidletAviivaCamera::AVIIVA_M2, [] {
  return std::make_unique<VidletAviivaCamera>(false);
});
const VidletCameraRegistration sC2(VidletAviivaCamera::AVIIVA_C2, [] {
  return std::make_unique<VidletAviivaCamera>(true);
});

}  // namespace

// The report's order: the colour mode stands before the output format.
VidletAviivaCamera::VidletAviivaCamera(bool aColour)
    : VidletAtmelTextCamera(LINE,
                            aColour ? "Aviiva C2 CL colour line scan camera, firmware 2.1"
                                    : "Aviiva M2 CL line scan camera, firmware 2.1",
                            ">OK\r") {
  AddSetting("E", 0, 1, 1);
  AddSetting("G", 0, 851, 100);
  AddSetting("A", 0, 851, 200);
  AddSetting("B", 0, 851, 200);
  AddSetting("O", 0, 15, 4);
  AddSetting("P", 0, 15, 4);
  if (aColour) AddSetting("Y", 0, 1, 1);
  AddSetting("S", 0, 2, 2);
  AddSetting("H", 0, 10, 3);
  AddSetting("T", 0, 1, 0);
  AddSetting("I", 5, 13000, 100);
  AddSetting("M", 1, 4, 1);
}

}  // namespace tbhardware
