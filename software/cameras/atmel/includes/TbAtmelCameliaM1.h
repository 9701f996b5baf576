// The Atmel Camelia M1 area camera, 12-bit grey on one tap with a three-shot colour mode: one
// class template over its base, instantiated for Camera Link (monochrome, 9600 baud) and for
// LVDS (colour, 19200 baud). Commands are a letter, "=", a decimal value and a carriage return;
// an answer holding ">OK\r" accepts one (">Ok\r" does not: the Camelia answers in capitals).
// Every exchange empties the answer queue first, so a late answer to an earlier command is
// never taken for this one's.
//
// The setters store; in immediate mode each also sends its own command. Construction asks for
// the settings report ("!=3\r") and reads it whole.
#pragma once

#include <string>

#include "TbCameraLVDS.h"
#include "TbCameraLink.h"

class TbAtmelCameliaM1Page;

// The Camelia's base with the Camelia's signal settings; b is the colour flag.
template <class TBase>
class TbCameliaBase;

template <>
class TbCameliaBase<TbCameraLink> : public TbCameraLink {
 protected:
  TbCameliaBase(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool b)
      : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, b, true, b, true, false, true, false, true,
                     false, 0, true, 0, true) {}
};

template <>
class TbCameliaBase<TbCameraLVDS> : public TbCameraLVDS {
 protected:
  TbCameliaBase(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool b)
      : TbCameraLVDS(aGrabber, aLimits, false, true, 1, true, false, true, b, true, b, true, false, true, false, true,
                     false) {}
};

template <class TBase>
class TbAtmelCameliaM1 : public TbCameliaBase<TBase> {
 public:
  TbAtmelCameliaM1(TbGrabber* aGrabber, bool aColorSupported, unsigned int aBaudRate);
  ~TbAtmelCameliaM1() override;

  virtual void SetImmediateChange(bool aImmediate);
  virtual bool GetImmediateChange() const;
  virtual ULONG SetShutterMode(UCHAR aMode);
  virtual ULONG GetShutterMode(UCHAR& aMode) const;
  virtual ULONG SetShutterDelay(UCHAR aDelay);
  virtual ULONG GetShutterDelay(UCHAR& aDelay) const;
  virtual ULONG SetAntiBloomingControl(bool aOn);
  virtual ULONG GetAntiBloomingControl(bool& aOn) const;
  virtual ULONG SetColorMode(bool aOn);
  virtual ULONG GetColorMode(bool& aOn) const;
  virtual ULONG SetExposureTime(ULONG aTime);
  virtual ULONG SetRedIntegrationTime(ULONG aTime);
  virtual ULONG GetRedIntegrationTime(ULONG& aTime) const;
  virtual ULONG SetGreenIntegrationTime(ULONG aTime);
  virtual ULONG GetGreenIntegrationTime(ULONG& aTime) const;
  virtual ULONG SetBlueIntegrationTime(ULONG aTime);
  virtual ULONG GetBlueIntegrationTime(ULONG& aTime) const;
  virtual ULONG SetBinningX(USHORT aValue);
  virtual ULONG SetBinningY(USHORT aValue);
  virtual ULONG SetParameter(const TbString& aName, ULONG aValue);

  using TbCameraInterface::GetExposureTime;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG GetParameter(const TbString& aName, ULONG& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  using TBase::GetParameter;
  using TBase::SetParameter;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  bool IsColorSupported() const { return mColorSupported; }

  static TbCameraLimits Limits();

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG ReadReport();
  ULONG SendCommand(const char* aLetter, LONGLONG aValue) const;
  ULONG SetIntegrationTime(ULONG& aMember, const char* aLetter, ULONG aTime);

  bool mImmediateChange;
  UCHAR mShutterMode;
  UCHAR mShutterDelay;
  bool mAntiBloomingControl;
  bool mColorMode;
  ULONG mRedIntegrationTime;
  ULONG mGreenIntegrationTime;
  ULONG mBlueIntegrationTime;
  bool mColorSupported;
  TbAtmelCameliaM1Page* mPage;
};

extern template class TbAtmelCameliaM1<TbCameraLink>;
extern template class TbAtmelCameliaM1<TbCameraLVDS>;

namespace tbatmel {

// The Camelia's exchange on port 1: the queue emptied, the command sent whole, 25 ms, then up
// to ten reads 25 ms apart until one returns bytes; 0 when they hold ">OK\r", 19 otherwise, a
// failing send or read's own code (its error copied into aCamera).
ULONG SendCameliaCommand(const TbCameraInterface& aCamera, const char* aCommand, ULONG aLength);

}  // namespace tbatmel
