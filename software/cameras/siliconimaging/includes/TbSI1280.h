// The Silicon Imaging SI1280: a Camera Link area camera of 1280 by 1024 pixels, colour (Bayer
// GRBG) or monochrome, 12 bits on one tap, set through sensor register writes (TbSICommand.h).
//
// Beside the standard settings it has a dual-slope shutter with its knee point, the exposure
// time base of the triggered mode, the pixel clock and a fine black level, kept in members and
// in the element "siliconimaging_si1280" of a configuration document. The setters only store;
// LocalUpdate writes everything, 13 commands, each waiting briefly for an answer that is never
// examined. The constructor sends nothing.
#pragma once

#include "TbCameraLink.h"

class TbSI1280Page;

class TbSI1280 : public TbCameraLink {
 public:
  TbSI1280(TbGrabber* aGrabber, bool aColour);
  ~TbSI1280() override;

  virtual ULONG SetBlackLevelFine(USHORT aLevel);
  virtual ULONG GetBlackLevelFine(USHORT& aLevel) const;
  virtual ULONG SetDualSlope(bool aValue);
  virtual ULONG GetDualSlope(bool& aValue) const;
  virtual ULONG SetDualSlopeKneePoint(UCHAR aValue);
  virtual ULONG GetDualSlopeKneePoint(UCHAR& aValue) const;
  virtual ULONG SetTriggeredShutterTimeBase(UCHAR aValue);
  virtual ULONG GetTriggeredShutterTimeBase(UCHAR& aValue) const;
  virtual ULONG SetClockRate(float aRate);
  virtual ULONG GetClockRate(float& aRate) const;
  virtual ULONG SetParameter(const TbString& aName, float aValue);
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);

  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  ULONG GetParameter(const TbString& aName, float& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  bool IsColour() const { return mColour; }

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG SendCommand(const char* aCommand, size_t aSize) const;
  ULONG SendExposure(ULONG aMode, double aClock, double aLineTime, ULONG aRows) const;

  bool mColour;
  bool mDualSlope;
  UCHAR mDualSlopeKneePoint;
  UCHAR mTriggeredShutterTimeBase;
  float mClockRate;
  USHORT mBlackLevelFine;
  TbSI1280Page* mPage;
};
