// The Silicon Imaging SI-1920 (monochrome and colour): a Camera Link area camera of 1920 by
// 1080 pixels on two 12-bit taps. Its own settings are named repository parameters with ranges
// and descriptions, and its gain channels are described by what each means on this camera
// (PGA, coarse and fine digital gain, then the colour gains or the monochrome one). Each update
// writes them as sensor registers (two hex digits of register, four of value) with the
// blank-line transaction (TbSICommand.h); the window goes to the camera in blocks of 16 columns
// and 9 rows, while the grabber takes the picture from column 64 and row 9 of what it sends.
#pragma once

#include "TbCameraLink.h"

class TbSI1920 : public TbCameraLink {
 public:
  static const USHORT sPGAGain;
  static const USHORT sDigitalGainCoarse;
  static const USHORT sDigitalGainFine;
  static const USHORT sMonoGain;
  static const USHORT sRedGain;
  static const USHORT sGreen1Gain;
  static const USHORT sGreen2Gain;
  static const USHORT sBlueGain;

  TbSI1920(TbGrabber* aGrabber, bool aColour);
  ~TbSI1920() override;

  ULONG LocalUpdate(bool aFlag) const override;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;

 private:
  ULONG SendWindowAndExposure(TbDevice& aDevice, float aClockRate) const;

  bool mColour;
};
