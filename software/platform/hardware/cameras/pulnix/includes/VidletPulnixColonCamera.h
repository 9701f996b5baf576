// A Pulnix TM-4000 family camera (the models with a Vidlet inside) speaking the colon protocol
// at 8N1, 9600 baud: commands begin with ":" and end with "\r"; the camera acknowledges a
// command it takes with ":o" and refuses any other with ":e" (nothing changes). A query's
// answer follows its acknowledgement.
//
// | command            | meaning                                         | range          |
// |--------------------|-------------------------------------------------|----------------|
// | MGA=hhh, MGB=hhh   | gain of channel A, B (three hexadecimal digits) | 0 to 767       |
// | VRA=hhh, VRB=hhh   | offset of channel A, B                          | 0 to 511       |
// | MSH=d              | manual shutter, dial d                          | 0 to 9         |
// | ASH=d              | asynchronous shutter, dial d (9: pulse width)   | 0 to 9         |
// | DSH=hhh            | direct shutter value                            | 0 to 2079      |
// | TPTNd, SLUTd       | test pattern, negative look-up table            | 0 to 1         |
// | LINR, GM45         | linear look-up table, gamma 0.45                |                |
// | KNEE=xxyyXXYY      | knee look-up table (four two-digit hex values)  |                |
// | SMDc               | scan mode: A full, B half, C quarter, D eighth  | A to D         |
// | EABL, DABL         | automatic gain channel balance on, off          |                |
// | EACL, DACL         | automatic calibration on, off                   |                |
// | VDOC               | video output configuration (counted)            |                |
// | MGA?, MGB?         | "GAhhh\r", "GBhhh\r"                            |                |
// | VRA?, VRB?         | "VAhhh\r", "VBhhh\r"                            |                |
// | ABL?, ACL?         | "ABd\r", "ACd\r"                                |                |
// | SHR?               | "<M, A or D>S<value in hex>\r"                  |                |
// | LUT?               | "TBA-LN\r", "TBA-GM\r" or "TBA-KNxxyyXXYY\r"    |                |
// | SMD?               | "MDc\r"                                         |                |
//
// A one-tap model has no channel B: its B commands are refused. Tests preset the camera's
// state (also outside the ranges the PC sends) and read it back.
#pragma once

#include <string>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletPulnixColonCamera : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-9600";
  static constexpr const char* NAME_TWO_TAPS = "Pulnix TM-4000GE";
  static constexpr const char* NAME_ONE_TAP = "Pulnix TM-1405GE";

  struct State {
    int mGain[2] = {0x100, 0x100};
    int mOffset[2] = {0x40, 0x40};
    bool mAutoGainBalance = false;
    bool mAutoCalibration = false;
    char mShutterMode = 'M';  // M manual, A asynchronous, D direct
    int mShutterValue = 0;
    char mLookUpTable = 'L';  // L linear, G gamma 0.45, K knee
    int mKnees[4] = {0, 0, 255, 255};
    bool mNegativeLUT = false;
    bool mTestPattern = false;
    char mScanMode = 'A';
    int mVideoOutputConfigurations = 0;
  };

  // What a GE model's built-in Vidlet delivers: its image, taps, pixel type and the sub-module
  // of the device it reports.
  struct Profile {
    int mSizeX = 2048;
    int mSizeY = 2048;
    int mTaps = 2;
    int mBits = 8;
    bool mColour = false;
    UCHAR mSubModule = 9;
    LONGLONG mPixelType = 0x10001;
  };

  explicit VidletPulnixColonCamera(int aTaps = 2);
  explicit VidletPulnixColonCamera(const Profile& aProfile);

  const Profile& GetProfile() const { return mProfile; }

  State GetState() const;
  void Preset(const State& aState);
  // The commands it received, each without ":" and "\r".
  std::vector<std::string> GetCommands() const;
  // The time the camera takes before it answers (default 5 ms).
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  // The answer after ":o", or false when the camera refuses the command.
  bool Apply(const std::string& aCommand, std::string& aAnswer);

  int mTaps;
  Profile mProfile;
  State mState;
  ULONG mDelayMs = 5;
};

}  // namespace tbhardware
