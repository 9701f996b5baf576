// The TM-6710CL's XML element, by-name accessors and property page.
#include "MfcPropertySheet.h"
#include "TbPulnixElement.h"
#include "TbPulnixKeys.h"
#include "TbPulnixTM6710.h"
#include "TbResultCodes.h"
#include "TbTM6710Page.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

// Saves and loads the TM-6710CL's five settings as one XML element and routes by-name access to
// the typed getters and setters. InternalSave and InternalLoad let TbCameraLink do its part first,
// then work inside the element keyed sKeyPulnixTM6710 and step back to the parent, so the caller
// can carry on from there. Names that match none of this model's keys go on to TbCameraLink.
// AddPropertyPage puts the model's page into the sheet after the base class has had its turn.
ULONG TbPulnixTM6710::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  lResult = tbpulnix::CreateModelElement(*this, aDocument, sKeyPulnixTM6710, "Pulnix TM-6710CL", "TM-6710CL");
  if (lResult != TB_RESULT_OK) return lResult;
  // The chain stops at the first element that fails. From here the model element has been entered,
  // so this exit goes through LeaveWithError instead of a plain return.
  if (aDocument.CreateElement(sKeyAsyncShutter, mAsyncShutterMode) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyShutterValue, mShutterValue) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyHalfClock, mHalfClock) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyScanMode, static_cast<UCHAR>(mScanMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAsyncSyncOut, mAsyncSyncOut) != TB_RESULT_OK) {
    return tbpulnix::LeaveWithError(*this, aDocument);
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Loading stores the values, checked as the setters check them, and sends nothing: the next
// full update writes them.
ULONG TbPulnixTM6710::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  lResult = tbpulnix::EnterModelElement(*this, aDocument, sKeyPulnixTM6710, "Pulnix TM-6710CL");
  if (lResult != TB_RESULT_OK) return lResult;
  // Values are read into locals first, so a shutter value or scan mode that fails its check never
  // reaches the member.
  bool lAsync = false;
  UCHAR lShutter = 0;
  bool lHalfClock = false;
  UCHAR lScan = 0;
  bool lSyncOut = false;
  // Members are stored one at a time: if the scan mode is refused further down, the async shutter,
  // shutter value and half clock already hold the loaded values.
  if (aDocument.GetValue(sKeyAsyncShutter, lAsync) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  mAsyncShutterMode = lAsync;
  if (aDocument.GetValue(sKeyShutterValue, lShutter) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if ((lResult = CheckShutterValue(lShutter)) != TB_RESULT_OK) return lResult;
  mShutterValue = lShutter;
  if (aDocument.GetValue(sKeyHalfClock, lHalfClock) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  mHalfClock = lHalfClock;
  if (aDocument.GetValue(sKeyScanMode, lScan) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // The stored byte may match no enumerator, so CheckScanMode has to see it before it is kept.
  if ((lResult = CheckScanMode(static_cast<ScanMode>(lScan))) != TB_RESULT_OK) return lResult;
  mScanMode = static_cast<ScanMode>(lScan);
  if (aDocument.GetValue(sKeyAsyncSyncOut, lSyncOut) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  mAsyncSyncOut = lSyncOut;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbPulnixTM6710::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == sKeyShutterValue) return GetShutterValue(aValue);
  if (aName == sKeyScanMode) {
    // The enum getter needs a variable of its own type. It starts at SCAN_NORMAL, so aValue gets a
    // defined byte even if the getter fails without writing.
    ScanMode lValue = SCAN_NORMAL;
    const ULONG lResult = GetScanMode(lValue);
    aValue = static_cast<UCHAR>(lValue);
    return lResult;
  }
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbPulnixTM6710::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyAsyncShutter) return GetAsyncShutterMode(aValue);
  if (aName == sKeyHalfClock) return GetHalfClock(aValue);
  if (aName == sKeyAsyncSyncOut) return GetAsyncSyncOut(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// This model's setters always send, so the by-name setters do too.
ULONG TbPulnixTM6710::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyShutterValue) return SetShutterValue(aValue);
  if (aName == sKeyScanMode) return SetScanMode(static_cast<ScanMode>(aValue));
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbPulnixTM6710::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyAsyncShutter) return SetAsyncShutterMode(aValue);
  if (aName == sKeyHalfClock) return SetHalfClock(aValue);
  if (aName == sKeyAsyncSyncOut) return SetAsyncSyncOut(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbPulnixTM6710::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Switches MFC to this module's state until the method returns, so that the page's dialog
  // resources are looked up here and not in the calling program. It must come before the page is
  // constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // The cast is unchecked: aSheet has to point to a CPropertySheet.
  static_cast<CPropertySheet*>(aSheet)->AddPage(new TbTM6710Page(this));
  return TB_RESULT_OK;
}
