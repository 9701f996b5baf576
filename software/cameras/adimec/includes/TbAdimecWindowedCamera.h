// What the Adimec 1000m, 2000m and 1600m share: each comes in a Single (one tap) and a Dual
// (two taps) form with a time base of its own, windows vertically itself (the first line and
// the line count go out with "@FM", so the standard offset Y stays 0 for the grabber and the
// camera's offset lives in this object), has four gain channels (1 analog gain, Dual only; 2
// the digital gain factor 1, 2, 4 or 8; 3 and 4 the left and right black levels), keeps the
// CC1 polarity ("cc1_polarity") and the model and serial number it identifies itself with, and
// shows them on a TbAdimecMPage.
#pragma once

#include <initializer_list>

#include "TbAdimecCamera.h"

class TbAdimecMPage;

namespace tbadimec {

// Why a gain channel refuses a value, or null when it takes it.
const char* GainRefusal(USHORT aIndex, SHORT aGain);

}  // namespace tbadimec

class TbAdimecWindowedCamera : public TbAdimecCamera {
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

  TbAdimecWindowedCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool aDual, ULONG aTimeBase);
  ~TbAdimecWindowedCamera() override;

  virtual ULONG SetOffsetY(USHORT aOffset);
  virtual ULONG GetOffsetY(USHORT& aOffset) const;
  virtual ULONG SetGain(USHORT aIndex, SHORT aGain);
  virtual ULONG GetVendor(TbString& aVendor) const;
  virtual ULONG GetCameraModel(TbString& aModel) const;
  virtual ULONG GetSerialNumber(TbString& aSerialNumber) const;
  virtual ULONG SetCC1Polarity(bool aPolarity);
  virtual ULONG GetCC1Polarity(bool& aPolarity) const;

  ULONG ResetCamera() override;

  bool IsDual() const { return mDual; }
  ULONG GetTimeBase() const { return mTimeBase; }

 protected:
  // Sends "@<aMnemonic><values separated by ;>\r" for the update.
  ULONG Send(const char* aMnemonic, std::initializer_list<LONGLONG> aValues) const;
  // The update's gains: "@AG" (Dual only), "@GA" and "@BL" with both black levels.
  ULONG SendGains() const;
  // The update's window: "@FM" with the offset, the line count and the vertical binning - 1.
  ULONG SendWindow() const;
  // The update's end: "@OP4;<test pattern>", "@OR" 8 or 10 bits, "@OS1" above aWideThreshold
  // pixels a line, else "@OS0".
  ULONG SendOutput(ULONG aWideThreshold) const;
  // "@FM?" into the offset, line count and vertical binning: 19 with "<aUser> (@FM?\r): Invalid
  // response from camera" for values out of their fields, else the first failing setter's.
  ULONG ReadWindow(const char* aUser);
  // "@ID?" into the model and serial number.
  ULONG ReadIdentification(const char* aUser);
  // A flag by name that is none of the camera's own: the repository's value.
  ULONG GetRepositoryFlag(const TbString& aName, bool& aValue) const;
  // What every page shows alike: the analog gain's entry for the Dual form, the CC1 polarity,
  // the test pattern, the mirror and the gain channels; and back (a test pattern below 0 or a
  // digital gain without an entry stays as it was).
  void ShowShared(TbAdimecMPage& aPage) const;
  void ApplyShared(const TbAdimecMPage& aPage);
  // A non-zero user-data word on the page's sheet asks to store without sending: then nothing
  // is read back either.
  static bool StoresOnly(const TbAdimecMPage& aPage);

  USHORT mOffsetY;
  bool mCC1Polarity;
  TbString mCameraModel;
  TbString mSerialNumber;
  TbAdimecMPage* mPage;
  bool mDual;
  ULONG mTimeBase;
};
