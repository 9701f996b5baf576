// The SI1280's XML element, by-name accessors and property page hooks.
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "TbSI1280.h"
#include "TbSI1280Keys.h"
#include "TbSIElement.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

namespace {
constexpr USHORT DEFAULT_BLACK_LEVEL_FINE = 50;
}  // namespace

ULONG TbSI1280::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbsi::BeginElement(*this, aDocument, sKeySI1280, SI1280_DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  if (aDocument.CreateElement(sKeySI1280DualSlope, mDualSlope) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeySI1280KneePoint, mDualSlopeKneePoint) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeySI1280TimeBase, mTriggeredShutterTimeBase) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeySI1280ClockRate, mClockRate) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeySI1280BlackLevelFine, mBlackLevelFine) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

ULONG TbSI1280::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbsi::EnterElement(*this, aDocument, sKeySI1280, SI1280_DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  if (aDocument.GetValue(sKeySI1280DualSlope, mDualSlope) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  UCHAR lByte = 0;
  if (aDocument.GetValue(sKeySI1280KneePoint, lByte) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetDualSlopeKneePoint(lByte) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GetValue(sKeySI1280TimeBase, lByte) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetTriggeredShutterTimeBase(lByte) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  float lRate = 0.0f;
  if (aDocument.GetValue(sKeySI1280ClockRate, lRate) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetClockRate(lRate) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  // Documents of cameras without the fine black level take its power-on value.
  USHORT lFine = 0;
  if (aDocument.GetValue(sKeySI1280BlackLevelFine, lFine) != TB_RESULT_OK) lFine = DEFAULT_BLACK_LEVEL_FINE;
  if (SetBlackLevelFine(lFine) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbSI1280::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeySI1280DualSlope) return SetDualSlope(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}
ULONG TbSI1280::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeySI1280KneePoint) return SetDualSlopeKneePoint(aValue);
  if (aName == sKeySI1280TimeBase) return SetTriggeredShutterTimeBase(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}
ULONG TbSI1280::SetParameter(const TbString& aName, USHORT aValue) {
  if (aName == sKeySI1280BlackLevelFine) return SetBlackLevelFine(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}
ULONG TbSI1280::SetParameter(const TbString& aName, float aValue) {
  if (aName == sKeySI1280ClockRate) return SetClockRate(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}
ULONG TbSI1280::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeySI1280DualSlope) return GetDualSlope(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}
ULONG TbSI1280::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == sKeySI1280KneePoint) return GetDualSlopeKneePoint(aValue);
  if (aName == sKeySI1280TimeBase) return GetTriggeredShutterTimeBase(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}
ULONG TbSI1280::GetParameter(const TbString& aName, USHORT& aValue) const {
  if (aName == sKeySI1280BlackLevelFine) return GetBlackLevelFine(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}
ULONG TbSI1280::GetParameter(const TbString& aName, float& aValue) const {
  if (aName == sKeySI1280ClockRate) return GetClockRate(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbSI1280::AddPropertyPage(void* aSheet) { return TbCameraLink::AddPropertyPage(aSheet); }
ULONG TbSI1280::OnApply(void* aPropertyPage) { return TbCameraLink::OnApply(aPropertyPage); }
