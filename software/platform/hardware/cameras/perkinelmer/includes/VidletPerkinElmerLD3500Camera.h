// The PerkinElmer LD3500 line-scan camera at 8N1, 9600 baud. Commands end in a carriage
// return: "S <name> <value>" sets a setting, "G <name>" reads one, "R" resets the camera to its
// power-on settings without an answer. The camera echoes every command it hears with its
// carriage return; a set it took follows with "OK.\r", a get with "Value: <value>\r" and
// "OK.\r".
//
// From the camera's description: settings table
//   EM  control mode   one character: M free run, S external sync (level-controlled)
//   G   gain           0 .. 7 (steps of 3.5 dB)
//   OS  offset         0 .. 7, read only
// The description names no refusal: a command the camera will not take (an unknown name, a
// value out of its range, the read-only offset, a malformed command) is echoed and followed by
// "ERR.\r", the simplest form. The answer delay is 5 ms.
#pragma once

#include <map>
#include <string>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletPerkinElmerLD3500Model : public VidletFramedPeer {
 public:
  static constexpr const char* NAME = "PerkinElmer LD3500";
  static constexpr const char* LINE = "8N1-9600";

  VidletPerkinElmerLD3500Model();

  // The control mode's character, the gain, the offset.
  char ControlMode() const;
  long Value(const std::string& aName) const;
  // Settings the camera holds, also ones outside its ranges.
  void PresetControlMode(char aMode);
  void Preset(const std::string& aName, long aValue);
  int CountResets() const;
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  void PowerOn();

  char mControlMode = 'M';
  std::map<std::string, long> mNumbers;
  int mResets = 0;
  ULONG mDelayMs = 5;
};

}  // namespace tbhardware
