// The NED line-scan cameras at 8N1, 9600 baud: a command is one lower-case letter and an
// unsigned decimal value, ended by a carriage return ("g240\r"), "z\r" resets the camera to its
// power-on values. The camera answers a command it took with "OK\r"; a letter it does not
// have, a value outside its range or a malformed command it answers with "NG\r" and changes
// nothing. (The command list names only the accepted answer, one that holds "OK"; the refusal
// is the simplest text without it.)
//
// VidletNedN3CL2048DCLModel, "NED N3CL2048DCL", the colour camera's command list:
//   r, g, b   red, green, blue gain     0 .. 1023, power-on 240
//   q, o, p   red, green, blue offset   0 .. 15,   power-on 5
// VidletNedNFC2KDModel, "NED NFC2KD", the monochrome camera's command list:
//   v         output bits (0: 8 bits, 1: 10 bits)   power-on 0
//   g         gain     0 .. 407, power-on 0
//   o         offset   0 .. 15,  power-on 0
//   t         control mode (0: free run, 1: external sync, level-controlled), power-on 0
#pragma once

#include <map>
#include <string>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletNedCamera : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-9600";
  static constexpr long MISSING = -1;

  // A setting's value (MISSING for a letter the camera does not have).
  long Value(char aLetter) const;
  // A value the camera holds, also one it would refuse to be sent.
  void Preset(char aLetter, long aValue);
  int CountResets() const;
  // The time the camera takes before it answers (default 5 ms).
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  VidletNedCamera();
  void AddSetting(char aLetter, long aMinimum, long aMaximum, long aPowerOn);
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  struct Setting {
    long mMinimum;
    long mMaximum;
    long mPowerOn;
    long mValue;
  };
  bool Take(const std::string& aCommand);

  std::map<char, Setting> mSettings;
  int mResets = 0;
  ULONG mDelayMs = 5;
};

class VidletNedN3CL2048DCLModel : public VidletNedCamera {
 public:
  static constexpr const char* NAME = "NED N3CL2048DCL";
  VidletNedN3CL2048DCLModel();
};

class VidletNedNFC2KDModel : public VidletNedCamera {
 public:
  static constexpr const char* NAME = "NED NFC2KD";
  VidletNedNFC2KDModel();
};

}  // namespace tbhardware
