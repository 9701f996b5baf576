/*
 * Registers two camera models by name and fills the command table of one with settings; the base
 * class answers from it.
 */
#include "VidletJAICVM7CLModel.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sM7Registration(VidletJAICVM7CLModel::NAME,
                                               [] { return std::make_unique<VidletJAICVM7CLModel>(); });
const VidletCameraRegistration sM4Registration(VidletJAICVM4CLModel::NAME,
                                               [] { return std::make_unique<VidletJAICVM4CLModel>(); });

}  // namespace

VidletJAICVM7CLModel::VidletJAICVM7CLModel() {
  // Both ends of a range are allowed: "GA=510" is taken and "GA=511" refused, which leaves the
  // value as it was.
  AddSetting("GA", 0, 510, 0);
  AddSetting("RP", 0, 1, 0);
  AddSetting("SU", 0, 255, 32);
  AddSetting("BI", 0, 1, 0);
  AddSetting("SL", 0, 1, 0);
  AddSetting("SO", 0, 1, 0);
  AddSetting("SE", 0, 1, 0);
  AddSetting("TI", 0, 1, 1);
  AddSetting("TP", 0, 1, 1);
  AddSetting("FP", 0, 1, 1);
  AddSetting("TR", 0, 3, 0);
  AddSetting("SC", 0, 3, 0);
  AddSetting("SM", 0, 1, 0);
  AddSetting("SH", 0, 9, 0);
  AddSetting("ML", 0, 1, 0);
  // The last number is the power-on value, so "PE?" is answered "PE=500\r\n" until a setting or
  // Preset changes it.
  AddSetting("PE", 0, 1052, 500);
}

}  // namespace tbhardware
