// The Aviiva SC2's XML element, by-name accessors and page hooks.
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbAtmelAviivaM2Keys.h"
#include "TbAtmelAviivaSC2.h"
#include "TbAtmelAviivaSC2Keys.h"
#include "TbAviivaSC2Page.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

namespace {

// Gain channels 7 to 15 carry the nine matrix values, since the loops below add 0 to 8 to this
// number. They end just under the digital gain on channel 16, so neither number can move alone.
constexpr USHORT FIRST_MATRIX_CHANNEL = 7;
constexpr USHORT DIGITAL_GAIN_CHANNEL = 16;
// Offset channels 1 and 2 are the two plain offsets the page shows; the digital one comes right
// after them.
constexpr USHORT DIGITAL_OFFSET_CHANNEL = 3;

}  // namespace

// The base class writes its part first, and InternalLoad reads in that same order. The chain of ||
// stops at the first call that fails, so the step back to the parent element happens only when
// each value was written.
ULONG TbAtmelAviivaSC2::InternalSave(TbXMLDocument& aDocument) const {
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const ULONG lBegin = tbcamlib::BeginElement(*this, aDocument, sKeyAtmelAviivaSC2, "Atmel Aviiva SC2");
  if (lBegin != TB_RESULT_OK) return lBegin;
  if (aDocument.CreateElement(sKeyClockMode, static_cast<UCHAR>(mClockMode)) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTwoInputs, mTwoInputs) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyColourSpaceEnable, static_cast<int>(mColourSpaceEnable)) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// The clock mode and the colour space value go through their setters, and a refusal ends the load
// with the setter's own code. Values taken before that point stay in place, the base class's
// included.
ULONG TbAtmelAviivaSC2::InternalLoad(TbXMLDocument& aDocument) {
  const ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const ULONG lEnter = tbcamlib::EnterElement(*this, aDocument, sKeyAtmelAviivaSC2, "Atmel Aviiva SC2");
  if (lEnter != TB_RESULT_OK) return lEnter;
  UCHAR lValue = 0;
  if (aDocument.GetValue(sKeyClockMode, lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  ULONG lSet = SetClockMode(static_cast<ClockMode>(lValue));
  if (lSet != TB_RESULT_OK) return lSet;
  if (aDocument.GetValue(sKeyColourSpaceEnable, lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if ((lSet = SetColourSpaceCorrectionEnable(static_cast<ColourSpaceEnable>(lValue))) != TB_RESULT_OK) return lSet;
  // Read as it was written, a bool: a number would not read back what the save wrote.
  bool lTwoInputs = false;
  if (aDocument.GetValue(sKeyTwoInputs, lTwoInputs) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // Assigned only after a successful read, so a missing element leaves the member as it was.
  mTwoInputs = lTwoInputs;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// The casts check nothing; whether a number is a valid mode is left to the setter that receives
// it. Other names are passed on to the base class.
ULONG TbAtmelAviivaSC2::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyClockMode) return SetClockMode(static_cast<ClockMode>(aValue));
  if (aName == sKeyColourSpaceEnable) return SetColourSpaceCorrectionEnable(static_cast<ColourSpaceEnable>(aValue));
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbAtmelAviivaSC2::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == sKeyClockMode) {
    aValue = static_cast<UCHAR>(mClockMode);
    return TB_RESULT_OK;
  }
  if (aName == sKeyColourSpaceEnable) {
    aValue = static_cast<UCHAR>(mColourSpaceEnable);
    return TB_RESULT_OK;
  }
  return TbCameraLink::GetParameter(aName, aValue);
}

// Fills the page's members from the camera before the sheet shows it; OnApply later takes the
// edited members back.
ULONG TbAtmelAviivaSC2::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Switches MFC to this module's state until the function returns, so that the page's dialog
  // template is looked up here. It has to come before the page is constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbAviivaSC2Page* lPage = new TbAviivaSC2Page(this);
  SynchronizationMode lMode{};
  GetSynchronizationMode(lMode);
  lPage->mControlMode = TbAviivaSC2Page::ControlModeOf(lMode);
  GetExposureTime(lPage->mExposureTime);
  USHORT lPattern = 0;
  GetTestPattern(lPattern);
  lPage->mTestPattern = lPattern;
  lPage->mClockMode = mClockMode;
  SHORT lLevel = 0;
  // Channels count from 1 and the page's array from 0, so channel 6 lands in mGain[5].
  for (USHORT lChannel = 1; lChannel <= 6; ++lChannel) {
    GetGain(lChannel, lLevel);
    lPage->mGain[lChannel - 1] = lLevel;
  }
  for (USHORT lChannel = 1; lChannel <= 2; ++lChannel) {
    GetOffset(lChannel, lLevel);
    lPage->mOffset[lChannel - 1] = lLevel;
  }
  GetGain(DIGITAL_GAIN_CHANNEL, lLevel);
  lPage->mDigitalGain = lLevel;
  GetOffset(DIGITAL_OFFSET_CHANNEL, lLevel);
  lPage->mDigitalOffset = lLevel;
  lPage->mColourSpace = mColourSpaceEnable == COLOUR_SPACE_ON ? 1 : 0;
  // Entry 0 is read from gain channel 7 and entry 8 from channel 15.
  for (USHORT lAt = 0; lAt < 9; ++lAt) {
    GetGain(FIRST_MATRIX_CHANNEL + lAt, lLevel);
    lPage->mMatrix[lAt] = lLevel;
  }
  // Without this flag the sheet would ignore pszTitle and take the tab's caption from the dialog
  // template.
  lPage->m_psp.dwFlags |= PSP_USETITLE;
  lPage->m_psp.pszTitle = "Atmel Aviiva SC2";
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can tell this page from those the base class added.
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbAtmelAviivaSC2::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) return TB_RESULT_OK;
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // A multicast slave accepts the page but neither stores nor sends anything.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbAviivaSC2Page& lPage = *mPage;
  SetSynchronizationMode(static_cast<SynchronizationMode>(TbAviivaSC2Page::SynchronizationModeOf(lPage.mControlMode)));
  SetTestPattern(static_cast<USHORT>(lPage.mTestPattern));
  SetExposureTime(lPage.mExposureTime);
  SetClockMode(static_cast<ClockMode>(lPage.mClockMode));
  for (USHORT lChannel = 1; lChannel <= 6; ++lChannel) SetGain(lChannel, lPage.mGain[lChannel - 1]);
  for (USHORT lChannel = 1; lChannel <= 2; ++lChannel) SetOffset(lChannel, lPage.mOffset[lChannel - 1]);
  SetColourSpaceCorrectionEnable(lPage.mColourSpace != 0 ? COLOUR_SPACE_ON : COLOUR_SPACE_OFF);
  SetGain(DIGITAL_GAIN_CHANNEL, lPage.mDigitalGain);
  SetOffset(DIGITAL_OFFSET_CHANNEL, lPage.mDigitalOffset);
  for (USHORT lAt = 0; lAt < 9; ++lAt) SetGain(FIRST_MATRIX_CHANNEL + lAt, lPage.mMatrix[lAt]);
  // A non-zero user-data word on the sheet asks to store without sending.
  CWnd* lSheet = mPage->GetParent();
  // Everything above is already stored at this point, so a later update can still send it.
  if (lSheet != nullptr && lSheet->GetWindowLong(GWL_USERDATA) != 0) return TB_RESULT_OK;
  return LocalUpdate(false);
}
