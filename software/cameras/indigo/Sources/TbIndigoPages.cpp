// The Indigo cameras' status page hook.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbIndigoCamera.h"
#include "TbIndigoStatusPage.h"
#include "TbResultCodes.h"

// The page belongs to the sheet once added; the camera keeps no pointer to it.
ULONG TbIndigoCamera::AddPropertyPage(void* aSheet) {
  const ULONG lResult = TbCameraLVDS::AddPropertyPage(aSheet);
  if (lResult != TB_RESULT_OK) return lResult;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbIndigoStatusPage(this);
  UCHAR lDeviceId = 0, lModule = 0, lSubId = 0;
  GetGrabber().GetDevice().GetId(&lDeviceId, &lModule, &lSubId, nullptr);
  lPage->mSingleChannelModule = lModule == 12;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  return TB_RESULT_OK;
}
