// The TI-MC285SPD's XML element and property page hooks.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbTIMP285.h"
#include "TbTIMP285Keys.h"
#include "TbTIMP285Page.h"
#include "TbXMLDocument.h"

namespace {

// Saves and loads the camera's five own settings as children of one XML element, and moves values
// between the camera and its property page. The saving, loading and page-adding hooks call the
// base class first, while OnApply hands on just the pages that are not mPage. AddPropertyPage
// copies the settings into a new page and remembers it in mPage. OnApply later recognises that
// page, takes its values back through the setters and sends them unless the sheet only stores.
constexpr const char* DISPLAY_NAME = "TI-MC285SPD";

}  // namespace

ULONG TbTIMP285::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLVDS::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::BeginElement(*this, aDocument, sKeyTIMC285SPD, DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  // The first failing call ends the chain, and its error is taken from the document. The names
  // must stay those InternalLoad asks for, and the step back to the parent belongs to the chain so
  // that the next writer starts at the right level.
  if (aDocument.CreateElement(sKeyTIShutterSelection, static_cast<INT>(mShutterSelection)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTIShutterSpeedControl, mShutterSpeedControl) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTIBinningMode, static_cast<INT>(mBinningMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTIAveragingMode, static_cast<INT>(mAveragingMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTIFanControl, static_cast<INT>(mFanControlMode)) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// A refused value ends the loading with the setter's error; the settings before it stay.
ULONG TbTIMP285::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLVDS::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::EnterElement(*this, aDocument, sKeyTIMC285SPD, DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  // Values are set in the order listed, so a refused binning mode leaves averaging and fan control
  // untouched.
  lResult = tbcamlib::LoadByName<USHORT>(*this, aDocument,
                                         {&sKeyTIShutterSelection, &sKeyTIShutterSpeedControl, &sKeyTIBinningMode,
                                          &sKeyTIAveragingMode, &sKeyTIFanControl});
  if (lResult != TB_RESULT_OK) return lResult;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// The mode is tested before the page is made: a camera in a mode the page cannot show adds no
// page and leaves nothing behind.
ULONG TbTIMP285::AddPropertyPage(void* aSheet) {
  const ULONG lResult = TbCameraLVDS::AddPropertyPage(aSheet);
  if (lResult != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  if (lMode != 0 && lMode != 2) {
    return SetErrorInfo("Invalid synchronization mode from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbTIMP285Page(this);
  // The list has two entries, so camera mode 2 becomes index 1; OnApply maps it back.
  lPage->mSyncModeIndex = lMode == 2 ? 1 : 0;
  lPage->mShutterSpeedValue = mShutterSpeedControl;
  USHORT lGain = 0;
  GetGain(1, lGain);
  lPage->mGainValue = lGain;
  lPage->mAveragingIndex = static_cast<int>(mAveragingMode);
  lPage->mBinningIndex = static_cast<int>(mBinningMode);
  lPage->mFanControlIndex = static_cast<int>(mFanControlMode);
  lPage->mShutterSelectionIndex = static_cast<int>(mShutterSelection);
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbTIMP285::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLVDS::OnApply(aPropertyPage);
  // A multicast slave takes nothing from the page, neither into the members nor to the camera.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  SetShutterSpeedControl(static_cast<USHORT>(mPage->mShutterSpeedValue));
  SetGain(1, static_cast<USHORT>(mPage->mGainValue));
  SetAveragingMode(AveragingMode(static_cast<ULONG>(mPage->mAveragingIndex)));
  SetBinningMode(BinningMode(static_cast<ULONG>(mPage->mBinningIndex)));
  SetFanControlMode(FanControlMode(static_cast<ULONG>(mPage->mFanControlIndex)));
  // Index -1, a list without a selection, matches neither line and keeps the mode.
  if (mPage->mSyncModeIndex == 0) SetSynchronizationMode(0);
  if (mPage->mSyncModeIndex == 1) SetSynchronizationMode(2);
  SetShutterSelection(ShutterSelection(static_cast<ULONG>(mPage->mShutterSelectionIndex)));
  // On a store-only sheet the setters above have done the work, and a later update sends the
  // values.
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
