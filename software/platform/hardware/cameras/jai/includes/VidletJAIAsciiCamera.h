// A JAI camera speaking the JAI ASCII commands at 8N1, 9600 baud. Commands end with "\r\n":
// "XX?" asks setting XX and is answered "XX=<value>\r\n"; "XX=<value>" sets it and is answered
// "COMPLETE\r\n". XX is a mnemonic of capital letters and digits ("GA", "GAF", "BSH1"). A
// command the model does not have, a value outside the setting's range or a query of an
// action is answered "NAK\r\n" and changes nothing.
//
// A model derives from this class and lists its command set in its constructor: settings with
// their range and power-on value, actions (a command that does something, such as a
// calibration) and text queries (model name, version). Tests preset the camera's state
// (Preset, which bypasses the ranges: the camera may hold what its PC side must cope with) and
// read what it holds and what it was told.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletJAIAsciiCamera : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-9600";

  // The camera's setting (-1 for a mnemonic it does not have).
  int Value(const std::string& aMnemonic) const;
  void Preset(const std::string& aMnemonic, int aValue);
  // The commands it received, each without its line end.
  std::vector<std::string> GetCommands() const { return GetFrameTexts(2); }
  // How often an action ran.
  ULONG CountActions(const std::string& aMnemonic) const;
  // The time the camera takes before it answers (default 5 ms).
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  VidletJAIAsciiCamera();

  void AddSetting(const std::string& aMnemonic, int aMinimum, int aMaximum, int aValue);
  void AddAction(const std::string& aMnemonic, int aMinimum, int aMaximum);
  void AddText(const std::string& aMnemonic, const std::string& aText);

  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  struct Command {
    enum class Kind { SETTING, ACTION, TEXT } mKind = Kind::SETTING;
    int mMinimum = 0;
    int mMaximum = 0;
    int mValue = 0;
    ULONG mRuns = 0;
    std::string mText;
  };
  std::string Answer(const std::string& aCommand);

  std::map<std::string, Command> mCommands;
  ULONG mDelayMs = 5;
};

}  // namespace tbhardware
