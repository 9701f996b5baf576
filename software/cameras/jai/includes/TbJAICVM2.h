// The JAI CV-M2: a Camera Link area camera of up to 1708 x 1216 pixels with one or two taps
// and 8- or 10-bit output, driven through JAI ASCII commands sent byte by byte (TbJAIAscii.h).
// Beside the standard settings it has shutter modes and speeds, five EPS burst shutter times,
// partial scan, the camera's trigger modes, sensor gate, LVAL-synchronous accumulation, gamma,
// knee, four level settings on the gain channels (1 gain master, 2 gain R fine, 3 black level
// master, 4 black level fine), the rear potentiometer gain and auto dual adjust.
//
// Times are in nanoseconds and count in lines of the camera (47.9 µs with one tap, 27.3 µs
// with two): a time of L lines is (L + 0.5) lines, computed in whole numbers, and a time is
// sent as the lines it holds, so a value read and written back keeps its line count.
#pragma once

#include "TbCameraLink.h"

class TbCVM2Page;

class TbJAICVM2 : public TbCameraLink {
 public:
  enum ShutterMode : int { SHUTTER_MODE_NORMAL = 0, SHUTTER_MODE_PROGRAMMABLE_EXPOSURE = 1 };
  enum ShutterSpeed : int {
    SHUTTER_SPEED_OFF = 0,
    SHUTTER_SPEED_1_60 = 1,
    SHUTTER_SPEED_1_120 = 2,
    SHUTTER_SPEED_1_250 = 3,
    SHUTTER_SPEED_1_500 = 4,
    SHUTTER_SPEED_1_1000 = 5,
    SHUTTER_SPEED_1_2000 = 6,
    SHUTTER_SPEED_1_4000 = 7,
    SHUTTER_SPEED_1_8000 = 8,
    SHUTTER_SPEED_1_14000 = 9
  };
  enum ScanMode : int {
    SCAN_MODE_FULL = 0,
    SCAN_MODE_HALF = 1,
    SCAN_MODE_QUARTER = 2,
    SCAN_MODE_EIGHTH = 3,
    SCAN_MODE_PROG_PARTIAL_SCAN = 4
  };
  enum Polarity : int { ACTIVE_LOW = 0, ACTIVE_HIGH = 1 };
  // 0 normal, 1 restart continuous, 2 burst EPS, 3 PIV.
  enum TriggerMode : int { TRIGGER_MODE_NORMAL = 0, TRIGGER_MODE_RESTART = 1, TRIGGER_MODE_BURST_EPS = 2, TRIGGER_MODE_PIV = 3 };
  enum TriggerInput : int { TRIGGER_INPUT_CC1 = 0, TRIGGER_INPUT_HIROSE = 1 };
  enum GammaSelect : int { GAMMA_OFF = 0, GAMMA_ON = 1 };
  enum SensorGate : int { SENSOR_GATE_OFF = 0, SENSOR_GATE_ON = 1 };
  enum LVALSyncAccum : int { LVAL_SYNC_ACCUM_ON = 0, LVAL_SYNC_ACCUM_OFF = 1 };
  enum AutoDualAdjust : int { AUTO_DUAL_ADJUST_OFF = 0, AUTO_DUAL_ADJUST_ON = 1, AUTO_DUAL_ADJUST_2 = 2 };

  static constexpr USHORT BURST_COUNT = 5;
  static constexpr USHORT MAX_LINES = 1216;

  explicit TbJAICVM2(TbGrabber* aGrabber);
  ~TbJAICVM2() override;

  virtual ULONG SetGain(USHORT aChannel, SHORT aValue);
  virtual ULONG SetExternalGain(bool aValue);
  virtual ULONG GetExternalGain(bool& aValue) const;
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
  virtual ULONG SetPartialScanStart(USHORT aValue);
  virtual ULONG GetPartialScanStart(USHORT& aValue) const;
  virtual ULONG SetPartialScanHeight(USHORT aValue);
  virtual ULONG GetPartialScanHeight(USHORT& aValue) const;
  virtual ULONG SetEPSBurstShutterTime(USHORT aIndex, ULONG aTime);
  virtual ULONG GetEPSBurstShutterTime(USHORT aIndex, ULONG& aTime) const;
  virtual ULONG SetGammaSelect(GammaSelect aValue);
  virtual ULONG GetGammaSelect(GammaSelect& aValue) const;
  virtual ULONG SetSensorGate(SensorGate aValue);
  virtual ULONG GetSensorGate(SensorGate& aValue) const;
  virtual ULONG SetLVALSyncAccum(LVALSyncAccum aValue);
  virtual ULONG GetLVALSyncAccum(LVALSyncAccum& aValue) const;
  virtual ULONG SetKneeSelect(bool aValue);
  virtual ULONG GetKneeSelect(bool& aValue) const;
  virtual ULONG SetKneeLevel(SHORT aValue);
  virtual ULONG GetKneeLevel(SHORT& aValue) const;
  virtual ULONG SetKneeLevelRFine(SHORT aValue);
  virtual ULONG GetKneeLevelRFine(SHORT& aValue) const;
  virtual ULONG SetAutoDualAdjust(AutoDualAdjust aValue);
  virtual ULONG GetAutoDualAdjust(AutoDualAdjust& aValue) const;
  virtual ULONG SetParameter(const TbString& aName, ULONG aValue);
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  ULONG GetParameter(const TbString& aName, ULONG& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  using TbCameraInterface::GetGain;
  ULONG OnApply(void* aPropertyPage) override;

  // The trigger table: the camera's TR value (the page's item) to the synchronisation mode
  // and trigger mode, and back (-1: none).
  static void SettingsOfTR(int aTR, ULONG& aSynchronizationMode, TriggerMode& aTriggerMode);
  static int TROf(ULONG aSynchronizationMode, int aTriggerMode);
  // A time of aLines lines in ns, and the lines a time holds, for a line of aLineTenths
  // tenths of a µs.
  static ULONG TimeOfLines(LONGLONG aLines, LONGLONG aLineTenths);
  static LONGLONG LinesOfTime(ULONG aTime, LONGLONG aLineTenths);
  double GetLineTime() const { return mLineTime; }

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG SendBytes(const char* aData, UINT aSize) const;
  ULONG SendSetCommand(const char* aCommand, UINT aSize) const;
  ULONG SendQueryCommand(const char* aCommand, UINT aSize, int& aValue) const;
  ULONG Query(const char* aMnemonic, int& aValue) const;
  ULONG Send(const char* aMnemonic, LONGLONG aValue) const;
  ULONG ReadCamera();
  LONGLONG LineTenths() const;

  ScanMode mScanMode;
  USHORT mPartialScanStart;
  USHORT mPartialScanHeight;
  TriggerMode mTriggerMode;
  ShutterMode mShutterMode;
  ShutterSpeed mShutterSpeed;
  USHORT mEPSBurstShutterLines[BURST_COUNT];
  LVALSyncAccum mLVALSyncAccum;
  TriggerInput mTriggerInput;
  Polarity mTriggerPolarity;
  SensorGate mSensorGate;
  bool mKneeSelect;
  SHORT mKneeLevel;
  SHORT mKneeLevelRFine;
  GammaSelect mGammaSelect;
  bool mExternalGain;
  AutoDualAdjust mAutoDualAdjust;
  // Follows the tap count whenever the camera is read or written.
  mutable double mLineTime;
  TbCVM2Page* mPage;
};
