/*
 * Registers and describes a camera whose behaviour comes wholly from VidletAtmelTextCamera; the
 * constructor only supplies the line, the texts and the settings. The order of the AddSetting
 * calls is also the default report order, so moving one changes the report.
 */
#include "VidletAviivaSC2Camera.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sSC2(VidletAviivaSC2Camera::NAME, [] {
  return std::make_unique<VidletAviivaSC2Camera>();
});

}  // namespace

VidletAviivaSC2Camera::VidletAviivaSC2Camera()
    : VidletAtmelTextCamera(LINE, "Aviiva SC2 CL colour line scan camera, firmware 1.4", ">OK\r") {
  AddSetting("G", -65, 643, 0);
  AddSetting("A", 0, 56, 10);
  AddSetting("B", 0, 56, 10);
  AddSetting("J", 0, 63, 20);
  AddSetting("K", 0, 63, 20);
  AddSetting("L", 0, 63, 20);
  AddSetting("H", 0, 6, 3);
  AddSetting("S", 0, 3, 0);
  AddSetting("T", 0, 2, 0);
  // The matrix starts as the identity (256 is one).
  for (const char* lKey : {"CRR", "CRG", "CRB", "CGR", "CGG", "CGB", "CBR", "CBG", "CBB"}) {
    // The second and third letters name row and column: "CGG" matches and starts at 256, "CRG"
    // does not and starts at 0.
    const bool lDiagonal = lKey[1] == lKey[2];
    AddSetting(lKey, -512, 511, lDiagonal ? 256 : 0);
  }
  AddSetting("N", 0, 1, 0);
  AddSetting("I", 1, 32768, 100);
  AddSetting("M", 1, 4, 1);
  AddSetting("O", 0, 255, 16);
  AddSetting("P", 0, 255, 16);
  AddSetting("Q", -4096, 4095, 0);
  AddSetting("R", 0, 255, 64);
}

}  // namespace tbhardware
