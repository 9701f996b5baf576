// The Devael MV10, an area-scan camera of 8-bit grey or Bayer pixels up to 1368 x 1024,
// controlled at 8N1, 9600 baud through 8-bit registers: every byte sent is echoed by the
// camera; a write is 'W', register, value; a read 'R', register, then the value. Multi-byte
// settings stand in consecutive registers, most significant first. The shutter, light and
// trigger settings and copies of the configuration registers 24 and 25 are members; gain,
// binning, test pattern and synchronisation are standard parameters. XML element
// "devael_mv10"; page 107.
#pragma once

#include "TbCameraLink.h"

class TbDevaelPage;

class TbDevaelMV10 : public TbCameraLink {
 public:
  // The gain channel the page shows.
  static const USHORT sPixelGain;

  explicit TbDevaelMV10(TbGrabber* aGrabber);
  ~TbDevaelMV10() override;

  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG GetParameter(const TbString& aName, ULONG& aValue) const override;
  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;
  ULONG OnApply(void* aPropertyPage) override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);
  virtual ULONG SetParameter(const TbString& aName, ULONG aValue);

  virtual ULONG GetVendor(TbString& aText) const;
  virtual ULONG GetCameraModel(TbString& aText) const;
  virtual ULONG GetProductID(TbString& aText) const;
  virtual ULONG SetShutterTime(USHORT aValue);
  virtual ULONG GetShutterTime(USHORT& aValue) const;
  virtual ULONG SetShutterOn(bool aValue);
  virtual ULONG GetShutterOn(bool& aValue) const;
  virtual ULONG SetLightTime(USHORT aValue);
  virtual ULONG GetLightTime(USHORT& aValue) const;
  virtual ULONG SetLightOn(bool aValue);
  virtual ULONG GetLightOn(bool& aValue) const;
  virtual ULONG SetTriggerTime(ULONG aValue);
  virtual ULONG GetTriggerTime(ULONG& aValue) const;
  // The trigger configuration switches D0 to D6, bits 0 to 6 of register 25.
  virtual ULONG SetTriggerCfg(UINT aSwitch, bool aValue);
  virtual ULONG GetTriggerCfg(UINT aSwitch, bool& aValue) const;
  // 0 none, 1 binning 2x2, 2 region of interest, 3 test pattern (bits 3-2 of register 24).
  virtual ULONG SetGeneratorPattern(USHORT aPattern);
  virtual ULONG GetGeneratorPattern(USHORT& aPattern) const;

  ULONG WriteCameraRegister(UCHAR aRegister, UCHAR aValue) const;
  ULONG ReadCameraRegister(UCHAR aRegister, UCHAR* aValue) const;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;
  // A setting set through the repository by its name or identifier reaches its member, so it
  // is sent and saved as one set by the camera's own setters.
  ULONG OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName, bool aNotifyOnly,
                       const TbString& aValueText, LONGLONG aValue, double aRealValue) override;

 private:
  // One byte sent and its echo taken.
  ULONG SendEchoed(UCHAR aByte) const;
  ULONG ReadCamera();
  // A value over aCount registers from aFirst on, most significant first.
  ULONG ReadRegisters(UCHAR aFirst, UINT aCount, ULONG& aValue) const;
  ULONG WriteRegistersDown(UCHAR aFirst, UINT aCount, ULONG aValue) const;

  ULONG mTriggerTime;
  USHORT mShutterTime;
  USHORT mLightTime;
  UCHAR mConfigRegister;
  UCHAR mTriggerConfigRegister;
  TbDevaelPage* mPage;
};
