// The Takenaka FC1320CL, an area Camera Link camera with 10-bit grey pixels on one tap. Its
// commands are framed by STX (0x02) and ETX (0x03) and answered with STX, a status (0x06 when
// the camera completed the request), the answer's data and ETX. Besides gain, offset, exposure
// time and synchronisation mode (standard parameters) the camera object keeps the shutter in
// members: direct shutter, the shutter position 0 .. 9, long-time mode, double frame read and
// two tables of ten 16-bit shutter switch values (high-speed, then long-time). The constructor
// reads them all from the camera; an update writes them all back.
#pragma once

#include <string>
#include <vector>

#include "TbCameraLink.h"
#include "TbString.h"

class TbTakenakaFC1320Page;

class TbTakenakaFC1320 : public TbCameraLink {
 public:
  static constexpr UINT SWITCH_VALUES = 10;

  explicit TbTakenakaFC1320(TbGrabber* aGrabber);
  ~TbTakenakaFC1320() override;

  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  static TbCameraLimits Limits();
  // The four write commands of an update, each with its STX and ETX, as the members and
  // parameters give them now.
  std::vector<std::string> UpdateCommands() const;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 public:
  virtual ULONG SetDirectShutter(bool aValue);
  virtual ULONG GetDirectShutter(bool& aValue) const;
  virtual ULONG SetShutterValue(UCHAR aValue);
  virtual ULONG GetShutterValue(UCHAR& aValue) const;
  virtual ULONG SetLongTimeShutterMode(bool aValue);
  virtual ULONG GetLongTimeShutterMode(bool& aValue) const;
  virtual ULONG SetDoubleFrameRead(bool aValue);
  virtual ULONG GetDoubleFrameRead(bool& aValue) const;
  virtual ULONG SetShutterSwitchValue(bool aLongTime, UCHAR aIndex, USHORT aValue);
  virtual ULONG GetShutterSwitchValue(bool aLongTime, UCHAR aIndex, USHORT& aValue) const;
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);

  // One command and its answer: 0 with the answer's data in aResponse (a zero byte behind
  // them) and their length in *aResponseSize, which holds aResponse's capacity on entry; else
  // the failure recorded in the camera.
  ULONG ExchangeCommand(const void* aCommand, UINT aCommandSize, char* aResponse, UINT* aResponseSize) const;

 private:
  ULONG ReadSettings();
  ULONG ReadSwitchValues(char aTable, ULONG* aValues);
  ULONG SendText(const std::string& aText) const;
  ULONG InvalidResponse() const;
  // The table and index of a switch-value key, false for any other name.
  static bool SwitchKeyOf(const TbString& aName, bool& aLongTime, UCHAR& aIndex);

  bool mDirectShutter;
  UCHAR mShutterValue;
  bool mLongTimeShutterMode;
  bool mDoubleFrameRead;
  // High-speed values, then long-time values, one block as the page copies them.
  ULONG mShutterSwitchValues[2 * SWITCH_VALUES];
  TbTakenakaFC1320Page* mPage;
};
