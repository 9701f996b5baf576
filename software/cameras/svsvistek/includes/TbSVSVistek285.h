// The SVS Vistek 285 family: six Camera Link area cameras (285, 282, 084CFCL, 085, 204MFCL,
// 204CFCL) with one command set, differing in their limits. At creation the camera reads back
// gain, offset, exposure counter, mode, frame rate and serial number; an update writes offset,
// gain, exposure counter and mode. The exposure time parameter holds the camera's counter. No
// page and no XML element of its own: its settings are the standard parameters.
#pragma once

#include "TbCameraLink.h"
#include "TbString.h"

class TbSVSVistek285 : public TbCameraLink {
 public:
  static constexpr USHORT sGain = 1;
  static constexpr USHORT sOffset = 1;

  TbSVSVistek285(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModel);
  ~TbSVSVistek285() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;

  // The limits of each model, by its registered name ("SVS Vistek 285", ...).
  static TbCameraLimits LimitsOf(const char* aModel);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;

 public:
  virtual ULONG GetVendor(TbString& aVendor);
  virtual ULONG GetCameraModel(TbString& aModel);
  virtual ULONG GetProductID(TbString& aProductID);
  virtual ULONG GetSerialNumber(TbString& aSerialNumber);

 private:
  void ReadBack();

  TbString mSerialNumber;
  TbString mCameraModel;
};
