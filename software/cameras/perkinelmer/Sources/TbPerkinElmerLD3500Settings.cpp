// The LD3500's property page hooks.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbPerkinElmerLD3500.h"
#include "TbPerkinElmerLD3500Page.h"
#include "TbResultCodes.h"

// The mode is tested before the page is made: a camera in a mode the page cannot show adds no
// page and leaves nothing behind.
ULONG TbPerkinElmerLD3500::AddPropertyPage(void* aSheet) {
  const ULONG lResult = TbCameraLink::AddPropertyPage(aSheet);
  if (lResult != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  if (lMode != 0 && lMode != 2) {
    return SetErrorInfo("Invalid synchronization mode from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbPerkinElmerLD3500Page(this);
  lPage->mSyncModeIndex = lMode == 2 ? 1 : 0;
  SHORT lValue = 0;
  GetGain(1, lValue);
  lPage->mGainIndex = lValue;
  GetOffset(1, lValue);
  lPage->mOffsetIndex = lValue;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  mPage = lPage;
  return TB_RESULT_OK;
}

// The offset shown on the page is the camera's; it is never applied.
ULONG TbPerkinElmerLD3500::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  if (mPage->mSyncModeIndex == 0) SetSynchronizationMode(0);
  if (mPage->mSyncModeIndex == 1) SetSynchronizationMode(2);
  SetGain(1, static_cast<LONG>(mPage->mGainIndex));
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
