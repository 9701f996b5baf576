// The DuncanTech MS4100 three-CCD colour area camera on Camera Link, set up over its framed
// serial protocol (TbDuncanTechProtocol.h). Three channels (1 green, 2 red, 3 blue), each with
// gain, offset, integration time and digital shift; three data ports whose outputs are chosen;
// the trigger, the crosshairs overlay, the automatic exposure and the semi-automatic white
// balance. The construction reads the camera; the setters of the camera's own settings send
// at once (on a multicast slave they only store); the update writes gains, offsets and trigger.
#pragma once

#include "TbCameraLink.h"

class TbDuncanTechMS4100Page;

class TbDuncanTechMS4100 : public TbCameraLink {
 public:
  static constexpr USHORT sGreenChannel = 1;
  static constexpr USHORT sRedChannel = 2;
  static constexpr USHORT sBlueChannel = 3;
  static constexpr USHORT sPort0Index = 0;
  static constexpr USHORT sPort1Index = 1;
  static constexpr USHORT sPort2Index = 2;
  // The camera counts integration in steps of 101 µs.
  static constexpr ULONG INTEGRATION_STEP_US = 101;

  explicit TbDuncanTechMS4100(TbGrabber* aGrabber);
  ~TbDuncanTechMS4100() override;

  ULONG GetParameter(const TbString& aName, ULONG& aValue) const override;
  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  virtual ULONG SetParameter(const TbString& aName, ULONG aValue);
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;
  ULONG OnApply(void* aPropertyPage) override;

  virtual ULONG GetVendor(TbString& aVendor);
  virtual ULONG GetCameraModel(TbString& aModel);
  virtual ULONG SetIntegrationTime(UCHAR aChannel, ULONG aTime);
  virtual ULONG GetIntegrationTime(UCHAR aChannel, ULONG& aTime) const;
  virtual ULONG ReadIntegrations();
  virtual ULONG ReadGains();
  virtual ULONG SetTriggerSource(bool aTriggeredByCC);
  virtual ULONG GetTriggerSource(bool& aTriggeredByCC) const;
  virtual ULONG SetTriggerPolarity(bool aPositive);
  virtual ULONG GetTriggerPolarity(bool& aPositive) const;
  virtual ULONG SetOutputMux(UCHAR aPort, UCHAR aValue);
  virtual ULONG GetOutputMux(UCHAR aPort, UCHAR& aValue) const;
  virtual ULONG SetDigitalShift(UCHAR aChannel, UCHAR aShift);
  virtual ULONG GetDigitalShift(UCHAR aChannel, UCHAR& aShift) const;
  virtual ULONG SetCrosshairs(bool aOn);
  virtual ULONG GetCrosshairs(bool& aOn) const;
  virtual ULONG SetAutoExposure(bool aEnabled, bool aIntegrationControlled, bool aGanged, bool aCameraType,
                                UCHAR aMinThreshold, UCHAR aMaxThreshold, ULONG aMaxIntTime, USHORT aMaxGain);
  virtual ULONG GetAutoExposure(bool& aEnabled, bool& aIntegrationControlled, bool& aGanged, bool& aCameraType,
                                UCHAR& aMinThreshold, UCHAR& aMaxThreshold, ULONG& aMaxIntTime,
                                USHORT& aMaxGain) const;
  virtual ULONG SetWhiteBalance(bool aEnabled, bool aIntegrationControlled, bool aCameraType, bool aStart);
  virtual ULONG GetWhiteBalance(bool& aEnabled, bool& aIntegrationControlled, bool& aCameraType) const;
  virtual ULONG GetAverages(UCHAR& a0, UCHAR& a1, UCHAR& a2, UCHAR& a3, UCHAR& a4, UCHAR& a5) const;

  // One transaction with the camera (TbDuncanTechProtocol.h).
  ULONG ExecuteCommand(UCHAR aCommandID, const void* aMessage, ULONG aMessageSize, void* aResponse,
                       ULONG* aResponseSize, ULONG aTimeout) const;

  // The trigger byte of a synchronisation mode and the two flags, and the mode a byte names.
  static UCHAR TriggerByteOf(ULONG aSynchronizationMode, bool aTriggeredByCC, bool aPositive);
  static ULONG SynchronizationModeOf(UCHAR aTriggerByte);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG ReadCamera();
  // A set command's transaction, or nothing on a multicast slave or while storing only.
  ULONG Send(UCHAR aCommandID, const UCHAR* aData, ULONG aSize, ULONG aTimeout = 10000) const;
  ULONG SendOutputs() const;
  ULONG SendTrigger() const;
  ULONG SendAutoExposure() const;
  ULONG InvalidArgument(const char* aText) const;

  ULONG mIntegrationTimes[3];
  bool mTriggeredByCC;
  bool mTriggerPositive;
  UCHAR mOutputMux[3];
  UCHAR mDigitalShifts[3];
  bool mCrosshairs;
  bool mAutoExposureEnabled;
  bool mAutoExposureIntegrationControlled;
  bool mAutoExposureGanged;
  bool mAutoExposureCameraType;
  UCHAR mAutoExposureMinThreshold;
  UCHAR mAutoExposureMaxThreshold;
  ULONG mAutoExposureMaxIntegration;
  USHORT mAutoExposureMaxGain;
  bool mSemiAutoWhiteBalanceEnabled;
  bool mWhiteBalanceIntControlled;
  bool mWhiteBalanceCameraType;
  TbDuncanTechMS4100Page* mPage;
  // While a page is applied to a sheet that stores only, the setters send nothing.
  bool mStoreOnly = false;
};
