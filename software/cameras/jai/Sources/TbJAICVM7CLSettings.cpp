// The CV-M4+CL/CV-M7+CL's XML element, by-name accessors and property page hooks.
#include "MfcPropertySheet.h"
#include "TbCVM7CLPage.h"
#include "TbGrabber.h"
#include "TbJAICVM7CL.h"
#include "TbJAICVM7CLKeys.h"
#include "TbJAIElement.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

using namespace tbjai::m7;

// Carries the camera's settings between the members and three outside forms: an XML element,
// parameters addressed by name, and a property page. Saving and loading both let the base class go
// first, then work inside one element of their own and step back out to its parent. Values coming
// in by name or from the page pass through the setters, so the same checks apply everywhere.
// AddPropertyPage fills a page and remembers it in mPage, by which OnApply later recognises it,
// stores its values and, unless the sheet only stores, sends them to the camera.
ULONG TbJAICVM7CL::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbjai::BeginElement(*this, aDocument, sKeyElement, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  // The chain ends at the first element that can't be created. The casts write each enumeration as
  // a UCHAR, the type InternalLoad reads it back as. GotoParentElement comes last, so whatever is
  // written next lands beside this element and not inside it.
  if (aDocument.CreateElement(sKeyExternalGain, mExternalGain) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeySmearless, mSmearless) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTriggerInput, static_cast<UCHAR>(mTriggerInput)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyFrameDelayReadout, mFrameDelayReadout) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyMultipleShutter, mMultipleShutter) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTriggerPolarity, static_cast<UCHAR>(mTriggerPolarity)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyEENPolarity, static_cast<UCHAR>(mEENPolarity)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyShutterMode, static_cast<UCHAR>(mShutterMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyShutterSpeed, static_cast<UCHAR>(mShutterSpeed)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeySignalOutput, static_cast<UCHAR>(mSignalOutput)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyScanMode, static_cast<UCHAR>(mScanMode)) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Follows the order of InternalSave: the base class's part first, then this element.
ULONG TbJAICVM7CL::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbjai::EnterElement(*this, aDocument, sKeyElement, DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  // mBool picks the type each key is loaded as, and it must agree with the type that was saved and
  // with the SetParameter overload that handles the key. A new setting needs its row here as well
  // as its line in InternalSave.
  const struct {
    const TbString* mKey;
    bool mBool;
  } lKeys[] = {{&sKeyExternalGain, true},      {&sKeySmearless, true},        {&sKeyTriggerInput, false},
               {&sKeyFrameDelayReadout, true}, {&sKeyMultipleShutter, true},  {&sKeyTriggerPolarity, false},
               {&sKeyEENPolarity, false},      {&sKeyShutterMode, false},     {&sKeyShutterSpeed, false},
               {&sKeySignalOutput, false},     {&sKeyScanMode, false}};
  for (const auto& lKey : lKeys) {
    lResult = lKey.mBool ? tbjai::LoadByName<bool>(*this, aDocument, {lKey.mKey})
                         : tbjai::LoadByName<UCHAR>(*this, aDocument, {lKey.mKey});
    // The first key that fails ends the load, and the settings loaded before it keep their new
    // values.
    if (lResult != TB_RESULT_OK) return lResult;
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Knows the four bool keys only; any other name goes on to the base class, including this camera's
// own UCHAR keys.
ULONG TbJAICVM7CL::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyExternalGain) return SetExternalGain(aValue);
  if (aName == sKeySmearless) return SetSmearless(aValue);
  if (aName == sKeyFrameDelayReadout) return SetFrameDelayReadout(aValue);
  if (aName == sKeyMultipleShutter) return SetMultipleShutter(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbJAICVM7CL::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyExternalGain) return GetExternalGain(aValue);
  if (aName == sKeySmearless) return GetSmearless(aValue);
  if (aName == sKeyFrameDelayReadout) return GetFrameDelayReadout(aValue);
  if (aName == sKeyMultipleShutter) return GetMultipleShutter(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// The number is cast unchecked, and the setter then refuses it if it is outside the enumeration.
ULONG TbJAICVM7CL::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyTriggerInput) return SetTriggerInput(static_cast<TriggerInput>(aValue));
  if (aName == sKeyTriggerPolarity) return SetTriggerPolarity(static_cast<Polarity>(aValue));
  if (aName == sKeyEENPolarity) return SetEENPolarity(static_cast<Polarity>(aValue));
  if (aName == sKeyShutterMode) return SetShutterMode(static_cast<ShutterMode>(aValue));
  // Stored without sending, like the other settings, so setting parameters by name doesn't write
  // to the camera; LocalUpdate sends the speed later.
  if (aName == sKeyShutterSpeed) return SetShutterSpeed(static_cast<ShutterSpeed>(aValue), false);
  if (aName == sKeySignalOutput) return SetSignalOutput(static_cast<SignalOutput>(aValue));
  if (aName == sKeyScanMode) return SetScanMode(static_cast<ScanMode>(aValue));
  return TbCameraLink::SetParameter(aName, aValue);
}

// The members have different enumeration types, so they meet in an int and are cut to the low byte
// at the end. An unknown name returns from inside the chain with aValue left to the base class.
ULONG TbJAICVM7CL::GetParameter(const TbString& aName, UCHAR& aValue) const {
  int lValue = 0;
  if (aName == sKeyTriggerInput) {
    lValue = mTriggerInput;
  } else if (aName == sKeyTriggerPolarity) {
    lValue = mTriggerPolarity;
  } else if (aName == sKeyEENPolarity) {
    lValue = mEENPolarity;
  } else if (aName == sKeyShutterMode) {
    lValue = mShutterMode;
  } else if (aName == sKeyShutterSpeed) {
    lValue = mShutterSpeed;
  } else if (aName == sKeySignalOutput) {
    lValue = mSignalOutput;
  } else if (aName == sKeyScanMode) {
    lValue = mScanMode;
  } else {
    return TbCameraLink::GetParameter(aName, aValue);
  }
  aValue = static_cast<UCHAR>(lValue & 0xFF);
  return TB_RESULT_OK;
}

ULONG TbJAICVM7CL::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Makes MFC look for resources in this module, so it must stand before the page is constructed.
  // The base class's pages were added above under the caller's state.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbCVM7CLPage(this);
  lPage->mShutterMode = mShutterMode;
  ULONG lExposure = 0;
  // The result is not looked at: if the call fails without writing, the page shows the 0 set
  // above. The same goes for the mode, gain and black level below.
  GetExposureTime(lExposure);
  lPage->mExposure = lExposure;
  lPage->mShutterSpeed = mShutterSpeed;
  lPage->mMultipleShutter = mMultipleShutter ? 1 : 0;
  lPage->mSmearless = mSmearless ? 1 : 0;
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The page offers the mode and the delay as one choice, numbered like the TR command; OnApply
  // splits it again with SettingsOfTR.
  lPage->mTriggerMode = TROf(lMode, mFrameDelayReadout);
  lPage->mPolarity = mTriggerPolarity;
  lPage->mInput = mTriggerInput;
  lPage->mScanMode = mScanMode;
  SHORT lGain = 0;
  GetGain(1, lGain);
  // The page's gain is unsigned, so a negative one is shown as 0 instead of wrapping round to a
  // huge number.
  lPage->mGain = static_cast<ULONG>(lGain < 0 ? 0 : lGain);
  lPage->mExternalGain = mExternalGain ? 1 : 0;
  USHORT lBlackLevel = 0;
  GetBlackLevel(lBlackLevel);
  lPage->mBlackLevel = lBlackLevel;
  lPage->mSignalOutput = mSignalOutput;
  lPage->mEENPolarity = mEENPolarity;
  // The sheet keeps the pointer and not a copy, so the page has to outlive its use there. The cast
  // from void* is valid only if the caller passed a CPropertySheet pointer.
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbJAICVM7CL::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // The base class has pages of its own in the same sheet, and they are told apart by address
  // alone.
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // A multicast slave's page changes nothing, not even the stored settings.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbCVM7CLPage& lPage = *mPage;
  SetGain(1, static_cast<LONG>(lPage.mGain));
  SetExternalGain(lPage.mExternalGain != 0);
  SetBlackLevel(static_cast<USHORT>(lPage.mBlackLevel));
  SetSmearless(lPage.mSmearless != 0);
  SetSignalOutput(static_cast<SignalOutput>(lPage.mSignalOutput));
  SetTriggerInput(static_cast<TriggerInput>(lPage.mInput));
  SetTriggerPolarity(static_cast<Polarity>(lPage.mPolarity));
  SetEENPolarity(static_cast<Polarity>(lPage.mEENPolarity));
  ULONG lMode = 0;
  bool lDelay = false;
  SettingsOfTR(lPage.mTriggerMode, lMode, lDelay);
  SetSynchronizationMode(lMode);
  SetFrameDelayReadout(lDelay);
  SetScanMode(static_cast<ScanMode>(lPage.mScanMode));
  SetShutterMode(static_cast<ShutterMode>(lPage.mShutterMode));
  // No immediate send, as LocalUpdate below writes the speed along with the rest.
  SetShutterSpeed(static_cast<ShutterSpeed>(lPage.mShutterSpeed), false);
  SetMultipleShutter(lPage.mMultipleShutter != 0);
  SetExposureTime(lPage.mExposure);
  if (tbjai::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  // Sends all of this model's own commands, including the binning, which is not on the page, but
  // not the base class's update.
  return LocalUpdate(false);
}
