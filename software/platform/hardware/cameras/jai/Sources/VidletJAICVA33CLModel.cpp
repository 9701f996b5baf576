/*
 * Registers a camera model by name and lists its command set; the base class does all parsing and
 * answering from that list.
 */
#include "VidletJAICVA33CLModel.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletJAICVA33CLModel::NAME,
                                             [] { return std::make_unique<VidletJAICVA33CLModel>(); });

}  // namespace

VidletJAICVA33CLModel::VidletJAICVA33CLModel() {
  // The numbers are minimum, maximum and power-on value. Each range is checked alone: "WX=657" is
  // taken even while WW is 656.
  AddSetting("BA", 0, 1, 1);
  AddSetting("GA", 1, 11, 1);
  AddSetting("BL", 0, 31, 16);
  AddSetting("WS", 0, 1, 0);
  AddSetting("WX", 0, 657, 0);
  AddSetting("WY", 0, 490, 0);
  AddSetting("WW", 4, 656, 656);
  AddSetting("WH", 3, 493, 493);
  AddSetting("TR", 0, 3, 0);
  AddSetting("AT", 3, 493, 493);
  AddSetting("TI", 0, 1, 0);
  AddSetting("TP", 0, 1, 1);
  AddSetting("SM", 0, 1, 0);
  AddSetting("SH", 0, 7, 0);
  AddSetting("PE", 1, 493, 493);
  // With a range of 0 to 0, "CB=0" is the one form that runs and is counted.
  AddAction("CB", 0, 0);
  // "MD?" is answered "MD=CV-A33CL\r\n"; writing to it is refused.
  AddText("MD", "CV-A33CL");
  AddText("VN", "1.0");
  AddText("ID", "A33-000001");
}

}  // namespace tbhardware
