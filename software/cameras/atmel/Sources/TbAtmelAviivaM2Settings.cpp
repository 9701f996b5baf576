// The Aviiva M2/C2's XML element, by-name accessors and property page hooks.
#include "TbAtmelAviivaM2.h"
#include "TbAtmelAviivaM2Keys.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

// The base writes its part first, and InternalLoad reads in the same order.
ULONG TbAtmelAviivaM2::InternalSave(TbXMLDocument& aDocument) const {
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const ULONG lBegin = tbcamlib::BeginElement(*this, aDocument, sKeyAtmelAviivaM2, "Atmel Aviiva M2");
  if (lBegin != TB_RESULT_OK) return lBegin;
  // The chain stops at the first failure, so the document's error is still that of the failed step
  // when it is taken over.
  if (aDocument.CreateElement(sKeyClockMode, static_cast<UCHAR>(mClockMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTimeControlledInputs, mTimeControlledInputs) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Values go through the setters, so a number out of range in the document is refused as it would
// be from a caller. Settings loaded before a failure stay changed.
ULONG TbAtmelAviivaM2::InternalLoad(TbXMLDocument& aDocument) {
  const ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const ULONG lEnter = tbcamlib::EnterElement(*this, aDocument, sKeyAtmelAviivaM2, "Atmel Aviiva M2");
  if (lEnter != TB_RESULT_OK) return lEnter;
  UCHAR lValue = 0;
  if (aDocument.GetValue(sKeyClockMode, lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // The setter has already recorded its refusal in this camera, not in the document, so the
  // camera's own error is returned.
  if (SetClockMode(static_cast<ClockMode>(lValue)) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GetValue(sKeyTimeControlledInputs, lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetTimeControlledInputs(lValue) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Handles the two UCHAR settings of this class with their range checks and leaves other names to
// the base.
ULONG TbAtmelAviivaM2::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyClockMode) return SetClockMode(static_cast<ClockMode>(aValue));
  if (aName == sKeyTimeControlledInputs) return SetTimeControlledInputs(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbAtmelAviivaM2::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == sKeyClockMode) {
    // Cast by hand because GetClockMode fills a ClockMode, not a UCHAR.
    aValue = static_cast<UCHAR>(mClockMode);
    return TB_RESULT_OK;
  }
  if (aName == sKeyTimeControlledInputs) return GetTimeControlledInputs(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// No page of its own: the base's pages only.
ULONG TbAtmelAviivaM2::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  return TB_RESULT_OK;
}

ULONG TbAtmelAviivaM2::OnApply(void* aPropertyPage) {
  // Without a page there is nothing to apply; this succeeds and the base is not called.
  if (aPropertyPage == nullptr) return TB_RESULT_OK;
  return TbCameraLink::OnApply(aPropertyPage);
}
