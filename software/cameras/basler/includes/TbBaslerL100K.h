// The Basler L101K, L103K and L104K line-scan cameras in 1K and 2K forms: one Camera Link
// class talking through a TbBaslerCam, its model name also the page's tab title. The two taps
// are the even (channel 1: gain 0x82, offset 0x86) and odd pixels (channel 2: 0x80, 0x84).
// The timers count sixteenths of a µs, so exposure and line period are held to what the 24-bit
// timers take (1048575 µs). The offset X reaches the camera as its AOI offset; the grabber sees
// offset X 0 during the base update. No XML element of its own.
#pragma once

#include "TbBaslerSerialCamera.h"

class TbBaslerL100KPage;

class TbBaslerL100K : public TbBaslerSerialCamera {
 public:
  TbBaslerL100K(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModelKey);
  ~TbBaslerL100K() override;


  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  const TbString& GetModelKey() const { return mModelKey; }

  // The limits of the 1K or 2K sensor, of the L101K/L103K or the L104K.
  static TbCameraLimits Limits(bool a2K, bool aL104K);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  void ReadCamera();

  TbString mModelKey;
  TbBaslerL100KPage* mPage;
};
