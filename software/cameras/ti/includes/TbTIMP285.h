// The Texas Instruments TI-MC285SPD, an area-scan LVDS camera of 12-bit grey pixels on one
// tap, up to 1040 x 1018, controlled at 8N1, 9600 baud with one "name,value" line per setting,
// answered "OK". Its own settings (shutter selection and speed, binning, averaging, fan) are
// members, named in the repository and reached by name; the gain of channel 1 is the camera's
// gain, the synchronisation mode (0 or 2) its "vi". At construction the camera's settings are
// read back with "mode?". One XML element, "TI_MC285SPD"; page 107.
#pragma once

#include "TbCameraLVDS.h"

class TbTIMP285Page;

class TbTIMP285 : public TbCameraLVDS {
 public:
  enum AveragingMode : ULONG {};
  enum BinningMode : ULONG {};
  enum FanControlMode : ULONG {};
  enum ShutterSelection : ULONG {};

  explicit TbTIMP285(TbGrabber* aGrabber);
  ~TbTIMP285() override;

  using TbCameraLVDS::GetParameter;
  using TbCameraLVDS::SetParameter;
  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);
  // The five settings are small numbers: a host that sets or reads them as bytes reaches the
  // same members.
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

  virtual ULONG SetShutterSelection(ShutterSelection aValue);
  virtual ULONG GetShutterSelection(ShutterSelection& aValue) const;
  virtual ULONG SetShutterSpeedControl(USHORT aValue);
  virtual ULONG GetShutterSpeedControl(USHORT& aValue) const;
  virtual ULONG SetBinningMode(BinningMode aValue);
  virtual ULONG GetBinningMode(BinningMode& aValue) const;
  virtual ULONG SetAveragingMode(AveragingMode aValue);
  virtual ULONG GetAveragingMode(AveragingMode& aValue) const;
  virtual ULONG SetFanControlMode(FanControlMode aValue);
  virtual ULONG GetFanControlMode(FanControlMode& aValue) const;

 private:
  // One "name,value" line and its "OK" answer.
  ULONG WriteRegister(const char* aName, USHORT aValue) const;
  // "mode?" and the seven settings of its answer.
  ULONG ReadMode();
  // Whether aName is one of the five settings of the camera's own.
  static bool IsOwnSetting(const TbString& aName);

  USHORT mShutterSpeedControl;
  AveragingMode mAveragingMode;
  BinningMode mBinningMode;
  FanControlMode mFanControlMode;
  ShutterSelection mShutterSelection;
  TbTIMP285Page* mPage;
};
