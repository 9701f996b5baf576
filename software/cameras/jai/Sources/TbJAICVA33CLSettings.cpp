// The CV-A33CL's XML element, by-name accessors and property page hooks.
#include "MfcPropertySheet.h"
#include "TbCVA33CLPage.h"
#include "TbGrabber.h"
#include "TbJAICVA33CL.h"
#include "TbJAICVA33CLKeys.h"
#include "TbJAIElement.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

// Moves the camera's settings between its member fields and three outside forms: an XML element,
// values addressed by name, and the controls of a property page. Saving and loading let the base
// class do its part first, then work inside the model's own element and step back to its parent at
// the end. The by-name accessors map a key to a typed getter or setter and pass other names to the
// base class. AddPropertyPage fills the page and keeps its pointer in mPage, by which OnApply
// later recognises it and copies the edited values back.
ULONG TbJAICVA33CL::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbjai::BeginElement(*this, aDocument, sKeyJAICVA33CL, JAI_CVA33CL_DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  // The chain stops at the first element that fails. The move back to the parent stands last, so
  // it runs only after all six children are written. The enums go out as UCHAR, the type in which
  // InternalLoad reads them back.
  if (aDocument.CreateElement(sKeyAutoTriggerMode, mAutoTriggerMode) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAutoTrigger, mAutoTriggerValue) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTriggerInput, static_cast<UCHAR>(mTriggerInput)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTriggerPolarity, static_cast<UCHAR>(mTriggerPolarity)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyShutterMode, static_cast<UCHAR>(mShutterMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyShutterSpeed, static_cast<UCHAR>(mShutterSpeed)) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Reads the children in the order InternalSave writes them and passes each through its setter
// instead of assigning the field. The first value that is missing or refused ends the load, and
// the settings stored before it keep their new values.
ULONG TbJAICVA33CL::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbjai::EnterElement(*this, aDocument, sKeyJAICVA33CL, JAI_CVA33CL_DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  bool lAutoMode = false;
  // Two kinds of failure are reported differently: if the document can't deliver a value, the
  // error comes from the document; if a setter refuses one, the code of the error held by this
  // object is returned.
  if (aDocument.GetValue(sKeyAutoTriggerMode, lAutoMode) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetAutoTriggerMode(lAutoMode) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  USHORT lAutoValue = 0;
  if (aDocument.GetValue(sKeyAutoTrigger, lAutoValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetAutoTriggerValue(lAutoValue) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  UCHAR lByte = 0;
  if (aDocument.GetValue(sKeyTriggerInput, lByte) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetTriggerInput(static_cast<TriggerInput>(lByte)) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GetValue(sKeyTriggerPolarity, lByte) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetTriggerPolarity(static_cast<Polarity>(lByte)) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GetValue(sKeyShutterMode, lByte) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetShutterMode(static_cast<ShutterMode>(lByte)) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GetValue(sKeyShutterSpeed, lByte) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetShutterSpeed(static_cast<ShutterSpeed>(lByte), false) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// The overload follows the type of the value, so sKeyAutoTrigger is recognised only as a USHORT.
// Asked for as a UCHAR or bool, it goes to the base class.
ULONG TbJAICVA33CL::GetParameter(const TbString& aName, USHORT& aValue) const {
  if (aName == sKeyAutoTrigger) return GetAutoTriggerValue(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbJAICVA33CL::GetParameter(const TbString& aName, UCHAR& aValue) const {
  ULONG lResult = TB_RESULT_OK;
  if (aName == sKeyTriggerInput) {
    // The getter wants a reference to its own enum type, so a local stands between it and aValue.
    // The local starts with a valid enumerator because aValue is assigned whatever lResult says.
    TriggerInput lValue = CAMERA_LINK_CC1;
    lResult = GetTriggerInput(lValue);
    aValue = static_cast<UCHAR>(lValue);
  } else if (aName == sKeyTriggerPolarity) {
    Polarity lValue = POSITIVE;
    lResult = GetTriggerPolarity(lValue);
    aValue = static_cast<UCHAR>(lValue);
  } else if (aName == sKeyShutterMode) {
    ShutterMode lValue = SHUTTER_MODE_NORMAL;
    lResult = GetShutterMode(lValue);
    aValue = static_cast<UCHAR>(lValue);
  } else if (aName == sKeyShutterSpeed) {
    ShutterSpeed lValue = SHUTTER_SPEED_OFF;
    lResult = GetShutterSpeed(lValue);
    aValue = static_cast<UCHAR>(lValue);
  } else {
    lResult = TbCameraLink::GetParameter(aName, aValue);
  }
  return lResult;
}

ULONG TbJAICVA33CL::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyAutoTriggerMode) return GetAutoTriggerMode(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbJAICVA33CL::SetParameter(const TbString& aName, USHORT aValue) {
  if (aName == sKeyAutoTrigger) return SetAutoTriggerValue(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}

ULONG TbJAICVA33CL::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyTriggerInput) return SetTriggerInput(static_cast<TriggerInput>(aValue));
  if (aName == sKeyTriggerPolarity) return SetTriggerPolarity(static_cast<Polarity>(aValue));
  if (aName == sKeyShutterMode) return SetShutterMode(static_cast<ShutterMode>(aValue));
  if (aName == sKeyShutterSpeed) return SetShutterSpeed(static_cast<ShutterSpeed>(aValue), false);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbJAICVA33CL::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyAutoTriggerMode) return SetAutoTriggerMode(aValue);
  // This key is a command, not a stored setting: true runs the calibration, while false falls
  // through to the base class.
  if (aName == sKeyCalibrateSensor && aValue) return CalibrateSensor();
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbJAICVA33CL::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Makes this module's MFC state current until the function returns, so that dialog resources are
  // looked up here and not in the host program. It must come before the page is constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbCVA33CLPage(this);
  lPage->mPolarity = static_cast<int>(mTriggerPolarity);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The page offers one trigger choice for two settings, the synchronization mode and the
  // automatic flag. OnApply splits it again with SettingsOfTriggerMode.
  lPage->mTriggerMode = TriggerModeOf(lMode, mAutoTriggerMode);
  lPage->mInput = static_cast<int>(mTriggerInput);
  lPage->mAutoTrigger = mAutoTriggerValue;
  lPage->mShutterSpeed = static_cast<int>(mShutterSpeed);
  lPage->mShutterMode = static_cast<int>(mShutterMode);
  SHORT lGain = 0;
  GetGain(1, lGain);
  lPage->mGain = lGain;
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  lPage->mExposure = lExposure;
  USHORT lBlackLevel = 0;
  GetBlackLevel(lBlackLevel);
  lPage->mBlackLevel = lBlackLevel;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbJAICVA33CL::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // On a multicast slave the edited values are neither stored nor sent, and the call still reports
  // success.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbCVA33CLPage& lPage = *mPage;
  SetGain(1, lPage.mGain);
  SetBlackLevel(static_cast<USHORT>(lPage.mBlackLevel));
  SetTriggerInput(static_cast<TriggerInput>(lPage.mInput));
  SetTriggerPolarity(static_cast<Polarity>(lPage.mPolarity));
  ULONG lMode = 0;
  bool lAuto = false;
  SettingsOfTriggerMode(lPage.mTriggerMode, lMode, lAuto);
  SetSynchronizationMode(lMode);
  SetAutoTriggerMode(lAuto);
  SetAutoTriggerValue(static_cast<USHORT>(lPage.mAutoTrigger));
  SetShutterMode(static_cast<ShutterMode>(lPage.mShutterMode));
  SetShutterSpeed(static_cast<ShutterSpeed>(lPage.mShutterSpeed), false);
  SetExposureTime(lPage.mExposure);
  // All the values have been handed to their setters by now; this check only decides whether
  // LocalUpdate follows.
  if (tbjai::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
