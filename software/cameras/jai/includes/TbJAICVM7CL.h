// The JAI CV-M4+CL (monochrome) and CV-M7+CL (Bayer colour): Camera Link area cameras of 1392
// by 1040 pixels with one 10-bit tap, driven through JAI ASCII commands sent whole
// (TbJAIAscii.h), the answer queue emptied before each command. One class serves both; the
// models differ in their limits, and the colour model alone has a Bayer filter (GRBG, the
// layout of its Bayer pixel types) and starts with the normalised Bayer pixel type.
//
// The creators build a camera under one gate, since the limits the constructor takes are
// handed over in a static. The constructor passes over every query that fails.
#pragma once

#include "TbCameraLink.h"

class TbCVM7CLPage;

class TbJAICVM7CL : public TbCameraLink {
 public:
  enum ShutterMode : int { SHUTTER_MODE_NORMAL = 0, SHUTTER_MODE_PROGRAMMABLE_EXPOSURE = 1 };
  enum ShutterSpeed : int {
    SHUTTER_SPEED_OFF = 0,
    SHUTTER_SPEED_50 = 1,
    SHUTTER_SPEED_100 = 2,
    SHUTTER_SPEED_200 = 3,
    SHUTTER_SPEED_400 = 4,
    SHUTTER_SPEED_800 = 5,
    SHUTTER_SPEED_1500 = 6,
    SHUTTER_SPEED_3000 = 7,
    SHUTTER_SPEED_5500 = 8,
    SHUTTER_SPEED_10000 = 9
  };
  enum ScanMode : int { SCAN_MODE_FULL = 0, SCAN_MODE_HALF = 1, SCAN_MODE_QUARTER = 2, SCAN_MODE_EIGHT = 3 };
  enum Polarity : int { POSITIVE = 0, NEGATIVE = 1 };
  enum TriggerInput : int { HIROSE_CONNECTOR = 0, CAMERA_LINK_CC1 = 1 };
  enum SignalOutput : int { OUTPUT_EEN = 1, OUTPUT_SYNC = 0, OUTPUT_OFF = 2 };
  enum class Model { CV_M4, CV_M7 };

  // What the model's creator does: the camera built under the creation gate with the model's
  // limits; the colour model then takes its Bayer pixel type.
  static TbJAICVM7CL* Create(TbGrabber* aGrabber, Model aModel);
  // Builds a camera with the limits the creation gate hands over (the CV-M4+CL's when none).
  explicit TbJAICVM7CL(TbGrabber* aGrabber);
  ~TbJAICVM7CL() override;

  virtual ULONG SetExternalGain(bool aValue);
  virtual ULONG GetExternalGain(bool& aValue) const;
  virtual ULONG SetSmearless(bool aValue);
  virtual ULONG GetSmearless(bool& aValue) const;
  virtual ULONG SetTriggerInput(TriggerInput aValue);
  virtual ULONG GetTriggerInput(TriggerInput& aValue) const;
  virtual ULONG SetFrameDelayReadout(bool aValue);
  virtual ULONG GetFrameDelayReadout(bool& aValue) const;
  virtual ULONG SetMultipleShutter(bool aValue);
  virtual ULONG GetMultipleShutter(bool& aValue) const;
  virtual ULONG SetTriggerPolarity(Polarity aValue);
  virtual ULONG GetTriggerPolarity(Polarity& aValue) const;
  virtual ULONG SetEENPolarity(Polarity aValue);
  virtual ULONG GetEENPolarity(Polarity& aValue) const;
  virtual ULONG SetShutterMode(ShutterMode aValue);
  virtual ULONG GetShutterMode(ShutterMode& aValue) const;
  virtual ULONG SetShutterSpeed(ShutterSpeed aValue, bool aSendNow);
  virtual ULONG GetShutterSpeed(ShutterSpeed& aValue) const;
  virtual ULONG SetSignalOutput(SignalOutput aValue);
  virtual ULONG GetSignalOutput(SignalOutput& aValue) const;
  virtual ULONG SetScanMode(ScanMode aValue);
  virtual ULONG GetScanMode(ScanMode& aValue) const;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG OnApply(void* aPropertyPage) override;

  bool IsColour() const { return mColour; }
  // The trigger table: TR (the page's item) to the synchronisation mode and frame delay
  // readout, and back.
  static void SettingsOfTR(int aTR, ULONG& aSynchronizationMode, bool& aFrameDelayReadout);
  static int TROf(ULONG aSynchronizationMode, bool aFrameDelayReadout);
  // Exposure in µs of a PE value ((PE + 2.5) × 39.3, at least aMinimum), and the PE value sent
  // for an exposure: the largest whose exposure does not exceed it.
  static ULONG ExposureOfPE(LONGLONG aPE, ULONG aMinimum);
  static ULONG PEOfExposure(ULONG aExposure);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  void ReadCamera();

  bool mExternalGain;
  bool mSmearless;
  TriggerInput mTriggerInput;
  bool mFrameDelayReadout;
  bool mMultipleShutter;
  Polarity mTriggerPolarity;
  Polarity mEENPolarity;
  ShutterMode mShutterMode;
  ShutterSpeed mShutterSpeed;
  SignalOutput mSignalOutput;
  ScanMode mScanMode;
  bool mColour;
  TbCVM7CLPage* mPage;
};
