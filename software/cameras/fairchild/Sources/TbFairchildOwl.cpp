// The Owl: registration, limits, the converter read-back at creation and the update.
#include "TbFairchildOwl.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "TbAnswerReader.h"
#include "TbDevice.h"
#include "TbFairchildProtocol.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"

// Gains and offsets are two separate lists, each numbered from 1, and the CML values take places 1
// and 3 of the offset list. The number less one picks the entry in GAIN_CONVERTERS or
// OFFSET_CONVERTERS, so renumbering here means reordering those tables as well.
const USHORT TbFairchildOwl::sOddGainCIndex = 1;
const USHORT TbFairchildOwl::sOddGainFIndex = 2;
const USHORT TbFairchildOwl::sEvenGainCIndex = 3;
const USHORT TbFairchildOwl::sEvenGainFIndex = 4;
const USHORT TbFairchildOwl::sOddCMLIndex = 1;
const USHORT TbFairchildOwl::sOddOffsetIndex = 2;
const USHORT TbFairchildOwl::sEvenCMLIndex = 3;
const USHORT TbFairchildOwl::sEvenOffsetIndex = 4;

// Parameter names, then the creator: the creator registers with the names constructed.
const TbString sOwlBitShifting("Bit Shifting");
const TbString sOwlLEDColour("LED Colour");
const TbString sOwlExSyncMode("ExSync Mode");
const TbString sOwlCorrectionMode("Correction Mode");

namespace {

// The limits are built when a camera is created, not at registration. A null grabber gives no
// camera, as the constructor needs a reference.
const TbModelCreator<> sOwlCreator("Fairchild Owl (CMOS) - 2K", tbfairchild::VENDOR,
                                   [](TbGrabber* aGrabber) -> TbCameraInterface* {
                                     if (aGrabber == nullptr) return nullptr;
                                     return new (__FILE__, __LINE__)
                                         TbFairchildOwl(*aGrabber, TbFairchildOwl::Limits());
                                   });

// Bounds the loops that index both converter tables, so neither table may have fewer entries than
// this.
constexpr USHORT CHANNELS = 4;

// A converter's value as the camera answers "GDN": a decimal line. An answer that does not
// begin with a digit is no value, so the channel keeps what it held.
bool ValueOf(const TbString& aAnswer, SHORT& aValue) {
  // The answer still ends in its carriage return, where atol stops: "512\r" gives 512. An empty
  // answer begins with the terminating zero and is refused, and so is a signed one such as "-5".
  // The test is needed because atol would turn text without a number into 0.
  const char* lText = aAnswer.c_str_ascii();
  if (lText[0] < '0' || lText[0] > '9') return false;
  aValue = static_cast<SHORT>(std::atol(lText));
  return true;
}

}  // namespace

// Differs from the Osprey chiefly in that the offsets reach 1023 and the exposure time has a real
// range, which LocalUpdate sends.
TbCameraLimits TbFairchildOwl::Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 1;
  lLimits.mSupportedImageTypes[1] = 0;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 2048;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16384;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 2044;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 16384;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 2;
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 4;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 1023;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 1023;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  // Indexed by synchronisation mode: only 0 and 2 are allowed, the ones SyncModeCode has codes
  // for.
  const ULONG lModes[] = {1, 0, 1, 0, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = 20;
  lLimits.mMaxExposureTime = 4900;
  lLimits.mMinFrameRate = 204.0;
  lLimits.mMaxFrameRate = 38610.0;
  lLimits.mTestPatternCount = 7;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  // The list is emptied first so that it holds just these six. 0x100000 in a code marks the
  // normalized form, 0x400000 the packed one.
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 2 taps"), 0x10002, 2);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 2 taps"), 0x110002, 2);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 2 taps"), 0x410002, 2);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12, 2 taps"), 0x10003, 2);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12 Normalized, 2 taps"), 0x110003, 2);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 12, 2 taps"), 0x410003, 2);
  return lLimits;
}

// Stores fixed defaults for most settings but takes the gains and offsets from the camera, so that
// the first update writes back what the converters already hold. If a read fails, construction
// ends early: the object exists, with its error recorded and the remaining channels not read.
TbFairchildOwl::TbFairchildOwl(TbGrabber& aGrabber, const TbCameraLimits& aLimits)
    : TbCameraLink(&aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, false, true, false, true) {
  SetModelFlag(true);
  AddParameter(sOwlBitShifting, TB_PARAMETER_UCHAR, LONGLONG{0}, LONGLONG{2}, DEFAULT_AUTOMATIC_ID, LONGLONG{0});
  AddParameter(sOwlLEDColour, TB_PARAMETER_UCHAR, LONGLONG{0}, LONGLONG{3}, DEFAULT_AUTOMATIC_ID, LONGLONG{0});
  AddParameter(sOwlExSyncMode, TB_PARAMETER_UCHAR, LONGLONG{0}, LONGLONG{2}, DEFAULT_AUTOMATIC_ID, LONGLONG{0});
  AddParameter(sOwlCorrectionMode, TB_PARAMETER_UCHAR, LONGLONG{1}, LONGLONG{6}, DEFAULT_AUTOMATIC_ID, LONGLONG{0});
  // Each description gives the setting its name and range, and comes before the read-back below
  // stores values in it.
  DescribeGain(sOddGainCIndex, TbString("Odd C Gain"), 0, 1023);
  DescribeGain(sOddGainFIndex, TbString("Odd F Gain"), 0, 1023);
  DescribeGain(sEvenGainCIndex, TbString("Even C Gain"), 0, 1023);
  DescribeGain(sEvenGainFIndex, TbString("Even F Gain"), 0, 1023);
  DescribeOffset(sOddCMLIndex, TbString("Odd CML"), 0, 1023);
  DescribeOffset(sOddOffsetIndex, TbString("Odd Offset"), 0, 1023);
  DescribeOffset(sEvenCMLIndex, TbString("Even CML"), 0, 1023);
  DescribeOffset(sEvenOffsetIndex, TbString("Even Offset"), 0, 1023);
  SetParameter(sOwlBitShifting, UCHAR{0}, false);
  SetParameter(sOwlLEDColour, UCHAR{0}, false);
  SetParameter(sOwlExSyncMode, UCHAR{0}, false);
  SetParameter(sOwlCorrectionMode, UCHAR{5}, false);
  SetImageType(0);
  SetSynchronizationMode(0);
  SetSizeX(GetLimits().mMaxSizeX);
  SetFrameRate(8000.0);
  // This is "Grayscale 12 Normalized, 2 taps" in the limits' list.
  SetPixelType(0x110003);
  // The longest exposure time the limits allow.
  SetExposureTime(4900);
  // A slave does not talk to the camera, so its gains and offsets are not read and it goes
  // straight to clearing the error.
  if (!GetGrabber().IsMulticastSlave()) {
    // The result is not checked here; a camera that cannot be reached shows in the first query,
    // which records the error.
    tbfairchild::OpenPort(*this);
    for (USHORT lIndex = 1; lIndex <= CHANNELS; ++lIndex) {
      TbString lAnswer;
      SHORT lValue = 0;
      // Returning here skips ClearErrorInfo at the end, so the error recorded by the query
      // survives for the creator to see.
      if (tbfairchild::QueryWithValue(*this, "GDN", GAIN_CONVERTERS[lIndex - 1], lAnswer) != TB_RESULT_OK) return;
      // A line did arrive but holds no number. The query counts that as success, so the error has
      // to be recorded here.
      if (!ValueOf(lAnswer, lValue)) {
        SetErrorInfo("Error communicating with camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
        return;
      }
      SetGain(lIndex, lValue);
      if (tbfairchild::QueryWithValue(*this, "GDN", OFFSET_CONVERTERS[lIndex - 1], lAnswer) != TB_RESULT_OK) return;
      if (!ValueOf(lAnswer, lValue)) {
        SetErrorInfo("Error communicating with camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
        return;
      }
      SetOffset(lIndex, lValue);
    }
  }
  // Reached on a slave or after all eight converters were read, so errors left by the default
  // settings are dropped but a failed read is not.
  ClearErrorInfo();
}

TbFairchildOwl::~TbFairchildOwl() = default;

// Pairs each stored setting with its command and returns at the first failure; what was sent
// before stays in effect. A full run is 15 commands of two lines, and the 50 ms pause after each
// line makes that at least 1.5 seconds.
ULONG TbFairchildOwl::LocalUpdate(bool) const {
  // Success without sending, so InternalUpdate carries on with the base class.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = tbfairchild::OpenPort(*this);
  // OpenPort returns the device's code without recording anything on the camera, so the error is
  // copied here.
  if (lResult != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, GetGrabber().GetDevice(), lResult);
  UCHAR lValue = 0;
  if ((lResult = GetParameter(sOwlBitShifting, lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = tbfairchild::SendCommandWithValue(*this, "SBS", lValue)) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetParameter(sOwlExSyncMode, lValue)) != TB_RESULT_OK) return lResult;
  // lValue holds the ExSync mode at this point, not the bit shifting. Mode 2 with ExSync mode 2
  // gives code 4; mode 0 gives 1 regardless.
  if ((lResult = tbfairchild::SendCommandWithValue(*this, "SSM", tbfairchild::SyncModeCode(lMode, lValue))) != 0) {
    return lResult;
  }
  double lRate = 0.0;
  if ((lResult = GetFrameRate(lRate)) != TB_RESULT_OK) return lResult;
  // The camera gets a whole number: the cast drops the fraction.
  if ((lResult = tbfairchild::SendCommandWithValue(*this, "SLR", static_cast<int>(lRate))) != 0) return lResult;
  ULONG lExposure = 0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  if ((lResult = tbfairchild::SendCommandWithValue(*this, "SIT", static_cast<int>(lExposure))) != 0) return lResult;
  if ((lResult = GetParameter(sOwlCorrectionMode, lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = tbfairchild::SendCommandWithValue(*this, "SCM", lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetParameter(sOwlLEDColour, lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = tbfairchild::SendCommandWithValue(*this, "LED", lValue)) != TB_RESULT_OK) return lResult;
  // Settings count from 1 and the tables from 0, hence the index less one. The converters are
  // those the constructor read with "GDN", so a value read there and left unchanged goes back to
  // where it came from.
  for (USHORT lIndex = 1; lIndex <= CHANNELS; ++lIndex) {
    SHORT lSetting = 0;
    if ((lResult = GetGain(lIndex, lSetting)) != TB_RESULT_OK) return lResult;
    // The line after "SDN" carries the converter first and its value second.
    if ((lResult = tbfairchild::SendCommandWithValues(*this, "SDN", GAIN_CONVERTERS[lIndex - 1], lSetting)) != 0) {
      return lResult;
    }
    if ((lResult = GetOffset(lIndex, lSetting)) != TB_RESULT_OK) return lResult;
    if ((lResult = tbfairchild::SendCommandWithValues(*this, "SDN", OFFSET_CONVERTERS[lIndex - 1], lSetting)) != 0) {
      return lResult;
    }
  }
  USHORT lPattern = 0;
  if ((lResult = GetTestPattern(lPattern)) != TB_RESULT_OK) return lResult;
  // The last command's result is the result of the whole update.
  return tbfairchild::SendCommandWithValue(*this, "STP", lPattern);
}

// The base class's update runs only after every command of the Owl got through.
ULONG TbFairchildOwl::InternalUpdate(bool aFlag) const {
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) return lResult;
  return TbCameraLink::InternalUpdate(aFlag);
}

// Sends the reset alone; gains and offsets are not read again, so the stored values stand until
// the next update sends them.
ULONG TbFairchildOwl::ResetCamera() { return tbfairchild::SendReset(*this); }
