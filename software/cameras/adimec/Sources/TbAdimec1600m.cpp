// The 1600m: limits, constructor, setters, defect pixels, the camera update and its element.
#include "TbAdimec1600m.h"

#include <string>

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbAdimecMCamera.h"
#include "TbAdimecMPage.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

constexpr const char* USER = "TbAdimec1600m";
constexpr ULONG EXPOSURE_OFFSET = 25;
constexpr ULONG WIDE_THRESHOLD = 1600;
using M = TbAdimecMCamera;

const TbString sKeyAdimec1600m("adimec_1600m");
const TbString sKeyOffsetY("offset_y");
const TbString sKeyDefectPixelCorrection("defect_pixel_correction");
const TbString sKeyCC1Polarity("cc1_polarity");
const TbString sKeyDefectPixelCount("defect_pixel_count");

}  // namespace

TbCameraLimits TbAdimec1600m::Limits(bool aDual) {
  TbCameraLimits lLimits = TbAdimecMCamera::LimitsOf(TbAdimec1000m::sModel, aDual);
  lLimits.mMinSizeX = 4;
  lLimits.mMaxSizeX = 1636;
  lLimits.mMinSizeY = 128;
  lLimits.mMaxSizeY = 1200;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1632;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1072;
  lLimits.mMinExposureTime = 35;
  lLimits.mMaxExposureTime = 80025;
  lLimits.mMinFrameRate = 12.5;
  lLimits.mMaxFrameRate = 100000.0;
  return lLimits;
}

ULONG TbAdimec1600m::IntegrationTimeOf(ULONG aExposure, ULONG aTimeBase) {
  if (aTimeBase == 0 || aExposure < EXPOSURE_OFFSET) return 0;
  return (aExposure - EXPOSURE_OFFSET) / aTimeBase;
}

ULONG TbAdimec1600m::ExposureOf(ULONG aIntegrationTime, ULONG aTimeBase) {
  const ULONGLONG lExposure = ULONGLONG{aIntegrationTime} * aTimeBase + EXPOSURE_OFFSET;
  return lExposure > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(lExposure);
}

TbAdimec1600m::TbAdimec1600m(TbGrabber* aGrabber, bool aDual)
    : TbAdimecWindowedCamera(aGrabber, Limits(aDual), aDual, aDual ? 10 : 20), mDefectPixelCorrection(true) {
  AddParameter(sKeyDefectPixelCorrection, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyCC1Polarity, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyDefectPixelCount, TB_PARAMETER_ULONG, DEFAULT_AUTOMATIC_ID, TbString());
  SetImageType(1);
  TbCameraInterface::SetOffsetX(0);
  SetSizeX(1600);
  SetOffsetY(0);
  SetSizeY(1200);
  SetBinningX(1);
  SetBinningY(2);
  SetDecimationX(1);
  SetDecimationY(1);
  SetExposureTime(58000);
  SetFrameRate(18.0);
  SetGain(M::sAnalogGain, 0);
  SetGain(M::sDigitalGain, 1);
  SetGain(M::sLeftBlackLevel, 20);
  SetGain(M::sRightBlackLevel, 20);
  SetImageFlip(false);
  SetTapQuantity(aDual ? 2 : 1);
  SetPixelType(TbPixelTypeID::GRAYSCALE_8);
  SetSynchronizationMode(0);
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  GetGrabber().GetDevice().ConfigPort(tbadimec::PORT, tbadimec::PORT_SETTINGS);
  if (ReadCamera() == TB_RESULT_OK) ClearErrorInfo();
}

TbAdimec1600m::~TbAdimec1600m() = default;

// The constructor's queries; the first failing query or setter ends the reading.
ULONG TbAdimec1600m::ReadCamera() {
  int lValue = 0;
  int lSecond = 0;
  ULONG lResult = TB_RESULT_OK;
  if (mDual) {
    if ((lResult = QueryCamera("@AG?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
    if ((lResult = SetGain(M::sAnalogGain, static_cast<SHORT>(lValue))) != TB_RESULT_OK) return lResult;
  }
  if ((lResult = QueryCamera("@GA?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetGain(M::sDigitalGain, static_cast<SHORT>(lValue))) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@BL?\r", lValue, lSecond, USER)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetGain(M::sLeftBlackLevel, static_cast<SHORT>(lValue))) != TB_RESULT_OK) return lResult;
  if ((lResult = SetGain(M::sRightBlackLevel, static_cast<SHORT>(lSecond))) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@DPE?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  SetDefectPixelCorrection(lValue != 0);
  if ((lResult = QueryCamera("@EP?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  SetCC1Polarity(lValue != 0);
  if ((lResult = ReadWindow(USER)) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@MO?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetSynchronizationMode(lValue % 2 != 0 ? 2 : 0)) != TB_RESULT_OK) return lResult;
  int lPeriod = 0;
  if ((lResult = QueryCamera("@FP?\r", lPeriod, USER)) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@IT?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  if (lPeriod <= 0 || lValue < 0) {
    return SetErrorInfo((tbadimec::ErrorPrefix(USER, "@FP?\r") + "Invalid response from camera").c_str(),
                        TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  if ((lResult = SetExposureTime(ExposureOf(static_cast<ULONG>(lValue), mTimeBase))) != TB_RESULT_OK) return lResult;
  if ((lResult = SetFrameRate(M::FrameRateOf(static_cast<ULONG>(lPeriod), mTimeBase))) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@MI?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetImageFlip(lValue != 0)) != TB_RESULT_OK) return lResult;
  if ((lResult = ReadPixelType(USER)) != TB_RESULT_OK) return lResult;
  return ReadIdentification(USER);
}

ULONG TbAdimec1600m::SetDefectPixelCorrection(bool aOn) {
  mDefectPixelCorrection = aOn;
  return TB_RESULT_OK;
}

ULONG TbAdimec1600m::GetDefectPixelCorrection(bool& aOn) const {
  aOn = mDefectPixelCorrection;
  return TB_RESULT_OK;
}

ULONG TbAdimec1600m::GetDefectPixelCount(ULONG& aCount) const {
  int lValue = 0;
  const ULONG lResult = QueryCamera("@DP?0\r", lValue, "GetDefectPixelCount");
  if (lResult == TB_RESULT_OK) aCount = static_cast<ULONG>(lValue);
  return lResult;
}

ULONG TbAdimec1600m::GetDefectPixelCoord(ULONG aIndex, USHORT& aX, USHORT& aY) const {
  const std::string lCommand = "@DP?" + std::to_string(aIndex) + "\r";
  int lX = 0;
  int lY = 0;
  const ULONG lResult = QueryCamera(lCommand.c_str(), lX, lY, "GetDefectPixelCoord");
  if (lResult == TB_RESULT_OK) {
    aX = static_cast<USHORT>(lX);
    aY = static_cast<USHORT>(lY);
  }
  return lResult;
}

ULONG TbAdimec1600m::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyDefectPixelCorrection) return SetDefectPixelCorrection(aValue);
  if (aName == sKeyCC1Polarity) return SetCC1Polarity(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbAdimec1600m::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyDefectPixelCorrection) return GetDefectPixelCorrection(aValue);
  if (aName == sKeyCC1Polarity) return GetCC1Polarity(aValue);
  return GetRepositoryFlag(aName, aValue);
}

// Reading the count by name asks the camera each time.
ULONG TbAdimec1600m::GetParameter(const TbString& aName, ULONG& aValue) const {
  if (aName == sKeyDefectPixelCount) return GetDefectPixelCount(aValue);
  return TbParameterRepository::GetParameter(aName, aValue);
}

ULONG TbAdimec1600m::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = TB_RESULT_OK;
  if ((lResult = SendGains()) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("DPE", {mDefectPixelCorrection ? 1 : 0})) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("EP", {mCC1Polarity ? 1 : 0})) != TB_RESULT_OK) return lResult;
  if ((lResult = SendWindow()) != TB_RESULT_OK) return lResult;
  ULONG lExposure = 0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("IT", {IntegrationTimeOf(lExposure, mTimeBase)})) != TB_RESULT_OK) return lResult;
  double lFrameRate = 0.0;
  if ((lResult = GetFrameRate(lFrameRate)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("FP", {M::FramePeriodOf(lFrameRate, mTimeBase)})) != TB_RESULT_OK) return lResult;
  bool lFlip = false;
  if ((lResult = GetImageFlip(lFlip)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("MI", {lFlip ? 1 : 0})) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("MO", {(lMode == 2 ? 1 : 0) + (mDual ? 4 : 0)})) != TB_RESULT_OK) return lResult;
  return SendOutput(WIDE_THRESHOLD);
}

ULONG TbAdimec1600m::InternalUpdate(bool aFlag) const {
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) return lResult;
  return TbCameraInterface::InternalUpdate(aFlag);
}

ULONG TbAdimec1600m::InternalSave(TbXMLDocument& aDocument) const {
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (aDocument.GotoElement(sKeyAdimec1600m) == TB_RESULT_OK && aDocument.DeleteElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  if (aDocument.CreateElement(sKeyAdimec1600m) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyOffsetY, mOffsetY) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyDefectPixelCorrection, mDefectPixelCorrection) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyCC1Polarity, mCC1Polarity) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

ULONG TbAdimec1600m::InternalLoad(TbXMLDocument& aDocument) {
  const ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (aDocument.GotoElement(sKeyAdimec1600m) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  USHORT lOffset = 0;
  if (aDocument.GetValue(sKeyOffsetY, lOffset) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetOffsetY(lOffset) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  bool lFlag = false;
  if (aDocument.GetValue(sKeyDefectPixelCorrection, lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  SetDefectPixelCorrection(lFlag);
  if (aDocument.GetValue(sKeyCC1Polarity, lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  SetCC1Polarity(lFlag);
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbAdimec1600m::AddPropertyPage(void* aSheet) {
  const ULONG lResult = TbCameraLink::AddPropertyPage(aSheet);
  if (lResult != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbAdimecMPage(this, TbAdimecMPage::sModel1600m);
  lPage->mSynchronizationMode = lMode == 2 ? 1 : 0;
  GetExposureTime(lPage->mExposureTime);
  GetFrameRate(lPage->mFrameRate);
  lPage->mDefectPixelCorrection = mDefectPixelCorrection ? 1 : 0;
  ShowShared(*lPage);
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbAdimec1600m::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbAdimecMPage& lPage = *mPage;
  SetSynchronizationMode(lPage.mSynchronizationMode == 1 ? 2 : 0);
  SetExposureTime(lPage.mExposureTime);
  SetFrameRate(lPage.mFrameRate);
  SetDefectPixelCorrection(lPage.mDefectPixelCorrection != 0);
  ApplyShared(lPage);
  if (StoresOnly(lPage)) return TB_RESULT_OK;
  ULONG lResult = LocalUpdate(false);
  if (lResult != TB_RESULT_OK) return lResult;
  int lValue = 0;
  if ((lResult = QueryCamera("@IT?\r", lValue, "OnApply")) != TB_RESULT_OK) return lResult;
  lPage.mExposureTime = ExposureOf(static_cast<ULONG>(lValue), mTimeBase);
  if ((lResult = QueryCamera("@FP?\r", lValue, "OnApply")) != TB_RESULT_OK) return lResult;
  lPage.mFrameRate = M::FrameRateOf(static_cast<ULONG>(lValue), mTimeBase);
  return TB_RESULT_OK;
}
