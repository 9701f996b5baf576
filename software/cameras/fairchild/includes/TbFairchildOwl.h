// The Fairchild Owl, a two-tap CMOS line-scan camera. The "C" and "F" gains, "CML" values and
// offsets of its odd and even pixels are the gain and offset channels 1 to 4, each written to a
// numbered converter of the camera with "SDN" and read back at creation with "GDN". Its own
// settings are four named parameters ("Bit Shifting", "LED Colour", "ExSync Mode", "Correction
// Mode").
#pragma once

#include "TbCameraLimits.h"
#include "TbCameraLink.h"

class TbFairchildOwl : public TbCameraLink {
 public:
  TbFairchildOwl(TbGrabber& aGrabber, const TbCameraLimits& aLimits);
  ~TbFairchildOwl() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;

  static TbCameraLimits Limits();

  // The channel of each value: gain channel 0x40 + index, offset channel 0x60 + index.
  static const USHORT sOddGainCIndex;
  static const USHORT sOddGainFIndex;
  static const USHORT sEvenGainCIndex;
  static const USHORT sEvenGainFIndex;
  static const USHORT sOddCMLIndex;
  static const USHORT sOddOffsetIndex;
  static const USHORT sEvenCMLIndex;
  static const USHORT sEvenOffsetIndex;

  // The converter numbers of the gains and offsets of channels 1 to 4. Converter 6 stands in
  // both tables, as the camera's converter list gives it.
  static constexpr USHORT GAIN_CONVERTERS[4] = {2, 3, 6, 8};
  static constexpr USHORT OFFSET_CONVERTERS[4] = {1, 4, 5, 6};

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
};
