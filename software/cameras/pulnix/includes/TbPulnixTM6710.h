// The Pulnix TM-6710CL: a monochrome 640 x 480 Camera Link camera with two taps, driven by
// short ASCII commands (":GA3C\r") that the camera acknowledges with ":" 0x06 "\r" (0x15 in
// place of 0x06 refuses). ":RR\r" reads the whole configuration in one reply.
//
// Every setter sends its command at once and keeps the new value only when the camera took
// it, so the object and the camera stay in step. The grabber is configured with twice the
// width and X offset and half the height and Y offset (rounded up) of the image the user sets.
// The five model settings are kept in the camera's XML element; loading them sends nothing.
#pragma once

#include "TbCameraSilence.h"
#include "TbCameraLink.h"

class TbPulnixTM6710 : public TbCameraLink {
 public:
  enum ScanMode : int { SCAN_NORMAL = 0, SCAN_200_LINES = 1, SCAN_100_LINES = 2, SCAN_TWO_ROW_BINNING = 3 };

  static constexpr USHORT sMainGain = 1;
  static constexpr USHORT sChannelAGain = 2;
  static constexpr USHORT sChannelBGain = 3;
  static constexpr USHORT sChannelAOffset = 1;
  static constexpr USHORT sChannelBOffset = 2;
  static constexpr USHORT sVTopOffset = 3;
  // The configuration reply's payload holds at least this many two-digit numbers.
  static constexpr ULONG CONFIG_NUMBERS = 12;

  TbPulnixTM6710(TbGrabber* aGrabber, const TbCameraLimits& aLimits);
  ~TbPulnixTM6710() override;

  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  // Gain channel 0 is only stored; channels 1 to 3 are sent.
  virtual ULONG SetGain(USHORT aChannel, SHORT aValue);
  virtual ULONG SetOffset(USHORT aChannel, SHORT aValue);
  virtual ULONG SetAsyncShutterMode(bool aValue);
  virtual ULONG GetAsyncShutterMode(bool& aValue) const;
  virtual ULONG SetShutterValue(UCHAR aValue);
  virtual ULONG GetShutterValue(UCHAR& aValue) const;
  virtual ULONG SetHalfClock(bool aValue);
  virtual ULONG GetHalfClock(bool& aValue) const;
  virtual ULONG SetScanMode(ScanMode aValue);
  virtual ULONG GetScanMode(ScanMode& aValue) const;
  virtual ULONG SetAsyncSyncOut(bool aValue);
  virtual ULONG GetAsyncSyncOut(bool& aValue) const;

  // The configuration reply's payload, read whole; 19 when it does not come complete or does
  // not fit aResponseSize (in: capacity, out: the payload's length).
  ULONG ReadConfig(char* aResponse, ULONG& aResponseSize) const;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG ExecuteCommand(const char* aCommand, UINT aSize, const char* aOperation) const;
  ULONG SendNumber(const char* aPrefix, ULONG aValue, bool aHex, const char* aOperation) const;
  ULONG SendChannel(bool aGain, USHORT aChannel, SHORT aValue);
  ULONG ReadCamera();
  ULONG CheckShutterValue(UCHAR aValue) const;
  ULONG CheckScanMode(ScanMode aValue) const;

  bool mAsyncShutterMode;
  UCHAR mShutterValue;
  bool mHalfClock;
  ScanMode mScanMode;
  bool mAsyncSyncOut;
  // Whether the camera holds what this object holds: its configuration was read, or a full
  // update went through. Until then every update is a full one.
  mutable bool mCameraMatches = false;
  // An update's commands stand on their own, until the camera has answered none of them.
  tbcamlib::TbCameraSilence mSilence;
};

// The TM-6710CL's limits: 640 x 480, two taps, three gain channels, one grey pixel type.
TbCameraLimits PulnixTM6710Limits();
