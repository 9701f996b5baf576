// The SVS Vistek Camera Link area cameras at 8N1, 9600 baud: a command is a short ASCII text
// ended by a line feed (0x0A); hexadecimal digits may come in either case.
//
// From the camera's description, its command table:
//   C             read configuration: "OK", then "Gain1: %03X", "Offset1: %03X",
//                 "Expocounter: %04X", "CamMode: %02X", "Frames/s: %02X", each line ended by
//                 a carriage return and a line feed
//   I             read identification: "OK", then "Serial no.: <text>", the same line ends
//   R             reset to the power-on values; not answered
//   O<ch>,<hex>   offset of channel <ch> (decimal), 0 .. 1023
//   G<ch>,<hex>   gain of channel <ch>, 0 .. 511
//   T<hex>        exposure counter, 1 to 4 digits, 0 .. the model's counter maximum
//   M<hex>        mode byte, 2 digits: bit 0 external sync, level-controlled; bit 1 external
//                 sync, programmable; bits 2 .. 7 clear
// A setting the camera took is answered "OK\r\n". The description names only the answer that
// begins with "OK"; a command the camera does not take (a channel other than 1, a value out of
// range, too many digits, an unknown letter) is answered with the simplest text without it,
// "ERR\r\n", and changes nothing. The description gives the gain and offset ranges only through
// the PC side's limits (0 .. 511, 0 .. 1023); the 4020's counter is 2069 less the exposure time
// in 61 µs steps, so its largest counter is 2068 (61 µs) and 0 its longest exposure.
//
// Models ("SVS Vistek 285", "282", "084CFCL", "085", "204MFCL", "204CFCL" and "4020") differ in
// their counter maximum and power-on values only.
#pragma once

#include <string>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletSVSVistekCamera : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-9600";
  static constexpr const char* NAME_4020 = "SVS Vistek 4020";

  struct State {
    long mGain = 0x030;
    long mOffset = 0x031;
    long mCounter = 0x0200;
    long mMode = 0;
    long mFramesPerSecond = 30;
    std::string mSerial = "SVS000001";
  };

  // A 285-family camera; aCounterMaximum: the largest exposure counter the camera takes.
  VidletSVSVistekCamera();
  explicit VidletSVSVistekCamera(long aCounterMaximum);
  VidletSVSVistekCamera(long aCounterMaximum, const State& aPowerOn);

  State GetState() const;
  // A state the camera holds, also one it would refuse to be sent.
  void Preset(const State& aState);
  int CountResets() const;
  // The time the camera takes before it answers (default 2 ms).
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  bool Take(const std::string& aCommand);
  std::string Report(char aWhich) const;

  long mCounterMaximum;
  State mPowerOn;
  State mState;
  int mResets = 0;
  ULONG mDelayMs = 2;
};

}  // namespace tbhardware
