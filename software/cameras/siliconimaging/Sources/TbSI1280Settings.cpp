// The SI1280's XML element, by-name accessors and property page hooks.
#include "MfcPropertySheet.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "TbSI1280.h"
#include "TbSI1280Keys.h"
#include "TbSI1280Page.h"
#include "TbSIPage.h"
#include "TbSIElement.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

namespace {
// Equals the value the constructor starts with.
constexpr USHORT DEFAULT_BLACK_LEVEL_FINE = 50;
}  // namespace

// The base settings come first, then an element of this model's own; InternalLoad reads in the
// same order.
ULONG TbSI1280::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbsi::BeginElement(*this, aDocument, sKeySI1280, SI1280_DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  // The chain stops at the first failure, whose error is then taken from the document. Stepping
  // back to the parent comes last, so that what is written next does not land inside this element.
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

// Values take effect one by one as they are read, so a failure halfway leaves the earlier ones
// changed.
ULONG TbSI1280::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbsi::EnterElement(*this, aDocument, sKeySI1280, SI1280_DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  if (aDocument.GetValue(sKeySI1280DualSlope, mDualSlope) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // Ranged values pass through a local and the setter, so a document with knee point 4 is refused
  // and the current value stays. The dual slope flag has no range and is read straight into its
  // member.
  UCHAR lByte = 0;
  if (aDocument.GetValue(sKeySI1280KneePoint, lByte) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // The setter has already recorded the reason, so its error is returned and not replaced by one
  // from the document.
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
  // Undoes the step into the element, so later reads start from the level the caller expects.
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// The value's type picks the overload, so a name is recognised only with the type it was
// registered with in the constructor. Other names go on to the base class. Own names end in the
// ordinary setters and get the same range checks.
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
// The getters mirror the setters: each own name is answered in the overload of its registered
// type, and the rest is left to the base class.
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

// Adds the base class's pages first, then builds this page from the current settings. The members
// are filled before the page joins the sheet, so its first exchange shows them.
ULONG TbSI1280::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Must precede the page's construction: the dialog template is registered with this module's
  // state, and MFC looks resources up in the current one.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbSI1280Page(this);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // Turns the mode number into a list position: 3 becomes 1, the external sync entry, and other
  // modes show as free run.
  lPage->mControlMode = lMode == 3 ? 1 : 0;
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  lPage->mExposureTime = lExposure;
  GetFrameRate(lPage->mFrameRate);
  lPage->mDualSlope = mDualSlope ? 1 : 0;
  // The camera counts knee points and time bases from 1, the lists from 0. OnApply adds the one
  // back.
  lPage->mKneePointIndex = mDualSlopeKneePoint - 1;
  lPage->mTimeBaseIndex = mTriggeredShutterTimeBase - 1;
  SHORT lGain = 0;
  GetGain(1, lGain);
  lPage->mGainIndex = lGain;
  USHORT lLevel = 0;
  GetBlackLevel(lLevel);
  lPage->mBlackLevel = lLevel;
  GetBlackLevelFine(lLevel);
  lPage->mBlackLevelFine = lLevel;
  lPage->mClockRateIndex = TbSIPage::ClockIndexOf(mClockRate);
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can tell this page from those of the base class.
  mPage = lPage;
  return TB_RESULT_OK;
}

// Takes the page's members into the camera, sends them unless the sheet only stores, and puts the
// adjusted values back on the page. The page's data must have been exchanged beforehand, since the
// members are read and not the controls.
ULONG TbSI1280::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // A multicast slave ignores the page's values, just as LocalUpdate sends nothing for it.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbSI1280Page& lPage = *mPage;
  SetSynchronizationMode(lPage.mControlMode == 1 ? 3 : 0);
  SetExposureTime(lPage.mExposureTime);
  SetFrameRate(lPage.mFrameRate);
  // Stored as the page holds them: its lists offer only valid entries.
  mDualSlope = lPage.mDualSlope != 0;
  mDualSlopeKneePoint = static_cast<UCHAR>(lPage.mKneePointIndex + 1);
  mTriggeredShutterTimeBase = static_cast<UCHAR>(lPage.mTimeBaseIndex + 1);
  SetGain(1, lPage.mGainIndex);
  SetBlackLevel(static_cast<USHORT>(lPage.mBlackLevel));
  SetBlackLevelFine(static_cast<USHORT>(lPage.mBlackLevelFine));
  SetClockRate(TbSIPage::ClockRateOf(lPage.mClockRateIndex));
  // LocalUpdate programs the camera alone; the grabber part of InternalUpdate does not run here.
  // When the sheet only stores, the settings wait for a later update.
  const ULONG lResult = tbsi::SheetStoresOnly(mPage) ? TB_RESULT_OK : LocalUpdate(false);
  // The update may have changed both.
  GetFrameRate(lPage.mFrameRate);
  // Read back even if the update failed, as the exposure may have been cut before the failing
  // command. On a full-width mono camera at 40 MHz, 50000 microseconds in free run return as
  // 36500.
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  lPage.mExposureTime = lExposure;
  return lResult;
}
