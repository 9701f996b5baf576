// The CV-S3200's XML element, by-name accessors and property page hooks.
#include "MfcPropertySheet.h"
#include "TbCVS3200Page.h"
#include "TbGrabber.h"
#include "TbJAICVS3200.h"
#include "TbJAICVS3200Keys.h"
#include "TbJAIElement.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

using namespace tbjai::s3200;

// The base class's settings go first, then this model's element with one child per setting, taken
// from the members without asking the camera. The manual gain and the mirror are not among the
// children.
ULONG TbJAICVS3200::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraInterface::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbjai::BeginElement(*this, aDocument, sKeyElement, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  // The chain stops at the first failure. GotoParentElement comes last, so it runs only once all
  // children are written, and it takes the document back out of this element for whatever is saved
  // next.
  if (aDocument.CreateElement(sKeyShutterSpeed, static_cast<INT>(mShutterSpeed)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeySensitivity, static_cast<INT>(mSensitivity)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAGC, static_cast<INT>(mGainControl)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyGammaCorrection, static_cast<INT>(mGammaCorrection)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyIrisLevel, mIrisLevel) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyLuminance, mLuminance) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyWhiteBalanceMode, static_cast<INT>(mWhiteBalanceMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyWhiteBalance, mWhiteBalance) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyBLC, static_cast<INT>(mBLC)) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Mirrors InternalSave: base class first, then the same element and the same nine keys in the same
// order. A new setting needs its key in both methods and in SetParameter and GetParameter, or it
// will not survive a save and load by name.
ULONG TbJAICVS3200::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraInterface::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbjai::EnterElement(*this, aDocument, sKeyElement, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  lResult = tbjai::LoadByName<UCHAR>(*this, aDocument,
                                     {&sKeyShutterSpeed, &sKeySensitivity, &sKeyAGC, &sKeyGammaCorrection,
                                      &sKeyIrisLevel, &sKeyLuminance, &sKeyWhiteBalanceMode, &sKeyWhiteBalance,
                                      &sKeyBLC});
  if (lResult != TB_RESULT_OK) return lResult;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// The casts to the enum types check nothing; a value outside the list reaches the setter as it is,
// and the setter has to refuse it. Names not known here go on to the base class.
ULONG TbJAICVS3200::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyShutterSpeed) return SetShutterSpeed(static_cast<ShutterSpeed>(aValue), false);
  if (aName == sKeySensitivity) return SetSensitivity(static_cast<Sensitivity>(aValue), false);
  if (aName == sKeyAGC) return SetAGC(static_cast<GainControl>(aValue), false);
  if (aName == sKeyGammaCorrection) return SetGammaCorrection(static_cast<GammaCorrection>(aValue), false);
  if (aName == sKeyIrisLevel) return SetIrisLevel(aValue, false);
  if (aName == sKeyLuminance) return SetLuminance(aValue, false);
  if (aName == sKeyWhiteBalanceMode) return SetWhiteBalanceMode(static_cast<WhiteBalanceMode>(aValue), false);
  if (aName == sKeyWhiteBalance) return SetWhiteBalance(aValue, false);
  if (aName == sKeyBLC) return SetBLC(static_cast<BackLightCompensation>(aValue), false);
  return TbCameraInterface::SetParameter(aName, aValue, false);
}

// Answers from the members, so no exchange with the camera takes place. The int holds enum
// settings and plain levels alike before the low byte is handed out. For a name not known here,
// the base class decides the result and aValue.
ULONG TbJAICVS3200::GetParameter(const TbString& aName, UCHAR& aValue) const {
  int lValue = 0;
  if (aName == sKeyShutterSpeed) {
    lValue = mShutterSpeed;
  } else if (aName == sKeySensitivity) {
    lValue = mSensitivity;
  } else if (aName == sKeyAGC) {
    lValue = mGainControl;
  } else if (aName == sKeyGammaCorrection) {
    lValue = mGammaCorrection;
  } else if (aName == sKeyIrisLevel) {
    lValue = mIrisLevel;
  } else if (aName == sKeyLuminance) {
    lValue = mLuminance;
  } else if (aName == sKeyWhiteBalanceMode) {
    lValue = mWhiteBalanceMode;
  } else if (aName == sKeyWhiteBalance) {
    lValue = mWhiteBalance;
  } else if (aName == sKeyBLC) {
    lValue = mBLC;
  } else {
    return TbCameraInterface::GetParameter(aName, aValue);
  }
  aValue = static_cast<UCHAR>(lValue & 0xFF);
  return TB_RESULT_OK;
}

// Fills the page's value members before the page joins the sheet, so its controls start from the
// current settings. Most come straight from members; the manual gain and the mirror are fetched
// through their getters.
ULONG TbJAICVS3200::AddPropertyPage(void* aSheet) {
  if (TbCameraInterface::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Makes this module's MFC state current so that the dialog template is looked up in its own
  // resources; it has to come before the page is constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbCVS3200Page(this);
  lPage->mGainControl = mGainControl;
  lPage->mBacklight = mBLC;
  lPage->mGamma = mGammaCorrection;
  lPage->mLuminance = mLuminance;
  lPage->mIris = mIrisLevel;
  // Starts at 0, as lMirror starts at false, so the page gets a defined value even if the getter
  // sets none.
  USHORT lGain = 0;
  GetGain(GAIN_CHANNEL, lGain);
  lPage->mManualGain = lGain;
  lPage->mManualWhiteBalance = mWhiteBalance;
  bool lMirror = false;
  GetImageFlip(lMirror);
  lPage->mMirror = lMirror ? 1 : 0;
  lPage->mSensitivity = mSensitivity;
  lPage->mShutter = mShutterSpeed;
  lPage->mWhiteBalance = mWhiteBalanceMode;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can tell this page from the base class's pages.
  mPage = lPage;
  return TB_RESULT_OK;
}

// TbJAIPage::OnOK calls this after UpdateData, so the page's members already hold what the user
// entered. Any result other than TB_RESULT_OK makes that page report the apply as failed.
ULONG TbJAICVS3200::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // Pages of the base class are passed on before the multicast check, so they reach their own
  // handler on a slave too. For this page a slave reports success and changes nothing.
  if (aPropertyPage != mPage) return TbCameraInterface::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  // The page's lists hold only the settings' values and its numbers are validated, so the
  // setters take them all; a setter would refuse anything else and keep the old value.
  const TbCVS3200Page& lPage = *mPage;
  SetAGC(static_cast<GainControl>(lPage.mGainControl), false);
  SetBLC(static_cast<BackLightCompensation>(lPage.mBacklight), false);
  SetGammaCorrection(static_cast<GammaCorrection>(lPage.mGamma), false);
  SetLuminance(static_cast<UCHAR>(lPage.mLuminance), false);
  SetIrisLevel(static_cast<UCHAR>(lPage.mIris), false);
  SetGain(GAIN_CHANNEL, static_cast<LONG>(lPage.mManualGain));
  SetWhiteBalance(static_cast<UCHAR>(lPage.mManualWhiteBalance), false);
  SetImageFlip(lPage.mMirror != 0);
  SetSensitivity(static_cast<Sensitivity>(lPage.mSensitivity), false);
  SetShutterSpeed(static_cast<ShutterSpeed>(lPage.mShutter), false);
  SetWhiteBalanceMode(static_cast<WhiteBalanceMode>(lPage.mWhiteBalance), false);
  // In this case the new values stay in the settings and LocalUpdate is skipped; otherwise its
  // result becomes the result of the apply.
  if (tbjai::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
