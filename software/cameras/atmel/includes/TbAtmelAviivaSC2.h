// The Atmel Aviiva SC2 colour line-scan camera: one Camera Link class speaking the Aviiva
// commands (TbAviivaCommand.h). Gain channels 1 .. 6 are the main, even, odd, red, green and
// blue gains, 7 .. 15 the colour matrix row by row, 16 the digital gain; offset channels 1 .. 3
// the even, odd and digital offsets. Beside them it keeps the clock choice, the colour-space
// correction and external sync with two inputs (synchronisation mode 5, held as mode 2 with
// mTwoInputs).
//
// A report key counts only where it begins the report or a line of it, so "G=" is never taken
// from "CGG=" nor "B=" from "CRB=", whatever the order the camera lists its settings in. The
// setters only store; LocalUpdate writes everything to the camera.
#pragma once

#include <string>

#include "TbCameraLink.h"

class TbAviivaSC2Page;

class TbAtmelAviivaSC2 : public TbCameraLink {
 public:
  enum ClockMode : int {
    EXTERNAL_DOUBLE_RATE = 0,
    EXTERNAL = 1,
    EXTERNAL_HALF_RATE = 2,
    INTERNAL_20_MHZ = 3,
    INTERNAL_30_MHZ = 4,
    INTERNAL_40_MHZ = 5,
    INTERNAL_60_MHZ = 6
  };
  enum ColourSpaceEnable : int { COLOUR_SPACE_OFF = 0, COLOUR_SPACE_ON = 1 };
  // The standard modes 0 .. 4 and external sync level-controlled with two inputs.
  enum SynchronizationMode : ULONG { EX_SYNC_LEVEL_CONTROLLED_TWO_INPUTS = 5 };

  explicit TbAtmelAviivaSC2(TbGrabber* aGrabber);
  TbAtmelAviivaSC2(TbGrabber* aGrabber, const TbCameraLimits& aLimits);
  ~TbAtmelAviivaSC2() override;

  using TbCameraInterface::GetSynchronizationMode;
  using TbCameraInterface::SetSynchronizationMode;
  virtual ULONG SetSynchronizationMode(const SynchronizationMode& aMode);
  virtual ULONG GetSynchronizationMode(SynchronizationMode& aMode) const;
  virtual ULONG SetClockMode(ClockMode aMode);
  virtual ULONG GetClockMode(ClockMode& aMode) const;
  virtual ULONG SetColourSpaceCorrectionEnable(ColourSpaceEnable aEnable);
  virtual ULONG GetColourSpaceCorrectionEnable(ColourSpaceEnable& aEnable) const;

  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  bool HasTwoInputs() const { return mTwoInputs; }

  static TbCameraLimits Limits();
  // The report's "M=" value as a synchronisation mode, and the command's value for one.
  static SynchronizationMode SynchronizationOfReport(long aValue);
  static int ReportOfSynchronization(ULONG aMode);
  // The output format "S=" of a pixel type and the pixel type of a report's format.
  static int OutputFormatOf(LONGLONG aPixelType);
  static LONGLONG PixelTypeOfReport(long aFormat);

 protected:
  virtual ULONG Construct();
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG TakeSettings(const std::string& aReport);
  ULONG Send(const char* aKey, LONGLONG aValue) const;

  ClockMode mClockMode;
  ColourSpaceEnable mColourSpaceEnable;
  bool mTwoInputs;
  TbAviivaSC2Page* mPage;
};
