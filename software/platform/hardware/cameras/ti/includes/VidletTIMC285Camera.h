// The Texas Instruments TI-MC285SPD at 8N1, 9600 baud. A setting is one line of a two-letter
// name, a comma and a decimal value ("sh,5\r\n"); the camera answers "OK\r\n" when it took
// it. "mode?\r\n" answers the seven settings, one "name,value\r\n" line each in the order sh,
// ga, av, bn, fa, vi, ss, then "OK\r\n".
//
// From the camera's description: command table
//   sh  shutter speed control   0 .. 127
//   ga  gain                    0 .. 255
//   av  averaging               0 .. 3   (none, twice, 4 times, 8 times)
//   bn  binning                 0 .. 3   (none, 2x2, 4x4, none)
//   fa  fan control             0 .. 3   (high, low, off, off)
//   vi  synchronisation         0 .. 1   (free running, external level-controlled)
//   ss  shutter selection       0 .. 1
// The description names no refusal: a line the camera will not take (an unknown name, a value
// out of its range, a malformed line) is answered "NOK\r\n", the simplest form. The camera
// answers within the 75 ms the PC waits; the answer delay is 10 ms.
#pragma once

#include <map>
#include <string>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletTIMC285Model : public VidletFramedPeer {
 public:
  static constexpr const char* NAME = "Texas Instruments TI-MC285SPD";
  static constexpr const char* LINE = "8N1-9600";
  static constexpr long MISSING = -1;

  VidletTIMC285Model();

  // The value of a setting by its two-letter name.
  long Value(const std::string& aName) const;
  // A value the camera holds, also one outside its range.
  void Preset(const std::string& aName, long aValue);
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  struct Setting {
    long mMaximum;
    long mValue;
  };
  std::map<std::string, Setting> mSettings;
  ULONG mDelayMs = 10;
};

}  // namespace tbhardware
