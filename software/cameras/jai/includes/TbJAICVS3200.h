// The JAI CV-S3200/3300: an analog colour camera whose picture reaches the device through its
// video decoder, so the class is a plain camera interface without Camera Link signals. Its
// picture controls go over the binary protocol of TbJAICVS3200Protocol.h; the manual gain is
// gain channel 2 and the mirror image the image flip.
//
// The constructor reads the camera and keeps the defaults of every setting whose read fails
// or whose answer lies outside the setting's set, so a configuration saved afterwards always
// loads again. Setters store, and with aUpdate also write at once.
#pragma once

#include "TbCameraInterface.h"

class TbCVS3200Page;
class TbJAICVS3200Protocol;

class TbJAICVS3200 : public TbCameraInterface {
 public:
  // The byte the protocol sends is the value; the page lists them in this order.
  enum ShutterSpeed : int {
    SHUTTER_SPEED_IRIS = 0,
    SHUTTER_SPEED_FLICKERLESS = 1,
    SHUTTER_SPEED_OFF = 2,
    SHUTTER_SPEED_125 = 3,
    SHUTTER_SPEED_250 = 4,
    SHUTTER_SPEED_500 = 5,
    SHUTTER_SPEED_1000 = 6,
    SHUTTER_SPEED_2000 = 7,
    SHUTTER_SPEED_4000 = 8,
    SHUTTER_SPEED_10000 = 9
  };
  enum Sensitivity : int {
    SENSITIVITY_MAX_2 = 0,
    SENSITIVITY_MAX_4 = 1,
    SENSITIVITY_MAX_8 = 2,
    SENSITIVITY_MAX_16 = 3,
    SENSITIVITY_MAX_32 = 4,
    SENSITIVITY_MAX_64 = 5,
    SENSITIVITY_OFF = 6
  };
  enum GainControl : int { AGC_12_DB = 0, AGC_24_DB = 1, AGC_OFF = 2, AGC_MANUAL = 3 };
  enum GammaCorrection : int { GAMMA_0_45 = 0, GAMMA_0_60 = 1, GAMMA_1_00 = 2 };
  enum WhiteBalanceMode : int { WB_AUTO = 0, WB_MANUAL = 1, WB_ONEPUSH = 2, WB_3200K = 3, WB_4600K = 4, WB_5200K = 5 };
  enum BackLightCompensation : int { BLC_OFF = 0, BLC_PATTERN1 = 1, BLC_PATTERN2 = 2, BLC_PATTERN3 = 3 };

  explicit TbJAICVS3200(TbGrabber* aGrabber);
  ~TbJAICVS3200() override;

  virtual ULONG SetShutterSpeed(ShutterSpeed aValue, bool aUpdate);
  virtual ULONG GetShutterSpeed(ShutterSpeed& aValue) const;
  virtual ULONG SetSensitivity(Sensitivity aValue, bool aUpdate);
  virtual ULONG GetSensitivity(Sensitivity& aValue) const;
  virtual ULONG SetAGC(GainControl aValue, bool aUpdate);
  virtual ULONG GetAGC(GainControl& aValue) const;
  virtual ULONG SetGammaCorrection(GammaCorrection aValue, bool aUpdate);
  virtual ULONG GetGammaCorrection(GammaCorrection& aValue) const;
  virtual ULONG SetIrisLevel(UCHAR aValue, bool aUpdate);
  virtual ULONG GetIrisLevel(UCHAR& aValue) const;
  virtual ULONG SetLuminance(UCHAR aValue, bool aUpdate);
  virtual ULONG GetLuminance(UCHAR& aValue) const;
  virtual ULONG SetWhiteBalanceMode(WhiteBalanceMode aValue, bool aUpdate);
  virtual ULONG GetWhiteBalanceMode(WhiteBalanceMode& aValue) const;
  virtual ULONG SetWhiteBalance(UCHAR aValue, bool aUpdate);
  virtual ULONG GetWhiteBalance(UCHAR& aValue) const;
  virtual ULONG SetBLC(BackLightCompensation aValue, bool aUpdate);
  virtual ULONG GetBLC(BackLightCompensation& aValue) const;
  virtual ULONG SetParameter(const TbString& aName, UCHAR aValue);

  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  using TbCameraInterface::GetParameter;
  using TbCameraInterface::SetParameter;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  // The settings' sets: the largest value of each.
  static constexpr int MAX_SHUTTER_SPEED = 9;
  static constexpr int MAX_SENSITIVITY = 6;
  static constexpr int MAX_AGC = 3;
  static constexpr int MAX_GAMMA = 2;
  static constexpr int MAX_LEVEL = 18;  // iris and white balance
  static constexpr int MAX_WHITE_BALANCE_MODE = 5;
  static constexpr int MAX_BLC = 3;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  void ReadCamera();

  ShutterSpeed mShutterSpeed;
  Sensitivity mSensitivity;
  GainControl mGainControl;
  GammaCorrection mGammaCorrection;
  UCHAR mIrisLevel;
  UCHAR mLuminance;
  WhiteBalanceMode mWhiteBalanceMode;
  UCHAR mWhiteBalance;
  BackLightCompensation mBLC;
  TbJAICVS3200Protocol* mProtocol;
  TbCVS3200Page* mPage;
};
