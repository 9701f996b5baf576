// The MXR-330/330Q: registration, limits, the 30 parameters, the register frames, the reading
// at construction and the update.
#include "TbZilpexMXR330.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <memory>

#include "TbAnswerReader.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"
#include "TbRegisterValue.h"
#include "TbResultCodes.h"
#include "TbShortAnswer.h"
#include "Win32Clock.h"

// Parameter names in table order, then the creator: the creator registers with the names
// constructed.
const TbString sZilpexHorizontalWindowEnable("Horizontal Window Enable");
const TbString sZilpexLongIntegrationEnable("Long Integration Enable");
const TbString sZilpexShutterEnable("Shutter Enable");
const TbString sZilpexVerticalWindowEnable("Vertical Window Enable");
const TbString sZilpexVerticalBinningEnable("Vertical Binning Enable");
const TbString sZilpexMirrorImageEnable("Mirror Image Enable");
const TbString sZilpexStrobeEnable("Strobe Enable");
const TbString sZilpexGammaEnable("Gamma Enable");
const TbString sZilpexNoiseCorrectionEnable("Noise Correction Enable");
const TbString sZilpexHorizontalBinningEnable("Horizontal Binning Enable");
const TbString sZilpexCC1TriggerEnable("CC1 Trigger Enable");
const TbString sZilpexExternalTriggerEnable("External Trigger Enable");
const TbString sZilpexExternalTriggerDuration("External Trigger Duration");
const TbString sZilpexVerticalWindowTopLines("Vertical Window Top Lines");
const TbString sZilpexVerticalWindowBottomLines("Vertical Window Bottom Lines");
const TbString sZilpexShutterTimeSelect("ShutterTimeSelect");
const TbString sZilpexPreExposure("Pre Exposure");
const TbString sZilpexLongIntegrationTime("Long Integration Time");
const TbString sZilpexStrobePositionSelect("Strobe Position Select");
const TbString sZilpexHorizontalWindowSizeLeft("Horizontal Window Size Left");
const TbString sZilpexHorizontalWindowSizeRight("Horizontal Window Size Right");
const TbString sZilpexChannel1Operation("Channel 1 Operation");
const TbString sZilpexChannel1Control("Channel 1 Control");
const TbString sZilpexChannel1Clamp("Channel 1 Clamp");
const TbString sZilpexChannel1Gain("Channel 1 Gain");
const TbString sZilpexChannel2Operation("Channel 2 Operation");
const TbString sZilpexChannel2Control("Channel 2 Control");
const TbString sZilpexChannel2Clamp("Channel 2 Clamp");
const TbString sZilpexChannel2Gain("Channel 2 Gain");
const TbString sZilpexBootControl("Boot Control");

namespace {

const TbModelCreator<> sMXR330Creator("ZilpeX MXR-330/330Q", "ZilpeX Inc.", [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbZilpeXMXR330(aGrabber);
});

// Port setup, queue resets and both directions of register traffic go through this one number, so
// the three must stay in step.
constexpr ULONG PORT = 1;
constexpr UCHAR FRAME_START = 0xA5;
constexpr UCHAR WRITE_MARK = 0x5A;
constexpr UCHAR READ_MARK = 0x55;
// A write pauses this long after each frame, a read once after its last frame, so an update of 28
// frames spends at least 56 ms in pauses.
constexpr DWORD FRAME_GAP_MS = 2;
constexpr DWORD READ_WAIT_MS = 25;

// A bit of a control register and the bool parameter it carries.
struct Bit {
  // The address of one of the names above, not a copy, so a name must outlive the tables that
  // point to it.
  const TbString* mName;
  // A position counted from 0, not a mask: the code shifts 1u by it, so 7 stands for 0x80.
  UCHAR mBit;
};
// Register 0x00. Bit 1 is absent because it carries the tap count, which is no named parameter. A
// value of 0x82 therefore means Horizontal Window Enable (bit 7) and two taps (bit 1).
const Bit CONTROL0_BITS[] = {{&sZilpexHorizontalWindowEnable, 7}, {&sZilpexLongIntegrationEnable, 6},
                             {&sZilpexShutterEnable, 5},           {&sZilpexVerticalWindowEnable, 4},
                             {&sZilpexVerticalBinningEnable, 3},   {&sZilpexMirrorImageEnable, 2},
                             {&sZilpexStrobeEnable, 0}};
// Register 0x01. The flags take bits 0 to 4; the test pattern sits in bits 5 and 6 and the ten-bit
// mark in bit 7. For example 0xE5 is ten bits, pattern 3, Horizontal Binning Enable and External
// Trigger Enable.
const Bit CONTROL1_BITS[] = {{&sZilpexGammaEnable, 4},
                             {&sZilpexNoiseCorrectionEnable, 3},
                             {&sZilpexHorizontalBinningEnable, 2},
                             {&sZilpexCC1TriggerEnable, 1},
                             {&sZilpexExternalTriggerEnable, 0}};
constexpr UCHAR TWO_TAPS_BIT = 1;
constexpr UCHAR TEN_BITS_BIT = 7;
constexpr UCHAR TEST_PATTERN_SHIFT = 5;

// A one-register unsigned-char parameter.
struct ByteRegister {
  const TbString* mName;
  UCHAR mRegister;
};
// The byte registers are split into two tables because the pair 0x0A/0x0B, which needs packing, is
// handled between them. That keeps reads and writes in ascending register order.
const ByteRegister FIRST_BYTES[] = {{&sZilpexExternalTriggerDuration, 0x02},
                                    {&sZilpexVerticalWindowTopLines, 0x04},
                                    {&sZilpexVerticalWindowBottomLines, 0x06},
                                    {&sZilpexShutterTimeSelect, 0x08}};
const ByteRegister SECOND_BYTES[] = {{&sZilpexStrobePositionSelect, 0x0C},
                                     {&sZilpexHorizontalWindowSizeLeft, 0x0E},
                                     {&sZilpexHorizontalWindowSizeRight, 0x0F}};
// Two parameters share this pair. The ten bits of the integration time fill 0x0A and bits 0 and 1
// of 0x0B; the pre-exposure takes bits 2 to 7 of 0x0B.
constexpr UCHAR INTEGRATION_LOW = 0x0A;
constexpr UCHAR INTEGRATION_HIGH = 0x0B;
constexpr USHORT INTEGRATION_MASK = 0x3FF;
constexpr UINT PRE_EXPOSURE_SHIFT = 10;
constexpr UCHAR BOOT_REGISTER = 0xFF;

// A 16-bit parameter in a register pair, low byte first.
struct PairRegister {
  const TbString* mName;
  // The high byte is taken to be at mLow + 1, so a pair whose registers are not adjacent cannot be
  // listed here.
  UCHAR mLow;
};
const PairRegister CHANNELS[] = {{&sZilpexChannel1Operation, 0x10}, {&sZilpexChannel1Control, 0x12},
                                 {&sZilpexChannel1Clamp, 0x14},     {&sZilpexChannel1Gain, 0x16},
                                 {&sZilpexChannel2Operation, 0x20}, {&sZilpexChannel2Control, 0x22},
                                 {&sZilpexChannel2Clamp, 0x24},     {&sZilpexChannel2Gain, 0x26}};

// The integer parameters in table order, with their types and ranges.
struct Number {
  const TbString* mName;
  // Decides which SetParameter overload the constructor calls; the types used in ReadCamera and
  // LocalUpdate have to agree with it.
  ULONG mType;
  // The largest value accepted; the range starts at 0.
  ULONG mMaximum;
};
// With the 12 flags these 18 make up the 30 parameters. The maxima 63 and 1023 are the 6 and 10
// bits available in the shared pair, so raising either would let one value run into the other when
// they are packed.
const Number NUMBERS[] = {{&sZilpexExternalTriggerDuration, TB_PARAMETER_UCHAR, 255},
                          {&sZilpexVerticalWindowTopLines, TB_PARAMETER_UCHAR, 255},
                          {&sZilpexVerticalWindowBottomLines, TB_PARAMETER_UCHAR, 255},
                          {&sZilpexShutterTimeSelect, TB_PARAMETER_UCHAR, 255},
                          {&sZilpexPreExposure, TB_PARAMETER_UCHAR, 63},
                          {&sZilpexLongIntegrationTime, TB_PARAMETER_USHORT, 1023},
                          {&sZilpexStrobePositionSelect, TB_PARAMETER_UCHAR, 255},
                          {&sZilpexHorizontalWindowSizeLeft, TB_PARAMETER_UCHAR, 255},
                          {&sZilpexHorizontalWindowSizeRight, TB_PARAMETER_UCHAR, 255},
                          {&sZilpexChannel1Operation, TB_PARAMETER_USHORT, 65535},
                          {&sZilpexChannel1Control, TB_PARAMETER_USHORT, 65535},
                          {&sZilpexChannel1Clamp, TB_PARAMETER_USHORT, 65535},
                          {&sZilpexChannel1Gain, TB_PARAMETER_USHORT, 65535},
                          {&sZilpexChannel2Operation, TB_PARAMETER_USHORT, 65535},
                          {&sZilpexChannel2Control, TB_PARAMETER_USHORT, 65535},
                          {&sZilpexChannel2Clamp, TB_PARAMETER_USHORT, 65535},
                          {&sZilpexChannel2Gain, TB_PARAMETER_USHORT, 65535},
                          {&sZilpexBootControl, TB_PARAMETER_UCHAR, 1}};

// Builds the limits handed to the base constructor. It is a free function because it runs in the
// initializer list, before any member of the camera can be used. Where minimum and maximum are
// equal, the setting has just one permitted value.
TbCameraLimits Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 640;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 480;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 636;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 479;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMaxDecimationBlockX = 1;
  lLimits.mMinDecimationBlockY = lLimits.mMaxDecimationBlockY = 1;
  lLimits.mMinTapQuantity = 1;
  lLimits.mMaxTapQuantity = 2;
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 0;
  lLimits.mMinGain = lLimits.mMaxGain = 0;
  lLimits.mMinOffset = lLimits.mMaxOffset = 0;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  // All five entries are copied, so the target array must hold at least five; only the first mode
  // is marked as supported.
  const ULONG lModes[] = {1, 0, 0, 0, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = lLimits.mMaxExposureTime = 1000;
  lLimits.mMinFrameRate = lLimits.mMaxFrameRate = 1.0;
  // Patterns 0 to 3, as many as the two bits in register 0x01 can tell apart.
  lLimits.mTestPatternCount = 4;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  // Each label is paired with the type code it stands for; the tap count is not listed but worked
  // out from the code below.
  const std::pair<const char*, LONGLONG> lTypes[] = {
      {"Grayscale 8, 1 taps", 0x10001},
      {"Grayscale 8, 2 taps, Dual Left Right Inverted", 0x2010001},
      {"Grayscale 8, 2 taps, Dual Left Inverted Right", 0x4010001},
      {"Bayer GRBG 8, 1 tap", 0x20010},
      {"Bayer RGGB 8, 1 tap", 0x20013},
      {"Bayer GRBG 8, 2 taps, Dual Left Right Inverted", 0x2020010},
      {"Bayer RGGB 8, 2 taps, Dual Left Right Inverted", 0x2020013},
      {"Bayer GRBG 8, 2 taps, Dual Left Inverted Right", 0x4020010},
      {"Bayer RGGB 8, 2 taps, Dual Left Inverted Right", 0x4020013},
      {"Grayscale 10, 1 tap", 0x10002},
      {"Grayscale 10 Normalized, 1 tap", 0x110002},
      {"Packed Grayscale 10, 1 tap", 0x410002},
      {"Packed Grayscale 10, 2 taps, Dual Left Right Inverted", 0x2410002},
      {"Packed Grayscale 10, 2 taps, Dual Left Inverted Right", 0x4410002},
      {"Packed Bayer GRBG 10, 1 tap", 0x420011},
      {"Packed Bayer RGGB 10, 1 tap", 0x420014},
      {"Packed Bayer GRBG 10, 2 taps, Dual Left Right Inverted", 0x2420011},
      {"Packed Bayer RGGB 10, 2 taps, Dual Left Right Inverted", 0x2420014},
      {"Packed Bayer GRBG 10, 2 taps, Dual Left Inverted Right", 0x4420011},
      {"Packed Bayer RGGB 10, 2 taps, Dual Left Inverted Right", 0x4420014},
  };
  // Bits 25 and 26 mark the two-tap layouts.
  for (const auto& [lLabel, lType] : lTypes) {
    // For example 0x2010001 & 0x6000000 is 0x2000000, so two taps, while 0x410002 gives 0, so one
    // tap. A new two-tap entry needs one of these bits in its code or it is added as one-tap.
    lLimits.AddPixelTypeInfo(TbString(lLabel), lType, (lType & 0x6000000) != 0 ? 2 : 1);
  }
  return lLimits;
}

}  // namespace

// Declares the parameters, gives them starting values and then replaces those with what the camera
// reports. A constructor has no result, so a failure returns early and leaves its code in the
// error info, where the creator of the object has to look; the object itself exists either way.
TbZilpeXMXR330::TbZilpeXMXR330(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, Limits(), true, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true) {
  SetModelFlag(true);
  // Parameters have to be declared before the SetParameter calls further down can find them by
  // name.
  for (const Bit& lBit : CONTROL0_BITS) AddParameter(*lBit.mName, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  for (const Bit& lBit : CONTROL1_BITS) AddParameter(*lBit.mName, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  for (const Number& lNumber : NUMBERS) {
    AddParameter(*lNumber.mName, lNumber.mType, ULONG{0}, lNumber.mMaximum, DEFAULT_AUTOMATIC_ID, ULONG{0});
  }
  SetImageType(1);
  SetSizeX(640);
  SetSizeY(480);
  SetOffsetY(1);
  for (const auto* lBits : {&CONTROL0_BITS[0], &CONTROL1_BITS[0]}) {
    // The two tables differ in length (7 and 5) and the loop holds just a pointer to the first
    // element, so the length is recovered by comparing that pointer.
    const size_t lCount = lBits == CONTROL0_BITS ? std::size(CONTROL0_BITS) : std::size(CONTROL1_BITS);
    for (size_t lAt = 0; lAt < lCount; ++lAt) {
      if (SetParameter(*lBits[lAt].mName, false, false) != TB_RESULT_OK) return;
    }
  }
  for (const Number& lNumber : NUMBERS) {
    // The braces fix the argument type and with it the overload; a bare 0 would be an int and
    // match neither type exactly.
    const ULONG lResult = lNumber.mType == TB_PARAMETER_UCHAR ? SetParameter(*lNumber.mName, UCHAR{0}, false)
                                                              : SetParameter(*lNumber.mName, USHORT{0}, false);
    if (lResult != TB_RESULT_OK) return;
  }
  // A slave neither configures the port nor reads the camera, so its parameters keep the false and
  // zero values set above. LocalUpdate makes the same test.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  // The port settings have to be in place before the first register frame goes out.
  GetGrabber().GetDevice().ConfigPort(PORT, TbString("8N1-9600"));
  // Returning here skips ClearErrorInfo, which is what keeps the failure visible to the caller.
  if (ReadCamera() != TB_RESULT_OK) return;
  ClearErrorInfo();
}

TbZilpeXMXR330::~TbZilpeXMXR330() = default;

// Goes through the registers in ascending order and stores each value as it arrives, stopping at
// the first failure; parameters stored before that keep their new values. It runs from the
// constructor, so its calls to the virtual ReadCameraRegister reach this class's version even when
// a derived class overrides it.
ULONG TbZilpeXMXR330::ReadCamera() {
  USHORT lValue = 0;
  ULONG lResult = ReadCameraRegister(0x00, 0x00, 1, &lValue);
  if (lResult != TB_RESULT_OK) return lResult;
  // Kept aside because lValue is overwritten by register 0x01, and the pixel type below depends on
  // both registers.
  const bool lTwoTaps = (lValue & (1u << TWO_TAPS_BIT)) != 0;
  for (const Bit& lBit : CONTROL0_BITS) {
    // The comparison yields a real bool, which selects the bool overload; the masked number itself
    // would not.
    if ((lResult = SetParameter(*lBit.mName, (lValue & (1u << lBit.mBit)) != 0, false)) != TB_RESULT_OK) {
      return lResult;
    }
  }
  SetTapQuantity(lTwoTaps ? 2 : 1);
  if ((lResult = ReadCameraRegister(0x01, 0x01, 1, &lValue)) != TB_RESULT_OK) return lResult;
  for (const Bit& lBit : CONTROL1_BITS) {
    if ((lResult = SetParameter(*lBit.mName, (lValue & (1u << lBit.mBit)) != 0, false)) != TB_RESULT_OK) {
      return lResult;
    }
  }
  // For 0xE5 the shift gives 7 and the mask leaves 3; without the mask the ten-bit mark would be
  // counted into the pattern.
  SetTestPattern((lValue >> TEST_PATTERN_SHIFT) & 3);
  // The registers tell just the bit depth and the tap count, so one of four grayscale types is
  // chosen. A Bayer type, or the Dual Left Inverted Right layout, does not survive being written
  // and read back by a new object: both come back as grayscale, with two taps as Dual Left Right
  // Inverted.
  if ((lValue & (1u << TEN_BITS_BIT)) != 0) {
    SetPixelType(lTwoTaps ? 0x2410002 : 0x10002);
  } else {
    SetPixelType(lTwoTaps ? 0x2010001 : 0x10001);
  }
  // Shared by both byte tables and captures lValue by reference, so it overwrites the last value
  // read. Its return type is deduced, which requires every return in it to have the same type.
  auto lReadBytes = [&](const ByteRegister* aFirst, const ByteRegister* aLast) {
    for (const ByteRegister* lAt = aFirst; lAt != aLast; ++lAt) {
      ULONG lRead = ReadCameraRegister(lAt->mRegister, lAt->mRegister, 1, &lValue);
      // A one-register read leaves the high byte 0, so the cast loses nothing.
      if (lRead == TB_RESULT_OK) lRead = SetParameter(*lAt->mName, static_cast<UCHAR>(lValue), false);
      if (lRead != TB_RESULT_OK) return lRead;
    }
    return TB_RESULT_OK;
  };
  if ((lResult = lReadBytes(std::begin(FIRST_BYTES), std::end(FIRST_BYTES))) != TB_RESULT_OK) return lResult;
  if ((lResult = ReadCameraRegister(INTEGRATION_LOW, INTEGRATION_HIGH, 2, &lValue)) != TB_RESULT_OK) return lResult;
  // With 0x55 in 0x0A and 0xA9 in 0x0B the pair reads 0xA955, and the mask leaves 0x155, or 341.
  if ((lResult = SetParameter(sZilpexLongIntegrationTime, static_cast<USHORT>(lValue & INTEGRATION_MASK), false)) !=
      TB_RESULT_OK) {
    return lResult;
  }
  // The upper register is read again on its own, so shifting out the two time bits leaves the
  // pre-exposure: 0xA9 >> 2 is 0x2A. A byte shifted by 2 is at most 63, the parameter's maximum.
  if ((lResult = ReadCameraRegister(INTEGRATION_HIGH, INTEGRATION_HIGH, 1, &lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetParameter(sZilpexPreExposure, static_cast<UCHAR>(lValue >> 2), false)) != TB_RESULT_OK) {
    return lResult;
  }
  if ((lResult = lReadBytes(std::begin(SECOND_BYTES), std::end(SECOND_BYTES))) != TB_RESULT_OK) return lResult;
  for (const PairRegister& lPair : CHANNELS) {
    // 0x34 in the low register and 0x12 in the next one give 0x1234.
    if ((lResult = ReadCameraRegister(lPair.mLow, lPair.mLow + 1, 2, &lValue)) != TB_RESULT_OK) return lResult;
    if ((lResult = SetParameter(*lPair.mName, lValue, false)) != TB_RESULT_OK) return lResult;
  }
  if ((lResult = ReadCameraRegister(BOOT_REGISTER, BOOT_REGISTER, 1, &lValue)) != TB_RESULT_OK) return lResult;
  // The only register whose content can exceed its parameter's range: the maximum is 1, so a 2 is
  // refused and becomes the result of the whole read. Being last, it leaves the other settings
  // already stored.
  return SetParameter(sZilpexBootControl, static_cast<UCHAR>(lValue), false);
}

// Sends one frame per register and waits for no answer, so TB_RESULT_OK means the bytes were
// handed to the device, not that the camera took the value. A pair is two separate frames: if the
// second fails, the low register has already been sent its new byte.
ULONG TbZilpeXMXR330::WriteCameraRegister(UCHAR aRegister, UCHAR aHighRegister, UCHAR aRegLen, USHORT aValue) const {
  assert(aRegLen > 0 && aRegLen < 3);
  // Repeats the assert because a build with NDEBUG drops it, and a larger length would index past
  // lRegisters.
  if (aRegLen < 1 || aRegLen > 2) {
    return SetErrorInfo("Invalid register length", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ResetAnswerQueue(PORT);
  // 0x1234 becomes 0x34, 0x12. With a length of 1 just the first byte is sent, so anything above
  // 0xFF in aValue is dropped without an error.
  const std::array<UCHAR, 4> lBytes = tbcamlib::RegisterBytesOf(aValue, 2, tbcamlib::ByteOrder::LowFirst);
  const UCHAR lRegisters[2] = {aRegister, aHighRegister};
  for (UCHAR lAt = 0; lAt < aRegLen; ++lAt) {
    const UCHAR lFrame[4] = {FRAME_START, lRegisters[lAt], WRITE_MARK, lBytes[lAt]};
    for (UCHAR lByte : lFrame) {
      const ULONG lSent = lDevice.SendCommand(PORT, &lByte, 1, 0);
      if (lSent != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, lDevice, lSent);
    }
    // Inside the register loop, so the two frames of a pair are separated as well.
    Sleep(FRAME_GAP_MS);
  }
  return TB_RESULT_OK;
}

// The camera answers a read frame with its one byte within 25 ms: the port is looked at once
// then; anything but exactly one byte is no register value.
ULONG TbZilpeXMXR330::ReadCameraRegister(UCHAR aRegister, UCHAR aHighRegister, UCHAR aRegLen, USHORT* aValue) const {
  assert(aRegLen > 0 && aRegLen < 3);
  // A null aValue is refused with the same code and text as a bad length.
  if (aRegLen < 1 || aRegLen > 2 || aValue == nullptr) {
    return SetErrorInfo("Invalid register length", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  TbDevice& lDevice = GetGrabber().GetDevice();
  // Done once before the first frame: a byte left over from an earlier exchange would be counted
  // with the answer and break the test for exactly one byte.
  lDevice.ResetAnswerQueue(PORT);
  const UCHAR lRegisters[2] = {aRegister, aHighRegister};
  // The second byte stays 0 for a single register, so its value is at most 0xFF.
  UCHAR lBytes[2] = {0, 0};
  for (UCHAR lAt = 0; lAt < aRegLen; ++lAt) {
    const UCHAR lFrame[4] = {FRAME_START, lRegisters[lAt], READ_MARK, READ_MARK};
    // Three bytes go out here and the fourth is left to SendWaitReceive, which sends it and
    // collects the answer, so the wait belongs to the completed frame.
    for (UCHAR lByte = 0; lByte < 3; ++lByte) {
      const ULONG lSent = lDevice.SendCommand(PORT, &lFrame[lByte], 1, 0);
      if (lSent != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, lDevice, lSent);
    }
    // Larger than the one byte expected so that surplus bytes show up in lReceived; a one-byte
    // buffer would hide them.
    UCHAR lAnswer[16];
    UINT lReceived = 0;
    const ULONG lCode = tbcamlib::SendWaitReceive(lDevice, PORT, reinterpret_cast<const char*>(&lFrame[3]), 1,
                                                  READ_WAIT_MS, lAnswer, sizeof lAnswer, lReceived);
    if (lCode != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, lDevice, lCode);
    // The call can succeed with nothing received; silence is turned into a timeout here, while two
    // or more bytes count as a communication error below.
    if (lReceived == 0) return tbcamlib::CopyDeviceError(*this, lDevice, TB_RESULT_TIMEOUT);
    if (lReceived != 1) {
      return SetErrorInfo("Error communicating with camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
    }
    // *aValue is assigned after the loop, so a failure in either frame leaves the caller's
    // variable untouched.
    lBytes[lAt] = lAnswer[0];
  }
  *aValue = static_cast<USHORT>(tbcamlib::RegisterValueOf(lBytes, 2, tbcamlib::ByteOrder::LowFirst));
  Sleep(FRAME_GAP_MS);
  return TB_RESULT_OK;
}

// Writes every register from the current parameters, changed or not, in the order ReadCamera reads
// them: 28 frames. The first failure ends it, and registers written before that keep their new
// content.
ULONG TbZilpeXMXR330::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = TB_RESULT_OK;
  USHORT lRegister = 0;
  for (const Bit& lBit : CONTROL0_BITS) {
    bool lOn = false;
    if ((lResult = GetParameter(*lBit.mName, lOn)) != TB_RESULT_OK) return lResult;
    if (lOn) lRegister |= 1u << lBit.mBit;
  }
  // Starts at 1, so the tap bit stays clear unless the call reports two taps.
  UCHAR lTaps = 1;
  GetTapQuantity(lTaps);
  if (lTaps == 2) lRegister |= 1u << TWO_TAPS_BIT;
  if ((lResult = WriteCameraRegister(0x00, 0x00, 1, lRegister)) != TB_RESULT_OK) return lResult;
  // Cleared so that flags of register 0x00 do not carry over into register 0x01.
  lRegister = 0;
  for (const Bit& lBit : CONTROL1_BITS) {
    bool lOn = false;
    if ((lResult = GetParameter(*lBit.mName, lOn)) != TB_RESULT_OK) return lResult;
    if (lOn) lRegister |= 1u << lBit.mBit;
  }
  // A pixel type the image library does not know cannot name its bit size.
  LONGLONG lPixelType = 0;
  GetPixelType(lPixelType);
  // The unique_ptr owns the created type and releases it on each return below. When the factory
  // gives null, the update ends with register 0x00 already written and 0x01 not.
  const std::unique_ptr<TbPixelType> lType(TbPixelTypeFactory::CreatePixelType(lPixelType));
  if (lType == nullptr) {
    return SetErrorInfo("Invalid pixel type", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // The depth comes from the type object rather than from a list of codes, so packed and unpacked
  // ten-bit types alike set the bit.
  if (lType->GetPixelBitSize() == 10) lRegister |= 1u << TEN_BITS_BIT;
  USHORT lPattern = 0;
  GetTestPattern(lPattern);
  // Pattern 2 gives 0x40. The mask keeps a larger number from reaching bit 7 and being taken for
  // the ten-bit mark.
  lRegister |= (lPattern & 3u) << TEST_PATTERN_SHIFT;
  if ((lResult = WriteCameraRegister(0x01, 0x01, 1, lRegister)) != TB_RESULT_OK) return lResult;
  // The counterpart of lReadBytes: the UCHAR variable selects the overload matching the
  // parameter's type and widens to the 16-bit argument without loss.
  auto lWriteBytes = [&](const ByteRegister* aFirst, const ByteRegister* aLast) {
    for (const ByteRegister* lAt = aFirst; lAt != aLast; ++lAt) {
      UCHAR lValue = 0;
      ULONG lWrite = GetParameter(*lAt->mName, lValue);
      if (lWrite == TB_RESULT_OK) lWrite = WriteCameraRegister(lAt->mRegister, lAt->mRegister, 1, lValue);
      if (lWrite != TB_RESULT_OK) return lWrite;
    }
    return TB_RESULT_OK;
  };
  if ((lResult = lWriteBytes(std::begin(FIRST_BYTES), std::end(FIRST_BYTES))) != TB_RESULT_OK) return lResult;
  UCHAR lPreExposure = 0;
  USHORT lIntegration = 0;
  // Both values are fetched before anything is written because they share register 0x0B; writing
  // one alone would overwrite the other's bits.
  if ((lResult = GetParameter(sZilpexPreExposure, lPreExposure)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetParameter(sZilpexLongIntegrationTime, lIntegration)) != TB_RESULT_OK) return lResult;
  // 0x155 | (0x2A << 10) is 0xA955, sent as 0x55 to 0x0A and 0xA9 to 0x0B. The parameter ranges
  // keep the two from overlapping.
  const USHORT lPair = static_cast<USHORT>(lIntegration | (lPreExposure << PRE_EXPOSURE_SHIFT));
  if ((lResult = WriteCameraRegister(INTEGRATION_LOW, INTEGRATION_HIGH, 2, lPair)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWriteBytes(std::begin(SECOND_BYTES), std::end(SECOND_BYTES))) != TB_RESULT_OK) return lResult;
  for (const PairRegister& lChannel : CHANNELS) {
    USHORT lValue = 0;
    if ((lResult = GetParameter(*lChannel.mName, lValue)) != TB_RESULT_OK) return lResult;
    // Eight pairs, hence 16 of the 28 frames.
    if ((lResult = WriteCameraRegister(lChannel.mLow, lChannel.mLow + 1, 2, lValue)) != TB_RESULT_OK) return lResult;
  }
  UCHAR lBoot = 0;
  if ((lResult = GetParameter(sZilpexBootControl, lBoot)) != TB_RESULT_OK) return lResult;
  return WriteCameraRegister(BOOT_REGISTER, BOOT_REGISTER, 1, lBoot);
}

// The camera's registers go first; if they fail, the base class's update is not run and the caller
// gets the register error.
ULONG TbZilpeXMXR330::InternalUpdate(bool aFlag) const {
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) return lResult;
  return TbCameraLink::InternalUpdate(aFlag);
}
