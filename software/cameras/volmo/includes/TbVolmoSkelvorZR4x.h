// The Volmo Skelvor ZR 4x: a four-tap TDI line-scan camera of up to 2048 pixels a line, driven
// through the Volmo ASCII commands with the polling answer reader of TbVolmoProtocol.h. Beside
// the standard settings it has the TDI stage count (16, 24, 32, 48 or 64) and, per tap, an
// analog gain in tenths of a dB (gain channels 1 to 4), a digital gain (5 to 8), an analog
// offset (offset channels 1 to 4) and a digital offset (5 to 8).
//
// Its pixel types and taps follow the grabber: a medium-mode grabber (parameter 514) takes 10
// bits on four taps, one with the four-tap port (parameter 41) 8 or 10 bits on four taps, any
// other 8 or 10 bits on two. The update reads every answer without the status test: a refusal
// does not stop it.
#pragma once

#include "TbCameraLink.h"

class TbVolmoSkelvorZR4XPage;

class TbVolmoSkelvorZR4x : public TbCameraLink {
 public:
  static constexpr USHORT sAnalogGain1 = 1;
  static constexpr USHORT sDigitalGain1 = 5;
  static constexpr USHORT sAnalogOffset1 = 1;
  static constexpr USHORT sDigitalOffset1 = 5;

  explicit TbVolmoSkelvorZR4x(TbGrabber* aGrabber);
  ~TbVolmoSkelvorZR4x() override;

  virtual ULONG SetTDIStages(UCHAR aStages);
  virtual ULONG GetTDIStages(UCHAR& aStages) const;
  virtual ULONG GetVendor(TbString& aVendor);
  virtual ULONG GetCameraModel(TbString& aModel);
  virtual ULONG GetSerialNumber(TbString& aSerialNumber);
  virtual ULONG GetTemperature(float& aValue) const;

  ULONG GetParameter(const TbString& aName, float& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;
  ULONG OnApply(void* aPropertyPage) override;

  // The page's TDI item of a stage count (4 for any count not in the list) and back.
  static int TDIItemOf(UCHAR aStages);
  static UCHAR TDIStagesOf(int aItem);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG ReadAnswer(TbString& aAnswer, ULONG aTimeout, bool aSkipStatusCheck) const;
  ULONG ReadCamera();
  ULONG Command(const char* aFormat, ...) const __attribute__((format(printf, 2, 3)));

  UCHAR mTDIStages;
  TbVolmoSkelvorZR4XPage* mPage;
};
