// The 4000m: limits, creators, reading the camera and the update.
#include "TbAdimec4000.h"

#include <cassert>
#include <cmath>
#include <memory>

#include "TbModelCreator.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"

namespace {

constexpr const char* USER = "TbAdimec4000";
constexpr double MICROSECONDS = 1000000.0;
constexpr ULONG EXPOSURE_OFFSET = 50;
constexpr ULONG NARROW_WIDTH = 2048;
constexpr ULONG WIDE_WIDTH = 2108;

const TbString sKeyCC1Polarity("CC1 Polarity");
const TbString sKeyPixelCorrection("Pixel Correction");

TbModelCreator<TbCameraLink>::Make Maker4000(UCHAR aTaps) {
  return [aTaps](TbGrabber* aGrabber) -> TbCameraInterface* {
    return new (__FILE__, __LINE__) TbAdimec4000(aGrabber, TbAdimec4000::Limits(aTaps));
  };
}

const TbModelCreator<TbCameraLink> sSingleCreator("Adimec 4000m/S", "Adimec", Maker4000(1));
const TbModelCreator<TbCameraLink> sDualCreator("Adimec 4000m/D", "Adimec", Maker4000(2));

}  // namespace

TbCameraLimits TbAdimec4000::Limits(UCHAR aTaps) {
  assert((aTaps == 1) || (aTaps == 2));
  const ULONG lTimeBase = TimeBaseOf(aTaps);
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 4;
  lLimits.mMaxSizeX = WIDE_WIDTH;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 2048;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1000;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1000;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationY = 2;
  lLimits.mMinDecimationBlockX = 1;
  lLimits.mMaxDecimationBlockX = 16;
  lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = aTaps;
  lLimits.mMaxTapQuantity = aTaps;
  lLimits.mMinBlackLevel = 0;
  lLimits.mMaxBlackLevel = aTaps == 1 ? 4095 : 0;
  lLimits.mGainQuantity = aTaps;
  lLimits.mMinGain = -2047;
  lLimits.mMaxGain = 2047;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 4095;
  lLimits.mSupportedSyncModes[0] = 1;
  lLimits.mSupportedSyncModes[1] = 0;
  lLimits.mSupportedSyncModes[2] = 1;
  lLimits.mSupportedSyncModes[3] = 0;
  lLimits.mSupportedSyncModes[4] = 0;
  lLimits.mMinExposureTime = lTimeBase + EXPOSURE_OFFSET;
  lLimits.mMaxExposureTime = 4000 * lTimeBase + EXPOSURE_OFFSET;
  lLimits.mMinFrameRate = MICROSECONDS / (4000.0 * lTimeBase);
  lLimits.mMaxFrameRate = MICROSECONDS / lTimeBase;
  lLimits.mTestPatternCount = 2;
  lLimits.mImageFlipSupported = 1;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbPixelTypeID::FAMILY_GRAYSCALE, 8, aTaps, false);
  lLimits.AddPixelTypeInfo(TbPixelTypeID::FAMILY_GRAYSCALE, 10, aTaps, false);
  return lLimits;
}

TbAdimec4000::TbAdimec4000(TbGrabber* aGrabber, const TbCameraLimits& aLimits) : TbAdimecCamera(aGrabber, aLimits) {
  const ULONG lTimeBase = TimeBase();
  const bool lDual = IsDual();
  SetModelFlag(true);
  AddParameter(sKeyCC1Polarity, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyPixelCorrection, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  DescribeGain(sDigitalGain, TbString("Digital Gain"), 1, 8);
  if (lDual) {
    DescribeGain(sAnalogGain, TbString("Analog Gain"), -2047, 2047);
    DescribeOffset(sBlackLevelLeft, TbString("Left Black Level"), 0, 4095);
    DescribeOffset(sBlackLevelRight, TbString("Right Black Level"), 0, 4095);
  }
  SetImageType(1);
  SetOffsetX(0);
  SetSizeX(NARROW_WIDTH);
  SetOffsetY(0);
  SetSizeY(2048);
  SetPixelType(TbPixelTypeID::GRAYSCALE_8);
  SetBinningX(1);
  SetBinningY(1);
  SetDecimationX(1);
  SetDecimationY(1);
  SetExposureTime(3000 * lTimeBase);
  SetFrameRate(GetLimits().mMaxFrameRate);
  SetImageFlip(false);
  SetTapQuantity(GetLimits().mMaxTapQuantity);
  SetSynchronizationMode(0);
  SetGain(sDigitalGain, 1);
  if (lDual) {
    SetGain(sAnalogGain, 0);
    SetOffset(sBlackLevelLeft, 20);
    SetOffset(sBlackLevelRight, 20);
  } else {
    SetBlackLevel(0);
  }
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  GetGrabber().GetDevice().ConfigPort(tbadimec::PORT, tbadimec::PORT_SETTINGS);
  if (ReadCamera() == TB_RESULT_OK) ClearErrorInfo();
}

TbAdimec4000::~TbAdimec4000() = default;

// The constructor's queries; the first failing query or setter ends the reading.
ULONG TbAdimec4000::ReadCamera() {
  const ULONG lTimeBase = TimeBase();
  const bool lDual = IsDual();
  int lValue = 0;
  int lSecond = 0;
  int lThird = 0;
  // The first mode query may meet a camera still waking up: only the second counts.
  QueryCamera("@MO?\r", lValue, USER);
  ClearErrorInfo();
  ULONG lResult = QueryCamera("@MO?\r", lValue, USER);
  if (lResult != TB_RESULT_OK) return lResult;
  const bool lExpected = lDual ? (lValue == 4 || lValue == 5) : (lValue == 0 || lValue == 1);
  if (!lExpected) {
    return SetErrorInfo(
        "Unexpected response from camera!  Verify that you choose the right camera for the attached camera!",
        TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  if ((lResult = SetSynchronizationMode(lValue % 2 != 0 ? 2 : 0)) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@GA?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetGain(sDigitalGain, lValue)) != TB_RESULT_OK) return lResult;
  if (lDual) {
    if ((lResult = QueryCamera("@AG?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
    if ((lResult = SetGain(sAnalogGain, lValue)) != TB_RESULT_OK) return lResult;
  }
  if ((lResult = QueryCamera("@BL?\r", lValue, lSecond, USER)) != TB_RESULT_OK) return lResult;
  if (lDual) {
    if ((lResult = SetOffset(sBlackLevelLeft, lValue)) != TB_RESULT_OK) return lResult;
    if ((lResult = SetOffset(sBlackLevelRight, lSecond)) != TB_RESULT_OK) return lResult;
  } else {
    // A level beyond 16 bits would wrap into the range: the repository is given what it refuses.
    const USHORT lBlack = lValue < 0 || lValue > 0xFFFF ? USHORT{0xFFFF} : static_cast<USHORT>(lValue);
    if ((lResult = SetBlackLevel(lBlack)) != TB_RESULT_OK) return lResult;
  }
  if ((lResult = QueryCamera("@EP?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  if ((lResult = TbCameraLink::SetParameter(sKeyCC1Polarity, lValue != 0)) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@DPE?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  if ((lResult = TbCameraLink::SetParameter(sKeyPixelCorrection, lValue != 0)) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@FM?\r", lValue, lSecond, lThird, USER)) != TB_RESULT_OK) return lResult;
  if (lValue < 0 || lSecond < 0 || lThird < 0 || lThird > 0xFFFE) {
    return SetErrorInfo((tbadimec::ErrorPrefix(USER, "@FM?\r") + "Invalid response from camera").c_str(),
                        TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  if ((lResult = SetOffsetY(static_cast<ULONG>(lValue))) != TB_RESULT_OK) return lResult;
  if ((lResult = SetSizeY(static_cast<ULONG>(lSecond))) != TB_RESULT_OK) return lResult;
  if ((lResult = SetBinningY(static_cast<USHORT>(lThird + 1))) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@OS?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetSizeX(lValue != 0 ? WIDE_WIDTH : NARROW_WIDTH)) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@FP?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  if (lValue <= 0) {
    return SetErrorInfo((tbadimec::ErrorPrefix(USER, "@FP?\r") + "Invalid response from camera").c_str(),
                        TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  if ((lResult = SetFrameRate(MICROSECONDS / (lValue * static_cast<double>(lTimeBase)))) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@IT?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetExposureTime(static_cast<ULONG>(lValue) * lTimeBase + EXPOSURE_OFFSET)) != TB_RESULT_OK) {
    return lResult;
  }
  if ((lResult = QueryCamera("@MI?\r", lValue, USER)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetImageFlip(lValue != 0)) != TB_RESULT_OK) return lResult;
  return ReadPixelType(USER);
}

ULONG TbAdimec4000::Send(const char* aMnemonic, std::initializer_list<LONGLONG> aValues) const {
  return SendCameraCommand(tbadimec::Command(aMnemonic, aValues).c_str(), "LocalUpdate");
}

ULONG TbAdimec4000::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbAdimec4000& lSelf = const_cast<TbAdimec4000&>(*this);
  const ULONG lTimeBase = TimeBase();
  const bool lDual = IsDual();
  GetGrabber().GetDevice().ConfigPort(tbadimec::PORT, tbadimec::PORT_SETTINGS);
  ULONG lResult = TB_RESULT_OK;
  SHORT lLevel = 0;
  SHORT lRight = 0;
  if (lDual) {
    if ((lResult = GetGain(sAnalogGain, lLevel)) != TB_RESULT_OK) return lResult;
    if ((lResult = Send("AG", {lLevel})) != TB_RESULT_OK) return lResult;
    if ((lResult = GetOffset(sBlackLevelLeft, lLevel)) != TB_RESULT_OK) return lResult;
    if ((lResult = GetOffset(sBlackLevelRight, lRight)) != TB_RESULT_OK) return lResult;
    if ((lResult = Send("BL", {lLevel, lRight})) != TB_RESULT_OK) return lResult;
  } else {
    USHORT lBlack = 0;
    if ((lResult = GetBlackLevel(lBlack)) != TB_RESULT_OK) return lResult;
    if ((lResult = Send("BL", {lBlack, 0})) != TB_RESULT_OK) return lResult;
  }
  if ((lResult = GetGain(sDigitalGain, lLevel)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("GA", {lLevel})) != TB_RESULT_OK) return lResult;
  bool lFlag = false;
  if ((lResult = TbCameraLink::GetParameter(sKeyCC1Polarity, lFlag)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("EP", {lFlag ? 1 : 0})) != TB_RESULT_OK) return lResult;
  USHORT lOffsetY = 0;
  USHORT lSizeY = 0;
  USHORT lBinningY = 0;
  if ((lResult = GetOffsetY(lOffsetY)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetSizeY(lSizeY)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetBinningY(lBinningY)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("FM", {lOffsetY, lSizeY, LONGLONG{lBinningY} - 1})) != TB_RESULT_OK) return lResult;
  // The period to the nearest count, so the rate read back gives the same count next time.
  double lFrameRate = 0.0;
  if ((lResult = GetFrameRate(lFrameRate)) != TB_RESULT_OK) return lResult;
  const LONGLONG lPeriod = lFrameRate > 0.0 ? std::llround(MICROSECONDS / (lFrameRate * lTimeBase)) : 0;
  if ((lResult = Send("FP", {lPeriod})) != TB_RESULT_OK) return lResult;
  int lValue = 0;
  if (QueryCamera("@FP?\r", lValue, USER) == TB_RESULT_OK && lValue > 0) {
    lSelf.SetFrameRate(MICROSECONDS / (lValue * static_cast<double>(lTimeBase)));
  }
  ULONG lExposure = 0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  const ULONG lIntegration = lExposure > EXPOSURE_OFFSET ? (lExposure - EXPOSURE_OFFSET) / lTimeBase : 0;
  if ((lResult = Send("IT", {lIntegration})) != TB_RESULT_OK) return lResult;
  if (QueryCamera("@IT?\r", lValue, USER) == TB_RESULT_OK && lValue >= 0) {
    lSelf.SetExposureTime(static_cast<ULONG>(lValue) * lTimeBase + EXPOSURE_OFFSET);
  }
  if ((lResult = GetImageFlip(lFlag)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("MI", {lFlag ? 1 : 0})) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("MO", {(lMode == 2 ? 1 : 0) + (lDual ? 4 : 0)})) != TB_RESULT_OK) return lResult;
  USHORT lPattern = 0;
  if ((lResult = GetTestPattern(lPattern)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("OP", {4, lPattern})) != TB_RESULT_OK) return lResult;
  // A pixel type the library does not know cannot name its bit size.
  LONGLONG lPixelType = 0;
  if ((lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  const std::unique_ptr<TbPixelType> lType(TbPixelTypeFactory::CreatePixelType(lPixelType));
  if (lType == nullptr) return SetErrorInfo("Invalid Pixel Type", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  if ((lResult = Send("OR", {lType->GetPixelBitSize()})) != TB_RESULT_OK) return lResult;
  USHORT lSizeX = 0;
  if ((lResult = GetSizeX(lSizeX)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("OS", {lSizeX > NARROW_WIDTH ? 1 : 0})) != TB_RESULT_OK) return lResult;
  if ((lResult = TbCameraLink::GetParameter(sKeyPixelCorrection, lFlag)) != TB_RESULT_OK) return lResult;
  return Send("DPE", {lFlag ? 1 : 0});
}

// The camera windows itself ("@FM" carries the first line): the grabber takes the image from
// its start, so the offsets are 0 around the base update only.
ULONG TbAdimec4000::InternalUpdate(bool aFlag) const {
  const ULONG lLocal = LocalUpdate(aFlag);
  if (lLocal != TB_RESULT_OK) return lLocal;
  TbAdimec4000& lSelf = const_cast<TbAdimec4000&>(*this);
  USHORT lOffsetX = 0;
  USHORT lOffsetY = 0;
  GetOffsetX(lOffsetX);
  GetOffsetY(lOffsetY);
  lSelf.SetOffsetX(0);
  lSelf.SetOffsetY(0);
  const ULONG lBase = TbCameraInterface::InternalUpdate(aFlag);
  lSelf.SetOffsetX(lOffsetX);
  lSelf.SetOffsetY(lOffsetY);
  return lBase;
}
