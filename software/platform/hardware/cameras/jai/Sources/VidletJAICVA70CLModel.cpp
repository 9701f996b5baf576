/*
 * Registers two camera models and builds a command set in which two settings depend on a
 * constructor flag. Frames go to the base class for their answer, except for some trigger values
 * that OnFrame refuses beforehand.
 */
#include "VidletJAICVA70CLModel.h"

#include <string>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sA70Registration(VidletJAICVA70CLModel::NAME,
                                                [] { return std::make_unique<VidletJAICVA70CLModel>(); });
const VidletCameraRegistration sA10Registration(VidletJAICVA10CLModel::NAME,
                                                [] { return std::make_unique<VidletJAICVA10CLModel>(); });

}  // namespace

VidletJAICVA70CLModel::VidletJAICVA70CLModel(bool aMonochrome) {
  AddSetting("BA", 0, 1, 1);
  AddSetting("GA", -50, 150, 0);
  AddSetting("AG", 1, 1023, 380);
  AddSetting("BL", 0, 255, 32);
  // Without the flag these mnemonics are missing from the table, so both query and setting are
  // refused.
  if (aMonochrome) {
    AddSetting("HB", 0, 3, 0);
    AddSetting("VB", 0, 3, 0);
  }
  AddSetting("SL", 0, 1, 0);
  AddSetting("TI", 0, 1, 0);
  AddSetting("TP", 0, 1, 1);
  // One range can't leave out 4 to 9, so it spans 0 to 10 and OnFrame closes the gap.
  AddSetting("TR", 0, 10, 0);
  AddSetting("SC", 0, 3, 0);
  AddSetting("GS", 0, 1, 0);
  AddSetting("AS", 0, 1, 0);
  AddSetting("SM", 0, 2, 0);
  AddSetting("SH", 0, 14, 0);
  AddSetting("PE", 0, 628, 100);
}

void VidletJAICVA70CLModel::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const std::string lCommand(aFrame.begin(), aFrame.end());
  // The trigger takes 0 to 3 and 10 only.
  if (lCommand.size() == 6 && lCommand.compare(0, 3, "TR=") == 0 && lCommand[3] >= '4' && lCommand[3] <= '9') {
    const std::string lNak = "NAK\r\n";
    aReply.push_back({VidletBytes(lNak.begin(), lNak.end()), 2});
    return;
  }
  VidletJAIAsciiCamera::OnFrame(aFrame, aReply);
}

}  // namespace tbhardware
