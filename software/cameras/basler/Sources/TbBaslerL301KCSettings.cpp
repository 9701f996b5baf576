// The L301KC's XML element, by-name accessors and page hooks.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbBaslerL301KC.h"
#include "TbBaslerL301KCKeys.h"
#include "TbBaslerL301KCPage.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

// Nothing may leave the plug-in as an exception: a missing element is a code like any other.
ULONG TbBaslerL301KC::InternalSave(TbXMLDocument& aDocument) const {
  // The base settings are written first and this camera's element after them, the order in which
  // InternalLoad reads them.
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const ULONG lBegin = tbcamlib::BeginElement(*this, aDocument, sKeyBaslerL301KC, "Basler L301KC");
  if (lBegin != TB_RESULT_OK) return lBegin;
  // The chain stops at the first call that fails. GotoParentElement comes last so that the caller
  // finds the document where it was before the element was begun.
  if (aDocument.CreateElement(sKeySpatialCorrectionStartingLine, static_cast<UCHAR>(mSpatialCorrectionStartingLine)) !=
          TB_RESULT_OK ||
      aDocument.CreateElement(sKeySpatialCorrectionDelay, mSpatialCorrectionDelay) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Reads the base settings, then this camera's element. Loading is not all or nothing: if the delay
// is refused, the base settings and the starting line already taken from the document remain.
ULONG TbBaslerL301KC::InternalLoad(TbXMLDocument& aDocument) {
  const ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const ULONG lEnter = tbcamlib::EnterElement(*this, aDocument, sKeyBaslerL301KC, "Basler L301KC");
  if (lEnter != TB_RESULT_OK) return lEnter;
  UCHAR lValue = 0;
  if (aDocument.GetValue(sKeySpatialCorrectionStartingLine, lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // The setter does the range check for values from a document, and the error it recorded is
  // handed on. A delay of 17 is refused in the same way below.
  if (SetSpatialCorrectionStartingLine(static_cast<SpatialCorrectionStartingLine>(lValue)) != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  if (aDocument.GetValue(sKeySpatialCorrectionDelay, lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetSpatialCorrectionDelay(lValue) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// This camera's two names are tested first and any other goes to the base class. Going through the
// setters applies the same checks as on loading.
ULONG TbBaslerL301KC::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeySpatialCorrectionStartingLine) {
    return SetSpatialCorrectionStartingLine(static_cast<SpatialCorrectionStartingLine>(aValue));
  }
  if (aName == sKeySpatialCorrectionDelay) return SetSpatialCorrectionDelay(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbBaslerL301KC::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == sKeySpatialCorrectionStartingLine) {
    SpatialCorrectionStartingLine lLine = RED_LINE;
    const ULONG lResult = GetSpatialCorrectionStartingLine(lLine);
    // Written whatever the result is, so a caller has to look at the returned code before using
    // the value.
    aValue = static_cast<UCHAR>(lLine & 0xFF);
    return lResult;
  }
  if (aName == sKeySpatialCorrectionDelay) return GetSpatialCorrectionDelay(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// Lets the base class add its pages, then builds this camera's page with the current settings. The
// members are filled before AddPage because the page's first data exchange copies them into the
// controls.
ULONG TbBaslerL301KC::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Makes MFC look for resources in this module until the function returns. It has to precede the
  // construction of the page, whose template is registered under this state.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbBaslerL301KCPage* lPage = new TbBaslerL301KCPage(this);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  lPage->mControlMode = static_cast<int>(lMode);
  GetExposureTime(lPage->mExposureTime);
  double lRate = 0.0;
  GetFrameRate(lRate);
  lPage->mLineRate = static_cast<float>(lRate);
  USHORT lValue = 0;
  GetDigitalShift(lValue);
  lPage->mDigitalShift = lValue;
  GetTestPattern(lValue);
  lPage->mTestPattern = lValue;
  lPage->mStartLine = static_cast<int>(mSpatialCorrectionStartingLine);
  lPage->mDelay = mSpatialCorrectionDelay;
  // Channels count from 1 and the page's arrays from 0, so channel 3 (blue) goes to index 2.
  for (USHORT lChannel = 1; lChannel <= 3; ++lChannel) {
    SHORT lLevel = 0;
    GetGain(lChannel, lLevel);
    lPage->mGain[lChannel - 1] = lLevel;
    GetOffset(lChannel, lLevel);
    lPage->mOffset[lChannel - 1] = lLevel;
  }
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can tell this page from those of the base class.
  mPage = lPage;
  return TB_RESULT_OK;
}

// Called for any page of the sheet: those other than mPage are passed to the base class. For its
// own page it stores the members through the setters, sends them to the camera and puts the
// resulting timing back into the page. A multicast slave neither stores nor sends.
ULONG TbBaslerL301KC::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbBaslerL301KCPage& lPage = *mPage;
  SetSynchronizationMode(static_cast<ULONG>(lPage.mControlMode));
  SetExposureTime(lPage.mExposureTime);
  SetFrameRate(static_cast<double>(lPage.mLineRate));
  SetDigitalShift(static_cast<USHORT>(lPage.mDigitalShift));
  SetTestPattern(static_cast<USHORT>(lPage.mTestPattern));
  SetSpatialCorrectionStartingLine(static_cast<SpatialCorrectionStartingLine>(lPage.mStartLine));
  SetSpatialCorrectionDelay(static_cast<UCHAR>(lPage.mDelay));
  for (USHORT lChannel = 1; lChannel <= 3; ++lChannel) SetGain(lChannel, lPage.mGain[lChannel - 1]);
  for (USHORT lChannel = 1; lChannel <= 3; ++lChannel) SetOffset(lChannel, lPage.mOffset[lChannel - 1]);
  // A non-zero user-data word on the sheet asks to store without sending.
  CWnd* lSheet = mPage->GetParent();
  // The values are stored by now, but the camera is not touched and the page keeps the numbers as
  // typed.
  if (lSheet != nullptr && lSheet->GetWindowLong(GWL_USERDATA) != 0) return TB_RESULT_OK;
  // Only the camera is written here; the base update that InternalUpdate adds is not run.
  const ULONG lResult = LocalUpdate(false);
  if (lResult != TB_RESULT_OK) return lResult;
  // The page shows what the camera's timers give back.
  ULONG lExposure = 0;
  // LocalUpdate ended by reading the timers, so these getters can return other values than those
  // stored above.
  GetExposureTime(lExposure);
  lPage.mExposureTime = lExposure;
  double lRate = 0.0;
  GetFrameRate(lRate);
  lPage.mLineRate = static_cast<float>(lRate);
  return TB_RESULT_OK;
}
