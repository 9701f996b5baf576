// An Atmel Aviiva line-scan camera speaking its one-letter commands at 8N1, 9600 baud: "G=120\r"
// sets, and the camera answers ">OK\r" ("?\r" for a setting it does not have or a value out of
// range, which changes nothing). "!=3\r" makes it report its settings: an identification line,
// then one line "X=<value>\r" per setting, then ">OK\r" - more than 80 bytes in all.
//
// The models are "Atmel Aviiva M2" and "Atmel Aviiva C2" (the C2 also has the colour mode
// "Y="), registered by name.
#pragma once

#include <map>
#include <string>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletAviivaCamera : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-9600";
  static constexpr const char* AVIIVA_M2 = "Atmel Aviiva M2";
  static constexpr const char* AVIIVA_C2 = "Atmel Aviiva C2";

  explicit VidletAviivaCamera(bool aColour);

  // A setting's value (-1 for a letter the camera does not have).
  long Value(char aLetter) const;
  void Preset(char aLetter, long aValue);
  // The report "!=3\r" gives, as the camera holds its settings now.
  std::string Report() const;
  // The time the camera takes before it answers (default 2 ms).
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  struct Setting {
    long mMinimum;
    long mMaximum;
    long mValue;
  };
  std::string ReportLocked() const;

  bool mColour;
  std::map<char, Setting> mSettings;
  ULONG mDelayMs = 2;
};

}  // namespace tbhardware
