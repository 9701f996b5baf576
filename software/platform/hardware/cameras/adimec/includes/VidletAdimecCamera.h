// An Adimec camera speaking the "@" commands at 8N1, 57600 baud. A frame is "@", a mnemonic
// of capital letters, its arguments and a carriage return: "@GA2\r" sets, "@GA?\r" asks. The
// camera acknowledges every frame it takes with 0x06 and answers a query after that with
// "@<values separated by ;>\r"; "@ID?\r" is answered with the identification text. A frame the
// model does not know, or values outside a setting's ranges, are refused with 0x15.
//
// The models are "Adimec 1000m", "Adimec 2000m", "Adimec 1600m" and "Adimec 4000m", registered by
// name. "@OP4;n" sets the test pattern n, "@LC" resets the camera to its power-on settings. The
// 1600m and 4000m correct defect pixels ("@DPE"); the 1600m keeps a table of them, "@DP?0"
// answering their count and "@DP?n" the n-th pixel as "x;y".
//
// From the camera's description: the frames follow its wire format table, the mnemonics its
// commands and queries table.
#pragma once

#include <map>
#include <string>
#include <vector>
#include <utility>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletAdimecCamera : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-57600";
  static constexpr const char* ADIMEC_1000M = "Adimec 1000m";
  static constexpr const char* ADIMEC_2000M = "Adimec 2000m";
  static constexpr UCHAR ACK = 0x06;
  static constexpr UCHAR NAK = 0x15;

  static constexpr const char* ADIMEC_1600M = "Adimec 1600m";
  static constexpr const char* ADIMEC_4000M = "Adimec 4000m";
  enum class Kind { M1000, M2000, M1600, M4000 };

  // A 1000m (false) or 2000m (true) with its power-on settings.
  explicit VidletAdimecCamera(bool a2000m);
  explicit VidletAdimecCamera(Kind aKind);

  // A setting's values (empty for a mnemonic the camera does not have).
  std::vector<int> Values(const std::string& aMnemonic) const;
  void Preset(const std::string& aMnemonic, const std::vector<int>& aValues);
  void SetIdentification(const std::string& aText);
  // The 1600m's defect pixels, in table order from index 1.
  void SetDefectPixels(const std::vector<std::pair<int, int>>& aPixels);
  ULONG CountResets() const;
  // The time from a frame to its acknowledge, and from the acknowledge to a query's reply
  // (default 3 ms and 8 ms).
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

  Kind mKind;
  std::vector<std::pair<int, int>> mDefectPixels;
  std::map<std::string, Setting> mSettings;
  std::string mIdentification;
  ULONG mResets = 0;
  ULONG mAcknowledgeMs = 3;
  ULONG mReplyMs = 8;
};

}  // namespace tbhardware
