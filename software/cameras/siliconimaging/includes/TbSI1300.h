// The Silicon Imaging SI-1300 and SI-3300 (colour and monochrome): Camera Link area cameras
// with 12 bits on one tap, set through 16-bit sensor register writes (TbSICommand.h), each of
// which must be answered.
//
// The class keeps its readout window's position itself (SetOffsetX, SetOffsetY: the standard
// offsets stay 0, so the grabber takes the whole picture the camera sends) and the pixel clock,
// in the element "siliconimaging_si1300" or "siliconimaging_si3300". The frame rate follows
// from the clock and the window and is written back by each update; the exposure is sent as a
// shutter width in rows. Four gains: red, blue, green 1, green 2 (codes 8 to 103).
#pragma once

#include "TbCameraLink.h"

class TbSI1300Page;

class TbSI1300 : public TbCameraLink {
 public:
  static const USHORT sRedGainIndex;
  static const USHORT sBlueGainIndex;
  static const USHORT sGreen1GainIndex;
  static const USHORT sGreen2GainIndex;

  TbSI1300(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool aFlag, bool aIsSI3300);
  ~TbSI1300() override;

  // The readout window's first column and row; they hide the standard offsets' accessors.
  virtual ULONG SetOffsetX(USHORT aOffset);
  virtual ULONG GetOffsetX(USHORT& aOffset) const;
  virtual ULONG SetOffsetY(USHORT aOffset);
  virtual ULONG GetOffsetY(USHORT& aOffset) const;
  virtual ULONG SetClockRate(float aRate);
  virtual ULONG GetClockRate(float& aRate) const;
  virtual ULONG SetParameter(const TbString& aName, float aValue);
  ULONG GetParameter(const TbString& aName, float& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  bool IsSI3300() const { return mIsSI3300; }
  // The frame rate the camera runs at with this clock (MHz) and image size.
  double FrameRateOf(double aClock, USHORT aSizeX, USHORT aSizeY) const;

  // The limits of each model.
  static TbCameraLimits LimitsOf(bool aIsSI3300, bool aColour);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG SendCommand(const char* aCommand, size_t aSize) const;
  ULONG SendBinning(ULONG aMode) const;

  bool mFlag;
  bool mIsSI3300;
  USHORT mOffsetX;
  USHORT mOffsetY;
  float mClockRate;
  TbSI1300Page* mPage;
};
