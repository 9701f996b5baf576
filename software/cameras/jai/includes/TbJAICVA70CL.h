// The JAI CV-A10CL (monochrome) and CV-A70CL (Bayer colour): Camera Link area cameras with one
// 8- or 10-bit tap and one JAI ASCII command set (automatic gain control, gamma, partial scan,
// smearless mode, binning on the monochrome model). Settings go as whole commands
// (TbJAIAscii.h, WriteSetting and ReadSetting), the answer queue emptied before each.
//
// The constructor reads the camera and passes over every query that fails; the setters only
// store, LocalUpdate writes everything. Exposures convert so that a camera value read and
// written back stays the same.
#pragma once

#include "TbCameraLink.h"

class TbCVA70CLPage;

class TbJAICVA70CL : public TbCameraLink {
 public:
  enum TriggerInput : int { CAMERA_LINK_CC1 = 0, HIROSE_CONNECTOR = 1 };
  enum Polarity : int { POSITIVE = 0, NEGATIVE = 1 };
  enum TriggerMode : int { TRIGGER_MODE_NORMAL = 0, TRIGGER_MODE_SENSOR_GATE = 1, TRIGGER_MODE_RESTART_CONT = 2 };
  enum ShutterMode : int {
    SHUTTER_MODE_NORMAL = 0,
    SHUTTER_MODE_PROGRAMMABLE_EXPOSURE = 1,
    SHUTTER_MODE_AUTO = 2
  };
  enum ShutterSpeed : int {
    SHUTTER_SPEED_OFF = 0,
    SHUTTER_SPEED_100 = 1,
    SHUTTER_SPEED_120 = 2,
    SHUTTER_SPEED_250 = 3,
    SHUTTER_SPEED_500 = 4,
    SHUTTER_SPEED_1000 = 5,
    SHUTTER_SPEED_2000 = 6,
    SHUTTER_SPEED_4000 = 7,
    SHUTTER_SPEED_8000 = 8,
    SHUTTER_SPEED_15000 = 9,
    SHUTTER_SPEED_25000 = 10,
    SHUTTER_SPEED_75000 = 11,
    SHUTTER_SPEED_100000 = 12,
    SHUTTER_SPEED_150000 = 13,
    SHUTTER_SPEED_300000 = 14
  };
  enum ScanMode : int { SCAN_MODE_FULL = 0, SCAN_MODE_HALF = 1, SCAN_MODE_QUARTER = 2, SCAN_MODE_EIGHT = 3 };
  enum GammaSelect : int { GAMMA_OFF_1 = 0, GAMMA_ON_0_45 = 1 };
  enum GainSelect : int { GAIN_MANUAL = 0, GAIN_AGC = 1 };

  TbJAICVA70CL(TbGrabber* aGrabber, bool aBayer);
  ~TbJAICVA70CL() override;

 protected:
  virtual bool IsBayerVersion() const;

 public:
  virtual ULONG SetSmearless(bool aValue);
  virtual ULONG GetSmearless(bool& aValue) const;
  virtual ULONG SetTriggerMode(TriggerMode aValue);
  virtual ULONG GetTriggerMode(TriggerMode& aValue) const;
  virtual ULONG SetTriggerInput(TriggerInput aValue);
  virtual ULONG GetTriggerInput(TriggerInput& aValue) const;
  virtual ULONG SetTriggerPolarity(Polarity aValue);
  virtual ULONG GetTriggerPolarity(Polarity& aValue) const;
  virtual ULONG SetShutterMode(ShutterMode aValue);
  virtual ULONG GetShutterMode(ShutterMode& aValue) const;
  virtual ULONG SetShutterSpeed(ShutterSpeed aValue, bool aSendNow);
  virtual ULONG GetShutterSpeed(ShutterSpeed& aValue) const;
  virtual ULONG SetScanMode(ScanMode aValue);
  virtual ULONG GetScanMode(ScanMode& aValue) const;
  virtual ULONG SetGammaSelect(GammaSelect aValue);
  virtual ULONG GetGammaSelect(GammaSelect& aValue) const;
  virtual ULONG SetGainSelect(GainSelect aValue);
  virtual ULONG GetGainSelect(GainSelect& aValue) const;
  virtual ULONG SetAGCReference(USHORT aValue);
  virtual ULONG GetAGCReference(USHORT& aValue) const;
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG OnApply(void* aPropertyPage) override;

  // The trigger table: the camera's TR answer (restart-continuous reads back as 10, as it is
  // written, or as 4) to the synchronisation mode and trigger mode; and the TR value written
  // for them (-1: none). The page's "Mode" item is the row: 0 to 3 the TR value, 4 the
  // restart-continuous row.
  static void SettingsOfTR(int aTR, ULONG& aSynchronizationMode, TriggerMode& aTriggerMode);
  static int TROf(ULONG aSynchronizationMode, int aTriggerMode);
  static int ItemOfTR(int aTR) { return aTR == TR_RESTART_CONT ? 4 : aTR; }
  static int TROfItem(int aItem) { return aItem == 4 ? TR_RESTART_CONT : aItem; }
  // Exposure in µs of a PE value (at least aMinimum), and the PE value sent for an exposure:
  // the largest whose exposure does not exceed it.
  static ULONG ExposureOfPE(LONGLONG aPE, ULONG aMinimum);
  static ULONG PEOfExposure(ULONG aExposure);

  static constexpr int TR_RESTART_CONT = 10;
  static constexpr USHORT AGC_REFERENCE_MIN = 1;
  static constexpr USHORT AGC_REFERENCE_MAX = 1023;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  void ReadCamera();
  const TbString& ElementKey() const;

  bool mSmearless;
  TriggerInput mTriggerInput;
  Polarity mTriggerPolarity;
  TriggerMode mTriggerMode;
  ShutterMode mShutterMode;
  ShutterSpeed mShutterSpeed;
  ScanMode mScanMode;
  GammaSelect mGammaSelect;
  GainSelect mGainSelect;
  USHORT mAGCReference;
  TbCVA70CLPage* mPage;
};
