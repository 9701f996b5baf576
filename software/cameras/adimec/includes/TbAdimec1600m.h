// The Adimec 1600m area camera in its Single (one tap) and Dual (two taps) forms. Like the
// 1000m it windows itself (offset Y in this object, "@FM" carries it), has the four gain
// channels (TbAdimecWindowedCamera's) and the identification; of its own it corrects defect pixels
// ("@DPE") and keeps a table of them ("@DP?"), and keeps its exposure in µs, "@IT" v standing
// for v x t + 25 µs with t 20 µs (Single) or 10 µs (Dual). The frame period goes out to the
// nearest count, so a frame rate read back and written again stays.
#pragma once

#include "TbAdimecWindowedCamera.h"

class TbAdimec1600m : public TbAdimecWindowedCamera {
 public:
  TbAdimec1600m(TbGrabber* aGrabber, bool aDual);
  ~TbAdimec1600m() override;

  virtual ULONG SetDefectPixelCorrection(bool aOn);
  virtual ULONG GetDefectPixelCorrection(bool& aOn) const;
  virtual ULONG GetDefectPixelCount(ULONG& aCount) const;
  virtual ULONG GetDefectPixelCoord(ULONG aIndex, USHORT& aX, USHORT& aY) const;

  using TbCameraInterface::GetGain;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG GetParameter(const TbString& aName, ULONG& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG OnApply(void* aPropertyPage) override;

  static TbCameraLimits Limits(bool aDual);
  // The "@IT" count of an exposure in µs (truncated) and back.
  static ULONG IntegrationTimeOf(ULONG aExposure, ULONG aTimeBase);
  static ULONG ExposureOf(ULONG aIntegrationTime, ULONG aTimeBase);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG ReadCamera();

  bool mDefectPixelCorrection;
};
