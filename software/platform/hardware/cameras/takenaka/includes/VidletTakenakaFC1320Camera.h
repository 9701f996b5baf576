// The Takenaka FC1320CL at 8N1, 9600 baud: a command is framed by STX (0x02) and ETX (0x03) and
// answered with STX, a status byte, the answer's data and ETX; the status is 0x06 when the
// camera completed the request. Hexadecimal digits may come in either case.
//
// From the camera's description, its command table:
//   e             none                      (answer: status only)
//   RG            read gain and offset      "G" gain(2 hex) " OFFS=" offset(2 hex): the gain
//                                           at data position 1, the offset at position 9
//   RS            read shutter settings     "S", M (free running) or A (external sync), L or H
//                                           (long-time or high-speed), F or N (double frame
//                                           read), then "S" and the position in decimal, or
//                                           the exposure as 4 hex digits (direct shutter)
//   RTH, RTL      read switch values        "TH" or "TL" and ten values of 4 hex digits
//   G<2 hex>...<2 hex>   write gain and offset, 0 .. 255 each
//   S<M|A><L|H><F|N>S<digit> or S<M|A><L|H><F|N><4 hex>   write shutter settings
//                                           (position 0 .. 9; exposure 1 .. 65535)
//   EH<40 hex>, EL<40 hex>   write the ten high-speed or long-time switch values
// The bytes of the read answers outside the positions the description gives are this model's
// choice. A command the camera does not take (an unknown one, a malformed one, a value out of
// range) is answered with the simplest refusal, status 0x15 (NAK) and no data, and changes
// nothing; the description names no other status.
#pragma once

#include <array>
#include <string>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletTakenakaFC1320Camera : public VidletFramedPeer {
 public:
  static constexpr const char* NAME = "Takenaka FC1320CL";
  static constexpr const char* LINE = "8N1-9600";
  static constexpr UCHAR COMPLETED = 0x06;
  static constexpr UCHAR REFUSED = 0x15;

  struct State {
    long mGain = 0x40;
    long mOffset = 0x10;
    bool mExternalSync = false;
    bool mLongTime = false;
    bool mDoubleFrameRead = false;
    bool mDirectShutter = false;
    long mPosition = 3;
    long mExposure = 0x0100;
    std::array<long, 10> mHighSpeed{{1, 2, 4, 8, 16, 32, 64, 128, 256, 512}};
    std::array<long, 10> mLongTimeValues{{10, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120}};
  };

  VidletTakenakaFC1320Camera();

  State GetState() const;
  // A state the camera holds, also one it would refuse to be sent.
  void Preset(const State& aState);
  // The time the camera takes before it answers (default 3 ms).
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  // The answer's data for a command the camera took, false for one it refuses.
  bool Take(const std::string& aCommand, std::string& aData);

  State mState;
  ULONG mDelayMs = 3;
};

}  // namespace tbhardware
