// The Atmel Aviiva M2 (monochrome) and C2 (colour) line-scan cameras: one Camera Link class,
// the family chosen by aColour, speaking the Aviiva commands (TbAviivaCommand.h). Beside the
// standard settings it keeps the pixel clock choice, the number of time-controlled trigger
// inputs and, in the repository, the C2's "interpolation".
//
// The setters only store; LocalUpdate writes everything to the camera. Construction asks the
// camera for its settings report ("!=3\r", a second time when the camera has not started
// answering 25 ms later) and collects the report until every setting stands in it and the line
// is quiet, for at most 2 s on the clock seam and 1024 bytes; a report that lacks a setting gives 19 "Invalid
// response from camera", the settings before it taken. The model makes no page of its own.
#pragma once

#include <string>

#include "TbCameraLink.h"

class TbAtmelAviivaM2 : public TbCameraLink {
 public:
  enum ClockMode : int {
    EXTERNAL = 0,
    INTERNAL_20_MHZ = 1,
    INTERNAL_30_MHZ = 2,
    INTERNAL_40_MHZ = 3,
    INTERNAL_60_MHZ = 4,
    EXTERNAL_FREQUENCY_DIV_2 = 5
  };

  TbAtmelAviivaM2(TbGrabber* aGrabber, bool aColour);
  TbAtmelAviivaM2(TbGrabber* aGrabber, bool aColour, const TbCameraLimits& aLimits);
  ~TbAtmelAviivaM2() override;

  virtual ULONG SetClockMode(ClockMode aMode);
  virtual ULONG GetClockMode(ClockMode& aMode) const;
  virtual ULONG SetTimeControlledInputs(UCHAR aInputs);
  virtual ULONG GetTimeControlledInputs(UCHAR& aInputs) const;

  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  bool IsColour() const { return mColour; }
  // Whether this camera's first settings request was answered at once.
  bool HasAnswered() const { return mAnswered; }

  // The family's limits at their widest (the 4K models').
  static TbCameraLimits FamilyLimits(bool aColour);

  // The report's "H=" value as taps and clock mode, and the "H=" command's value for them.
  static void ClockOfReport(long aValue, UCHAR& aTaps, ClockMode& aMode);
  static int ReportOfClock(ClockMode aMode, UCHAR aTaps);
  // The report's "M=" value as synchronisation mode and inputs, and back.
  static void SynchronizationOfReport(long aValue, ULONG& aMode, UCHAR& aInputs);
  static int ReportOfSynchronization(ULONG aMode, UCHAR aInputs);

 protected:
  virtual ULONG Construct();
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG RequestReport(std::string& aReport);
  ULONG TakeSettings(const std::string& aReport);
  LONGLONG PixelTypeOfReport(long aFormat, long aColourMode);
  ULONG Send(const char* aLetter, LONGLONG aValue) const;

  ClockMode mClockMode;
  UCHAR mTimeControlledInputs;
  bool mColour;
  bool mAnswered;
};
