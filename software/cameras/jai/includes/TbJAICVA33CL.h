// The JAI CV-A33CL: a Camera Link area camera with one 8- or 10-bit tap, driven through the
// JAI ASCII commands (TbJAIAscii.h). Beside the standard settings it has automatic
// triggering, trigger input and polarity, shutter mode and speed, exposure in lines of
// 16.8 µs, the window commands WS, WX, WY, WW, WH and a sensor calibration.
//
// The setters only store; LocalUpdate writes everything to the camera (SetShutterSpeed with
// aSendNow and CalibrateSensor send at once). The constructor reads the camera and stops at the
// first query that fails, leaving its error recorded.
//
// Exposure and line counts convert in whole numbers (tenths of a microsecond), so a value read
// from the camera and written back gives the same line count.
#pragma once

#include "TbCameraLink.h"

class TbCVA33CLPage;

class TbJAICVA33CL : public TbCameraLink {
 public:
  enum TriggerInput : int { CAMERA_LINK_CC1 = 0, HIROSE_CONNECTOR = 1 };
  enum Polarity : int { POSITIVE = 0, NEGATIVE = 1 };
  enum ShutterMode : int { SHUTTER_MODE_NORMAL = 0, SHUTTER_MODE_PROGRAMMABLE_EXPOSURE = 1 };
  enum ShutterSpeed : int {
    SHUTTER_SPEED_OFF = 0,
    SHUTTER_SPEED_250 = 1,
    SHUTTER_SPEED_500 = 2,
    SHUTTER_SPEED_1000 = 3,
    SHUTTER_SPEED_2000 = 4,
    SHUTTER_SPEED_5000 = 5,
    SHUTTER_SPEED_10000 = 6,
    SHUTTER_SPEED_20000 = 7
  };

  explicit TbJAICVA33CL(TbGrabber* aGrabber);
  ~TbJAICVA33CL() override;

  virtual ULONG SetAutoTriggerMode(bool aValue);
  virtual ULONG GetAutoTriggerMode(bool& aValue) const;
  virtual ULONG SetAutoTriggerValue(USHORT aValue);
  virtual ULONG GetAutoTriggerValue(USHORT& aValue) const;
  virtual ULONG SetTriggerInput(TriggerInput aValue);
  virtual ULONG GetTriggerInput(TriggerInput& aValue) const;
  virtual ULONG SetTriggerPolarity(Polarity aValue);
  virtual ULONG GetTriggerPolarity(Polarity& aValue) const;
  virtual ULONG SetShutterMode(ShutterMode aValue);
  virtual ULONG GetShutterMode(ShutterMode& aValue) const;
  virtual ULONG SetShutterSpeed(ShutterSpeed aValue, bool aSendNow);
  virtual ULONG GetShutterSpeed(ShutterSpeed& aValue) const;
  virtual ULONG CalibrateSensor() const;
  virtual ULONG GetVendor(TbString& aVendor) const;
  virtual ULONG GetCameraModel(TbString& aModel) const;
  virtual ULONG GetProductID(TbString& aProductID) const;
  virtual ULONG GetSerialNumber(TbString& aSerialNumber) const;
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);

  ULONG ResetCamera() override;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  ULONG OnApply(void* aPropertyPage) override;

  // The trigger table: the camera's TR value for a synchronisation mode and auto trigger, and
  // back; the page's "Mode" item is the TR value.
  static int TriggerModeOf(ULONG aSynchronizationMode, bool aAutoTrigger);
  static void SettingsOfTriggerMode(int aTriggerMode, ULONG& aSynchronizationMode, bool& aAutoTrigger);
  // Exposure in µs from a line count (limited to the model's range), and the line count sent
  // for an exposure (raised to the next whole line).
  static ULONG ExposureOfLines(LONGLONG aLines, ULONG aMinimum, ULONG aMaximum);
  static ULONG LinesOfExposure(ULONG aExposure);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG SendBytes(const char* aText, UINT aCount) const;
  ULONG SendSetCommand(const char* aText, UINT aCount) const;
  ULONG SendQueryCommand(const char* aText, UINT aCount, int& aValue) const;
  // Sends "<aCommand>=<aValue>\r\n" as one setting.
  ULONG SendSetting(const char* aCommand, LONGLONG aValue) const;
  ULONG ReadCamera();
  ULONG TextQuery(const char* aCommand, TbString& aText) const;

  bool mAutoTriggerMode;
  USHORT mAutoTriggerValue;
  TriggerInput mTriggerInput;
  Polarity mTriggerPolarity;
  ShutterMode mShutterMode;
  ShutterSpeed mShutterSpeed;
  TbCVA33CLPage* mPage;
};
