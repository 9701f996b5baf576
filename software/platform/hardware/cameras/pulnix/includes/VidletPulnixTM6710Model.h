// The Pulnix TM-6710CL as a camera model: ASCII commands at 8N1, 9600 baud that begin with ":"
// and end with "\r", each acknowledged with ":" 0x06 "\r" when the camera takes it and ":"
// 0x15 "\r" when it does not (nothing changes). ":RR\r" is answered ":" 0x06 "RR", the
// configuration as twelve two-digit hexadecimal numbers, and "\r".
//
// | command | meaning                               | number of the configuration |
// |---------|---------------------------------------|-----------------------------|
// | GMhh    | main gain                             | 1                           |
// | GAhh    | gain A                                | 2                           |
// | GBhh    | gain B                                | 3                           |
// | VAhh    | offset A                              | 4                           |
// | VBhh    | offset B                              | 5                           |
// | VThh    | V top                                 | 7                           |
// | SMd     | manual shutter, dial d (0 to 9)       | 10; clears bit 5 of 9       |
// | SAd     | asynchronous shutter, dial d          | 10; sets bit 5 of 9         |
// | Cd      | half clock (0, 1)                     | 9, bit 0                    |
// | Od      | sync output one shot (0, 1)           | 9, bit 1                    |
// | Nd      | scan mode (0 to 3)                    | 9, bits 6-7                 |
// | RR      | read the configuration                |                             |
//
// hh is two upper-case hexadecimal digits. Numbers 6, 8, 11 and 12 hold what the camera keeps
// there (tests may preset them).
//
// From the camera's description: the commands follow its command set table, the configuration its
// configuration reply table.
#pragma once

#include <array>
#include <string>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletPulnixTM6710Model : public VidletFramedPeer {
 public:
  static constexpr const char* NAME = "Pulnix TM-6710CL";
  static constexpr const char* LINE = "8N1-9600";
  static constexpr size_t NUMBERS = 12;

  VidletPulnixTM6710Model();

  // Number aIndex (1 to 12) of the configuration.
  int Number(size_t aIndex) const;
  void Preset(size_t aIndex, int aValue);
  // The commands it received, each without ":" and "\r".
  std::vector<std::string> GetCommands() const;

  // The time the camera takes before it answers (default 5 ms).
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  bool Apply(const std::string& aCommand);
  std::string Configuration() const;

  std::array<int, NUMBERS> mNumbers;
  ULONG mDelayMs = 5;
};

}  // namespace tbhardware
