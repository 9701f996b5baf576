// The Adimec 1000m and 2000m area cameras, each in a Single (one tap) and a Dual (two taps)
// form: one class of camera, TbAdimecMCamera, whose models differ only in the values of their
// TbAdimecMModel.
//
// The camera windows vertically itself: the first line and the line count go out with "@FM",
// so the standard offset Y stays 0 for the grabber and the camera's offset lives in this
// object. Gain channels: 1 analog gain (Dual only), 2 digital gain factor (1, 2, 4, 8), 3 and
// 4 the left and right black levels. Exposure is kept in ns, the camera counts in its time
// base (µs). The setters only store; LocalUpdate sends everything. The constructor reads the
// camera and stops at the first query that fails, its error left recorded.
//
// "Automatic Maximum" on the page sends the longest exposure of the camera's own form.
#pragma once

#include <initializer_list>

#include "TbAdimecCamera.h"

class TbAdimecMPage;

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
};

class TbAdimecMCamera : public TbAdimecCamera {
 public:
  static constexpr USHORT sAnalogGain = 1;
  static constexpr USHORT sDigitalGain = 2;
  static constexpr USHORT sLeftBlackLevel = 3;
  static constexpr USHORT sRightBlackLevel = 4;
  static constexpr SHORT sMinAnalogGain = -2047;
  static constexpr SHORT sMaxAnalogGain = 2047;
  static constexpr SHORT sMinBlackLevel = 0;
  static constexpr SHORT sMaxBlackLevel = 4095;
  // The page's digital gain entry of a factor 0 to 8 (-1: no entry), and the factor of an entry.
  static constexpr int sDigitalGainIndex[9] = {-1, 0, 1, -1, 2, -1, -1, -1, 3};
  static constexpr SHORT sDigitalGainFactor[4] = {1, 2, 4, 8};

  TbAdimecMCamera(TbGrabber* aGrabber, const TbAdimecMModel& aModel, bool aDual);
  ~TbAdimecMCamera() override;

  virtual ULONG SetOffsetY(USHORT aOffset);
  virtual ULONG GetOffsetY(USHORT& aOffset) const;
  virtual ULONG SetGain(USHORT aIndex, SHORT aGain);
  virtual ULONG GetVendor(TbString& aVendor) const;
  virtual ULONG GetCameraModel(TbString& aModel) const;
  virtual ULONG GetSerialNumber(TbString& aSerialNumber) const;
  virtual ULONG SetCC1Polarity(bool aPolarity);
  virtual ULONG GetCC1Polarity(bool& aPolarity) const;

  ULONG ResetCamera() override;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG OnApply(void* aPropertyPage) override;

  bool IsDual() const { return mDual; }
  ULONG GetTimeBase() const { return mTimeBase; }
  bool GetAutomaticMaximum() const { return mAutomaticMaximum; }
  const TbAdimecMModel& GetModel() const { return mModel; }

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
  // Sends "@<aMnemonic><values separated by ;>\r".
  ULONG Send(const char* aMnemonic, std::initializer_list<LONGLONG> aValues) const;

  const TbAdimecMModel& mModel;
  USHORT mOffsetY;
  bool mCC1Polarity;
  bool mAutomaticMaximum;
  TbString mCameraModel;
  TbString mSerialNumber;
  TbAdimecMPage* mPage;
  bool mDual;
  ULONG mTimeBase;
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
