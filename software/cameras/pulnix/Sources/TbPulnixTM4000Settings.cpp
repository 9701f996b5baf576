// The TM-4000 family's XML element, by-name accessors and property pages.
#include "MfcPropertySheet.h"
#include "TbGrabber.h"
#include "TbPulnixElement.h"
#include "TbPulnixKeys.h"
#include "TbPulnixPage.h"
#include "TbPulnixTM4000.h"
#include "TbPulnixTM4000Page.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

namespace {

constexpr const char* DISPLAY_NAME = "Pulnix TM-4000";

}  // namespace

// Sends the camera's own settings first and goes on to the base class only if that worked. A
// failure is recorded again under a general message but keeps the code that LocalUpdate returned.
ULONG TbPulnixTM4000::InternalUpdate(bool aFlag) const {
  const ULONG lLocal = LocalUpdate(aFlag);
  if (lLocal != TB_RESULT_OK) {
    return SetErrorInfo("Could not send settings to camera", lLocal, __FILE__, __LINE__, GetLastError());
  }
  // The base class's failure is reported with the code from the recorded error information, not
  // with its return value.
  return TbCameraLink::InternalUpdate(aFlag) == TB_RESULT_OK ? TB_RESULT_OK : GetErrorInfo(nullptr);
}

// Writes the base class's data first, then a model element holding this camera's values.
// InternalLoad reads the same keys back, so a key added here needs its counterpart there.
ULONG TbPulnixTM4000::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  lResult = tbpulnix::CreateModelElement(*this, aDocument, sKeyPulnixTM4000, DISPLAY_NAME, DISPLAY_NAME);
  if (lResult != TB_RESULT_OK) return lResult;
  // The chain stops at the first element that cannot be created. The two enumerations are written
  // as plain integers, and since InternalLoad reads them back as UCHAR, their values have to stay
  // within 0 to 255.
  if (aDocument.CreateElement(sKeyAutoGainChannelBalance, mAutoGainChannelBalance) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAutoCalibration, mAutoCalibration) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyDirectShutterMode, mDirectShutterMode) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyShutterValue, mShutterValue) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyScanMode, static_cast<INT>(mScanMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyLUTMode, static_cast<INT>(mLookUpTableMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyNegativeLUT, mNegativeLUT) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyKneeX1, mKneeX1) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyKneeY1, mKneeY1) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyKneeX2, mKneeX2) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyKneeY2, mKneeY2) != TB_RESULT_OK) {
    return tbpulnix::LeaveWithError(*this, aDocument);
  }
  // Returns the document's position from the model element to its parent, so whatever the caller
  // writes next does not land inside this element.
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Mirrors InternalSave: the base class's data, the model element, its values, then back to the
// parent. It changes the stored settings and does not call the update itself.
ULONG TbPulnixTM4000::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbpulnix::EnterModelElement(*this, aDocument, sKeyPulnixTM4000, DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  // The flags go straight into the members; the values through their setters' checks.
  const auto lFlag = [&](const TbString& aKey, bool& aMember) {
    // Reading into a local keeps the member untouched when the value cannot be read.
    bool lValue = false;
    if (aDocument.GetValue(aKey, lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    aMember = lValue;
    return TB_RESULT_OK;
  };
  // The setter is passed in as a lambda so that one helper serves plain numbers and enumerations
  // alike. A document failure is recorded from the document, whereas a setter's failure is taken
  // from the error it has already recorded.
  const auto lByte = [&](const TbString& aKey, auto aSetter) {
    UCHAR lValue = 0;
    if (aDocument.GetValue(aKey, lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    return aSetter(lValue) == TB_RESULT_OK ? TB_RESULT_OK : GetErrorInfo(nullptr);
  };
  // The inner parentheses matter: without them lResult would receive the outcome of the comparison
  // instead of the error code. Evaluation stops at the first failure, leaving that call's code in
  // lResult.
  if ((lResult = lFlag(sKeyAutoGainChannelBalance, mAutoGainChannelBalance)) != TB_RESULT_OK ||
      (lResult = lFlag(sKeyAutoCalibration, mAutoCalibration)) != TB_RESULT_OK ||
      (lResult = lFlag(sKeyDirectShutterMode, mDirectShutterMode)) != TB_RESULT_OK ||
      (lResult = lByte(sKeyShutterValue, [this](UCHAR aValue) { return SetShutterValue(aValue); })) != TB_RESULT_OK ||
      (lResult = lByte(sKeyScanMode, [this](UCHAR aValue) { return SetScanMode(static_cast<ScanMode>(aValue)); })) !=
          TB_RESULT_OK ||
      (lResult = lByte(sKeyLUTMode, [this](UCHAR aValue) {
         // The cast accepts every byte, so a number outside the enumeration has to be turned down
         // by the setter.
         return SetLookUpTableMode(static_cast<LookUpTableMode>(aValue));
       })) != TB_RESULT_OK ||
      (lResult = lFlag(sKeyNegativeLUT, mNegativeLUT)) != TB_RESULT_OK ||
      (lResult = lByte(sKeyKneeX1, [this](UCHAR aValue) { return SetKneeX1(aValue); })) != TB_RESULT_OK ||
      (lResult = lByte(sKeyKneeY1, [this](UCHAR aValue) { return SetKneeY1(aValue); })) != TB_RESULT_OK ||
      (lResult = lByte(sKeyKneeX2, [this](UCHAR aValue) { return SetKneeX2(aValue); })) != TB_RESULT_OK ||
      (lResult = lByte(sKeyKneeY2, [this](UCHAR aValue) { return SetKneeY2(aValue); })) != TB_RESULT_OK) {
    return lResult;
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Maps a parameter name to its typed setter. The overload is chosen by the value's type, so a
// flag's name passed with a UCHAR matches nothing here and goes to the base class, as do all names
// this class does not handle.
ULONG TbPulnixTM4000::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyShutterValue) return SetShutterValue(aValue);
  if (aName == sKeyScanMode) return SetScanMode(static_cast<ScanMode>(aValue));
  if (aName == sKeyLUTMode) return SetLookUpTableMode(static_cast<LookUpTableMode>(aValue));
  if (aName == sKeyKneeX1) return SetKneeX1(aValue);
  if (aName == sKeyKneeY1) return SetKneeY1(aValue);
  if (aName == sKeyKneeX2) return SetKneeX2(aValue);
  if (aName == sKeyKneeY2) return SetKneeY2(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

// The counterpart for flags. Unlike InternalLoad, which writes flags straight into the members,
// this path goes through the setters.
ULONG TbPulnixTM4000::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyAutoGainChannelBalance) return SetAutoGainChannelBalance(aValue);
  if (aName == sKeyAutoCalibration) return SetAutoCalibration(aValue);
  if (aName == sKeyDirectShutterMode) return SetDirectShutterMode(aValue);
  if (aName == sKeyNegativeLUT) return SetNegativeLUT(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

// Reads by name, with the same split by type and the same fallback to the base class as
// SetParameter.
ULONG TbPulnixTM4000::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == sKeyShutterValue) return GetShutterValue(aValue);
  if (aName == sKeyScanMode) {
    // The getter needs a reference to the enumeration, which a UCHAR cannot provide, hence the
    // local. Its starting value means aValue is defined even if the getter fails; the caller
    // learns of the failure from the returned code.
    ScanMode lValue = SM_FULL;
    const ULONG lResult = GetScanMode(lValue);
    aValue = static_cast<UCHAR>(lValue);
    return lResult;
  }
  if (aName == sKeyLUTMode) {
    LookUpTableMode lValue = LUT_LINEAR;
    const ULONG lResult = GetLookUpTableMode(lValue);
    aValue = static_cast<UCHAR>(lValue);
    return lResult;
  }
  if (aName == sKeyKneeX1) return GetKneeX1(aValue);
  if (aName == sKeyKneeY1) return GetKneeY1(aValue);
  if (aName == sKeyKneeX2) return GetKneeX2(aValue);
  if (aName == sKeyKneeY2) return GetKneeY2(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbPulnixTM4000::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyAutoGainChannelBalance) return GetAutoGainChannelBalance(aValue);
  if (aName == sKeyAutoCalibration) return GetAutoCalibration(aValue);
  if (aName == sKeyDirectShutterMode) return GetDirectShutterMode(aValue);
  if (aName == sKeyNegativeLUT) return GetNegativeLUT(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// Adds the base class's pages, then creates this camera's page and fills its members from the
// current settings before the sheet shows it. aSheet must point to a CPropertySheet, as the cast
// from void* cannot check that.
ULONG TbPulnixTM4000::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Switches MFC to this module's state, so that the dialog resources are looked up here and not
  // in the calling program. It has to precede the construction of the pages.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbPulnixTM4000Page(this);
  lPage->mSingleTap = IsSingleTap();
  lPage->SetTitle(mName.c_str_ascii());
  lPage->mAutoCalibration = mAutoCalibration ? 1 : 0;
  lPage->mAutoGainBalance = mAutoGainChannelBalance ? 1 : 0;
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // Converts the synchronization mode to a list index: mode 3 becomes entry 1, mode 2 stays entry
  // 2, and any other mode shows as entry 0. OnApply holds the reverse mapping, so the two must be
  // changed together.
  lPage->mShutterMode = lMode == 2 ? 2 : lMode == 3 ? 1 : 0;
  lPage->mDirectShutterMode = mDirectShutterMode ? 1 : 0;
  lPage->mManualShutter = mShutterValue;
  // Starts at 0 so that the field shows 0 if the exposure time cannot be read.
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  lPage->mDirectShutter = static_cast<int>(lExposure);
  // Compares names instead of casting, so the list order does not depend on the numeric values of
  // the enumeration.
  lPage->mScanMode = mScanMode == SM_HALF ? 1 : mScanMode == SM_QUARTER ? 2 : mScanMode == SM_EIGHT ? 3 : 0;
  lPage->mNegativeLUT = mNegativeLUT ? 1 : 0;
  lPage->mLUTMode = mLookUpTableMode == LUT_GM45 ? 1 : mLookUpTableMode == LUT_KNEE ? 2 : 0;
  lPage->mKneeX1 = mKneeX1;
  lPage->mKneeY1 = mKneeY1;
  lPage->mKneeX2 = mKneeX2;
  lPage->mKneeY2 = mKneeY2;
  SHORT lValue = 0;
  GetGain(sGainChannelAIndex, lValue);
  lPage->mGainA = lValue;
  // Cleared before each read; otherwise a failed read would show the previous field's number in
  // this one.
  lValue = 0;
  GetOffset(sOffsetChannelAIndex, lValue);
  lPage->mOffsetA = lValue;
  // A one-tap model has no channel B: its fields show 0, disabled.
  if (!IsSingleTap()) {
    lValue = 0;
    GetGain(sGainChannelBIndex, lValue);
    lPage->mGainB = lValue;
    lValue = 0;
    GetOffset(sOffsetChannelBIndex, lValue);
    lPage->mOffsetB = lValue;
  }
  USHORT lPattern = 0;
  GetTestPattern(lPattern);
  lPage->mTestPattern = lPattern != 0 ? 1 : 0;
  auto* lSheet = static_cast<CPropertySheet*>(aSheet);
  lSheet->AddPage(lPage);
  // Remembered so that OnApply can tell this page from the others on the sheet.
  mPage = lPage;
  lSheet->AddPage(new CPropertyPage(PULNIX_INFORMATION_PAGE));
  return TB_RESULT_OK;
}

// Takes the page's members over into the camera object and then sends them. The automatic
// functions are not copied, because the page sent them when they were clicked.
ULONG TbPulnixTM4000::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // Compares addresses only, so a page added by the base class is passed on to it.
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // A multicast slave stores nothing and sends nothing, yet reports success.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbPulnixTM4000Page& lPage = *mPage;
  // The reverse of the mapping in AddPropertyPage: entry 1 gives mode 3, entry 2 gives mode 2, and
  // everything else gives 0.
  SetSynchronizationMode(lPage.mShutterMode == 1 ? 3 : lPage.mShutterMode == 2 ? 2 : 0);
  mDirectShutterMode = lPage.mDirectShutterMode != 0;
  // The narrowing loses nothing for values from the exchange, which limits this field to 9 and the
  // knee points to 255.
  mShutterValue = static_cast<UCHAR>(lPage.mManualShutter);
  SetExposureTime(static_cast<ULONG>(lPage.mDirectShutter));
  mNegativeLUT = lPage.mNegativeLUT != 0;
  // Stored directly, without the setter, so this line sends nothing; sending is left to
  // LocalUpdate at the end.
  mLookUpTableMode = lPage.mLUTMode == 1 ? LUT_GM45 : lPage.mLUTMode == 2 ? LUT_KNEE : LUT_LINEAR;
  mKneeX1 = static_cast<UCHAR>(lPage.mKneeX1);
  mKneeY1 = static_cast<UCHAR>(lPage.mKneeY1);
  mKneeX2 = static_cast<UCHAR>(lPage.mKneeX2);
  mKneeY2 = static_cast<UCHAR>(lPage.mKneeY2);
  mScanMode = lPage.mScanMode == 1 ? SM_HALF : lPage.mScanMode == 2 ? SM_QUARTER : lPage.mScanMode == 3 ? SM_EIGHT
                                                                                                       : SM_FULL;
  SetGain(sGainChannelAIndex, lPage.mGainA);
  SetOffset(sOffsetChannelAIndex, lPage.mOffsetA);
  // A one-tap model has no channel B.
  if (!IsSingleTap()) {
    SetGain(sGainChannelBIndex, lPage.mGainB);
    SetOffset(sOffsetChannelBIndex, lPage.mOffsetB);
  }
  SetTestPattern(lPage.mTestPattern != 0 ? 1 : 0);
  // A non-zero user-data word on the sheet asks to store without sending.
  CWnd* lSheet = mPage->GetParent();
  // The settings have already been stored at this point, so leaving here skips only the
  // transmission.
  if (lSheet != nullptr && lSheet->GetWindowLong(GWL_USERDATA) != 0) return TB_RESULT_OK;
  return LocalUpdate(false);
}
