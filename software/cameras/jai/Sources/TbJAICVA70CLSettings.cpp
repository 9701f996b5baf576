// The CV-A10CL/CV-A70CL's XML element, by-name accessors and property page hooks.
#include "MfcPropertySheet.h"
#include "TbCVA70CLPage.h"
#include "TbGrabber.h"
#include "TbJAICVA70CL.h"
#include "TbJAICVA70CLKeys.h"
#include "TbJAIElement.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

using namespace tbjai::a70;

// Exposes the settings of both models as an XML element, as named parameters and as a property
// page. The model matters in two places, the element's key and the page's title; the rest is
// shared. Values coming in from the accessors or the page go through the checking setters, while
// saving and most reads take the fields directly. The page is filled once when it is added, and
// mPage then lets OnApply tell it from the base class's pages. A new setting has to be entered in
// the save list, the load list of its type and both accessors of that type.
const TbString& TbJAICVA70CL::ElementKey() const { return IsBayerVersion() ? sKeyElementBayer : sKeyElementMono; }

ULONG TbJAICVA70CL::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  // The same ElementKey call is used for loading, so a file written for one model is looked up
  // under that model's key only.
  if ((lResult = tbjai::BeginElement(*this, aDocument, ElementKey(), DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  // The types written here are those InternalLoad names when reading: bool for smearless, UCHAR
  // for the enums and USHORT for the AGC reference. A failure skips the remaining elements and the
  // move back to the parent.
  if (aDocument.CreateElement(sKeySmearless, mSmearless) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTriggerInput, static_cast<UCHAR>(mTriggerInput)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTriggerPolarity, static_cast<UCHAR>(mTriggerPolarity)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTriggerMode, static_cast<UCHAR>(mTriggerMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyShutterMode, static_cast<UCHAR>(mShutterMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyShutterSpeed, static_cast<UCHAR>(mShutterSpeed)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyScanMode, static_cast<UCHAR>(mScanMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyGammaSelect, static_cast<UCHAR>(mGammaSelect)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyGainSelect, static_cast<UCHAR>(mGainSelect)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAGCReference, mAGCReference) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

ULONG TbJAICVA70CL::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbjai::EnterElement(*this, aDocument, ElementKey(), DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  // The keys are grouped by value type because the type is LoadByName's template argument; a key
  // in the wrong group would be read as another type than it was saved with. The groups run in
  // turn, and the first failure ends the load with the helper's own result code.
  if ((lResult = tbjai::LoadByName<bool>(*this, aDocument, {&sKeySmearless})) != TB_RESULT_OK ||
      (lResult = tbjai::LoadByName<UCHAR>(*this, aDocument,
                                          {&sKeyTriggerInput, &sKeyTriggerPolarity, &sKeyTriggerMode, &sKeyShutterMode,
                                           &sKeyShutterSpeed, &sKeyScanMode, &sKeyGammaSelect, &sKeyGainSelect})) !=
          TB_RESULT_OK ||
      (lResult = tbjai::LoadByName<USHORT>(*this, aDocument, {&sKeyAGCReference})) != TB_RESULT_OK) {
    return lResult;
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// The cast itself checks nothing; a byte outside the enum's range is refused by the setter, whose
// error code is returned. Shutter speed is passed with false, so like the others it is only
// stored.
ULONG TbJAICVA70CL::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyTriggerInput) return SetTriggerInput(static_cast<TriggerInput>(aValue));
  if (aName == sKeyTriggerPolarity) return SetTriggerPolarity(static_cast<Polarity>(aValue));
  if (aName == sKeyTriggerMode) return SetTriggerMode(static_cast<TriggerMode>(aValue));
  if (aName == sKeyShutterMode) return SetShutterMode(static_cast<ShutterMode>(aValue));
  if (aName == sKeyShutterSpeed) return SetShutterSpeed(static_cast<ShutterSpeed>(aValue), false);
  if (aName == sKeyScanMode) return SetScanMode(static_cast<ScanMode>(aValue));
  if (aName == sKeyGammaSelect) return SetGammaSelect(static_cast<GammaSelect>(aValue));
  if (aName == sKeyGainSelect) return SetGainSelect(static_cast<GainSelect>(aValue));
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbJAICVA70CL::GetParameter(const TbString& aName, UCHAR& aValue) const {
  int lValue = 0;
  if (aName == sKeyTriggerInput) {
    lValue = mTriggerInput;
  } else if (aName == sKeyTriggerPolarity) {
    lValue = mTriggerPolarity;
  } else if (aName == sKeyTriggerMode) {
    lValue = mTriggerMode;
  } else if (aName == sKeyShutterMode) {
    lValue = mShutterMode;
  } else if (aName == sKeyShutterSpeed) {
    lValue = mShutterSpeed;
  } else if (aName == sKeyScanMode) {
    lValue = mScanMode;
  } else if (aName == sKeyGammaSelect) {
    lValue = mGammaSelect;
  } else if (aName == sKeyGainSelect) {
    lValue = mGainSelect;
  } else {
    // Returns directly, since falling through would overwrite the base class's answer with the 0
    // in lValue.
    return TbCameraLink::GetParameter(aName, aValue);
  }
  aValue = static_cast<UCHAR>(lValue);
  return TB_RESULT_OK;
}

ULONG TbJAICVA70CL::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeySmearless) return SetSmearless(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbJAICVA70CL::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeySmearless) return GetSmearless(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbJAICVA70CL::SetParameter(const TbString& aName, USHORT aValue) {
  if (aName == sKeyAGCReference) return SetAGCReference(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}

ULONG TbJAICVA70CL::GetParameter(const TbString& aName, USHORT& aValue) const {
  if (aName == sKeyAGCReference) return GetAGCReference(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbJAICVA70CL::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Must precede the construction of the page, so that MFC finds the dialog resources in this
  // module. The previous state comes back when the function returns.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbCVA70CLPage(this);
  // Without PSP_USETITLE the title pointer is ignored and the caption of the dialog template is
  // shown. The titles are string literals, so the pointer stays valid as long as the page needs
  // it.
  lPage->m_psp.dwFlags |= PSP_USETITLE;
  lPage->m_psp.pszTitle = IsBayerVersion() ? "Jai CV-A70CL" : "Jai CV-A10CL";
  lPage->mScanMode = mScanMode;
  lPage->mPolarity = mTriggerPolarity;
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  const int lTR = TROf(lMode, mTriggerMode);
  // The page lists the trigger choices by item and not by TR value. If TROf finds no TR, the page
  // keeps the item its constructor chose.
  if (lTR >= 0) lPage->mTriggerMode = ItemOfTR(lTR);
  lPage->mInput = mTriggerInput;
  lPage->mSmearless = mSmearless ? 1 : 0;
  lPage->mShutterSpeed = mShutterSpeed;
  lPage->mShutterMode = mShutterMode;
  lPage->mGamma = mGammaSelect;
  lPage->mGainMode = mGainSelect;
  lPage->mAGCReference = mAGCReference;
  // The locals start at 0, so the page gets a defined number even if a getter fails without
  // writing one.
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

ULONG TbJAICVA70CL::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // On a multicast slave the page's values are dropped and success is returned, matching
  // LocalUpdate, which sends nothing there either.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbCVA70CLPage& lPage = *mPage;
  // The setters' results aren't examined: a refused value leaves its old setting in place and the
  // following ones are still applied.
  SetGain(1, lPage.mGain);
  SetAGCReference(static_cast<USHORT>(lPage.mAGCReference));
  SetBlackLevel(static_cast<USHORT>(lPage.mBlackLevel));
  SetSmearless(lPage.mSmearless != 0);
  SetTriggerInput(static_cast<TriggerInput>(lPage.mInput));
  SetTriggerPolarity(static_cast<Polarity>(lPage.mPolarity));
  ULONG lMode = 0;
  TriggerMode lTriggerMode = TRIGGER_MODE_NORMAL;
  // TROfItem is called only for items 0 to 4. Other values, such as -1 for an empty selection,
  // become TR 0, which SettingsOfTR turns into synchronization mode 0 with the normal trigger
  // mode.
  SettingsOfTR(lPage.mTriggerMode >= 0 && lPage.mTriggerMode <= 4 ? TROfItem(lPage.mTriggerMode) : 0, lMode,
               lTriggerMode);
  SetSynchronizationMode(lMode);
  SetTriggerMode(lTriggerMode);
  SetScanMode(static_cast<ScanMode>(lPage.mScanMode));
  SetGammaSelect(static_cast<GammaSelect>(lPage.mGamma));
  SetGainSelect(static_cast<GainSelect>(lPage.mGainMode));
  SetShutterMode(static_cast<ShutterMode>(lPage.mShutterMode));
  // False holds the command back, so that the shutter speed goes out with all the other settings
  // in the LocalUpdate below.
  SetShutterSpeed(static_cast<ShutterSpeed>(lPage.mShutterSpeed), false);
  SetExposureTime(lPage.mExposure);
  // In this case the new values stay in the object alone and reach the camera with a later update.
  if (tbjai::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
