// The FC1320CL's own settings: their setters and getters, by name too, the XML element, and
// the page that shows them.
#include <cstdio>

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbTakenakaFC1320.h"
#include "TbTakenakaFC1320Page.h"
#include "TbTakenakaKeys.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

using namespace tbtakenaka;

namespace {

constexpr const char* DISPLAY_NAME = "Takenaka FC1320CL";
// The largest 16-bit word, which is four hexadecimal digits in a table command.
constexpr ULONG SWITCH_VALUE_MAX = 0xFFFF;

}  // namespace

// This setter, like the others below, changes the member alone; the camera receives the value with
// the next update.
ULONG TbTakenakaFC1320::SetDirectShutter(bool aValue) {
  mDirectShutter = aValue;
  return TB_RESULT_OK;
}

ULONG TbTakenakaFC1320::GetDirectShutter(bool& aValue) const {
  aValue = mDirectShutter;
  return TB_RESULT_OK;
}

ULONG TbTakenakaFC1320::SetShutterValue(UCHAR aValue) {
  // The value is unsigned, so one comparison covers the range 0 to 9. A refused value leaves the
  // old position in place.
  if (aValue > 9) return SetErrorInfo("Invalid shutter value", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  mShutterValue = aValue;
  return TB_RESULT_OK;
}

ULONG TbTakenakaFC1320::GetShutterValue(UCHAR& aValue) const {
  aValue = mShutterValue;
  return TB_RESULT_OK;
}

ULONG TbTakenakaFC1320::SetLongTimeShutterMode(bool aValue) {
  mLongTimeShutterMode = aValue;
  return TB_RESULT_OK;
}

ULONG TbTakenakaFC1320::GetLongTimeShutterMode(bool& aValue) const {
  aValue = mLongTimeShutterMode;
  return TB_RESULT_OK;
}

ULONG TbTakenakaFC1320::SetDoubleFrameRead(bool aValue) {
  mDoubleFrameRead = aValue;
  return TB_RESULT_OK;
}

ULONG TbTakenakaFC1320::GetDoubleFrameRead(bool& aValue) const {
  aValue = mDoubleFrameRead;
  return TB_RESULT_OK;
}

ULONG TbTakenakaFC1320::SetShutterSwitchValue(bool aLongTime, UCHAR aIndex, USHORT aValue) {
  if (aIndex > 9) {
    return SetErrorInfo("Invalid shutter switch index", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // The long-time table lies behind the high-speed one: long-time index 9 is entry 10 + 9 = 19.
  // The index check above keeps the access inside the 20 entries.
  mShutterSwitchValues[(aLongTime ? SWITCH_VALUES : 0) + aIndex] = aValue;
  return TB_RESULT_OK;
}

ULONG TbTakenakaFC1320::GetShutterSwitchValue(bool aLongTime, UCHAR aIndex, USHORT& aValue) const {
  if (aIndex > 9) {
    return SetErrorInfo("Invalid shutter switch index", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // The table holds ULONG words, of which the low 16 bits are returned.
  aValue = static_cast<USHORT>(mShutterSwitchValues[(aLongTime ? SWITCH_VALUES : 0) + aIndex]);
  return TB_RESULT_OK;
}

// Compares the name with the twenty keys in table order, so the position of the match gives both
// results: key 13 yields long-time and index 3. When nothing matches, the two outputs are left
// untouched.
bool TbTakenakaFC1320::SwitchKeyOf(const TbString& aName, bool& aLongTime, UCHAR& aIndex) {
  for (UINT lKey = 0; lKey < 2 * SWITCH_VALUES; ++lKey) {
    if (aName == sKeySwitchValues[lKey]) {
      aLongTime = lKey >= SWITCH_VALUES;
      aIndex = static_cast<UCHAR>(lKey % SWITCH_VALUES);
      return true;
    }
  }
  return false;
}

// The class's own names are tried first and go through the same setters as direct calls, so both
// ways obey the same checks. Other names fall through to the base class.
ULONG TbTakenakaFC1320::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyDirectShutter) return SetDirectShutter(aValue);
  if (aName == sKeyLongTimeShutter) return SetLongTimeShutterMode(aValue);
  if (aName == sKeyDoubleFrameRead) return SetDoubleFrameRead(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbTakenakaFC1320::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyShutterValue) return SetShutterValue(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbTakenakaFC1320::SetParameter(const TbString& aName, USHORT aValue) {
  bool lLongTime = false;
  UCHAR lIndex = 0;
  if (SwitchKeyOf(aName, lLongTime, lIndex)) return SetShutterSwitchValue(lLongTime, lIndex, aValue);
  // Names outside the switch tables go straight to the parameter repository, which reports an
  // unknown one as TB_RESULT_NOT_FOUND.
  return TbParameterRepository::SetParameter(aName, aValue, false);
}

ULONG TbTakenakaFC1320::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyDirectShutter) return GetDirectShutter(aValue);
  if (aName == sKeyLongTimeShutter) return GetLongTimeShutterMode(aValue);
  if (aName == sKeyDoubleFrameRead) return GetDoubleFrameRead(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbTakenakaFC1320::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == sKeyShutterValue) return GetShutterValue(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbTakenakaFC1320::GetParameter(const TbString& aName, USHORT& aValue) const {
  bool lLongTime = false;
  UCHAR lIndex = 0;
  if (SwitchKeyOf(aName, lLongTime, lIndex)) return GetShutterSwitchValue(lLongTime, lIndex, aValue);
  return TbParameterRepository::GetParameter(aName, aValue);
}

ULONG TbTakenakaFC1320::InternalSave(TbXMLDocument& aDocument) const {
  // The base class saves its part first, and InternalLoad reads in the same order.
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::BeginElement(*this, aDocument, sKeyElement, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  if (aDocument.CreateElement(sKeyDirectShutter, mDirectShutter) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyShutterValue, mShutterValue) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyLongTimeShutter, mLongTimeShutterMode) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyDoubleFrameRead, mDoubleFrameRead) != TB_RESULT_OK) {
    // The failure arose in the document, so its error is taken over as the camera's own.
    return SetErrorInfo(aDocument);
  }
  for (UINT lKey = 0; lKey < 2 * SWITCH_VALUES; ++lKey) {
    if (aDocument.CreateElement(sKeySwitchValues[lKey], mShutterSwitchValues[lKey]) != TB_RESULT_OK) {
      return SetErrorInfo(aDocument);
    }
  }
  // Steps back out of the camera's own element, so that whatever is written next does not land
  // inside it.
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// A table word above 0xFFFF would print with more than four digits and spoil the camera's
// command: it is refused, the words before it kept.
ULONG TbTakenakaFC1320::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::EnterElement(*this, aDocument, sKeyElement, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  // Values are stored as they are read, so a load that fails halfway keeps the settings read
  // before the failure.
  bool lFlag = false;
  UCHAR lShutter = 0;
  if (aDocument.GetValue(sKeyDirectShutter, lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  mDirectShutter = lFlag;
  if (aDocument.GetValue(sKeyShutterValue, lShutter) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // The document may hold any byte, so the position passes through the setter's range check; a 10
  // ends the load with "Invalid shutter value".
  if ((lResult = SetShutterValue(lShutter)) != TB_RESULT_OK) return lResult;
  if (aDocument.GetValue(sKeyLongTimeShutter, lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  mLongTimeShutterMode = lFlag;
  if (aDocument.GetValue(sKeyDoubleFrameRead, lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  mDoubleFrameRead = lFlag;
  for (UINT lKey = 0; lKey < 2 * SWITCH_VALUES; ++lKey) {
    // Read into a ULONG so that a word too wide for 16 bits can still be seen: 65536 arrives whole
    // and is refused by the comparison below.
    ULONG lValue = 0;
    if (aDocument.GetValue(sKeySwitchValues[lKey], lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    if (lValue > SWITCH_VALUE_MAX) {
      char lText[160];
      std::snprintf(lText, sizeof lText, "Value %lu does not fit in the range of 0-%lu for property %s",
                    static_cast<unsigned long>(lValue), static_cast<unsigned long>(SWITCH_VALUE_MAX),
                    sKeySwitchValues[lKey].c_str_ascii());
      return SetErrorInfo(lText, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
    }
    mShutterSwitchValues[lKey] = lValue;
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbTakenakaFC1320::AddPropertyPage(void* aSheet) {
  // The base class adds its page first, which puts this one behind it in the sheet.
  const ULONG lResult = TbCameraLink::AddPropertyPage(aSheet);
  if (lResult != TB_RESULT_OK) return lResult;
  // The page's template is registered under this module's state, so that state must be current
  // when the page is constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbTakenakaFC1320Page(this);
  for (UINT lKey = 0; lKey < 2 * SWITCH_VALUES; ++lKey) {
    lPage->mShutterSwitchValues[lKey] = static_cast<UINT>(mShutterSwitchValues[lKey]);
  }
  lPage->mDirectShutter = mDirectShutter ? TRUE : FALSE;
  lPage->mShutter = mShutterValue;
  lPage->mDoubleFrameRead = mDoubleFrameRead ? TRUE : FALSE;
  lPage->mLongTimeShutter = mLongTimeShutterMode ? TRUE : FALSE;
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  lPage->mExposure = static_cast<UINT>(lExposure);
  SHORT lValue = 0;
  GetGain(1, lValue);
  // Going through USHORT avoids sign extension: a SHORT of -1 becomes 65535 here instead of
  // 4294967295. Values from 0 to 255 are unchanged.
  lPage->mGain = static_cast<UINT>(static_cast<USHORT>(lValue));
  GetOffset(1, lValue);
  lPage->mOffset = static_cast<UINT>(static_cast<USHORT>(lValue));
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The list order differs from the mode numbers: mode 2 is entry 2, mode 3 is entry 1, and any
  // other mode shows entry 0. OnApply holds the reverse mapping, and the two must change together.
  lPage->mSyncMode = lMode == 2 ? 2 : lMode == 3 ? 1 : 0;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can tell this page from the base class's pages.
  mPage = lPage;
  return TB_RESULT_OK;
}

// The page's values are stored, the first refusal ending the apply with its error; they are
// sent at once unless the sheet only stores.
ULONG TbTakenakaFC1320::OnApply(void* aPropertyPage) {
  // Null is refused before the comparison with mPage; a null mPage would otherwise match it and be
  // dereferenced below.
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // A multicast slave reports success without storing or sending, so its sheet can still close
  // normally.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  // The tables and flags are taken without a check, before the setters that can refuse. They stay
  // stored even when a later value ends the apply.
  for (UINT lKey = 0; lKey < 2 * SWITCH_VALUES; ++lKey) mShutterSwitchValues[lKey] = mPage->mShutterSwitchValues[lKey];
  mDirectShutter = mPage->mDirectShutter != 0;
  mDoubleFrameRead = mPage->mDoubleFrameRead != 0;
  mLongTimeShutterMode = mPage->mLongTimeShutter != 0;
  // With no list entry selected mShutter is -1, which becomes 255 as a UCHAR and is refused by the
  // setter.
  ULONG lResult = SetShutterValue(static_cast<UCHAR>(mPage->mShutter));
  if (lResult == TB_RESULT_OK) lResult = SetExposureTime(mPage->mExposure);
  if (lResult == TB_RESULT_OK) lResult = SetGain(1, static_cast<LONG>(mPage->mGain));
  if (lResult == TB_RESULT_OK) lResult = SetOffset(1, static_cast<LONG>(mPage->mOffset));
  // The reverse of the mapping in AddPropertyPage: entry 1 is mode 3, entry 2 is mode 2, and entry
  // 0 or no selection is mode 0.
  if (lResult == TB_RESULT_OK) lResult = SetSynchronizationMode(mPage->mSyncMode == 1 ? 3 : mPage->mSyncMode == 2 ? 2 : 0);
  if (lResult != TB_RESULT_OK) return lResult;
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  // The stored values go out now, and a failed exchange becomes the result of the apply, which
  // keeps the page open.
  return LocalUpdate(false);
}
