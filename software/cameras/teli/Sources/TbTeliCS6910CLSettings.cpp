// The CS 6910CL's own settings: their setters and getters, by name too, the XML element, and the
// page that shows them.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbTeli6910CLPage.h"
#include "TbTeliCS6910CL.h"
#include "TbTeliKeys.h"
#include "TbXMLDocument.h"

using namespace tbteli;

namespace {

// Given to the element helpers next to the XML key, on saving and on loading alike.
constexpr const char* DISPLAY_NAME = "Teli CS 6910Cl";

}  // namespace

// Like the other setters here, this only stores the value in the object. Nothing reaches the
// camera until an update runs, which OnApply starts through LocalUpdate.
ULONG TbTeliCS6910CL::SetAutomaticExposure(bool aValue) {
  mAutomaticExposure = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCS6910CL::GetAutomaticExposure(bool& aValue) const {
  aValue = mAutomaticExposure;
  return TB_RESULT_OK;
}

// The area is a plain number, not an enum, and only 0 and 1 are accepted. A refused value leaves
// the stored area as it was and records the error text.
ULONG TbTeliCS6910CL::SetAutomaticExposureArea(UCHAR aValue) {
  if (aValue > 1) {
    return SetErrorInfo("Invalid Automatic Exposure Area, must be 0 or 1.", TB_RESULT_INVALID_ARGUMENT, __FILE__,
                        __LINE__, 0);
  }
  mAutomaticExposureArea = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCS6910CL::GetAutomaticExposureArea(UCHAR& aValue) const {
  aValue = mAutomaticExposureArea;
  return TB_RESULT_OK;
}

ULONG TbTeliCS6910CL::SetAutomaticExposureLock(bool aValue) {
  mAutomaticExposureLock = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCS6910CL::GetAutomaticExposureLock(bool& aValue) const {
  aValue = mAutomaticExposureLock;
  return TB_RESULT_OK;
}

// Both ends of the range are accepted. The check matters because SetParameter and OnApply cast
// plain numbers to the enum, so a value that is no valid gamma can arrive here.
ULONG TbTeliCS6910CL::SetGammaCorrection(Gamma aValue) {
  if (aValue < GAMMA_045 || aValue > GAMMA_SAMPLE_4) {
    return SetErrorInfo("Invalid gamma correction value", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mGamma = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCS6910CL::GetGammaCorrection(Gamma& aValue) const {
  aValue = mGamma;
  return TB_RESULT_OK;
}

// Guards mAperture in the same way as the gamma setter: callers cast raw numbers to Aperture, and
// a refusal keeps the old value.
ULONG TbTeliCS6910CL::SetAperture(Aperture aValue) {
  if (aValue < APERTURE_OFF || aValue > APERTURE_7) {
    return SetErrorInfo("Invalid aperture value", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mAperture = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCS6910CL::GetAperture(Aperture& aValue) const {
  aValue = mAperture;
  return TB_RESULT_OK;
}

ULONG TbTeliCS6910CL::SetWhiteBalanceMode(WBMode aValue) {
  if (aValue < WB_MANUAL || aValue > WB_ONE_PUSH) {
    return SetErrorInfo("Invalid white balance mode", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mWBMode = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCS6910CL::GetWhiteBalanceMode(WBMode& aValue) const {
  aValue = mWBMode;
  return TB_RESULT_OK;
}

// WB_TEMPERATURE_MANUAL is the upper end of the accepted range, so it is stored like one of the
// fixed temperatures.
ULONG TbTeliCS6910CL::SetWhiteBalanceTemperature(WBTemperature aValue) {
  if (aValue < WB_3000K || aValue > WB_TEMPERATURE_MANUAL) {
    return SetErrorInfo("Invalid white balance temperature", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mWBTemperature = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCS6910CL::GetWhiteBalanceTemperature(WBTemperature& aValue) const {
  aValue = mWBTemperature;
  return TB_RESULT_OK;
}

// The type of the value picks the overload, so each setting is found by name only under its own
// type. The exposure area passed as a bool is not matched here and goes on to TbCameraLink, as
// does a name this class does not know.
ULONG TbTeliCS6910CL::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyAutomaticExposure) return SetAutomaticExposure(aValue);
  if (aName == sKeyAutomaticExposureLock) return SetAutomaticExposureLock(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

// The four enum settings travel as bytes. The casts check nothing themselves; the setters behind
// them refuse values out of range.
ULONG TbTeliCS6910CL::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyAutomaticExposureArea) return SetAutomaticExposureArea(aValue);
  if (aName == sKeyGammaCorrection) return SetGammaCorrection(static_cast<Gamma>(aValue));
  if (aName == sKeyAperture) return SetAperture(static_cast<Aperture>(aValue));
  if (aName == sKeyWhiteBalanceMode) return SetWhiteBalanceMode(static_cast<WBMode>(aValue));
  if (aName == sKeyWhiteBalanceTemperature) return SetWhiteBalanceTemperature(static_cast<WBTemperature>(aValue));
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbTeliCS6910CL::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyAutomaticExposure) return GetAutomaticExposure(aValue);
  if (aName == sKeyAutomaticExposureLock) return GetAutomaticExposureLock(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// Counterpart of the UCHAR setter. The enum lines use the comma operator: the member is narrowed
// into aValue first, then TB_RESULT_OK is what gets returned.
ULONG TbTeliCS6910CL::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == sKeyAutomaticExposureArea) return GetAutomaticExposureArea(aValue);
  if (aName == sKeyGammaCorrection) return aValue = static_cast<UCHAR>(mGamma), TB_RESULT_OK;
  if (aName == sKeyAperture) return aValue = static_cast<UCHAR>(mAperture), TB_RESULT_OK;
  if (aName == sKeyWhiteBalanceMode) return aValue = static_cast<UCHAR>(mWBMode), TB_RESULT_OK;
  if (aName == sKeyWhiteBalanceTemperature) return aValue = static_cast<UCHAR>(mWBTemperature), TB_RESULT_OK;
  return TbCameraLink::GetParameter(aName, aValue);
}

// Writes the base class's settings first, then one element with this camera's own. The names and
// value types must stay in step with InternalLoad.
ULONG TbTeliCS6910CL::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::BeginElement(*this, aDocument, sKeyCS6910CL, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  // The chain stops at the first call that fails, and its error is taken over from the document.
  // Stepping back to the parent comes last, so that whatever is written next does not land inside
  // this element.
  if (aDocument.CreateElement(sKeyAutomaticExposure, mAutomaticExposure) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAutomaticExposureArea, mAutomaticExposureArea) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAutomaticExposureLock, mAutomaticExposureLock) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyGammaCorrection, static_cast<UCHAR>(mGamma)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAperture, static_cast<UCHAR>(mAperture)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyWhiteBalanceMode, static_cast<UCHAR>(mWBMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyWhiteBalanceTemperature, static_cast<UCHAR>(mWBTemperature)) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Reads in the order InternalSave writes: the base class's part first, then this camera's element.
ULONG TbTeliCS6910CL::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::EnterElement(*this, aDocument, sKeyCS6910CL, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  // The template argument has to match the type the value was saved with: bool for the two
  // switches, UCHAR for the area and for the enums. A new setting needs an entry here, in
  // InternalSave and in both by-name accessors.
  if ((lResult = tbcamlib::LoadByName<bool>(*this, aDocument, {&sKeyAutomaticExposure})) != TB_RESULT_OK ||
      (lResult = tbcamlib::LoadByName<UCHAR>(*this, aDocument, {&sKeyAutomaticExposureArea})) != TB_RESULT_OK ||
      (lResult = tbcamlib::LoadByName<bool>(*this, aDocument, {&sKeyAutomaticExposureLock})) != TB_RESULT_OK ||
      (lResult = tbcamlib::LoadByName<UCHAR>(*this, aDocument,
                                             {&sKeyGammaCorrection, &sKeyAperture, &sKeyWhiteBalanceMode,
                                              &sKeyWhiteBalanceTemperature})) != TB_RESULT_OK) {
    return lResult;
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbTeliCS6910CL::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__, 0);
  }
  // Switches MFC to this module's state until the function returns, so that the page's dialog
  // resources are looked up here and not in the calling program. It has to come before the page is
  // constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbTeli6910CLPage(this);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The page numbers its control modes without gaps: synchronization mode 2 shows as 1, mode 3 as
  // 2, and the rest as 0. OnApply holds the inverse mapping, so change both together.
  lPage->mControlMode = lMode == 2 ? 1 : lMode == 3 ? 2 : 0;
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  lPage->mExposure = static_cast<UINT>(lExposure);
  GetFrameRate(lPage->mFrameRate);
  lPage->mAutomaticExposure = mAutomaticExposure ? TRUE : FALSE;
  lPage->mAutomaticExposureArea = mAutomaticExposureArea;
  lPage->mAutomaticExposureLock = mAutomaticExposureLock ? TRUE : FALSE;
  USHORT lGain = 0;
  GetGain(sMainGainIndex, lGain);
  // The page works in register units, so a gain parameter of 100 shows as 200. OnApply halves it
  // again. The red and blue gains are passed on unscaled in both directions.
  lPage->mGain = 2U * lGain;
  GetGain(sWBManualRedGainIndex, lGain);
  lPage->mRedGain = lGain;
  GetGain(sWBManualBlueGainIndex, lGain);
  lPage->mBlueGain = lGain;
  lPage->mGamma = mGamma;
  lPage->mAperture = mAperture;
  lPage->mWBMode = mWBMode;
  lPage->mWBTemperature = mWBTemperature;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can tell by address whether the page being applied is this one.
  mPage = lPage;
  return TB_RESULT_OK;
}

// The page's values are stored in turn; the first refusal ends the apply with its error and
// nothing is sent. They are sent at once unless the sheet only stores.
ULONG TbTeliCS6910CL::OnApply(void* aPropertyPage) {
  // Pages other than this one belong to the base class. The null test covers an apply before
  // AddPropertyPage has stored a page, when a null argument would otherwise match mPage.
  if (aPropertyPage != mPage || mPage == nullptr) return TbCameraLink::OnApply(aPropertyPage);
  // A multicast slave reports success without storing any of the page's values.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbTeli6910CLPage& lPage = *mPage;
  // The page's gain is the camera's register value, twice the parameter.
  LONG lMain = static_cast<SHORT>(lPage.mGain / 2);
  // Halving drops an odd remainder, so 33 on the page becomes 16. The cast to SHORT takes the low
  // 16 bits as signed, so a half of 65531 turns into -5. The floor is applied after that, on the
  // signed value.
  if (lMain < GAIN_FLOOR) lMain = GAIN_FLOOR;
  // A braced list is evaluated from left to right, so every setter has run before the loop below
  // looks at the first result. A refused value leaves its own setting alone, while accepted ones
  // before and after it stay stored.
  const ULONG lSteps[] = {
      SetSynchronizationMode(lPage.mControlMode == 1 ? 2 : lPage.mControlMode == 2 ? 3 : 0),
      SetExposureTime(lPage.mExposure),
      SetFrameRate(lPage.mFrameRate),
      SetAutomaticExposure(lPage.mAutomaticExposure != 0),
      SetAutomaticExposureArea(static_cast<UCHAR>(lPage.mAutomaticExposureArea)),
      SetAutomaticExposureLock(lPage.mAutomaticExposureLock != 0),
      SetGain(sMainGainIndex, lMain),
      SetGain(sWBManualRedGainIndex, static_cast<LONG>(lPage.mRedGain)),
      SetGain(sWBManualBlueGainIndex, static_cast<LONG>(lPage.mBlueGain)),
      SetGammaCorrection(static_cast<Gamma>(lPage.mGamma)),
      SetAperture(static_cast<Aperture>(lPage.mAperture)),
      SetWhiteBalanceMode(static_cast<WBMode>(lPage.mWBMode)),
      SetWhiteBalanceTemperature(static_cast<WBTemperature>(lPage.mWBTemperature)),
  };
  for (ULONG lResult : lSteps) {
    if (lResult != TB_RESULT_OK) return lResult;
  }
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  // Its result becomes the result of the apply, so a failure to write to the camera is reported to
  // the sheet.
  return LocalUpdate(false);
}
