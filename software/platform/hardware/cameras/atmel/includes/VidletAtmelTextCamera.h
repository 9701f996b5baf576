// An Atmel camera speaking letter-and-value commands: "G=120\r" sets (keys may be several
// capital letters, "CRR=-12\r"), and the camera answers its acknowledge text or ">\r" for a key
// it does not have or a value out of range, which changes nothing. "!=3\r" makes it report its
// settings: an identification line, one line "KEY=<value>\r" per setting in the report's order,
// then the acknowledge.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletAtmelTextCamera : public VidletFramedPeer {
 public:
  static constexpr long MISSING = -1;

  // A setting's value (MISSING for a key the camera does not have).
  long Value(const std::string& aKey) const;
  void Preset(const std::string& aKey, long aValue);
  // The report "!=3\r" gives, as the camera holds its settings now.
  std::string Report() const;
  // The order of the report's settings (keys the camera does not have are left out).
  void SetReportOrder(const std::vector<std::string>& aKeys);
  // The time the camera takes before it answers (default 5 ms).
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  VidletAtmelTextCamera(const char* aLine, std::string aIdentification, std::string aAcknowledge);
  void AddSetting(const std::string& aKey, long aMinimum, long aMaximum, long aValue);
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  struct Setting {
    long mMinimum;
    long mMaximum;
    long mValue;
  };
  std::string ReportLocked() const;
  bool Take(const std::string& aText);

  std::string mIdentification;
  std::string mAcknowledge;
  std::map<std::string, Setting> mSettings;
  std::vector<std::string> mOrder;
  ULONG mDelayMs = 5;
};

}  // namespace tbhardware
