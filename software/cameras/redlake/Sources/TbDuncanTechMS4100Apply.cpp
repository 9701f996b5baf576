// The MS4100's page: filled by AddPropertyPage, taken over by OnApply.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbDuncanTechMS4100.h"
#include "TbDuncanTechMS4100Page.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"

namespace {

using P = TbDuncanTechMS4100Page;

// Stores without sending for as long as it lives.
class StoreOnlyScope {
 public:
  // Remembers the flag's value before overwriting it, so that the destructor can put it back on
  // whichever return path the caller takes. An aOn of false also sets the flag, to false, for the
  // scope's life.
  StoreOnlyScope(bool& aFlag, bool aOn) : mFlag(aFlag), mBefore(aFlag) { mFlag = aOn; }
  ~StoreOnlyScope() { mFlag = mBefore; }
  // A copy would restore the flag a second time, at its own end.
  StoreOnlyScope(const StoreOnlyScope&) = delete;
  StoreOnlyScope& operator=(const StoreOnlyScope&) = delete;

 private:
  // Held by reference, so the flag must outlive the scope.
  bool& mFlag;
  bool mBefore;
};

}  // namespace

// Fills a new page from the stored settings after the base class has added its own pages. The mode
// is looked up before the page is allocated, so an unlisted mode returns with nothing to free.
ULONG TbDuncanTechMS4100::AddPropertyPage(void* aSheet) {
  const ULONG lResult = TbCameraLink::AddPropertyPage(aSheet);
  if (lResult != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  const int lIndex = P::IndexOfMode(lMode);
  if (lIndex < 0) {
    return SetErrorInfo("Invalid synchronization mode from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new P(this);
  lPage->mSyncMode = lIndex;
  for (int lRow = 0; lRow < 3; ++lRow) {
    // Rows run red, green, blue while channels count from 1, hence the - 1 for the shift array.
    // Ports aren't channels and keep the row index.
    const UCHAR lChannel = P::CHANNEL_OF_ROW[lRow];
    GetIntegrationTime(lChannel, lPage->mIntegration[lRow]);
    SHORT lValue = 0;
    GetGain(lChannel, lValue);
    lPage->mGain[lRow] = lValue;
    GetOffset(lChannel, lValue);
    lPage->mOffset[lRow] = lValue;
    lPage->mShift[lRow] = mDigitalShifts[lChannel - 1];
    lPage->mPort[lRow] = mOutputMux[lRow];
  }
  lPage->mTriggeredByCC = mTriggeredByCC ? 1 : 0;
  lPage->mPositiveTrigger = mTriggerPositive ? 1 : 0;
  lPage->mCrosshairs = mCrosshairs ? 1 : 0;
  lPage->mAutoExposureEnabled = mAutoExposureEnabled;
  lPage->mAutoExposureIntegrationControlled = mAutoExposureIntegrationControlled;
  lPage->mWhiteBalanceEnabled = mSemiAutoWhiteBalanceEnabled;
  lPage->mWhiteBalanceIntControlled = mWhiteBalanceIntControlled;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // OnApply compares against this pointer to tell this page from those of the base class.
  mPage = lPage;
  return TB_RESULT_OK;
}

// Every value is checked before anything is stored or sent; then each send's failure ends the
// apply with its code. A sheet whose user-data word is set stores all of it and sends nothing.
ULONG TbDuncanTechMS4100::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) return InvalidArgument("Invalid property page");
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const P& lPage = *mPage;
  ULONG lMode = 0;
  if (!P::ModeOfIndex(lPage.mSyncMode, lMode)) {
    return SetErrorInfo("Invalid synchronization mode from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  for (int lRow = 0; lRow < 3; ++lRow) {
    // A list without a selection gives -1. The upper bound keeps the value within the three bits
    // that SendOutputs packs.
    if (lPage.mPort[lRow] < 0 || lPage.mPort[lRow] > 7) return InvalidArgument("Invalid data port output selection");
  }
  for (int lRow = 0; lRow < 3; ++lRow) {
    if (lPage.mShift[lRow] < 0 || lPage.mShift[lRow] > 2) return InvalidArgument("Invalid digital shift selection");
  }
  const CWnd* lSheet = mPage->GetParent();
  const bool lStoreOnly = lSheet != nullptr && lSheet->GetWindowLong(GWL_USERDATA) != 0;
  const StoreOnlyScope lScope(mStoreOnly, lStoreOnly);
  ULONG lResult = SetSynchronizationMode(lMode);
  if (lResult != TB_RESULT_OK) return lResult;
  // When auto-exposure drives the integration, the page's times are left out.
  if (!(mAutoExposureEnabled && mAutoExposureIntegrationControlled)) {
    for (int lRow = 0; lRow < 3; ++lRow) {
      lResult = SetIntegrationTime(P::CHANNEL_OF_ROW[lRow], lPage.mIntegration[lRow]);
      if (lResult != TB_RESULT_OK) return lResult;
    }
  }
  // Stored without a send, because SetTriggerPolarity sends source and polarity together.
  mTriggeredByCC = lPage.mTriggeredByCC != 0;
  if ((lResult = SetTriggerPolarity(lPage.mPositiveTrigger != 0)) != TB_RESULT_OK) return lResult;
  for (int lRow = 0; lRow < 3; ++lRow) {
    // All ports and shifts are stored first. SetOutputMux for port 0 then sends the whole set in
    // one message.
    mOutputMux[lRow] = static_cast<UCHAR>(lPage.mPort[lRow]);
    mDigitalShifts[P::CHANNEL_OF_ROW[lRow] - 1] = static_cast<UCHAR>(lPage.mShift[lRow]);
  }
  if ((lResult = SetOutputMux(0, mOutputMux[0])) != TB_RESULT_OK) return lResult;
  for (int lRow = 0; lRow < 3; ++lRow) {
    SetGain(P::CHANNEL_OF_ROW[lRow], lPage.mGain[lRow]);
    SetOffset(P::CHANNEL_OF_ROW[lRow], lPage.mOffset[lRow]);
  }
  if ((lResult = SetCrosshairs(lPage.mCrosshairs != 0)) != TB_RESULT_OK) return lResult;
  if (lStoreOnly) return TB_RESULT_OK;
  return LocalUpdate(false);
}
