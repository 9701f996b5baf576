// The DuncanTech MS4100 three-CCD colour camera at 8N1, 9600 baud, speaking its framed protocol:
// a request is 0x02, LEN low and high (identifier and data), the identifier, the data and a
// checksum that makes the bytes from the identifier on add up to 0; the answer is 0x02, LEN
// (identifier, data and status), the identifier, the data, the status and the same checksum.
// Status 0 done, 1 the camera could not execute the command (a value out of its range, data
// of the wrong length), 2 the request's checksum is wrong, 3 the identifier is unknown.
//
// The command list (channels 1 green, 2 red, 3 blue; 16-bit values low byte first):
//   2 / 3    gain of a channel, 95 .. 1023 (power-on 400)
//   4 / 5    offset of a channel, 0 .. 1023 (power-on 100)
//   20 / 21  integration of a channel in counts of 101 µs, 1 .. 1087 (power-on 5, 505 µs)
//   22 / 23  trigger byte (bits 0-1 mode, 3 CC1, 4 positive) and a 0 byte / the trigger byte
//   26 / 27  output bytes: port 0 and 1 selections (0 .. 7), port 2 selection, the shifts (0 .. 2)
//   44 / 45  auto-exposure bytes 0 .. 6 (and a 0 byte when set)
//   46 / 47  white-balance byte (and six 0 bytes when set)
//   63 / 64  crosshairs 0 or 1
//   65       six average bytes
// Answers to the set commands carry no data; the queries answer with their values, the channel
// queries with the channel first. Registered as "DuncanTech MS4100".
#pragma once

#include <array>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletDuncanTechMS4100Model : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-9600";
  static constexpr const char* NAME = "DuncanTech MS4100";

  struct State {
    std::array<USHORT, 3> mGains{400, 400, 400};
    std::array<USHORT, 3> mOffsets{100, 100, 100};
    std::array<USHORT, 3> mIntegrations{5, 5, 5};
    UCHAR mTrigger = 0x18;
    std::array<UCHAR, 3> mOutputs{0x01, 0x3A, 0x00};
    std::array<UCHAR, 7> mAutoExposure{0x04, 90, 110, 0x3F, 0x04, 0xFF, 0x03};
    UCHAR mWhiteBalance = 0;
    UCHAR mCrosshairs = 0;
    std::array<UCHAR, 6> mAverages{10, 20, 30, 40, 50, 60};
  };

  VidletDuncanTechMS4100Model();

  State GetState() const;
  // What a camera might hold, also values it would not be sent.
  void SetState(const State& aState);
  // The time the camera takes before it answers (default 20 ms).
  void SetAnswerDelay(ULONG aDelayMs);
  // A whole answer frame for an identifier, data and status (the checksum computed).
  static VidletBytes AnswerFrame(UCHAR aCommandID, const VidletBytes& aData, UCHAR aStatus);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  // The status of a request (its data without the header and checksum), the answer data in aOut.
  UCHAR Execute(UCHAR aCommandID, const VidletBytes& aData, VidletBytes& aOut);

  State mState;
  ULONG mDelayMs = 20;
};

}  // namespace tbhardware
