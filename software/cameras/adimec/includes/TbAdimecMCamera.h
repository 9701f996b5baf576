// The Adimec 1000m and 2000m area cameras, each in a Single (one tap) and a Dual (two taps)
// form: one class of camera, TbAdimecMCamera, whose models differ only in the values of their
// TbAdimecMModel.
//
// They window themselves and have the gain channels of TbAdimecWindowedCamera. Exposure is
// kept in ns, the camera counts in its time base (µs). The setters only store; LocalUpdate sends everything. The constructor reads the
// camera and stops at the first query that fails, its error left recorded.
//
// "Automatic Maximum" on the page sends the longest exposure of the camera's own form.
#pragma once

#include "TbAdimecWindowedCamera.h"

// What tells the m models apart.
struct TbAdimecMModel {
  const char* mClassName;    // the word that opens the constructor's error texts
  const char* mElementKey;   // the XML element
  ULONG mSingleTimeBase;     // µs per unit of "@FP" and "@IT"
  ULONG mDualTimeBase;
  ULONG mMaxSizeX, mMaxSizeY;
  ULONG mMinExposureSingle, mMaxExposureSingle;
  ULONG mMinExposureDual, mMaxExposureDual;
  double mMinFrameRate;
  ULONG mWideThreshold;      // "@OS1" above this width
  bool mFixedSizeY;          // the 1000m starts at its full height; the 2000m reads it
  USHORT mStartBinningY;
  UINT mPageTemplate;
  ULONG mPageMaxExposure;    // µs
  ULONG mPageMinExposure;    // µs
  bool mDefectPixels;        // the page shows the defect pixel correction, not the automatic maximum
};

class TbAdimecMCamera : public TbAdimecWindowedCamera {
 public:
  TbAdimecMCamera(TbGrabber* aGrabber, const TbAdimecMModel& aModel, bool aDual);
  ~TbAdimecMCamera() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG OnApply(void* aPropertyPage) override;

  bool GetAutomaticMaximum() const { return mAutomaticMaximum; }
  const TbAdimecMModel& GetModel() const { return mModel; }

  static TbCameraLimits LimitsOf(const TbAdimecMModel& aModel, bool aDual);
  // The camera's counts for a frame rate (to the nearest count) and an exposure in ns
  // (truncated), and back.
  static ULONG FramePeriodOf(double aFrameRate, ULONG aTimeBase);
  static double FrameRateOf(ULONG aFramePeriod, ULONG aTimeBase);
  static ULONG IntegrationTimeOf(ULONG aExposure, ULONG aTimeBase);
  static ULONG ExposureOf(ULONG aIntegrationTime, ULONG aTimeBase);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG ReadCamera();

  const TbAdimecMModel& mModel;
  bool mAutomaticMaximum;
};

class TbAdimec1000m : public TbAdimecMCamera {
 public:
  static const TbAdimecMModel sModel;
  TbAdimec1000m(TbGrabber* aGrabber, bool aDual) : TbAdimecMCamera(aGrabber, sModel, aDual) {}
};

class TbAdimec2000m : public TbAdimecMCamera {
 public:
  static const TbAdimecMModel sModel;
  TbAdimec2000m(TbGrabber* aGrabber, bool aDual) : TbAdimecMCamera(aGrabber, sModel, aDual) {}
};
