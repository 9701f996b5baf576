// The CIS Corporation VCC8850CL, an area-scan colour camera of 24-bit RGB pixels on one tap,
// up to 1628 x 1236, controlled at 8N1, 9600 baud with fixed-length command lines that each
// write or read one numbered register and are answered by one line. Its own settings (gain,
// electronic-shutter and white-balance modes, trigger polarity, manual shutter) are members,
// named in the repository and reached by name; the gains of channels 1 to 3 are the manual,
// red and blue gains. One XML element, "CIS_VCC8850CL"; page 107.
#pragma once

#include "TbCameraLink.h"

class TbVCC8850CLPage;

class TbVCC8850CL : public TbCameraLink {
 public:
  enum GainMode : ULONG {};
  enum EShutterMode : ULONG {};
  enum WhiteBalanceMode : ULONG {};
  enum InputTriggerMode : ULONG {};

  explicit TbVCC8850CL(TbGrabber* aGrabber);
  ~TbVCC8850CL() override;

  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  virtual ULONG SetGainMode(GainMode aValue);
  virtual ULONG GetGainMode(GainMode& aValue) const;
  virtual ULONG SetEShutterMode(EShutterMode aValue);
  virtual ULONG GetEShutterMode(EShutterMode& aValue) const;
  virtual ULONG SetWhiteBalanceMode(WhiteBalanceMode aValue);
  virtual ULONG GetWhiteBalanceMode(WhiteBalanceMode& aValue) const;
  virtual ULONG SetInputTriggerMode(InputTriggerMode aValue);
  virtual ULONG GetInputTriggerMode(InputTriggerMode& aValue) const;
  virtual ULONG SetManualShutterHigh(USHORT aValue);
  virtual ULONG GetManualShutterHigh(USHORT& aValue) const;
  virtual ULONG SetManualShutterLow(USHORT aValue);
  virtual ULONG GetManualShutterLow(USHORT& aValue) const;

  ULONG WriteCameraRegister(USHORT aRegister, USHORT aValue) const;
  ULONG ReadCameraRegister(USHORT aRegister, USHORT& aValue) const;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  // One command and its answer: 0 with the answer's register and value.
  ULONG Exchange(char aLetter, USHORT aRegister, USHORT aValue, USHORT& aAnswerRegister, USHORT& aAnswerValue) const;
  ULONG ReadCamera();

  GainMode mGainMode;
  EShutterMode mEShutterMode;
  WhiteBalanceMode mWhiteBalanceMode;
  InputTriggerMode mInputTriggerMode;
  USHORT mManualShutterHigh;
  USHORT mManualShutterLow;
  TbVCC8850CLPage* mPage;
};
