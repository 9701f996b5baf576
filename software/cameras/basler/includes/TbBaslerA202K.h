// The Basler A102K (one tap, monochrome) and A202K (two taps, monochrome or Bayer): one
// Camera Link class, the model chosen by its key "basler_a102k" or "basler_a202k", talking
// through a TbBaslerCam.
//
// The area of interest lives in the camera: its offsets are members of this object (the
// standard offset parameters stay 0 for the grabber), and the height goes to the camera in
// steps of 4 lines, rounded up and never past the sensor. Exposure is timer 1 in µs; the frame
// period is timer 1 plus timer 2. Both models keep their offsets in their own XML element; an
// A102K document without one (saved before it had one) loads with the offsets unchanged.
#pragma once

#include "TbCameraLink.h"

class TbBaslerCam;
class CPropertyPage;

class TbBaslerA202K : public TbCameraLink {
 public:
  TbBaslerA202K(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModelKey);
  ~TbBaslerA202K() override;

  virtual ULONG SetOffsetX(USHORT aOffset);
  virtual ULONG GetOffsetX(USHORT& aOffset) const;
  virtual ULONG SetOffsetY(USHORT aOffset);
  virtual ULONG GetOffsetY(USHORT& aOffset) const;
  virtual ULONG GetVendor(TbString& aVendor) const;
  virtual ULONG GetCameraModel(TbString& aModel) const;
  virtual ULONG GetProductID(TbString& aProductID) const;
  virtual ULONG GetSerialNumber(TbString& aSerialNumber) const;

  ULONG ResetCamera() override;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  bool IsA202K() const;

  // The conversions between settings and the camera's registers.
  // The AOI height for a size Y: up to a multiple of 4, but never past the sensor's height.
  static USHORT AOIHeightOfSizeY(USHORT aSizeY, ULONG aMaxSizeY);
  // The size Y for an AOI height read from the camera: a multiple of 4 within the sensor.
  static USHORT SizeYOfAOIHeight(USHORT aHeight, ULONG aMaxSizeY);
  // Timer 2 for a frame rate and exposure (µs), within 35 .. 0xFFFFFF, to the nearest µs.
  static ULONG Timer2Of(double aFrameRate, ULONG aExposure);
  static double FrameRateOf(ULONG aTimer2, ULONG aExposure);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  void ReadCamera();
  ULONG ReadIdentity(UCHAR aCommandID, TbString& aText) const;
  const char* DisplayName() const;

  TbString mModelKey;
  TbBaslerCam* mBaslerCam;
  USHORT mOffsetX;
  USHORT mOffsetY;
  CPropertyPage* mPage;
};
