// The Adimec 1600m area camera in its Single (one tap) and Dual (two taps) forms. Like the
// 1000m it windows itself (offset Y in this object, "@FM" carries it), has the four gain
// channels (TbAdimecMCamera's) and the identification; of its own it corrects defect pixels
// ("@DPE") and keeps a table of them ("@DP?"), and keeps its exposure in µs, "@IT" v standing
// for v x t + 25 µs with t 20 µs (Single) or 10 µs (Dual). The frame period goes out to the
// nearest count, so a frame rate read back and written again stays.
#pragma once

#include "TbAdimecCamera.h"

class TbAdimecMPage;

class TbAdimec1600m : public TbAdimecCamera {
 public:
  TbAdimec1600m(TbGrabber* aGrabber, bool aDual);
  ~TbAdimec1600m() override;

  virtual ULONG SetOffsetY(USHORT aOffset);
  virtual ULONG GetOffsetY(USHORT& aOffset) const;
  virtual ULONG SetGain(USHORT aIndex, SHORT aGain);
  virtual ULONG GetVendor(TbString& aVendor) const;
  virtual ULONG GetCameraModel(TbString& aModel) const;
  virtual ULONG GetSerialNumber(TbString& aSerialNumber) const;
  virtual ULONG SetDefectPixelCorrection(bool aOn);
  virtual ULONG GetDefectPixelCorrection(bool& aOn) const;
  virtual ULONG GetDefectPixelCount(ULONG& aCount) const;
  virtual ULONG GetDefectPixelCoord(ULONG aIndex, USHORT& aX, USHORT& aY) const;
  virtual ULONG SetCC1Polarity(bool aPolarity);
  virtual ULONG GetCC1Polarity(bool& aPolarity) const;

  using TbCameraInterface::GetGain;
  ULONG ResetCamera() override;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG GetParameter(const TbString& aName, ULONG& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG OnApply(void* aPropertyPage) override;

  bool IsDual() const { return mDual; }
  ULONG GetTimeBase() const { return mTimeBase; }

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
  ULONG Send(const char* aMnemonic, std::initializer_list<LONGLONG> aValues) const;

  USHORT mOffsetY;
  bool mDefectPixelCorrection;
  bool mCC1Polarity;
  TbString mCameraModel;
  TbString mSerialNumber;
  TbAdimecMPage* mPage;
  bool mDual;
  ULONG mTimeBase;
};
