/*
 * Registers a camera model by name and fills its command table, which holds settings only; the
 * base class answers from it.
 */
#include "VidletJAICVM2Model.h"

#include <string>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletJAICVM2Model::NAME,
                                             [] { return std::make_unique<VidletJAICVM2Model>(); });

}  // namespace

VidletJAICVM2Model::VidletJAICVM2Model() {
  AddSetting("EB", 0, 1, 1);
  AddSetting("OS", 0, 1, 0);
  AddSetting("BA", 0, 1, 1);
  AddSetting("SC", 0, 4, 0);
  AddSetting("PS", 1, 1151, 1);
  AddSetting("PC", 50, 1200, 50);
  AddSetting("TR", 0, 5, 0);
  AddSetting("SM", 0, 1, 0);
  AddSetting("SH", 0, 9, 0);
  AddSetting("PE", 0, 1216, 1216);
  // Makes five separate settings, BSH1 to BSH5, each 1 to 1216 and starting at 100.
  for (int lBurst = 1; lBurst <= 5; ++lBurst) AddSetting("BSH" + std::to_string(lBurst), 1, 1216, 100);
  AddSetting("LS", 0, 1, 0);
  AddSetting("TI", 0, 1, 0);
  AddSetting("TP", 0, 1, 0);
  AddSetting("SG", 0, 1, 0);
  AddSetting("GS", 0, 1, 0);
  AddSetting("BL", 0, 1023, 32);
  // A range below zero works because the base class reads a leading minus: "BLF=-512" is taken,
  // "BLF=-513" refused. BL and BLF don't clash, as the whole mnemonic is looked up.
  AddSetting("BLF", -512, 511, 0);
  AddSetting("GA", 0, 4095, 0);
  AddSetting("GAF", -2048, 2047, 0);
  AddSetting("KN", 0, 1, 0);
  AddSetting("KL", 0, 1023, 512);
  AddSetting("KLF", -512, 511, 0);
  AddSetting("RP", 0, 1, 0);
  AddSetting("AU", 0, 2, 0);
}

}  // namespace tbhardware
