// The Volmo Torvane TF cameras: the one-tap QX43 and the two-tap QX46 (aTwoTaps), Camera Link
// area cameras driven through the Volmo ASCII commands with the polling answer reader of
// TbVolmoProtocol.h. The settings live in the standard parameters and two named bools,
// "Maximum Exposure Time" and "Exposure Control"; there is no page and no element of its own.
//
// The constructor takes the camera's parameter dump over; a key missing or unreadable ends the
// reading with 19 "Invalid response from camera". LocalUpdate writes the whole state back; a
// refused frame rate is not a failure: the camera's own "SYNC Frequency" is taken instead.
#pragma once

#include "TbCameraLink.h"

class TbVolmoQX46 : public TbCameraLink {
 public:
  static constexpr USHORT sAnalogGain = 1;
  static constexpr USHORT sDigitalGain1 = 2;
  static constexpr USHORT sDigitalGain2 = 3;

  TbVolmoQX46(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool aTwoTaps);
  ~TbVolmoQX46() override;

  virtual ULONG GetVendor(TbString& aVendor);
  virtual ULONG GetCameraModel(TbString& aModel);
  virtual ULONG GetSerialNumber(TbString& aSerialNumber);

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;

  static TbCameraLimits QX43Limits();
  static TbCameraLimits QX46Limits();
  // The binning the camera takes for the one asked: both the larger, no 3, nothing from 5 to 7.
  static void NormaliseBinning(USHORT& aX, USHORT& aY);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;

 private:
  ULONG ReadAnswer(TbString& aAnswer, ULONG aTimeout, bool aSkipStatusCheck) const;
  ULONG ReadCamera();
  // Sends one command and reads its answer (with the status test unless aSkipStatusCheck).
  ULONG Command(bool aSkipStatusCheck, const char* aFormat, ...) const __attribute__((format(printf, 3, 4)));
  ULONG SendFrameRate(double aFrameRate) const;

  bool mTwoTaps;
};
