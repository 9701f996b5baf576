// The Basler L301KC: a colour line-scan Camera Link camera with a gain and an offset per colour
// (channels 1 red, 2 green, 3 blue: gains 0x80 .. 0x82, offsets 0x84 .. 0x86) and the camera's
// spatial correction (a delay 0 .. 16 and the colour line it starts at), talking through a
// TbBaslerCam. Its pixel formats are RGB 24 and the three-line colour formats, each with the
// taps the camera sends it with (SupportsPixelType).
//
// The timers count sixteenths of a µs, so exposure and line period are held to what the 24-bit
// timers take (1048575 µs). After an update the exposure and line rate are what the camera's
// timers give back, the line rate held within the limits. The offset X reaches the camera as
// its AOI offset; the grabber sees offset X 0 during the base update, and the offset comes back
// whatever the base update gave. XML failures are returned as codes like every other model's.
#pragma once

#include "TbBaslerSerialCamera.h"

class TbBaslerL301KCPage;

class TbBaslerL301KC : public TbBaslerSerialCamera {
 public:
  enum SpatialCorrectionStartingLine : ULONG { RED_LINE = 0, BLUE_LINE = 1 };

  explicit TbBaslerL301KC(TbGrabber* aGrabber);
  ~TbBaslerL301KC() override;

  virtual ULONG SetSpatialCorrectionStartingLine(SpatialCorrectionStartingLine aLine);
  virtual ULONG GetSpatialCorrectionStartingLine(SpatialCorrectionStartingLine& aLine) const;
  virtual ULONG SetSpatialCorrectionDelay(UCHAR aDelay);
  virtual ULONG GetSpatialCorrectionDelay(UCHAR& aDelay) const;

  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG LocalUpdate(bool aFlag) const override;
  bool SupportsPixelType(const LONGLONG& aPixelType, UCHAR aTaps) const override;
  ULONG OnApply(void* aPropertyPage) override;

  static TbCameraLimits Limits();

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  void ReadCamera();
  // The exposure and line rate from the camera's timers.
  void ReadTimers();

  SpatialCorrectionStartingLine mSpatialCorrectionStartingLine;
  UCHAR mSpatialCorrectionDelay;
  TbBaslerL301KCPage* mPage;
};
