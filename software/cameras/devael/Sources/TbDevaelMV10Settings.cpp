// The MV10's access by name, XML element and property page hooks.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbDevaelKeys.h"
#include "TbDevaelMV10.h"
#include "TbDevaelPage.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

// Used both when the element is begun on saving and when it is entered on loading, so the two
// sides give the same text.
constexpr const char* DISPLAY_NAME = "Devael MV10";

// The index of a trigger switch's key, 7 when aName is none of them.
UINT TriggerSwitchOf(const TbString& aName) {
  // A linear search whose result is the switch number itself: "trigger_cfg_d3" gives 3. The bound
  // is tested before the array is indexed, so an unknown name stops at 7 without reading past the
  // last key.
  UINT lSwitch = 0;
  while (lSwitch < 7 && !(aName == sKeyDevaelTriggerCfg[lSwitch])) ++lSwitch;
  return lSwitch;
}

}  // namespace

// The caller's value type picks the overload, so this one knows just the on/off settings by name.
// A name it does not know goes on to the base class.
ULONG TbDevaelMV10::SetParameter(const TbString& aName, bool aValue) {
  const UINT lSwitch = TriggerSwitchOf(aName);
  // 7 means that the name is no switch, so the index must be tested before it is passed on.
  // "trigger_cfg_d5" ends in SetTriggerCfg(5, aValue).
  if (lSwitch < 7) return SetTriggerCfg(lSwitch, aValue);
  if (aName == sKeyDevaelLightOn) return SetLightOn(aValue);
  if (aName == sKeyDevaelShutterOn) return SetShutterOn(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}

// Answers to the same names as the bool setter above. A setting added to one needs its line in the
// other, or it can be set by name but not read back.
ULONG TbDevaelMV10::GetParameter(const TbString& aName, bool& aValue) const {
  const UINT lSwitch = TriggerSwitchOf(aName);
  if (lSwitch < 7) return GetTriggerCfg(lSwitch, aValue);
  if (aName == sKeyDevaelLightOn) return GetLightOn(aValue);
  if (aName == sKeyDevaelShutterOn) return GetShutterOn(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// Covers the 16-bit settings. "trigger_time" passed as a USHORT is not matched here and falls
// through to the base class, because that setting belongs to the ULONG overload.
ULONG TbDevaelMV10::SetParameter(const TbString& aName, USHORT aValue) {
  if (aName == sKeyDevaelShutterTime) return SetShutterTime(aValue);
  if (aName == sKeyDevaelLightTime) return SetLightTime(aValue);
  if (aName == sKeyDevaelGeneratorPattern) return SetGeneratorPattern(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}

ULONG TbDevaelMV10::GetParameter(const TbString& aName, USHORT& aValue) const {
  if (aName == sKeyDevaelShutterTime) return GetShutterTime(aValue);
  if (aName == sKeyDevaelLightTime) return GetLightTime(aValue);
  if (aName == sKeyDevaelGeneratorPattern) return GetGeneratorPattern(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// The trigger time is the one MV10 setting that needs 32 bits, so it has this overload to itself.
ULONG TbDevaelMV10::SetParameter(const TbString& aName, ULONG aValue) {
  if (aName == sKeyDevaelTriggerTime) return SetTriggerTime(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}

ULONG TbDevaelMV10::GetParameter(const TbString& aName, ULONG& aValue) const {
  if (aName == sKeyDevaelTriggerTime) return GetTriggerTime(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbDevaelMV10::OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName, bool aNotifyOnly,
                                   const TbString& aValueText, LONGLONG aValue, double aRealValue) {
  // With aNotifyOnly set no setter runs, and the call goes straight to the base class.
  if (!aNotifyOnly) {
    // Stays TB_RESULT_OK when the name matches none of the MV10's own, so the parameters of the
    // base class pass through untouched.
    ULONG lResult = TB_RESULT_OK;
    const UINT lSwitch = TriggerSwitchOf(aName);
    if (lSwitch < 7) {
      // Values of all types arrive widened to LONGLONG, so a switch is on for anything but zero
      // and the numbers below are cast back to the type of their setter.
      lResult = SetTriggerCfg(lSwitch, aValue != 0);
    } else if (aName == sKeyDevaelShutterOn) {
      lResult = SetShutterOn(aValue != 0);
    } else if (aName == sKeyDevaelLightOn) {
      lResult = SetLightOn(aValue != 0);
    } else if (aName == sKeyDevaelShutterTime) {
      lResult = SetShutterTime(static_cast<USHORT>(aValue));
    } else if (aName == sKeyDevaelLightTime) {
      lResult = SetLightTime(static_cast<USHORT>(aValue));
    } else if (aName == sKeyDevaelTriggerTime) {
      lResult = SetTriggerTime(static_cast<ULONG>(aValue));
    } else if (aName == sKeyDevaelGeneratorPattern) {
      lResult = SetGeneratorPattern(static_cast<USHORT>(aValue));
    }
    // A value the setter refuses ends here and the base class does not hear of it. Pattern 4, for
    // example, comes back to the caller as the setter's own error.
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TbCameraLink::OnParameterSet(aIndex, aIdentifier, aName, aNotifyOnly, aValueText, aValue, aRealValue);
}

// The base class saves first and the MV10's element follows, the same order in which InternalLoad
// reads them.
ULONG TbDevaelMV10::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::BeginElement(*this, aDocument, sKeyDevaelMV10, DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  // Shutter, light and pattern have no members of their own but are held in the copies of the
  // configuration registers, so they are fetched through their getters. The three times are taken
  // from their members directly.
  bool lShutterOn = false, lLightOn = false;
  GetShutterOn(lShutterOn);
  GetLightOn(lLightOn);
  USHORT lPattern = 0;
  GetGeneratorPattern(lPattern);
  // The chain stops at the first element that fails, so the error taken over from the document
  // belongs to that element.
  if (aDocument.CreateElement(sKeyDevaelShutterTime, mShutterTime) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyDevaelShutterOn, lShutterOn) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyDevaelLightTime, mLightTime) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyDevaelLightOn, lLightOn) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyDevaelTriggerTime, mTriggerTime) != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  for (UINT lSwitch = 0; lSwitch < 7; ++lSwitch) {
    bool lOn = false;
    GetTriggerCfg(lSwitch, lOn);
    if (aDocument.CreateElement(sKeyDevaelTriggerCfg[lSwitch], lOn) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  }
  // The pattern stands last here and is applied last on loading. Leaving the element is part of
  // the same chain, so it is tried only once the pattern is stored.
  if (aDocument.CreateElement(sKeyDevaelGeneratorPattern, static_cast<INT>(lPattern)) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Reads a value and hands it to its setter before reading the next, so a failure half way leaves
// the settings before it already changed. A failed read reports the document's error; a refused
// value reports the one the camera object holds after its setter.
ULONG TbDevaelMV10::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbcamlib::EnterElement(*this, aDocument, sKeyDevaelMV10, DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  // One variable per type serves several settings, so each setter has to run before the next
  // GetValue overwrites its variable.
  USHORT lShort = 0;
  bool lFlag = false;
  ULONG lLong = 0;
  if (aDocument.GetValue(sKeyDevaelShutterTime, lShort) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetShutterTime(lShort) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GetValue(sKeyDevaelShutterOn, lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetShutterOn(lFlag) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GetValue(sKeyDevaelLightTime, lShort) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetLightTime(lShort) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GetValue(sKeyDevaelLightOn, lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetLightOn(lFlag) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GetValue(sKeyDevaelTriggerTime, lLong) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetTriggerTime(lLong) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  for (UINT lSwitch = 0; lSwitch < 7; ++lSwitch) {
    if (aDocument.GetValue(sKeyDevaelTriggerCfg[lSwitch], lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    if (SetTriggerCfg(lSwitch, lFlag) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  }
  // Applied after all the other settings, since its setter talks to the camera at once unless the
  // grabber is a multicast slave.
  if (aDocument.GetValue(sKeyDevaelGeneratorPattern, lShort) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetGeneratorPattern(lShort) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Fills a new page from the present settings before adding it to the sheet, so its controls start
// with them when the dialog is created.
ULONG TbDevaelMV10::AddPropertyPage(void* aSheet) {
  const ULONG lResult = TbCameraLink::AddPropertyPage(aSheet);
  if (lResult != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The control mode box has three rows for the modes 0, 2 and 4. Any other mode has no row and is
  // refused before a page is created.
  if (lMode != 0 && lMode != 2 && lMode != 4) {
    return SetErrorInfo("Synchronization mode not supported", TB_RESULT_NOT_SUPPORTED, __FILE__, __LINE__, 0);
  }
  // The page's dialog template is registered under this module's state, so that state is made
  // current until the method returns.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbDevaelPage(this);
  // Halving turns the mode into the row: 0, 2 and 4 give 0, 1 and 2. OnApply doubles it again.
  lPage->mControlMode = static_cast<int>(lMode / 2);
  SHORT lGain = 0;
  GetGain(sPixelGain, lGain);
  lPage->mGain = lGain;
  lPage->mTriggerTime = mTriggerTime;
  bool lFlag = false;
  GetLightOn(lFlag);
  lPage->mLightOn = lFlag ? TRUE : FALSE;
  lPage->mLightTime = mLightTime;
  GetShutterOn(lFlag);
  lPage->mShutterOn = lFlag ? TRUE : FALSE;
  lPage->mShutterTime = mShutterTime;
  // Switches 2 and 3 are left out because they have no control on the page; OnApply derives them
  // from the control mode.
  GetTriggerCfg(0, lFlag);
  lPage->mLongTerm = lFlag ? TRUE : FALSE;
  GetTriggerCfg(1, lFlag);
  // Edge and input are combo boxes, so the switch becomes a row: on selects "High/Rising" here and
  // "CC1" for switch 6.
  lPage->mTriggerEdge = lFlag ? 1 : 0;
  GetTriggerCfg(4, lFlag);
  lPage->mFastTrigger = lFlag ? TRUE : FALSE;
  GetTriggerCfg(5, lFlag);
  lPage->mDoubleShutter = lFlag ? TRUE : FALSE;
  GetTriggerCfg(6, lFlag);
  lPage->mTriggerInput = lFlag ? 1 : 0;
  USHORT lPattern = 0;
  GetGeneratorPattern(lPattern);
  lPage->mPattern = lPattern;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can tell this page from those the base class added.
  mPage = lPage;
  return TB_RESULT_OK;
}

// The settings are taken over; the pattern is written at once (its region of interest reads
// the camera), the rest only when the sheet does not store them for later. The gain is the
// page's already, from its slider.
ULONG TbDevaelMV10::OnApply(void* aPropertyPage) {
  // Past this check, a page equal to mPage is known not to be null, so its members can be read.
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // On a multicast slave the page is accepted, but none of its values are taken over.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const int lControl = mPage->mControlMode;
  // Row 1 becomes mode 2, row 2 mode 4. The range check leaves the mode as it is when no row is
  // selected, which the page holds as -1.
  if (lControl >= 0 && lControl <= 2) SetSynchronizationMode(static_cast<ULONG>(lControl) * 2);
  SetTriggerCfg(0, mPage->mLongTerm != FALSE);
  SetTriggerCfg(1, mPage->mTriggerEdge == 1);
  // Switches 2 and 3 together encode the control mode: row 0 clears both, row 1 sets switch 3
  // alone (0x08), and row 2 sets both (0x0C).
  SetTriggerCfg(2, lControl == 2);
  SetTriggerCfg(3, lControl != 0);
  SetTriggerCfg(4, mPage->mFastTrigger != FALSE);
  SetTriggerCfg(5, mPage->mDoubleShutter != FALSE);
  SetTriggerCfg(6, mPage->mTriggerInput != 0);
  SetShutterOn(mPage->mShutterOn != FALSE);
  SetLightOn(mPage->mLightOn != FALSE);
  SetTriggerTime(mPage->mTriggerTime);
  // The page's data exchange limits both times to 65535, so the casts to 16 bits lose nothing.
  SetLightTime(static_cast<USHORT>(mPage->mLightTime));
  SetShutterTime(static_cast<USHORT>(mPage->mShutterTime));
  // The rows of the pattern box stand in the order of the pattern numbers, 0 to 3, so the row is
  // passed as it is.
  SetGeneratorPattern(static_cast<USHORT>(mPage->mPattern));
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  // The result goes back to the page's OnOK, which completes only when the update succeeded.
  return LocalUpdate(false);
}
