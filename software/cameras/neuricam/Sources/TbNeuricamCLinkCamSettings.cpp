// The CLinkCam's XML element and property page hooks.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbNeuricamCLinkCam.h"
#include "TbNeuricamCLinkCamPage.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

const TbString sKeyElement("neuricam_clinkcam");
const TbString sKeySingleShotChild("single_shot");
constexpr const char* DISPLAY_NAME = "Neuricam CLinkCam";

}  // namespace

// BeginElement enters the camera's element and GotoParentElement leaves it again, so whatever is
// written next lands beside the element and not inside it.
ULONG TbNeuricamCLinkCam::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::BeginElement(*this, aDocument, sKeyElement, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  if (aDocument.CreateElement(sKeySingleShotChild, mSingleShot) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

ULONG TbNeuricamCLinkCam::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::EnterElement(*this, aDocument, sKeyElement, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  // Read into a local, so a missing or unreadable value leaves mSingleShot as it was. The base
  // class's settings are already loaded by then. Nothing is sent here; the camera gets the setting
  // at its next update.
  bool lSingleShot = false;
  if (aDocument.GetValue(sKeySingleShotChild, lSingleShot) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  mSingleShot = lSingleShot;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbNeuricamCLinkCam::AddPropertyPage(void* aSheet) {
  const ULONG lResult = TbCameraLink::AddPropertyPage(aSheet);
  if (lResult != TB_RESULT_OK) return lResult;
  // Switches MFC to this module's resources. It must stand before the page is created, as the
  // dialog template is registered under this module's state.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbNeuricamCLinkCamPage(this);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The list has two entries, so mode 3 selects index 1 and any other mode index 0. OnApply maps
  // them back.
  lPage->mSyncModeIndex = lMode == 3 ? 1 : 0;
  lPage->mSingleShot = mSingleShot ? 1 : 0;
  USHORT lGain = 0;
  GetGain(sVREFGainIndex, lGain);
  lPage->mVREF = lGain;
  GetGain(sVPRECGainIndex, lGain);
  lPage->mVPREC = lGain;
  GetGain(sVCMGainIndex, lGain);
  lPage->mVCM = lGain;
  GetGain(sVBGGainIndex, lGain);
  lPage->mVBG = lGain;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Kept so that OnApply can tell this page from the frame's pages and read its members.
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbNeuricamCLinkCam::OnApply(void* aPropertyPage) {
  // The null check must come first: mPage is null until a page is added, so a null argument would
  // match it below and be dereferenced.
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // On a slave the page's values are dropped, not stored, and the result is still OK, so the sheet
  // can close.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  SetSynchronizationMode(mPage->mSyncModeIndex == 1 ? 3 : 0);
  mSingleShot = mPage->mSingleShot != 0;
  SetGain(sVREFGainIndex, static_cast<LONG>(mPage->mVREF));
  SetGain(sVPRECGainIndex, static_cast<LONG>(mPage->mVPREC));
  SetGain(sVCMGainIndex, static_cast<LONG>(mPage->mVCM));
  SetGain(sVBGGainIndex, static_cast<LONG>(mPage->mVBG));
  // In this case the values stay in the camera object and nothing is sent. Otherwise LocalUpdate's
  // result becomes the page's result, and a failed send keeps the page open.
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
