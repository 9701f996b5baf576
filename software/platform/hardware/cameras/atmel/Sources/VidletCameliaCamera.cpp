/*
 * Registers two forms of one camera and fills their settings; the command handling is inherited
 * from VidletAtmelTextCamera. One flag selects the line speed, the identification text and the
 * four extra settings.
 */
#include "VidletCameliaCamera.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sCameraLink(VidletCameliaCamera::CAMERA_LINK, [] {
  return std::make_unique<VidletCameliaCamera>(false);
});
const VidletCameraRegistration sLVDS(VidletCameliaCamera::LVDS, [] {
  return std::make_unique<VidletCameliaCamera>(true);
});

}  // namespace

VidletCameliaCamera::VidletCameliaCamera(bool aLVDS)
    : VidletAtmelTextCamera(aLVDS ? LVDS_LINE : CAMERA_LINK_LINE,
                            aLVDS ? "Camelia M1 colour, firmware 3.0" : "Camelia M1, firmware 3.0", ">OK\r") {
  AddSetting("T", 0, 2, 0);
  AddSetting("B", 0, 2, 0);
  AddSetting("G", 0, 928, 100);
  AddSetting("O", 0, 255, 10);
  AddSetting("M", 0, 2, 0);
  AddSetting("S", 0, 2, 0);
  AddSetting("D", 0, 3, 0);
  AddSetting("A", 0, 1, 0);
  AddSetting("I", 1, 2000, 20);
  // The Camera Link form never gets these keys, so it refuses "J=5", which the LVDS form accepts.
  if (aLVDS) {
    AddSetting("C", 0, 1, 0);
    AddSetting("J", 1, 2000, 10);
    AddSetting("K", 1, 2000, 10);
    AddSetting("L", 1, 2000, 10);
  }
  // The range holds just zero, so "F=0" is acknowledged and any other number refused.
  AddSetting("F", 0, 0, 0);
}

}  // namespace tbhardware
