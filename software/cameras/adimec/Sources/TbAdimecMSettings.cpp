// The 1000m and 2000m's XML element and property page hooks.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbAdimecMCamera.h"
#include "TbAdimecMPage.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

// Saving and loading share these names; changing one makes documents saved earlier fail to load.
const TbString sKeyOffsetY("offset_y");
const TbString sKeyCC1Polarity("cc1_polarity");

}  // namespace

ULONG TbAdimecMCamera::InternalSave(TbXMLDocument& aDocument) const {
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const TbString lElement(mModel.mElementKey);
  // An element left by an earlier save is deleted first, so that saving twice does not leave two.
  // Not finding one is the normal first save and no error.
  if (aDocument.GotoElement(lElement) == TB_RESULT_OK && aDocument.DeleteElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  // The chain stops at the first failure. Its order counts: the element, then its values, then the
  // step back to the parent, where the next writer continues.
  if (aDocument.CreateElement(lElement) != TB_RESULT_OK || aDocument.CreateElement(sKeyOffsetY, mOffsetY) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyCC1Polarity, mCC1Polarity) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Unlike in saving, a missing element or value is an error here. Values pass through the setters,
// so an offset of 1001 in the document is refused by the limit of 1000. Values set before a
// failure stay set.
ULONG TbAdimecMCamera::InternalLoad(TbXMLDocument& aDocument) {
  const ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (aDocument.GotoElement(TbString(mModel.mElementKey)) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  USHORT lOffset = 0;
  if (aDocument.GetValue(sKeyOffsetY, lOffset) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetOffsetY(lOffset) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  bool lPolarity = false;
  if (aDocument.GetValue(sKeyCC1Polarity, lPolarity) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetCC1Polarity(lPolarity) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbAdimecMCamera::AddPropertyPage(void* aSheet) {
  const ULONG lResult = TbCameraLink::AddPropertyPage(aSheet);
  if (lResult != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The mode combo box has two entries, for 0 and 2; another mode could not be shown.
  if (lMode != 0 && lMode != 2) {
    return SetErrorInfo("Invalid synchronization mode from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  // Must precede the construction of the page, whose template is registered with this module's
  // state.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbAdimecMPage(this, mModel);
  lPage->mSynchronizationMode = lMode == 0 ? 0 : 1;
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  // Nanoseconds to the page's microseconds: 40000000 becomes 40000. OnApply multiplies by 1000 on
  // the way back.
  lPage->mExposureTime = lExposure / 1000;
  GetFrameRate(lPage->mFrameRate);
  lPage->mAutomaticMaximum = 0;
  ShowShared(*lPage);
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbAdimecMCamera::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // The pointer stored by AddPropertyPage tells this page from those of the base class, which
  // handles its own.
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbAdimecMPage& lPage = *mPage;
  SetSynchronizationMode(lPage.mSynchronizationMode == 1 ? 2 : 0);
  mAutomaticMaximum = lPage.mAutomaticMaximum != 0;
  SetFrameRate(lPage.mFrameRate);
  SetExposureTime(lPage.mExposureTime * 1000);
  ApplyShared(lPage);
  // The settings are stored at this point; a sheet marked as store-only ends here without talking
  // to the camera.
  if (StoresOnly(lPage)) return TB_RESULT_OK;
  ULONG lResult = LocalUpdate(false);
  if (lResult != TB_RESULT_OK) return lResult;
  int lValue = 0;
  if ((lResult = QueryCamera("@IT?\r", lValue, "OnApply")) != TB_RESULT_OK) return lResult;
  // The camera counts in whole time base units, so the page shows what it reports, not what was
  // typed. Units times the time base give microseconds, 4000 * 10 = 40000, without the factor 1000
  // of ExposureOf.
  lPage.mExposureTime = static_cast<ULONG>(lValue) * mTimeBase;
  if ((lResult = QueryCamera("@FP?\r", lValue, "OnApply")) != TB_RESULT_OK) return lResult;
  lPage.mFrameRate = FrameRateOf(static_cast<ULONG>(lValue), mTimeBase);
  return TB_RESULT_OK;
}
