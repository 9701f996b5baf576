// A Photonfocus camera whose controller speaks the line-based ASCII command protocol: the
// common part of the MV1300 and MV640 models.
//
// - A command is a text ended by '\r'. The camera answers its echo (the text and '\r'), for a
//   value command ("G <device> <register>", "E <address>") a value line ("0x..."), then a
//   return-code line "%02X/%02X" whose first number is 0 when the command was done, and then
//   the prompt "=>". An empty line is answered with an empty echo and the prompt.
// - "R" resets the camera; its output is the model's (ResetOutput). "V" answers its echo, the
//   firmware version ("1.20") and "00/00".
// - A command the camera does not know, or whose operands it refuses, gets "01/00" (a value
//   command after a value line of 0); a scripted Refuse() answers the same.
// - The one-byte probe 0x01 between commands is answered with '?' (no MV-D1024 answer).
//
// Faults beside the frame's (silence, replies of the test's own, refusals): a camera that never
// shows its prompt, and a port that never falls silent (every answer followed by a minute of
// "#\r" lines, 10 ms apart).
#pragma once

#include <string>
#include <vector>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletPicCamera : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-9600";
  static constexpr UCHAR PROBE = 0x01;
  static constexpr UCHAR PROBE_ANSWER = '?';
  static constexpr const char* PROMPT = "=>";
  static constexpr const char* FIRMWARE = "1.20";

  void SetPromptShown(bool aShown);
  void SetChatter(bool aChatter);
  // The commands the camera heard, each without its '\r' ("" for an empty line).
  std::vector<std::string> GetCommands() const;
  ULONG CountResets() const;

 protected:
  VidletPicCamera();

  // A value command ('G', 'E') with its operands: true and the value, or false (refused).
  virtual bool ReadValue(char aCommand, const std::vector<ULONG>& aOperands, ULONG& aValue) = 0;
  // A plain command ('P', 'S', 'W'): whether the camera did it.
  virtual bool Execute(char aCommand, const std::vector<ULONG>& aOperands) = 0;
  // The value line of aValue ("0x%02X" or "0x%X").
  virtual std::string ValueLine(ULONG aValue) const = 0;
  // Resets the model's state and gives the lines the camera prints after the echo of "R".
  virtual std::string ResetOutput() = 0;

  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) final;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  // aText, the prompt when it is shown, and the chatter when the port never falls silent.
  void Answer(const std::string& aText, VidletReply& aReply) const;
  static bool IsValueCommand(const std::string& aText);
  std::string RefusalText(const std::string& aText) const;

  bool mPromptShown = true;
  bool mChatter = false;
  ULONG mResets = 0;
};

}  // namespace tbhardware
