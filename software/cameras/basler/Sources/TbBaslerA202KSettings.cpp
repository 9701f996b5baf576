// The A102K/A202K's XML element and property page hooks.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbBaslerA202K.h"
#include "TbBaslerA202KKeys.h"
#include "TbBaslerPage.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

// The base class writes its part first, then the offsets go into an element of their own named by
// mModelKey. The || chain stops at the first call that fails, and its last link steps back out of
// that element so that later writes do not land inside it.
ULONG TbBaslerA202K::InternalSave(TbXMLDocument& aDocument) const {
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const ULONG lBegin = tbcamlib::BeginElement(*this, aDocument, mModelKey, DisplayName());
  if (lBegin != TB_RESULT_OK) return lBegin;
  if (aDocument.CreateElement(sKeyOffsetX, mOffsetX) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyOffsetY, mOffsetY) != TB_RESULT_OK || aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Follows the order InternalSave writes in: the base part, the model element, X, then Y.
ULONG TbBaslerA202K::InternalLoad(TbXMLDocument& aDocument) {
  const ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (aDocument.GotoElement(mModelKey) != TB_RESULT_OK) {
    // Documents from before the A102K kept its offsets have no element for it: they load with
    // the offsets as they are.
    if (!IsA202K()) return TB_RESULT_OK;
    return tbcamlib::EnterElement(*this, aDocument, mModelKey, DisplayName());
  }
  USHORT lOffset = 0;
  if (aDocument.GetValue(sKeyOffsetX, lOffset) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // The setter may refuse a value found in the document. The error it recorded is then returned,
  // whereas a failed read takes its error from the document.
  if (SetOffsetX(lOffset) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GetValue(sKeyOffsetY, lOffset) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetOffsetY(lOffset) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbBaslerA202K::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // MFC looks up dialog templates through the current module state, so the switch to this module
  // has to come before a page is constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbBaslerPage* lPage = nullptr;
  if (IsA202K()) {
    lPage = new TbBaslerA202KPage(this);
  } else {
    lPage = new TbBaslerA102KPage(this);
  }
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  lPage->mControlMode = TbBaslerPage::ControlModeOf(lMode);
  GetExposureTime(lPage->mExposureTime);
  GetFrameRate(lPage->mFrameRate);
  USHORT lValue = 0;
  GetDigitalShift(lValue);
  lPage->mDigitalShift = lValue;
  GetTestPattern(lValue);
  lPage->mTestPattern = lValue;
  bool lFlip = false;
  GetImageFlip(lFlip);
  lPage->mMirrorImage = lFlip ? 1 : 0;
  SHORT lLevel = 0;
  GetGain(1, lLevel);
  lPage->mGain1 = lLevel;
  GetOffset(1, lLevel);
  lPage->mOffset1 = lLevel;
  // Channel 2 is fetched only when the limits give the model two gains. Otherwise mGain2 and
  // mOffset2 on the page keep what its constructor left there.
  if (GetLimits().mGainQuantity >= 2) {
    GetGain(2, lLevel);
    lPage->mGain2 = lLevel;
    GetOffset(2, lLevel);
    lPage->mOffset2 = lLevel;
  }
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // OnApply recognises its own page by comparing against this pointer.
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbBaslerA202K::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // Other pages of the sheet are handed to the base class. Past this line the pointer is known to
  // be mPage, which is what makes the values below belong to this camera.
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // A multicast slave stores nothing and sends nothing, yet reports success.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbBaslerPage& lPage = *static_cast<TbBaslerPage*>(mPage);
  SetSynchronizationMode(TbBaslerPage::SynchronizationModeOf(lPage.mControlMode));
  SetExposureTime(lPage.mExposureTime);
  SetFrameRate(lPage.mFrameRate);
  SetGain(1, lPage.mGain1);
  // The second channel and the image flip are stored only for a page with two taps, so a one-tap
  // model keeps its settings for them.
  if (lPage.HasTwoTaps()) SetGain(2, lPage.mGain2);
  SetOffset(1, lPage.mOffset1);
  if (lPage.HasTwoTaps()) SetOffset(2, lPage.mOffset2);
  SetDigitalShift(static_cast<USHORT>(lPage.mDigitalShift));
  if (lPage.HasTwoTaps()) SetImageFlip(lPage.mMirrorImage != 0);
  SetTestPattern(static_cast<USHORT>(lPage.mTestPattern));
  // A non-zero user-data word on the sheet asks to store without sending.
  CWnd* lSheet = mPage->GetParent();
  if (lSheet != nullptr && lSheet->GetWindowLong(GWL_USERDATA) != 0) return TB_RESULT_OK;
  return LocalUpdate(false);
}
