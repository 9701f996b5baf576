// The Fairchild line-scan cameras at 8N1, 38400 baud. A command is two lines, each ended by a
// carriage return: the three-letter mnemonic, then its decimal argument or arguments separated
// by one blank ("SGN\r" "2 400\r"). A setting is taken silently; a mnemonic the camera does not
// have, an argument line without a mnemonic before it, or a value outside the range is ignored
// (the camera answers nothing to settings). "GDN" n answers the converter's value as one
// decimal line ("512\r"); "RSS" (one line) restores the power-on values.
//
// From the camera's description: command table (the ranges where the camera's description
// gives them only through the PC side's settings are those):
//   SSM  synchronisation mode code 1 .. 4          both
//   SLR  line rate                                  both (Osprey 2K 25 .. 45000, 4K 25 .. 23800,
//                                                         Owl 204 .. 38610)
//   SCM  correction mode 1 .. 6                      both, power-on 5
//   LED  LED colour 0 .. 3                           both
//   STP  test pattern 0 .. 6                         both
//   TDI  TDI stages 1 .. 5                           Osprey, power-on 5
//   SGN  channel 0 .. 3, gain 0 .. 1023              Osprey
//   SON  channel 0 .. 3, offset 0 .. 255             Osprey
//   SBS  bit shifting 0 .. 2                         Owl
//   SIT  integration time 20 .. 4900                 Owl
//   SDN  converter 1 .. 8, value 0 .. 1023           Owl
//   GDN  converter 1 .. 8, answered "<value>\r"      Owl
// The answer delay is 5 ms by default.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletFairchildCamera : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-38400";
  static constexpr long MISSING = -1;

  enum class Kind { Osprey2K, Osprey4K, Owl };
  explicit VidletFairchildCamera(Kind aKind);

  // A one-value setting's value (MISSING when never set and without a power-on value).
  long Value(const std::string& aMnemonic) const;
  // A channel's gain ("SGN") or offset ("SON") of the Osprey.
  long Channel(const std::string& aMnemonic, int aChannel) const;
  // A converter of the Owl; Preset gives it a value the camera holds.
  long Converter(int aNumber) const;
  void PresetConverter(int aNumber, long aValue);
  int CountResets() const;
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  struct Range {
    long mMinimum;
    long mMaximum;
    int mValues;
  };
  void PowerOn();
  void Take(const std::string& aMnemonic, const std::string& aArguments, VidletReply& aReply);

  Kind mKind;
  std::map<std::string, Range> mCommands;
  std::map<std::string, long> mValues;
  std::map<std::pair<std::string, long>, long> mPairs;
  std::string mPending;
  int mResets = 0;
  ULONG mDelayMs = 5;
};

class VidletFairchildOsprey2KModel : public VidletFairchildCamera {
 public:
  static constexpr const char* NAME = "Fairchild Osprey 2K";
  VidletFairchildOsprey2KModel() : VidletFairchildCamera(Kind::Osprey2K) {}
};

class VidletFairchildOsprey4KModel : public VidletFairchildCamera {
 public:
  static constexpr const char* NAME = "Fairchild Osprey 4K";
  VidletFairchildOsprey4KModel() : VidletFairchildCamera(Kind::Osprey4K) {}
};

class VidletFairchildOwlModel : public VidletFairchildCamera {
 public:
  static constexpr const char* NAME = "Fairchild Owl";
  VidletFairchildOwlModel() : VidletFairchildCamera(Kind::Owl) {}
};

}  // namespace tbhardware
