// An Adimec camera speaking the "@" commands at 8N1, 57600 baud. A frame is "@", a mnemonic
// of capital letters, its arguments and a carriage return: "@GA2\r" sets, "@GA?\r" asks. The
// camera acknowledges every frame it takes with 0x06 and answers a query after that with
// "@<values separated by ;>\r"; "@ID?\r" is answered with the identification text. A frame the
// model does not know, or values outside a setting's ranges, are refused with 0x15.
//
// The models are "Adimec 1000m" and "Adimec 2000m", registered by name. "@OP4;n" sets the test
// pattern n, "@LC" resets the camera to its power-on settings.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletAdimecCamera : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-57600";
  static constexpr const char* ADIMEC_1000M = "Adimec 1000m";
  static constexpr const char* ADIMEC_2000M = "Adimec 2000m";
  static constexpr UCHAR ACK = 0x06;
  static constexpr UCHAR NAK = 0x15;

  // A 1000m (false) or 2000m (true) with its power-on settings.
  explicit VidletAdimecCamera(bool a2000m);

  // A setting's values (empty for a mnemonic the camera does not have).
  std::vector<int> Values(const std::string& aMnemonic) const;
  void Preset(const std::string& aMnemonic, const std::vector<int>& aValues);
  void SetIdentification(const std::string& aText);
  ULONG CountResets() const;
  // The time from a frame to its acknowledge, and from the acknowledge to a query's reply.
  void SetDelays(ULONG aAcknowledgeMs, ULONG aReplyMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  struct Setting {
    std::vector<int> mMinimum;
    std::vector<int> mMaximum;
    std::vector<int> mValues;
  };
  void AddSetting(const std::string& aMnemonic, std::vector<int> aMinimum, std::vector<int> aMaximum,
                  std::vector<int> aValues);
  bool Take(const std::string& aMnemonic, const std::string& aArguments);
  void PowerOn();

  bool m2000m;
  std::map<std::string, Setting> mSettings;
  std::string mIdentification;
  ULONG mResets = 0;
  ULONG mAcknowledgeMs = 1;
  ULONG mReplyMs = 3;
};

}  // namespace tbhardware
