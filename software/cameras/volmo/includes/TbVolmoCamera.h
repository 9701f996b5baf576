// The base of the Volmo Camera Link cameras that speak the Volmo ASCII protocol
// (TbVolmoProtocol.h): vendor, model and serial-number queries, reset, temperature, automatic
// gain and offset calibration, the gains and offsets of the parameter dump, the
// maximum-exposure flag and the exposure-time thousandths, four named parameters and the
// "Volmo" element of a configuration document.
//
// The constructor wakes the camera (a lone carriage return, its answers read and ignored); only
// the models are created. A camera on a multicast slave sends nothing: its queries and its
// calibrations give 26, its gains and offsets 0 with the outputs unchanged.
#pragma once

#include <string>

#include "TbCameraLink.h"
#include "TbVolmoProtocol.h"

class TbVolmoCamera : public TbCameraLink {
 public:
  virtual ULONG GetVendor(TbString& aVendor);
  virtual ULONG GetCameraModel(TbString& aModel);
  virtual ULONG GetSerialNumber(TbString& aSerialNumber);
  virtual ULONG SetMaximumExposureTime(bool aValue);
  virtual ULONG GetMaximumExposureTime(bool& aValue) const;
  virtual ULONG SetExposureTimeDecimal(ULONG aValue);
  virtual ULONG GetExposureTimeDecimal(ULONG& aValue) const;
  virtual ULONG GetTemperature(float& aValue) const;
  virtual ULONG SetAutomaticGainCalibration(bool aEnable, USHORT aTap, USHORT aValue, ULONG aTimeout);
  virtual ULONG GetAutomaticGainCalibration(bool& aValue) const;
  virtual ULONG SetAutomaticOffsetCalibration(bool aEnable, USHORT aTap, USHORT aValue, ULONG aTimeout);
  virtual ULONG GetAutomaticOffsetCalibration(bool& aValue) const;
  virtual ULONG GetCameraGains(double& aGain1, double& aGain2) const;
  virtual ULONG GetCameraOffsets(USHORT& aOffset1, USHORT& aOffset2) const;
  virtual ULONG SetParameter(const TbString& aName, ULONG aValue);

  ULONG ResetCamera() override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG GetParameter(const TbString& aName, ULONG& aValue) const override;
  ULONG GetParameter(const TbString& aName, float& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  // The calibration target range for a pixel type (its low 20 bits): the 10-bit types have
  // their own, every other type the 8-bit one.
  static void CalibrationRange(LONGLONG aPixelType, bool aGain, USHORT& aMinimum, USHORT& aMaximum);

 protected:
  TbVolmoCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits);
  ~TbVolmoCamera() override;

  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;

  // Reads one answer of the camera (TbVolmoProtocol.h), recording its failures.
  ULONG ReadAnswer(TbString& aAnswer, ULONG aTimeout, bool aSkipStatusCheck) const;
  // Empties the port's queue and sends aCommand; a failed send copies the device's error.
  ULONG SendText(const std::string& aCommand) const;
  // Sends one formatted command (the queue left as it is) and reads its answer within 10 s, with
  // the status test unless aSkipStatusCheck: 0, the send's code, or the reader's (recorded).
  ULONG Command(bool aSkipStatusCheck, const char* aFormat, ...) const __attribute__((format(printf, 3, 4)));

 private:
  ULONG Calibrate(const char* aCommand, bool aGain, bool& aFlag, bool aEnable, USHORT aTap, USHORT aValue,
                  ULONG aTimeout);
  // The parameter dump's value of aKey; 19 "Invalid response from camera" without it.
  ULONG ReadDumpValue(const char* aKey, std::string& aValue) const;

  bool mMaximumExposureTime;
  bool mAutomaticGainCalibration;
  bool mAutomaticOffsetCalibration;
  ULONG mExposureTimeDecimal;
};
