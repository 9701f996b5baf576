// The base of LVDS cameras: a Camera Link camera base (the LVDS interface has the same
// signals) with the GPIO output switch ("GPIOOutputEnabled", bool, identifier 0x10A), which the
// base update writes to the device: the module's GPIO lines are outputs only while it is on.
//
// The short constructor (grabber, limits) takes default signal settings: data valid disabled
// and changeable, serial select UART 0, every signal setting changeable and 0.
#pragma once

#include "TbCameraLink.h"

class TbCameraLVDS : public TbCameraLink {
 public:
  ~TbCameraLVDS() override;

  // Every device module that carries an LVDS camera.
  static void GetSupportedModules(TbCameraRegistry::CameraIDList& aList);

  virtual ULONG SetGPIOOutputEnabled(bool aValue);
  virtual ULONG GetGPIOOutputEnabled(bool& aValue) const;

  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

 protected:
  TbCameraLVDS(TbGrabber* aGrabber, const TbCameraLimits& aLimits);
  TbCameraLVDS(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool aDataValidEnabled,
               bool aDataValidChangeable, const ULONG& aSerialSelectFunction,
               bool aDataValidPolarityChangeable, bool aDataValidPolarity,
               bool aLineValidPolarityChangeable, bool aLineValidPolarity,
               bool aFrameValidPolarityChangeable, bool aFrameValidPolarity,
               bool aLineValidEdgeChangeable, bool aLineValidEdgeSensitive,
               bool aFrameValidEdgeChangeable, bool aFrameValidEdgeSensitive,
               bool aClockCheckChangeable, bool aClockCheck);
};
