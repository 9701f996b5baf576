// The Camelia M1's XML element, by-name accessors and page hooks.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbAtmelCameliaM1.h"
#include "TbAtmelCameliaM1Keys.h"
#include "TbAtmelCameliaM1Page.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

// Writes all seven values whether or not the model has colour, and InternalLoad in turn requires
// all seven. A failed call ends the chain, and the document's error is taken over as the camera's.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::InternalSave(TbXMLDocument& aDocument) const {
  const ULONG lResult = TBase::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const ULONG lBegin = tbcamlib::BeginElement(*this, aDocument, sKeyAtmelCameliaM1, "Atmel Camelia M1");
  if (lBegin != TB_RESULT_OK) return lBegin;
  if (aDocument.CreateElement(sKeyShutterMode, mShutterMode) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyShutterDelay, mShutterDelay) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAntiBlooming, mAntiBloomingControl) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyColorMode, mColorMode) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyRedIntegration, mRedIntegrationTime) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyGreenIntegration, mGreenIntegrationTime) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyBlueIntegration, mBlueIntegrationTime) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return this->SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Reads back in the order of the save and passes the values through the setters, so a shutter mode
// of 3 or a colour time under 1000 ends the load with an error. Values read before that stay set.
// With immediate change on, the setters that send do so during the load.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::InternalLoad(TbXMLDocument& aDocument) {
  const ULONG lResult = TBase::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const ULONG lEnter = tbcamlib::EnterElement(*this, aDocument, sKeyAtmelCameliaM1, "Atmel Camelia M1");
  if (lEnter != TB_RESULT_OK) return lEnter;
  UCHAR lByte = 0;
  bool lFlag = false;
  ULONG lTime = 0;
  ULONG lSet = TB_RESULT_OK;
  if (aDocument.GetValue(sKeyShutterMode, lByte) != TB_RESULT_OK) return this->SetErrorInfo(aDocument);
  if ((lSet = SetShutterMode(lByte)) != TB_RESULT_OK) return lSet;
  if (aDocument.GetValue(sKeyShutterDelay, lByte) != TB_RESULT_OK) return this->SetErrorInfo(aDocument);
  if ((lSet = SetShutterDelay(lByte)) != TB_RESULT_OK) return lSet;
  if (aDocument.GetValue(sKeyAntiBlooming, lFlag) != TB_RESULT_OK) return this->SetErrorInfo(aDocument);
  if ((lSet = SetAntiBloomingControl(lFlag)) != TB_RESULT_OK) return lSet;
  if (aDocument.GetValue(sKeyColorMode, lFlag) != TB_RESULT_OK) return this->SetErrorInfo(aDocument);
  SetColorMode(lFlag);
  if (aDocument.GetValue(sKeyRedIntegration, lTime) != TB_RESULT_OK) return this->SetErrorInfo(aDocument);
  if ((lSet = SetRedIntegrationTime(lTime)) != TB_RESULT_OK) return lSet;
  if (aDocument.GetValue(sKeyGreenIntegration, lTime) != TB_RESULT_OK) return this->SetErrorInfo(aDocument);
  if ((lSet = SetGreenIntegrationTime(lTime)) != TB_RESULT_OK) return lSet;
  if (aDocument.GetValue(sKeyBlueIntegration, lTime) != TB_RESULT_OK) return this->SetErrorInfo(aDocument);
  if ((lSet = SetBlueIntegrationTime(lTime)) != TB_RESULT_OK) return lSet;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return this->SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// The type of the value picks the overload, so a key is found only with the type it was registered
// under: "anti_blooming" is known here as a bool, but the UCHAR version would pass it on to the
// base class.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyAntiBlooming) return SetAntiBloomingControl(aValue);
  if (aName == sKeyColorMode) return SetColorMode(aValue);
  return TBase::SetParameter(aName, aValue);
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyAntiBlooming) return GetAntiBloomingControl(aValue);
  if (aName == sKeyColorMode) return GetColorMode(aValue);
  return TBase::GetParameter(aName, aValue);
}

// Goes through the range-checking setters, so a shutter delay of 4 given by name is refused just
// as in a direct call.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyShutterMode) return SetShutterMode(aValue);
  if (aName == sKeyShutterDelay) return SetShutterDelay(aValue);
  return TBase::SetParameter(aName, aValue);
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == sKeyShutterMode) return GetShutterMode(aValue);
  if (aName == sKeyShutterDelay) return GetShutterDelay(aValue);
  return TBase::GetParameter(aName, aValue);
}

// Names other than the three colour times go straight to the parameter repository, not through
// TBase as in the bool and UCHAR versions.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetParameter(const TbString& aName, ULONG aValue) {
  if (aName == sKeyRedIntegration) return SetRedIntegrationTime(aValue);
  if (aName == sKeyGreenIntegration) return SetGreenIntegrationTime(aValue);
  if (aName == sKeyBlueIntegration) return SetBlueIntegrationTime(aValue);
  return TbParameterRepository::SetParameter(aName, aValue, false);
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::GetParameter(const TbString& aName, ULONG& aValue) const {
  if (aName == sKeyRedIntegration) return GetRedIntegrationTime(aValue);
  if (aName == sKeyGreenIntegration) return GetGreenIntegrationTime(aValue);
  if (aName == sKeyBlueIntegration) return GetBlueIntegrationTime(aValue);
  return TbParameterRepository::GetParameter(aName, aValue);
}

// Adds the base class's pages first, then one filled with copies of the current settings. Edits
// change only those copies until OnApply brings them back.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::AddPropertyPage(void* aSheet) {
  if (TBase::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return this->SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                              GetLastError());
  }
  // The page's template is registered under this module state, so the state has to be active
  // before the page is made.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbAtmelCameliaM1Page* lPage = new TbAtmelCameliaM1Page(this);
  ULONG lMode = 0;
  this->TbCameraInterface::GetSynchronizationMode(lMode);
  lPage->mControlMode = TbAtmelCameliaM1Page::ControlModeOf(lMode);
  this->GetExposureTime(lPage->mExposureTime);
  lPage->mRedExposureTime = mRedIntegrationTime;
  lPage->mGreenExposureTime = mGreenIntegrationTime;
  lPage->mBlueExposureTime = mBlueIntegrationTime;
  // Shutter mode and delay are used unchanged as combo box positions; only the control mode needs
  // a translation.
  lPage->mShutterMode = mShutterMode;
  lPage->mShutterDelay = mShutterDelay;
  USHORT lPattern = 0;
  this->GetTestPattern(lPattern);
  lPage->mTestPattern = lPattern;
  lPage->mColorMode = mColorMode ? 1 : 0;
  lPage->mAntiBlooming = mAntiBloomingControl ? 1 : 0;
  SHORT lLevel = 0;
  this->GetGain(1, lLevel);
  // Going through USHORT keeps the sign from spreading into the wider page field: -1 would become
  // 65535 and not 4294967295. Values within the limits, 0 to 928, pass unchanged.
  lPage->mGain = static_cast<USHORT>(lLevel);
  this->GetOffset(1, lLevel);
  lPage->mOffset = static_cast<USHORT>(lLevel);
  // Keeps the colour box and the three colour times greyed out on a monochrome model.
  lPage->mMonochrome = !mColorSupported;
  // The void pointer is cast without a check, so the caller has to pass a real CPropertySheet.
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  mPage = lPage;
  return TB_RESULT_OK;
}

// Called by the page once its fields have passed their range checks. A null page is an error, a
// page other than the remembered one belongs to the base class, and a multicast slave accepts
// without storing anything.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return this->SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TBase::OnApply(aPropertyPage);
  if (this->GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbAtmelCameliaM1Page& lPage = *mPage;
  // The qualified call only concerns the stored mode; the camera learns of it through the T
  // command in LocalUpdate.
  this->TbCameraInterface::SetSynchronizationMode(TbAtmelCameliaM1Page::SynchronizationModeOf(lPage.mControlMode));
  SetExposureTime(lPage.mExposureTime);
  SetRedIntegrationTime(lPage.mRedExposureTime);
  SetGreenIntegrationTime(lPage.mGreenExposureTime);
  SetBlueIntegrationTime(lPage.mBlueExposureTime);
  // A combo box without a selection yields -1, which the cast turns into 255; the setter refuses
  // that and the old mode stays.
  SetShutterMode(static_cast<UCHAR>(lPage.mShutterMode));
  SetShutterDelay(static_cast<UCHAR>(lPage.mShutterDelay));
  this->SetTestPattern(static_cast<USHORT>(lPage.mTestPattern));
  SetColorMode(lPage.mColorMode != 0);
  SetAntiBloomingControl(lPage.mAntiBlooming != 0);
  // The page allows at most 928 here and 255 for the offset, so the mask to 16 bits loses nothing.
  this->SetGain(1, static_cast<USHORT>(lPage.mGain & 0xFFFF));
  this->SetOffset(1, static_cast<USHORT>(lPage.mOffset & 0xFFFF));
  // A non-zero user-data word on the sheet asks to store without sending.
  CWnd* lSheet = mPage->GetParent();
  // The values are stored by now and the page sees success; they reach the camera with the next
  // update.
  if (lSheet != nullptr && lSheet->GetWindowLong(GWL_USERDATA) != 0) return TB_RESULT_OK;
  // This result goes back to the page's OnOK, so a command the camera does not accept keeps the
  // sheet open.
  return LocalUpdate(false);
}

// Instantiates the members defined in this file for the same two base classes as the camera's main
// source. Support for another base needs a line in both places.
template class TbAtmelCameliaM1<TbCameraLink>;
template class TbAtmelCameliaM1<TbCameraLVDS>;
