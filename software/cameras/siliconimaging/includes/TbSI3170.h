// The Silicon Imaging SI3170 MegaCamera: a Camera Link colour (Bayer GRBG) area camera with two
// 12-bit taps, whose sensor registers are written byte-counted (TbSICommand.h), every command
// with the blank-line transaction.
//
// Beside the standard settings it has the pixel clock, kept in a member and in the element
// "siliconimaging_si3170". Four gain channels (global, red, blue, green) of 1x to 8x. The image
// window is not sent: the grabber crops it. The constructor sends nothing.
#pragma once

#include "TbCameraLink.h"

class TbSI3170Page;

class TbSI3170 : public TbCameraLink {
 public:
  static const USHORT sGlobalGainIndex;
  static const USHORT sRedGainIndex;
  static const USHORT sBlueGainIndex;
  static const USHORT sGreenGainIndex;

  explicit TbSI3170(TbGrabber* aGrabber);
  ~TbSI3170() override;

  virtual ULONG SetClockRate(float aRate);
  virtual ULONG GetClockRate(float& aRate) const;
  virtual ULONG SetParameter(const TbString& aName, float aValue);
  ULONG GetParameter(const TbString& aName, float& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG Send(const char* aCommand, size_t aSize) const;

  float mClockRate;
  TbSI3170Page* mPage;
};
