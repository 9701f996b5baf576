// The Kelvane's element and page hooks.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbVolmoElement.h"
#include "TbVolmoKelvane.h"
#include "TbVolmoKelvanePage.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

namespace {

// Saving and loading both use this tag for the element that encloses the eight settings.
const TbString sKeyVolmoKelvane("volmo_kelvane");

}  // namespace

// Writes one child per row of sSettings, named by its key, so a setting added to the table is
// saved without further code.
ULONG TbVolmoKelvane::InternalSave(TbXMLDocument& aDocument) const {
  // The model's settings are its own element only: no "Volmo" element of the base.
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (tbcamlib::BeginElement(*this, aDocument, sKeyVolmoKelvane, "camera", "Volmo") != TB_RESULT_OK) {
    // The helper received this camera and has left its error there, so that code is passed on.
    return GetErrorInfo(nullptr);
  }
  for (const Setting& lSetting : sSettings) {
    if (aDocument.CreateElement(*lSetting.mKey, this->*lSetting.mMember) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  }
  // Steps back out so that whatever is written next does not land inside this element.
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Mirrors InternalSave, including the call to TbCameraLink that bypasses the direct base. Values
// change in memory only; nothing is sent to the camera here.
ULONG TbVolmoKelvane::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (tbvolmo::EnterElement(*this, aDocument, sKeyVolmoKelvane, "camera") != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  for (const Setting& lSetting : sSettings) {
    UCHAR lValue = 0;
    // Every setting must be present; a missing one ends the load, with the earlier ones already
    // stored.
    if (aDocument.GetValue(*lSetting.mKey, lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    // Loaded values face the same limits as set ones: an LVAL pre trigger of 13 in the file is
    // refused.
    if ((lResult = Store(lSetting, lValue)) != TB_RESULT_OK) return lResult;
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbVolmoKelvane::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Switches MFC to this module's state before the page is created, so that its dialog template is
  // looked up here and not in the calling program.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbVolmoKelvanePage(this);
  lPage->mFVALPreTrigger = mFVALPreTrigger;
  lPage->mFVALPostTrigger = mFVALPostTrigger;
  lPage->mLVALPreTrigger = mLVALPreTrigger;
  lPage->mLVALPostTrigger = mLVALPostTrigger;
  lPage->mProcessorConfiguration = mProcessorConfiguration;
  lPage->mSmearMode = mSmearMode;
  lPage->mPixelResetEdge = mPixelResetEdge;
  lPage->mSyncEdge = mSyncEdge;
  // Counts on the second tap's index following the first directly. Gains turn from tenths into
  // decibels, 15 becoming 1.5.
  for (USHORT lTap = 0; lTap < 2; ++lTap) {
    SHORT lValue = 0;
    GetGain(static_cast<USHORT>(sAnalogGain1Index + lTap), lValue);
    lPage->mAnalogGain[lTap] = static_cast<float>(lValue / 10.0);
    GetOffset(static_cast<USHORT>(sAnalogOffset1Index + lTap), lValue);
    lPage->mAnalogOffset[lTap] = static_cast<ULONG>(lValue);
  }
  USHORT lVideoMode = 0;
  GetTestPattern(lVideoMode);
  lPage->mVideoMode = lVideoMode;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can recognize its own page.
  mPage = lPage;
  return TB_RESULT_OK;
}

// Copies the page's values into the camera object and, unless the sheet only stores, sends them
// out.
ULONG TbVolmoKelvane::OnApply(void* aPropertyPage) {
  // Pages added by the base classes arrive here as well and are passed down.
  if (aPropertyPage != mPage || mPage == nullptr) return TbCameraLink::OnApply(aPropertyPage);
  // A slave reports success without changing anything, so its sheet can still close.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbVolmoKelvanePage& lPage = *mPage;
  // The page has already checked the trigger values against the same maxima, so the casts to UCHAR
  // lose nothing.
  SetFVALPreTrigger(static_cast<UCHAR>(lPage.mFVALPreTrigger));
  SetFVALPostTrigger(static_cast<UCHAR>(lPage.mFVALPostTrigger));
  SetLVALPreTrigger(static_cast<UCHAR>(lPage.mLVALPreTrigger));
  SetLVALPostTrigger(static_cast<UCHAR>(lPage.mLVALPostTrigger));
  SetSyncEdge(static_cast<UCHAR>(lPage.mSyncEdge));
  SetPixelResetEdge(static_cast<UCHAR>(lPage.mPixelResetEdge));
  SetSmearMode(static_cast<UCHAR>(lPage.mSmearMode));
  SetProcessorConfiguration(static_cast<UCHAR>(lPage.mProcessorConfiguration));
  SetGain(sAnalogGain1Index, tbvolmo::GainTenths(lPage.mAnalogGain[0]));
  SetGain(sAnalogGain2Index, tbvolmo::GainTenths(lPage.mAnalogGain[1]));
  SetOffset(sAnalogOffset1Index, static_cast<LONG>(lPage.mAnalogOffset[0]));
  SetOffset(sAnalogOffset2Index, static_cast<LONG>(lPage.mAnalogOffset[1]));
  SetTestPattern(static_cast<USHORT>(lPage.mVideoMode));
  // In this case the new settings stay in memory and no command goes out.
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
