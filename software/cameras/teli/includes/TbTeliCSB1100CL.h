// The Teli CSB 1100CL and CSB 4000CL, monochrome area Camera Link cameras on one tap, driven
// through their 8-bit registers (TbTeliRegister.h). One class serves both; each model's creator
// passes its limits and name. Besides the standard parameters the object keeps rolling shutter,
// defective pixel correction, trigger polarity, gamma and sixteen readout windows (enabled,
// offset, size) behind the camera's window select register. The constructor reads the camera;
// an update writes every register and then the apply register.
#pragma once

#include "TbCameraLink.h"
#include "TbString.h"

class TbTeli1100CLPage;
class TbTeliWindowingPage;

class TbTeliCSB1100CL : public TbCameraLink {
 public:
  static constexpr UINT WINDOWS = 16;

  TbTeliCSB1100CL(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModel);
  ~TbTeliCSB1100CL() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;
  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  virtual ULONG SetRollingShutter(bool aValue);
  virtual ULONG GetRollingShutter(bool& aValue) const;
  virtual ULONG SetPixelCorrection(bool aValue);
  virtual ULONG GetPixelCorrection(bool& aValue) const;
  virtual ULONG SetTriggerPolarity(bool aPositive);
  virtual ULONG GetTriggerPolarity(bool& aPositive) const;
  virtual ULONG SetGammaCorrection(bool aValue);
  virtual ULONG GetGammaCorrection(bool& aValue) const;
  virtual ULONG SetCurrentWindow(UCHAR aWindow);
  virtual ULONG GetCurrentWindow(UCHAR& aWindow) const;
  virtual ULONG SetWindowEnabled(bool aValue);
  virtual ULONG GetWindowEnabled(bool& aValue) const;
  virtual ULONG SetWindowOffsetX(USHORT aValue);
  virtual ULONG GetWindowOffsetX(USHORT& aValue) const;
  virtual ULONG SetWindowOffsetY(USHORT aValue);
  virtual ULONG GetWindowOffsetY(USHORT& aValue) const;
  virtual ULONG SetWindowSizeX(USHORT aValue);
  virtual ULONG GetWindowSizeX(USHORT& aValue) const;
  virtual ULONG SetWindowSizeY(USHORT aValue);
  virtual ULONG GetWindowSizeY(USHORT& aValue) const;
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);

  static TbCameraLimits Limits1100CL();
  static TbCameraLimits Limits4000CL();
  // The camera's exposure code of a time in µs, and the time of a code.
  static USHORT ExposureCodeOf(ULONG aMicroseconds);
  static ULONG ExposureOf(USHORT aCode);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  void ReadSettings();
  ULONG WriteSettings() const;
  ULONG OutOfRange(const char* aText, ULONG aMinimum, ULONG aMaximum) const;

  bool mRollingShutter;
  bool mPixelCorrection;
  bool mTriggerPositive;
  bool mGamma;
  UCHAR mCurrentWindow;
  bool mWindowEnabled[WINDOWS];
  USHORT mWindowOffsetX[WINDOWS];
  USHORT mWindowOffsetY[WINDOWS];
  USHORT mWindowWidth[WINDOWS];
  USHORT mWindowHeight[WINDOWS];
  TbString mModel;
  TbTeli1100CLPage* mCameraPage;
  TbTeliWindowingPage* mWindowingPage;
};
