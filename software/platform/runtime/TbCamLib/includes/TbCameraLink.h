// The base of Camera Link cameras: the camera base with the Camera Link signal settings.
//
// The signal settings are camera parameters of their own (identifiers from 0x100), so they are
// saved, loaded and shown with the standard ones:
//   "DataValidEnabled" (bool), "SerialSelectFunction" (ulong: 0 unused, 1 UART 0),
//   "DataValidPolarity", "LineValidPolarity", "FrameValidPolarity", "LineValidEdgeSensitive",
//   "FrameValidEdgeSensitive", "ClockPresenceCheck" (bool), "FrameValidFunctionSelect",
//   "LineValidFunctionSelect" (uchar, 0 to 3).
//
// How this implementation reads the constructor's 19 values: (1) data valid enabled,
// (2) data valid changeable, (3) the serial select function; (4 to 15) six pairs, each first
// "changeable" and then the default, for data valid polarity, line valid polarity, frame valid
// polarity, line valid edge sensitivity, frame valid edge sensitivity and the clock presence
// check; (16) frame valid function select, (17) changeable, (18) line valid function select,
// (19) changeable. A setting that is not changeable is read-only: its setter gives 18.
//
// The by-name accessors for bool and unsigned char answer the signal names and act on the
// repository entry of any other name, model parameters included.
#pragma once

#include "TbCameraInterface.h"
#include "TbCameraRegistry.h"

class TbCameraLink : public TbCameraInterface {
 public:
  // A plain Camera Link camera with default signal settings on that grabber.
  explicit TbCameraLink(TbGrabber* aGrabber);
  ~TbCameraLink() override;

  // Every device module that carries a Camera Link camera.
  static void GetSupportedModules(TbCameraRegistry::CameraIDList& aList);

  virtual ULONG SetDataValidEnabled(bool aValue);
  virtual ULONG GetDataValidEnabled(bool& aValue) const;
  virtual ULONG SetSerialSelectFunction(ULONG aValue);
  virtual ULONG GetSerialSelectFunction(ULONG& aValue) const;
  virtual ULONG SetDataValidPolarity(bool aValue);
  virtual ULONG GetDataValidPolarity(bool& aValue) const;
  virtual ULONG SetLineValidPolarity(bool aValue);
  virtual ULONG GetLineValidPolarity(bool& aValue) const;
  virtual ULONG SetFrameValidPolarity(bool aValue);
  virtual ULONG GetFrameValidPolarity(bool& aValue) const;
  virtual ULONG SetLineValidEdgeSensitive(bool aValue);
  virtual ULONG GetLineValidEdgeSensitive(bool& aValue) const;
  virtual ULONG SetFrameValidEdgeSensitive(bool aValue);
  virtual ULONG GetFrameValidEdgeSensitive(bool& aValue) const;
  virtual ULONG SetFrameValidFunctionSelect(UCHAR aValue);
  virtual ULONG GetFrameValidFunctionSelect(UCHAR& aValue) const;
  virtual ULONG SetLineValidFunctionSelect(UCHAR aValue);
  virtual ULONG GetLineValidFunctionSelect(UCHAR& aValue) const;
  // Whether the camera's pixel clock is present: the device of a connected grabber is taken as
  // seeing it (the stand-in device has no clock detection); aRefresh asks the device again.
  virtual ULONG GetClockPresence(bool& aPresent, bool aRefresh) const;
  virtual ULONG SetParameter(const TbString& aName, bool aValue);
  virtual ULONG SetParameter(const TbString& aName, UCHAR aValue);
  virtual ULONG GetParameter(const TbString& aName, bool& aValue) const;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;

  // The repository's forms stay reachable beside the by-name ones above.
  using TbCameraInterface::GetParameter;
  using TbCameraInterface::SetParameter;

 protected:
  TbCameraLink(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool aDataValidEnabled,
               bool aDataValidChangeable, const ULONG& aSerialSelectFunction,
               bool aDataValidPolarityChangeable, bool aDataValidPolarity,
               bool aLineValidPolarityChangeable, bool aLineValidPolarity,
               bool aFrameValidPolarityChangeable, bool aFrameValidPolarity,
               bool aLineValidEdgeChangeable, bool aLineValidEdgeSensitive,
               bool aFrameValidEdgeChangeable, bool aFrameValidEdgeSensitive,
               bool aClockCheckChangeable, bool aClockCheck, UCHAR aFrameValidFunction,
               bool aFrameValidFunctionChangeable, UCHAR aLineValidFunction,
               bool aLineValidFunctionChangeable);

 private:
  ULONG AddSignal(const char* aName, ULONG aOffset, ULONG aType, LONGLONG aMaximum, LONGLONG aValue,
                  bool aChangeable);
};
