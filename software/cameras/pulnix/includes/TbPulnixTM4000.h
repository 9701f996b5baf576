// The Pulnix TM-4000 family: Camera Link cameras with a Vidlet inside, sold as TM-xxxxGE
// (monochrome) and TMC-xxxxGE (colour) models with 8- or 10-bit output. One class serves them
// all; each creator passes its model's name and limits (TbPulnixGECreator.h).
//
// The camera takes short ASCII commands of the colon protocol (":MGA=1FF\r") and acknowledges
// each with ":o"; a query's answer follows the acknowledgement. Automatic gain channel balance
// and automatic calibration are sent by their setters at once and stored only when the camera
// acknowledged them; every other setter only stores, and LocalUpdate writes the settings.
//
// The constructor reads the camera and stops at the first query that fails, leaving its error
// recorded; the values read before it stay. The tap quantity is set to the model's own tap
// count (a one-tap model refuses two taps).
#pragma once

#include "TbCameraLink.h"

class TbPulnixTM4000Page;

class TbPulnixTM4000 : public TbCameraLink {
 public:
  enum ScanMode : int { SM_FULL = 0x41, SM_HALF = 0x42, SM_QUARTER = 0x43, SM_EIGHT = 0x44 };
  enum LookUpTableMode : int { LUT_LINEAR = 0, LUT_GM45 = 1, LUT_KNEE = 2 };

  static constexpr USHORT sGainChannelAIndex = 1;
  static constexpr USHORT sGainChannelBIndex = 2;
  static constexpr USHORT sOffsetChannelAIndex = 1;
  static constexpr USHORT sOffsetChannelBIndex = 2;

  TbPulnixTM4000(TbGrabber* aGrabber, const TbString& aName, const TbCameraLimits& aLimits);
  ~TbPulnixTM4000() override;

  virtual ULONG SetAutoGainChannelBalance(bool aValue);
  virtual ULONG GetAutoGainChannelBalance(bool& aValue) const;
  virtual ULONG SetAutoCalibration(bool aValue);
  virtual ULONG GetAutoCalibration(bool& aValue) const;
  virtual ULONG SetDirectShutterMode(bool aValue);
  virtual ULONG GetDirectShutterMode(bool& aValue) const;
  virtual ULONG SetShutterValue(UCHAR aValue);
  virtual ULONG GetShutterValue(UCHAR& aValue) const;
  virtual ULONG SetScanMode(ScanMode aValue);
  virtual ULONG GetScanMode(ScanMode& aValue) const;
  virtual ULONG SetLookUpTableMode(LookUpTableMode aValue);
  virtual ULONG GetLookUpTableMode(LookUpTableMode& aValue) const;
  virtual ULONG SetNegativeLUT(bool aValue);
  virtual ULONG GetNegativeLUT(bool& aValue) const;
  virtual ULONG SetKneeX1(UCHAR aValue);
  virtual ULONG GetKneeX1(UCHAR& aValue) const;
  virtual ULONG SetKneeY1(UCHAR aValue);
  virtual ULONG GetKneeY1(UCHAR& aValue) const;
  virtual ULONG SetKneeX2(UCHAR aValue);
  virtual ULONG GetKneeX2(UCHAR& aValue) const;
  virtual ULONG SetKneeY2(UCHAR aValue);
  virtual ULONG GetKneeY2(UCHAR& aValue) const;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  ULONG OnApply(void* aPropertyPage) override;

  const TbString& GetName() const override { return mName; }
  bool IsSingleTap() const { return GetLimits().mMaxTapQuantity == 1; }

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  // One command and its acknowledgement ":o"; 19 with the command in the text for another one.
  ULONG SendCameraCommand(const char* aCommand, UINT aCommandSize) const;
  // A query: the command, its acknowledgement, then the answer up to its carriage return.
  ULONG SendQueryCommand(const char* aCommand, UINT aCommandSize, TbString& aAnswer) const;
  // aPrefix, the value (three hexadecimal digits or decimal) and the carriage return.
  ULONG SendValue(const char* aPrefix, ULONG aValue, bool aHex) const;
  ULONG ReadCamera();
  ULONG InvalidResponse() const;

  TbString mName;
  bool mAutoGainChannelBalance;
  bool mAutoCalibration;
  bool mDirectShutterMode;
  UCHAR mShutterValue;
  ScanMode mScanMode;
  bool mNegativeLUT;
  LookUpTableMode mLookUpTableMode;
  UCHAR mKneeX1;
  UCHAR mKneeY1;
  UCHAR mKneeX2;
  UCHAR mKneeY2;
  TbPulnixTM4000Page* mPage;
};
