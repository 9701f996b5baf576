// A Volmo camera speaking the Volmo ASCII commands at 8N1, 9600 baud. A command is a mnemonic
// and its arguments separated by blanks, ending with "\r"; every answer ends with the prompt
// '>': "OK>" after a command the camera took, "Error: <reason>\r\n>" after one it refused
// (unknown mnemonic, wrong count of arguments, a value outside its range). A lone "\r" is
// answered with the prompt alone.
//
// The commands every Volmo ASCII camera has (its command list):
//
// | command        | meaning                                   | answer                                |
// |----------------|-------------------------------------------|---------------------------------------|
// | gcm            | camera model                              | "Camera Model: <model>\r\nOK>"        |
// | gcs            | camera serial number                      | "Camera Serial Number: <text>\r\nOK>" |
// | vt             | temperature in °C                         | "Camera Temperature: <t>\r\nOK>"      |
// | gcp            | every setting, one "<key>: <value>" line  | the lines, then "OK>"                 |
// | rc             | reset to the power-on settings            | "OK>"                                 |
// | cag <tap> <v>  | automatic gain calibration, tap 0 (all), 1 or 2, target 1 to 1023 | "OK>" once done (1.5 s) |
// | cao <tap> <v>  | automatic offset calibration, the same    | "OK>" once done (1.5 s)               |
//
// A model adds its settings (AddSetting): a mnemonic that sets it, the key of its dump line,
// its range, the decimals it shows and its power-on value; a setting per tap takes the tap
// (1 or 2) first and its dump line lists both taps four blanks apart; a pair setting takes two
// values at once. A setting may take only some values of its range (Only) and show its values
// in a form of its own (ShowAs). Tests preset the camera's state (Preset, bypassing the
// ranges) and read it back (Value).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletVolmoAsciiCamera : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-9600";
  static constexpr ULONG CALIBRATION_MS = 1500;

  // A setting's value (tap 1 or 2 for a setting per tap, 0 otherwise); NaN for none.
  double Value(const std::string& aMnemonic, int aTap = 0) const;
  void Preset(const std::string& aMnemonic, double aValue, int aTap = 0);
  // How often each calibration ran, and the last one's tap and target.
  ULONG CountCalibrations(const std::string& aMnemonic) const;
  // The commands it received, each without its "\r".
  std::vector<std::string> GetCommands() const { return GetFrameTexts(1); }
  // The time the camera takes before it answers (default 5 ms).
  void SetAnswerDelay(ULONG aDelayMs);
  void SetTemperature(const std::string& aText);

 protected:
  VidletVolmoAsciiCamera(std::string aModel, std::string aSerial);

  enum class Form { SINGLE, PER_TAP, PAIR };
  void AddSetting(const std::string& aMnemonic, const std::string& aKey, bool aPerTap, double aMinimum,
                  double aMaximum, int aDecimals, double aValue);
  void AddSetting(const std::string& aMnemonic, const std::string& aKey, Form aForm, double aMinimum, double aMaximum,
                  int aDecimals, double aValue);
  // The values a setting takes within its range.
  void Only(const std::string& aMnemonic, std::vector<double> aValues);
  // How a setting's dump line shows its values (both taps or both values of a pair).
  void ShowAs(const std::string& aMnemonic, std::function<std::string(double, double)> aShow);
  // A setting per tap with aTaps taps (2 by default), its dump line's values aGap apart.
  void SetTaps(const std::string& aMnemonic, int aTaps, const std::string& aGap);
  // A setting's value with mLock held (OnFrame, ExtraLines).
  double Held(const std::string& aMnemonic, int aTap = 0) const;
  // Dump lines a model shows beside its settings' own (a setting with an empty key has none).
  virtual std::string ExtraLines() const { return {}; }

  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  struct Setting {
    std::string mKey;
    Form mForm = Form::SINGLE;
    std::vector<double> mOnly;
    std::function<std::string(double, double)> mShow;
    double mMinimum = 0.0;
    double mMaximum = 0.0;
    int mDecimals = 0;
    double mPowerOn = 0.0;
    double mValues[4] = {0.0, 0.0, 0.0, 0.0};
    int mTaps = 2;
    std::string mGap = "    ";
  };
  std::string Answer(const std::string& aCommand, ULONG& aDelayMs);
  std::string Dump() const;
  std::string Shown(const Setting& aSetting, int aTap) const;

  std::string mModel;
  std::string mSerial;
  std::string mTemperature = "38.5";
  std::vector<std::string> mOrder;
  std::map<std::string, Setting> mSettings;
  std::map<std::string, ULONG> mCalibrations;
  ULONG mDelayMs = 5;
};

}  // namespace tbhardware
