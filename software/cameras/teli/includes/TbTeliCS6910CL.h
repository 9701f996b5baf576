// The Teli CS 6910CL, a colour area Camera Link camera on one tap, driven through its 8-bit
// registers (TbTeliRegister.h). Besides the standard parameters the object keeps automatic
// exposure (on, area, lock), gamma, aperture and white balance (mode, temperature) in members.
// The constructor reads the camera; an update writes every register and then the apply
// register, pausing an acquisition that runs on the main channel around it.
#pragma once

#include "TbCameraLink.h"
#include "TbChannel.h"
#include "TbString.h"

class TbImageBuffer;
class TbTeli6910CLPage;

class TbTeliCS6910CL : public TbCameraLink {
 public:
  enum Gamma : int {
    GAMMA_045, GAMMA_100, GAMMA_USER_0, GAMMA_USER_1, GAMMA_SAMPLE_1, GAMMA_SAMPLE_2, GAMMA_SAMPLE_3, GAMMA_SAMPLE_4
  };
  enum Aperture : int { APERTURE_OFF, APERTURE_SOFT, APERTURE_NORMAL, APERTURE_HARD, APERTURE_4, APERTURE_5,
                        APERTURE_6, APERTURE_7 };
  enum WBMode : int { WB_MANUAL, WB_AUTOMATIC, WB_ONE_PUSH };
  enum WBTemperature : int { WB_3000K, WB_3700K, WB_4000K, WB_4500K, WB_5500K, WB_6500K, WB_TEMPERATURE_MANUAL };

  // The gain channels: the gain of index i is camera parameter 0x40 + i.
  static const USHORT sMainGainIndex;
  static const USHORT sWBManualRedGainIndex;
  static const USHORT sWBManualBlueGainIndex;
  // The smallest main gain the page applies.
  static constexpr LONG GAIN_FLOOR = 47;

  explicit TbTeliCS6910CL(TbGrabber* aGrabber);
  ~TbTeliCS6910CL() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  // Both start forms remember the channel, buffer and flags, so an update can resume the grab.
  ULONG StartGrabbing(const TbChannel& aChannel, TbImageBuffer& aBuffer, ULONG aFlags) override;
  virtual ULONG StartGrabbing(const TbChannel& aChannel, TbImageBuffer& aBuffer);
  virtual ULONG SetAutomaticExposure(bool aValue);
  virtual ULONG GetAutomaticExposure(bool& aValue) const;
  virtual ULONG SetAutomaticExposureArea(UCHAR aValue);
  virtual ULONG GetAutomaticExposureArea(UCHAR& aValue) const;
  virtual ULONG SetAutomaticExposureLock(bool aValue);
  virtual ULONG GetAutomaticExposureLock(bool& aValue) const;
  virtual ULONG SetGammaCorrection(Gamma aValue);
  virtual ULONG GetGammaCorrection(Gamma& aValue) const;
  virtual ULONG SetAperture(Aperture aValue);
  virtual ULONG GetAperture(Aperture& aValue) const;
  virtual ULONG SetWhiteBalanceMode(WBMode aValue);
  virtual ULONG GetWhiteBalanceMode(WBMode& aValue) const;
  virtual ULONG SetWhiteBalanceTemperature(WBTemperature aValue);
  virtual ULONG GetWhiteBalanceTemperature(WBTemperature& aValue) const;
  virtual ULONG DoOnePushWhiteBalance() const;

  static TbCameraLimits Limits();

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  void ReadSettings();
  // The register writes of an update, in order, the binning parameters made consistent first.
  ULONG WriteSettings() const;

  bool mAutomaticExposure;
  UCHAR mAutomaticExposureArea;
  bool mAutomaticExposureLock;
  Gamma mGamma;
  Aperture mAperture;
  WBMode mWBMode;
  WBTemperature mWBTemperature;
  TbImageBuffer* mBuffer;
  TbChannel mChannel;
  ULONG mFlags;
  TbTeli6910CLPage* mPage;
};
