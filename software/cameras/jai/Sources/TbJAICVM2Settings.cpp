// The CV-M2's XML element, by-name accessors and property page hooks.
#include <cmath>

#include "MfcPropertySheet.h"
#include "TbCVM2Page.h"
#include "TbGrabber.h"
#include "TbJAICVM2.h"
#include "TbJAICVM2Keys.h"
#include "TbJAIElement.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

using namespace tbjai::m2;

// Carries the CV-M2's settings between the object and three outside forms: an XML element,
// parameters addressed by name, and a property page. Saving and loading run through the elements
// in the same order, the base class part first. Values coming in are checked by the setters, and
// unknown names and foreign pages go on to the base class. Burst times travel as ns, or as µs on
// the page, but are kept as lines, so they depend on the line time in force. AddPropertyPage must
// have run before OnApply can recognise the page, which it then stores and, unless the sheet only
// stores, sends with LocalUpdate.
ULONG TbJAICVM2::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbjai::BeginElement(*this, aDocument, sKeyElement, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  // The chain stops at the first element that cannot be written, and lFailed then skips the burst
  // loop and the second chain. The enums are cast to UCHAR, the type InternalLoad reads them as.
  bool lFailed = aDocument.CreateElement(sKeyScanMode, static_cast<UCHAR>(mScanMode)) != TB_RESULT_OK ||
                 aDocument.CreateElement(sKeyPartialScanStart, mPartialScanStart) != TB_RESULT_OK ||
                 aDocument.CreateElement(sKeyPartialScanHeight, mPartialScanHeight) != TB_RESULT_OK ||
                 aDocument.CreateElement(sKeyTriggerMode, static_cast<UCHAR>(mTriggerMode)) != TB_RESULT_OK ||
                 aDocument.CreateElement(sKeyShutterMode, static_cast<UCHAR>(mShutterMode)) != TB_RESULT_OK ||
                 aDocument.CreateElement(sKeyShutterSpeed, static_cast<UCHAR>(mShutterSpeed)) != TB_RESULT_OK;
  for (USHORT lBurst = 1; !lFailed && lBurst <= BURST_COUNT; ++lBurst) {
    ULONG lTime = 0;
    // The index is always in range here, so the result needs no check. The time is that of the
    // stored count: 1 line with one tap is saved as 71850 and loads as 1 line again. Loaded while
    // two taps are in force, the same 71850 becomes 2 lines.
    GetEPSBurstShutterTime(lBurst, lTime);
    lFailed = aDocument.CreateElement(sKeyBurst[lBurst - 1], lTime) != TB_RESULT_OK;
  }
  // GotoParentElement stands last in the chain, so the document returns to the enclosing element
  // only after the whole element has been written.
  if (lFailed || aDocument.CreateElement(sKeyLVALSyncAccum, static_cast<UCHAR>(mLVALSyncAccum)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTriggerInput, static_cast<UCHAR>(mTriggerInput)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTriggerPolarity, static_cast<UCHAR>(mTriggerPolarity)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeySensorGate, static_cast<UCHAR>(mSensorGate)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyKneeSelect, mKneeSelect) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyKneeLevel, mKneeLevel) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyKneeLevelRFine, mKneeLevelRFine) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyGammaSelect, static_cast<UCHAR>(mGammaSelect)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyExternalGain, mExternalGain) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAutoDualAdjust, static_cast<UCHAR>(mAutoDualAdjust)) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Applies the values one by one as they are read, so a missing or refused value ends the loading
// with the earlier ones already changed. Its own setter calls only store; the camera gets the
// values with a later update.
ULONG TbJAICVM2::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbjai::EnterElement(*this, aDocument, sKeyElement, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  UCHAR lByte = 0;
  USHORT lWord = 0;
  if (aDocument.GetValue(sKeyScanMode, lByte) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if ((lResult = SetScanMode(static_cast<ScanMode>(lByte))) != TB_RESULT_OK) return lResult;
  if (aDocument.GetValue(sKeyPartialScanStart, lWord) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if ((lResult = SetPartialScanStart(lWord)) != TB_RESULT_OK) return lResult;
  if (aDocument.GetValue(sKeyPartialScanHeight, lWord) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if ((lResult = SetPartialScanHeight(lWord)) != TB_RESULT_OK) return lResult;
  // These three keys, like the four in the later call, each have a branch in the UCHAR form of
  // SetParameter. A key added here needs a branch there too.
  lResult = tbjai::LoadByName<UCHAR>(*this, aDocument, {&sKeyTriggerMode, &sKeyShutterMode, &sKeyShutterSpeed});
  if (lResult != TB_RESULT_OK) return lResult;
  for (USHORT lBurst = 1; lBurst <= BURST_COUNT; ++lBurst) {
    ULONG lTime = 0;
    if (aDocument.GetValue(sKeyBurst[lBurst - 1], lTime) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    // The time is converted with the present mLineTime and rounded down. One that comes to less
    // than a line is refused and ends the loading.
    if ((lResult = SetEPSBurstShutterTime(lBurst, lTime)) != TB_RESULT_OK) return lResult;
  }
  lResult = tbjai::LoadByName<UCHAR>(*this, aDocument,
                                     {&sKeyLVALSyncAccum, &sKeyTriggerInput, &sKeyTriggerPolarity, &sKeySensorGate});
  if (lResult != TB_RESULT_OK) return lResult;
  bool lFlag = false;
  SHORT lShort = 0;
  if (aDocument.GetValue(sKeyKneeSelect, lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // Either value of a flag is valid, so there is no result worth checking; the same holds for the
  // external gain below.
  SetKneeSelect(lFlag);
  if (aDocument.GetValue(sKeyKneeLevel, lShort) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if ((lResult = SetKneeLevel(lShort)) != TB_RESULT_OK) return lResult;
  if (aDocument.GetValue(sKeyKneeLevelRFine, lShort) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if ((lResult = SetKneeLevelRFine(lShort)) != TB_RESULT_OK) return lResult;
  if (aDocument.GetValue(sKeyGammaSelect, lByte) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // Unlike the scan mode or the knee levels, a gamma outside its two values does not fail the
  // loading: the setter passes over it and the current gamma stays.
  SetGammaSelect(static_cast<GammaSelect>(lByte));
  if (aDocument.GetValue(sKeyExternalGain, lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  SetExternalGain(lFlag);
  if (aDocument.GetValue(sKeyAutoDualAdjust, lByte) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if ((lResult = SetAutoDualAdjust(static_cast<AutoDualAdjust>(lByte))) != TB_RESULT_OK) return lResult;
  // Leaves the element again, so that whoever reads on starts from the level at which this method
  // was entered.
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// The byte is cast to the enum unchecked, because each setter does its own check; a bad value is
// refused there, or passed over for gamma, sensor gate and accumulation.
ULONG TbJAICVM2::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyScanMode) return SetScanMode(static_cast<ScanMode>(aValue));
  if (aName == sKeyTriggerMode) return SetTriggerMode(static_cast<TriggerMode>(aValue));
  if (aName == sKeyShutterMode) return SetShutterMode(static_cast<ShutterMode>(aValue));
  // With false the speed is only stored, like the other named parameters, and goes out with the
  // next update.
  if (aName == sKeyShutterSpeed) return SetShutterSpeed(static_cast<ShutterSpeed>(aValue), false);
  if (aName == sKeyLVALSyncAccum) return SetLVALSyncAccum(static_cast<LVALSyncAccum>(aValue));
  if (aName == sKeyTriggerInput) return SetTriggerInput(static_cast<TriggerInput>(aValue));
  if (aName == sKeyTriggerPolarity) return SetTriggerPolarity(static_cast<Polarity>(aValue));
  if (aName == sKeySensorGate) return SetSensorGate(static_cast<SensorGate>(aValue));
  if (aName == sKeyGammaSelect) return SetGammaSelect(static_cast<GammaSelect>(aValue));
  if (aName == sKeyAutoDualAdjust) return SetAutoDualAdjust(static_cast<AutoDualAdjust>(aValue));
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbJAICVM2::GetParameter(const TbString& aName, UCHAR& aValue) const {
  // The enums are gathered in an int, so a single cast at the end serves all the branches. An
  // unknown name leaves through the base class before that cast is reached.
  int lValue = 0;
  if (aName == sKeyScanMode) {
    lValue = mScanMode;
  } else if (aName == sKeyTriggerMode) {
    lValue = mTriggerMode;
  } else if (aName == sKeyShutterMode) {
    lValue = mShutterMode;
  } else if (aName == sKeyShutterSpeed) {
    lValue = mShutterSpeed;
  } else if (aName == sKeyLVALSyncAccum) {
    lValue = mLVALSyncAccum;
  } else if (aName == sKeyTriggerInput) {
    lValue = mTriggerInput;
  } else if (aName == sKeyTriggerPolarity) {
    lValue = mTriggerPolarity;
  } else if (aName == sKeySensorGate) {
    lValue = mSensorGate;
  } else if (aName == sKeyGammaSelect) {
    lValue = mGammaSelect;
  } else if (aName == sKeyAutoDualAdjust) {
    lValue = mAutoDualAdjust;
  } else {
    return TbCameraLink::GetParameter(aName, aValue);
  }
  aValue = static_cast<UCHAR>(lValue);
  return TB_RESULT_OK;
}

// The type of the argument selects the overload, so the partial scan settings are found only when
// they are passed as USHORT.
ULONG TbJAICVM2::SetParameter(const TbString& aName, USHORT aValue) {
  if (aName == sKeyPartialScanStart) return SetPartialScanStart(aValue);
  if (aName == sKeyPartialScanHeight) return SetPartialScanHeight(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}

ULONG TbJAICVM2::GetParameter(const TbString& aName, USHORT& aValue) const {
  if (aName == sKeyPartialScanStart) return GetPartialScanStart(aValue);
  if (aName == sKeyPartialScanHeight) return GetPartialScanHeight(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// The burst settings are times in ns here. The key array counts from 0 and the setter from 1,
// hence the offset.
ULONG TbJAICVM2::SetParameter(const TbString& aName, ULONG aValue) {
  for (USHORT lBurst = 1; lBurst <= BURST_COUNT; ++lBurst) {
    if (aName == sKeyBurst[lBurst - 1]) return SetEPSBurstShutterTime(lBurst, aValue);
  }
  return TbCameraLink::SetParameter(aName, aValue, false);
}

// Gives the time of the stored whole lines, which can be shorter than the time that was set.
ULONG TbJAICVM2::GetParameter(const TbString& aName, ULONG& aValue) const {
  for (USHORT lBurst = 1; lBurst <= BURST_COUNT; ++lBurst) {
    if (aName == sKeyBurst[lBurst - 1]) return GetEPSBurstShutterTime(lBurst, aValue);
  }
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbJAICVM2::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyKneeSelect) return SetKneeSelect(aValue);
  if (aName == sKeyExternalGain) return SetExternalGain(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbJAICVM2::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyKneeSelect) return GetKneeSelect(aValue);
  if (aName == sKeyExternalGain) return GetExternalGain(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// Adds the base class pages first, then fills a page from the stored settings without asking the
// camera. The page is a copy: edits reach the camera object only through OnApply.
ULONG TbJAICVM2::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Switches MFC to this module's state until the method returns, so that the page's dialog
  // resource is looked up here and not in the calling program. It has to stand before the page is
  // constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbCVM2Page(this);
  lPage->mShutterMode = mShutterMode;
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  // The page shows µs: 71850 ns appears as 71.85. PageTime converts back.
  lPage->mExposure = lExposure / 1000.0;
  lPage->mShutterSpeed = mShutterSpeed;
  for (USHORT lBurst = 1; lBurst <= BURST_COUNT; ++lBurst) {
    ULONG lTime = 0;
    GetEPSBurstShutterTime(lBurst, lTime);
    lPage->mBurst[lBurst - 1] = lTime / 1000.0;
  }
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The page has one choice for both trigger settings, numbered like TR. A pair without a number
  // leaves the page at its own initial choice.
  const int lTR = TROf(lMode, mTriggerMode);
  if (lTR >= 0) lPage->mTriggerMode = lTR;
  lPage->mSensorGate = mSensorGate;
  lPage->mPolarity = mTriggerPolarity;
  lPage->mLVALSyncAccum = mLVALSyncAccum == LVAL_SYNC_ACCUM_ON ? 1 : 0;
  lPage->mInput = mTriggerInput;
  lPage->mScanMode = mScanMode;
  // The box shows whether the adjustment is on, so an OK leaves the camera's mode alone.
  lPage->mAutoDualAdjust = mAutoDualAdjust != AUTO_DUAL_ADJUST_OFF ? 1 : 0;
  lPage->mPartialScanStart = mPartialScanStart;
  lPage->mPartialScanHeight = mPartialScanHeight;
  lPage->mGamma = mGammaSelect;
  lPage->mExternalGain = mExternalGain ? 1 : 0;
  SHORT lLevel = 0;
  GetGain(1, lLevel);
  // The page field is unsigned, so a negative level is shown as 0; a plain cast would turn it into
  // a huge number. The fine levels keep their sign.
  lPage->mGainMaster = static_cast<ULONG>(lLevel < 0 ? 0 : lLevel);
  GetGain(2, lLevel);
  lPage->mGainFine = lLevel;
  GetGain(3, lLevel);
  lPage->mBlackMaster = static_cast<ULONG>(lLevel < 0 ? 0 : lLevel);
  GetGain(4, lLevel);
  lPage->mBlackFine = lLevel;
  lPage->mKneeSelect = mKneeSelect ? 1 : 0;
  lPage->mKneeLevel = static_cast<ULONG>(mKneeLevel < 0 ? 0 : mKneeLevel);
  lPage->mKneeFine = mKneeLevelRFine;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can tell this page from those of the base class. Opening the dialog
  // again replaces it.
  mPage = lPage;
  return TB_RESULT_OK;
}

namespace {

// A page time in µs as ns within the exposure limits; the page then shows the time taken.
ULONG PageTime(double& aMicroseconds, const TbCameraLimits& aLimits) {
  // Rounding matters because 71.85 × 1000 may come out just below 71850. Cut to 71849 it would
  // lose a whole line in LinesOfTime, giving 0 instead of 1 with one tap. The 64 bit value is
  // clamped before it is narrowed to ULONG; 10 µs, for instance, becomes 27300 ns and the page
  // then holds 27.3.
  LONGLONG lTime = std::llround(aMicroseconds * 1000.0);
  if (lTime < aLimits.mMinExposureTime) lTime = aLimits.mMinExposureTime;
  if (lTime > aLimits.mMaxExposureTime) lTime = aLimits.mMaxExposureTime;
  aMicroseconds = static_cast<double>(lTime) / 1000.0;
  return static_cast<ULONG>(lTime);
}

}  // namespace

// Refuses a null page, passes pages other than mPage to the base class, and does nothing on a
// slave. For its own page it stores all fields first and only then sends them in one pass.
ULONG TbJAICVM2::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbCVM2Page& lPage = *mPage;
  // The results of the setters are not checked: a field outside its range keeps the setting it
  // had, and the rest of the page is still applied.
  SetScanMode(static_cast<ScanMode>(lPage.mScanMode));
  SetPartialScanStart(static_cast<USHORT>(lPage.mPartialScanStart));
  SetPartialScanHeight(static_cast<USHORT>(lPage.mPartialScanHeight));
  ULONG lMode = 0;
  TriggerMode lTriggerMode = TRIGGER_MODE_NORMAL;
  // The page's single trigger choice is a TR number, split here into both settings. Choice 3 gives
  // synchronization mode 2 with the normal trigger.
  SettingsOfTR(lPage.mTriggerMode, lMode, lTriggerMode);
  SetSynchronizationMode(lMode);
  SetTriggerMode(lTriggerMode);
  SetShutterMode(static_cast<ShutterMode>(lPage.mShutterMode));
  SetShutterSpeed(static_cast<ShutterSpeed>(lPage.mShutterSpeed), false);
  SetExposureTime(PageTime(lPage.mExposure, GetLimits()));
  for (USHORT lBurst = 1; lBurst <= BURST_COUNT; ++lBurst) {
    // PageTime applies the exposure limits, and the setter then its own check in lines. A time
    // shorter than 1.5 lines is refused there and leaves the earlier count.
    SetEPSBurstShutterTime(lBurst, PageTime(lPage.mBurst[lBurst - 1], GetLimits()));
  }
  SetLVALSyncAccum(lPage.mLVALSyncAccum != 0 ? LVAL_SYNC_ACCUM_ON : LVAL_SYNC_ACCUM_OFF);
  SetTriggerInput(static_cast<TriggerInput>(lPage.mInput));
  SetTriggerPolarity(static_cast<Polarity>(lPage.mPolarity));
  SetSensorGate(static_cast<SensorGate>(lPage.mSensorGate));
  // Channels 1 and 2 are the master and fine gain, 3 and 4 the master and fine black level, as in
  // ReadCamera.
  SetGain(1, static_cast<SHORT>(lPage.mGainMaster));
  SetGain(2, static_cast<SHORT>(lPage.mGainFine));
  SetGain(3, static_cast<SHORT>(lPage.mBlackMaster));
  SetGain(4, static_cast<SHORT>(lPage.mBlackFine));
  SetKneeSelect(lPage.mKneeSelect == 1);
  SetKneeLevel(static_cast<SHORT>(lPage.mKneeLevel));
  SetKneeLevelRFine(static_cast<SHORT>(lPage.mKneeFine));
  SetGammaSelect(static_cast<GammaSelect>(lPage.mGamma));
  SetExternalGain(lPage.mExternalGain != 0);
  // A cleared box switches the adjustment off, and a ticked one switches it on only if it was off.
  // With AUTO_DUAL_ADJUST_2 in force and the box ticked, neither branch runs and that mode stays.
  if (lPage.mAutoDualAdjust == 0) {
    SetAutoDualAdjust(AUTO_DUAL_ADJUST_OFF);
  } else if (mAutoDualAdjust == AUTO_DUAL_ADJUST_OFF) {
    SetAutoDualAdjust(AUTO_DUAL_ADJUST_ON);
  }
  // Where the sheet only stores, the settings stay in the object and the camera is not contacted.
  // Otherwise the result is that of sending them all.
  if (tbjai::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
