// The Adimec 4000m area camera, one tap ("Adimec 4000m/S") or two ("Adimec 4000m/D"). Every
// setting lives in the repository: gain channel 1 the digital gain (1 .. 8), with two taps gain
// channel 2 the analog gain and offset channels 1 and 2 the left and right black levels, with
// one tap the black level; "CC1 Polarity" and "Pixel Correction" are named booleans. The time
// base is 40 µs (one tap) or 20 µs (two) per "@FP"/"@IT" count; "@IT" v stands for v x t + 50
// µs. The frame period goes out to the nearest count, so a frame rate read back and written
// again stays. The camera windows itself: "@FM" carries the first line, and the grabber sees
// offsets 0 during the base update only. No page and no XML element of its own.
#pragma once

#include "TbAdimecCamera.h"

class TbAdimec4000 : public TbAdimecCamera {
 public:
  static constexpr USHORT sDigitalGain = 1;
  static constexpr USHORT sAnalogGain = 2;
  static constexpr USHORT sBlackLevelLeft = 1;
  static constexpr USHORT sBlackLevelRight = 2;

  TbAdimec4000(TbGrabber* aGrabber, const TbCameraLimits& aLimits);
  ~TbAdimec4000() override;

  ULONG LocalUpdate(bool aFlag) const override;

  static TbCameraLimits Limits(UCHAR aTaps);
  static ULONG TimeBaseOf(UCHAR aTaps) { return aTaps == 2 ? 20 : 40; }

 protected:
  ULONG InternalUpdate(bool aFlag) const override;

 private:
  ULONG ReadCamera();
  ULONG Send(const char* aMnemonic, std::initializer_list<LONGLONG> aValues) const;
  bool IsDual() const { return GetLimits().mMaxTapQuantity == 2; }
  ULONG TimeBase() const { return TimeBaseOf(GetLimits().mMaxTapQuantity); }
};
