// A JAI camera behind the device's serial port, speaking the JAI ASCII command protocol:
// "XX?\r\n" asks setting XX and is answered "XX=<value>\r\n"; "XX=<value>\r\n" sets it and is
// answered "COMPLETE\r\n". Commands end with "\r\n"; a command the camera does not know is
// answered "NAK\r\n" (queries) or stored like any other (settings the test did not preset).
//
// Tests preset the settings the camera holds, make it silent (it then answers nothing), and
// read what it received: every byte, and the commands one by one.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletJAIAsciiPeer : public VidletSerialPeer {
 public:
  // The setting XX holds aValue (XX: two capital letters).
  void Preset(const std::string& aCommand, int aValue);
  // Queries of aCommand are answered with aAnswer as it is ("WS=x\r\n", "garbage" ...).
  void AnswerQueryWith(const std::string& aCommand, const std::string& aAnswer);
  // A silent camera receives and answers nothing.
  void SetSilent(bool aSilent);
  // Answers arrive aDelayMs after the command's last byte.
  void SetAnswerDelay(ULONG aDelayMs);

  // The value of a setting (-1 when the camera never had it).
  int Value(const std::string& aCommand) const;
  std::vector<UCHAR> GetReceived() const;
  // The commands received, each without its "\r\n".
  std::vector<std::string> GetCommands() const;
  void ClearReceived();

  void OnBytes(const UCHAR* aData, ULONG aSize, VidletSerialReply& aReply) override;

 private:
  std::string Answer(const std::string& aCommand);

  mutable std::mutex mLock;
  std::map<std::string, int> mValues;
  std::map<std::string, std::string> mAnswers;
  bool mSilent = false;
  ULONG mDelayMs = 0;
  std::vector<UCHAR> mReceived;
  std::vector<std::string> mCommands;
  std::string mLine;
};

}  // namespace tbhardware
