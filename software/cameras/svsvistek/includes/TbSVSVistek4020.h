// The SVS Vistek 4020, a monochrome Camera Link area camera on the 285 family's command set.
// Its exposure time parameter is a time in µs, sent as the camera's counter 2069 - time / 61
// (0 for any longer time: the longest exposure the camera has); it keeps an empty element
// "svs_vistek_4020" in a configuration document (gain, offset, exposure and mode are standard
// parameters, saved by the frame) and adds a page with control mode, exposure, gain and offset.
#pragma once

#include "TbCameraLink.h"
#include "TbString.h"

class TbSVSVistek4020Page;

class TbSVSVistek4020 : public TbCameraLink {
 public:
  TbSVSVistek4020(TbGrabber* aGrabber, const TbCameraLimits& aLimits);
  ~TbSVSVistek4020() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;
  ULONG OnApply(void* aPropertyPage) override;

  static TbCameraLimits Limits();
  // The camera's counter of an exposure time, and the time of a counter.
  static ULONG CounterOf(ULONG aExposureTime);
  static LONG ExposureTimeOf(ULONG aCounter);

  virtual ULONG GetVendor(TbString& aVendor);
  virtual ULONG GetSerialNumber(TbString& aSerialNumber);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  void ReadBack();

  TbString mSerialNumber;
  TbSVSVistek4020Page* mPage;
};
