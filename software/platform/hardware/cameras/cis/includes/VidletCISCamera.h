// The CIS VCC8850CL at 8N1, 9600 baud. A command is one line of fixed form: six digits (the
// camera looks at none of them), 'W' or 'R', the register and the value as three decimal
// digits each, a carriage return ("000000W001002\r", "000000R009000\r"). The camera answers
// each command it takes with one line, six characters, 'C', the register and its value as
// three digits each ("000000C009123\r"); a write is answered with the value now held.
//
// From the camera's description: register table
//   0  set-up (written with 1 at start-up)  0 .. 1
//   1  gain mode               0 .. 3    (0 dB, +6 dB, +12 dB, manual)
//   2  electronic shutter      0 .. 16   (0 and 11..15 off, 1..10 fixed times, 16 manual)
//   3  white balance           0 .. 4    (2600 K, 3600 K, 5600 K, 9000 K, manual)
//   4  synchronisation         0 .. 255  (0 free running, any other external sync)
//   5  trigger polarity        0 .. 1    (negative, positive)
//   8  manual gain             0 .. 255
//   9, 10  manual shutter high and low parts  0 .. 255
//   11, 12  red and blue gain  0 .. 255
// The description names no refusal: a malformed command, an unknown register or a value out
// of its range is answered with nothing (the simplest form). The answer delay is 5 ms.
#pragma once

#include <map>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletCISVCC8850CLModel : public VidletFramedPeer {
 public:
  static constexpr const char* NAME = "CIS VCC8850CL";
  static constexpr const char* LINE = "8N1-9600";
  static constexpr long MISSING = -1;

  VidletCISVCC8850CLModel();

  long Register(int aRegister) const;
  // A value the camera holds, also one outside its range.
  void Preset(int aRegister, long aValue);
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  struct Setting {
    long mMaximum;
    long mValue;
  };
  std::map<int, Setting> mRegisters;
  ULONG mDelayMs = 5;
};

}  // namespace tbhardware
