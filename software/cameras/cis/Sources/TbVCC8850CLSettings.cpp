// The VCC8850CL's XML element and property page hooks.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbVCC8850CL.h"
#include "TbVCC8850CLKeys.h"
#include "TbVCC8850CLPage.h"
#include "TbXMLDocument.h"


namespace {

// Handed to the helpers for both saving and loading, beside the key that names the element.
constexpr const char* DISPLAY_NAME = "CIS VCC8850CL";

}  // namespace

// The base class saves its part first, then this model adds its own element. InternalLoad follows
// the same order and reads the same six names, so a setting added here belongs in its list too.
ULONG TbVCC8850CL::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::BeginElement(*this, aDocument, sKeyCISVCC8850CL, DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  // The chain stops at the first step that fails, and the document's error is then copied to the
  // camera. The last step leaves the element again, so that the caller finds the document where it
  // was.
  if (aDocument.CreateElement(sKeyCISGainMode, static_cast<INT>(mGainMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyCISEShutterMode, static_cast<INT>(mEShutterMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyCISWhiteBalanceMode, static_cast<INT>(mWhiteBalanceMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyCISInputTriggerMode, static_cast<INT>(mInputTriggerMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyCISManualShutterHigh, mManualShutterHigh) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyCISManualShutterLow, mManualShutterLow) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// A value the setter refuses leaves the setting as it was, its refusal in the error record,
// and the loading goes on.
ULONG TbVCC8850CL::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::EnterElement(*this, aDocument, sKeyCISVCC8850CL, DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  for (const TbString* lKey : {&sKeyCISGainMode, &sKeyCISEShutterMode, &sKeyCISWhiteBalanceMode,
                               &sKeyCISInputTriggerMode, &sKeyCISManualShutterHigh, &sKeyCISManualShutterLow}) {
    USHORT lValue = 0;
    // A missing value ends the load, unlike a refused one. A gain mode of 7 is above the maximum
    // of 3 and is passed over, but without a GainMode element the load fails. Settings read before
    // that point stay changed.
    if (aDocument.GetValue(*lKey, lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    SetParameter(*lKey, lValue);
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbVCC8850CL::AddPropertyPage(void* aSheet) {
  const ULONG lResult = TbCameraLink::AddPropertyPage(aSheet);
  if (lResult != TB_RESULT_OK) return lResult;
  // Has to come before the page is built: the dialog template is registered with this module's
  // state, and the page looks it up there.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbVCC8850CLPage(this);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The page has two entries for the modes 0 and 3, so any mode but 0 selects entry 1. OnApply
  // translates back.
  lPage->mSyncModeIndex = lMode != 0 ? 1 : 0;
  lPage->mGainModeIndex = static_cast<int>(mGainMode);
  lPage->mEShutterModeIndex = static_cast<int>(mEShutterMode);
  lPage->mWhiteBalanceModeIndex = static_cast<int>(mWhiteBalanceMode);
  lPage->mInputTriggerModeIndex = static_cast<int>(mInputTriggerMode);
  USHORT lGain = 0;
  GetGain(1, lGain);
  lPage->mManualGain = lGain;
  GetGain(2, lGain);
  lPage->mRGain = lGain;
  GetGain(3, lGain);
  lPage->mBGain = lGain;
  lPage->mManualShutterHigh = mManualShutterHigh;
  lPage->mManualShutterLow = mManualShutterLow;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can tell this page from those the base class added.
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbVCC8850CL::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // The pointer is only compared until it is known to be this model's page; others belong to the
  // base class.
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // On a multicast slave the page is accepted, but its values are neither stored nor sent.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  // Entry 0 is mode 0 and entry 1 is mode 3. With no entry selected the index is neither, and the
  // mode stays as it was.
  if (mPage->mSyncModeIndex == 0) SetSynchronizationMode(0);
  if (mPage->mSyncModeIndex == 1) SetSynchronizationMode(3);
  mGainMode = GainMode(mPage->mGainModeIndex);
  mEShutterMode = EShutterMode(mPage->mEShutterModeIndex);
  mWhiteBalanceMode = WhiteBalanceMode(mPage->mWhiteBalanceModeIndex);
  mInputTriggerMode = InputTriggerMode(mPage->mInputTriggerModeIndex);
  SetGain(1, static_cast<USHORT>(mPage->mManualGain));
  SetGain(2, static_cast<USHORT>(mPage->mRGain));
  SetGain(3, static_cast<USHORT>(mPage->mBGain));
  // Stored directly, without the setter: the page's own check has already held these numbers to 0
  // to 255.
  mManualShutterHigh = static_cast<USHORT>(mPage->mManualShutterHigh);
  mManualShutterLow = static_cast<USHORT>(mPage->mManualShutterLow);
  // A sheet that only stores ends here, with the settings kept in the object and nothing sent.
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  // The settings are already stored at this point, so they keep their new values even if sending
  // them fails and the page stays open.
  return LocalUpdate(false);
}
