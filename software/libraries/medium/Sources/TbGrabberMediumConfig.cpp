// The parameter transfer between the medium grabber (M) and its inner grabbers (G0, G1):
// SaveConfig derives both inner grabbers' shares from M's values and writes them to the
// devices, LoadConfig reads both devices and derives M from the two shares. How a value is
// divided or combined depends on "Medium Mode". Per-channel parameters are carried for
// channel 0 only.
#include <algorithm>
#include <cassert>
#include <utility>

#include "TbDevice.h"
#include "TbGrabberMedium.h"
#include "TbResultCodes.h"

namespace {

LONGLONG Value(const TbParameterRepository& aRepository, ULONG aIdentifier) {
  LONGLONG lValue = 0;
  aRepository.GetParameter(aIdentifier, lValue);
  return lValue;
}

// Writes aValue into aTarget; a failure is also recorded in aReport.
ULONG Write(TbParameterRepository& aTarget, ULONG aIdentifier, LONGLONG aValue, const TbErrorInterface& aReport) {
  const ULONG lResult = aTarget.SetParameter(aIdentifier, aValue, false);
  // LoadConfig writes into the pair itself and also reports there; the cast makes both addresses
  // those of the TbErrorInterface part, so an error is not copied onto itself.
  if (lResult != TB_RESULT_OK && static_cast<const TbErrorInterface*>(&aTarget) != &aReport) {
    aReport.SetErrorInfo(aTarget);
  }
  return lResult;
}

// How two shares become one value. Shares 3 and 5 give 3 with First, 1 with Either, 5 with Larger
// and 8 with Sum.
enum class Combine { First, Either, Larger, Sum };

LONGLONG Combined(Combine aRule, LONGLONG aFirst, LONGLONG aSecond) {
  switch (aRule) {
    case Combine::First: return aFirst;
    case Combine::Either: return (aFirst != 0 || aSecond != 0) ? 1 : 0;
    case Combine::Larger: return std::max(aFirst, aSecond);
    case Combine::Sum: return aFirst + aSecond;
  }
  return aFirst;
}

// -1 stands apart: either share at -1 gives -1.
LONGLONG CombinedKeepingMinusOne(Combine aRule, LONGLONG aFirst, LONGLONG aSecond) {
  // Tested before any arithmetic: a sum of -1 and 10 must give -1, not 9.
  if (aFirst == -1 || aSecond == -1) return -1;
  return Combined(aRule, aFirst, aSecond);
}

// Signed halving toward zero of the long parameters 39 to 42, keeping -1.
LONGLONG HalfKeepingMinusOne(LONGLONG aValue) { return aValue == -1 ? -1 : static_cast<LONG>(aValue) / 2; }

constexpr ULONG CHANNEL_0 = 0;

}  // namespace

// Works in two passes: the first gives both inner grabbers the pair's values, the second replaces
// those that "Medium Mode" divides. The mode pass must stay second, or the plain copies would
// overwrite the halves. A checked step that fails returns at once and leaves the values written so
// far in the inner grabbers.
ULONG TbGrabberMedium::SaveConfig() {
  if (!IsConnected()) return SetErrorInfo("Not connected", TB_RESULT_NOT_CONNECTED, __FILE__, __LINE__, 0);
  TbGrabber& lG0 = GetGrabber(0);
  TbGrabber& lG1 = GetGrabber(1);
  // Reads at the moment of the call, so a value changed on the way, such as the raised tap
  // quantity, is seen by the later steps.
  const auto lM = [&](ULONG aIdentifier) { return Value(*this, aIdentifier); };
  // Both inner grabbers get aValue; the first failure stops the transfer.
  const auto lBoth = [&](ULONG aIdentifier, LONGLONG aValue) {
    const ULONG lResult = Write(lG0, aIdentifier, aValue, *this);
    return lResult != TB_RESULT_OK ? lResult : Write(lG1, aIdentifier, aValue, *this);
  };
  const auto lCopy = [&](ULONG aIdentifier) { return lBoth(aIdentifier, lM(aIdentifier)); };
  const auto lEach = [&](LONGLONG aFirst, LONGLONG aSecond, ULONG aIdentifier) {
    const ULONG lResult = Write(lG0, aIdentifier, aFirst, *this);
    return lResult != TB_RESULT_OK ? lResult : Write(lG1, aIdentifier, aSecond, *this);
  };
  const bool lHas36 = HasParameter(TB_GRABBER_PARAMETER_36);
  if (lHas36) {
    assert(lG0.HasParameter(0x00000024));
    assert(lG1.HasParameter(0x00000024));
  }
  ULONG lResult = TB_RESULT_OK;
// Returns from the whole method on a failure. It expands to an if without an else, so an else
// written after it would bind to that if.
#define TB_STOPS(aStep)                          \
  if ((lResult = (aStep)) != TB_RESULT_OK) return lResult
  TB_STOPS(lCopy(TB_GRABBER_OFFSET_X));
  TB_STOPS(lCopy(TB_GRABBER_OFFSET_Y));
  TB_STOPS(lCopy(TB_GRABBER_UNDEFINED_SIZE_X));
  TB_STOPS(lCopy(TB_GRABBER_UNDEFINED_SIZE_Y));
  if (lM(TB_GRABBER_UNDEFINED_SIZE_X) == 0) TB_STOPS(lCopy(TB_GRABBER_SIZE_X));
  if (lM(TB_GRABBER_UNDEFINED_SIZE_Y) == 0) TB_STOPS(lCopy(TB_GRABBER_SIZE_Y));
  for (ULONG lIdentifier : {TB_GRABBER_DECIMATION_X, TB_GRABBER_DECIMATION_Y, TB_GRABBER_DECIMATION_BLOCK_X,
                            TB_GRABBER_DECIMATION_BLOCK_Y, TB_GRABBER_PIXEL_DEPTH}) {
    TB_STOPS(lCopy(lIdentifier));
  }
  // Each device carries half the taps; an odd count is raised first.
  if ((lM(TB_GRABBER_TAP_QUANTITY) % 2) != 0) SetParameter(TB_GRABBER_TAP_QUANTITY, lM(TB_GRABBER_TAP_QUANTITY) + 1, false);
  // A count of 3 was raised to 4 in the pair itself, so each device gets 2 and LoadConfig later
  // sums them to 4.
  TB_STOPS(lBoth(TB_GRABBER_TAP_QUANTITY, lM(TB_GRABBER_TAP_QUANTITY) / 2));
  for (ULONG lIdentifier : {TB_GRABBER_RGB_ENABLED, TB_GRABBER_INTERLACED, TB_GRABBER_NORMALIZED, TB_GRABBER_PACKED,
                            TB_GRABBER_INTERLACED_FIELD_MODE}) {
    TB_STOPS(lCopy(lIdentifier));
  }
  // The generator setting is kept in the devices, not in the pair's parameters. Device 0's value
  // counts, and device 1 is brought in line with it.
  const LONGLONG lGenerator = Value(GetDevice(0), TbDevice::ID_DATA_GENERATOR);
  TB_STOPS(Write(lG0.GetDevice(), TbDevice::ID_DATA_GENERATOR, lGenerator, *this));
  TB_STOPS(Write(lG1.GetDevice(), TbDevice::ID_DATA_GENERATOR, lGenerator, *this));
  TB_STOPS(lCopy(TB_GRABBER_LINE_SCAN + CHANNEL_0));
  // Only grabber 0 listens to the trigger line.
  if (HasParameter(TB_GRABBER_GPIO_TRIGGER + CHANNEL_0)) {
    TB_STOPS(lEach(lM(TB_GRABBER_GPIO_TRIGGER + CHANNEL_0), 0, TB_GRABBER_GPIO_TRIGGER + CHANNEL_0));
  }
  TB_STOPS(lCopy(TB_GRABBER_FRAME_SKIP + CHANNEL_0));
  if (HasParameter(TB_GRABBER_PIXEL_SHIFTING)) TB_STOPS(lCopy(TB_GRABBER_PIXEL_SHIFTING));
  TB_STOPS(lCopy(TB_GRABBER_PARAMETER_22));
  if (HasParameter(TB_GRABBER_PIXEL_INVERSION)) TB_STOPS(lCopy(TB_GRABBER_PIXEL_INVERSION));
  if (HasParameter(TB_GRABBER_AUTO_INTERNAL_RETRIGGER + CHANNEL_0)) {
    TB_STOPS(lCopy(TB_GRABBER_AUTO_INTERNAL_RETRIGGER + CHANNEL_0));
  }
  TB_STOPS(lCopy(TB_GRABBER_PIPE_COUNT + CHANNEL_0));
  if (HasParameter(TB_GRABBER_WATER_LEVEL)) TB_STOPS(lCopy(TB_GRABBER_WATER_LEVEL));
  if (HasParameter(TB_GRABBER_PORT_MAPPING) && lG0.HasParameter(TB_GRABBER_PORT_MAPPING)) {
    lG0.SetParameter(TB_GRABBER_PORT_MAPPING, lM(TB_GRABBER_PORT_MAPPING), false);
  }
  // An inner grabber has only its own mapping, so the pair's second mapping goes into the ordinary
  // identifier of grabber 1.
  if (HasParameter(TB_GRABBER_SECOND_PORT_MAPPING) && lG1.HasParameter(TB_GRABBER_PORT_MAPPING)) {
    lG1.SetParameter(TB_GRABBER_PORT_MAPPING, lM(TB_GRABBER_SECOND_PORT_MAPPING), false);
  }
  TB_STOPS(lCopy(TB_GRABBER_IMAGE_SIZE));
  // The results of these two copies are not looked at, so a failure does not end the transfer.
  lCopy(TB_GRABBER_BAD_IMAGE_PASSTHROUGH);
  lCopy(TB_GRABBER_IGNORE_MISSING_PACKETS);
  if (lHas36) {
    for (ULONG lIdentifier : {TB_GRABBER_PARAMETER_36, TB_GRABBER_PARAMETER_37, TB_GRABBER_PARAMETER_38}) {
      lCopy(lIdentifier);
    }
    for (ULONG lBase : {TB_GRABBER_TAP_FLAG_A, TB_GRABBER_TAP_FLAG_B}) {
      // With two taps each device has one, and its flag sits at lBase: flag 0 goes to grabber 0
      // and flag 1 to grabber 1. Otherwise grabber 0 gets flags 0 and 1, and grabber 1 gets 2 and
      // 3, stored there as 0 and 1.
      if (lM(TB_GRABBER_TAP_QUANTITY) == 2) {
        lEach(lM(lBase), lM(lBase + 1), lBase);
      } else {
        lEach(lM(lBase), lM(lBase + 2), lBase);
        lEach(lM(lBase + 1), lM(lBase + 3), lBase + 1);
      }
    }
  }
  const ULONG lMode = static_cast<ULONG>(lM(TB_GRABBER_MEDIUM_MODE));
  const LONGLONG lHalfSize = static_cast<ULONG>(lM(TB_GRABBER_IMAGE_SIZE)) >> 1;
  if (lMode == MODE_HALF_FRAME) {
    // The frame is cut across its height: 1024 lines give 512 to each device, while the width
    // keeps its copied value.
    TB_STOPS(lBoth(TB_GRABBER_SIZE_Y, static_cast<ULONG>(lM(TB_GRABBER_SIZE_Y)) >> 1));
    TB_STOPS(lEach(lM(TB_GRABBER_OFFSET_Y), 0, TB_GRABBER_OFFSET_Y));
    TB_STOPS(lBoth(TB_GRABBER_IMAGE_SIZE, lHalfSize));
    if (lHas36) {
      lCopy(TB_GRABBER_PARAMETER_39);
      // 40 is halved without an exception, so -1 becomes 0, while 42 keeps -1. Other values round
      // toward zero, -7 to -3.
      lBoth(TB_GRABBER_PARAMETER_40, static_cast<LONG>(lM(TB_GRABBER_PARAMETER_40)) / 2);
      lCopy(TB_GRABBER_PARAMETER_41);
      lBoth(TB_GRABBER_PARAMETER_42, HalfKeepingMinusOne(lM(TB_GRABBER_PARAMETER_42)));
    }
  } else if (lMode == MODE_HALF_LINE) {
    // Mirror image of the branch above: the width is divided, 2048 into 1024 each, and 39 and 41
    // are halved in place of 40 and 42.
    TB_STOPS(lBoth(TB_GRABBER_SIZE_X, static_cast<ULONG>(lM(TB_GRABBER_SIZE_X)) >> 1));
    TB_STOPS(lEach(lM(TB_GRABBER_OFFSET_X), 0, TB_GRABBER_OFFSET_X));
    TB_STOPS(lBoth(TB_GRABBER_IMAGE_SIZE, lHalfSize));
    if (lHas36) {
      lBoth(TB_GRABBER_PARAMETER_39, static_cast<LONG>(lM(TB_GRABBER_PARAMETER_39)) / 2);
      lCopy(TB_GRABBER_PARAMETER_40);
      lBoth(TB_GRABBER_PARAMETER_41, HalfKeepingMinusOne(lM(TB_GRABBER_PARAMETER_41)));
      lCopy(TB_GRABBER_PARAMETER_42);
    }
  } else {
    // Each device takes every other line, so both start at half the offset: 100 becomes 50 on
    // each, and 101 also becomes 50. Parameters 39 to 42 are not carried in this mode, in either
    // direction.
    TB_STOPS(lBoth(TB_GRABBER_OFFSET_Y, static_cast<ULONG>(lM(TB_GRABBER_OFFSET_Y)) >> 1));
    TB_STOPS(lBoth(TB_GRABBER_SIZE_Y, static_cast<ULONG>(lM(TB_GRABBER_SIZE_Y)) >> 1));
    TB_STOPS(lBoth(TB_GRABBER_IMAGE_SIZE, lHalfSize));
  }
#undef TB_STOPS
  // Until here the values were only set in the inner grabbers; these calls pass them on to the
  // devices.
  for (UINT lIndex : {1u, 0u}) {
    if (GetGrabber(lIndex).SaveConfig() != TB_RESULT_OK) return TakeError(GetGrabber(lIndex));
  }
  return TB_RESULT_OK;
}

// Inverse of SaveConfig. The inner grabbers read their devices first, then the shares are merged
// into the pair in a general pass and a mode pass, which corrects the sizes and offsets. "Medium
// Mode" is not taken from a device: the pair's present value decides. A rule changed here needs
// its counterpart in SaveConfig changed too, or a value no longer survives a save and a load.
ULONG TbGrabberMedium::LoadConfig() {
  if (!IsConnected()) return SetErrorInfo("Not connected", TB_RESULT_NOT_CONNECTED, __FILE__, __LINE__, 0);
  for (UINT lIndex : {1u, 0u}) {
    if (GetGrabber(lIndex).LoadConfig() != TB_RESULT_OK) return TakeError(GetGrabber(lIndex));
  }
  const TbGrabber& lG0 = GetGrabber(0);
  const TbGrabber& lG1 = GetGrabber(1);
  // M gets aRule over the two shares of aIdentifier.
  const auto lTake = [&](ULONG aIdentifier, Combine aRule) {
    return Write(*this, aIdentifier, Combined(aRule, Value(lG0, aIdentifier), Value(lG1, aIdentifier)), *this);
  };
  const auto lSumCapped = [&](ULONG aIdentifier, ULONG aMaximum) {
    const LONGLONG lSum = Value(lG0, aIdentifier) + Value(lG1, aIdentifier);
    return Write(*this, aIdentifier, std::min<LONGLONG>(lSum, aMaximum), *this);
  };
  const bool lHas36 = HasParameter(TB_GRABBER_PARAMETER_36);
  if (lHas36) {
    assert(lG0.HasParameter(0x00000024));
    assert(lG1.HasParameter(0x00000024));
  }
  ULONG lResult = TB_RESULT_OK;
#define TB_STOPS(aStep)                          \
  if ((lResult = (aStep)) != TB_RESULT_OK) return lResult
  TB_STOPS(lTake(TB_GRABBER_OFFSET_X, Combine::First));
  TB_STOPS(lTake(TB_GRABBER_OFFSET_Y, Combine::First));
  TB_STOPS(lTake(TB_GRABBER_UNDEFINED_SIZE_X, Combine::Either));
  TB_STOPS(lTake(TB_GRABBER_UNDEFINED_SIZE_Y, Combine::Either));
  // Summed in both directions for now; the mode pass puts back the one that is not divided. Half
  // frames 2048 wide give up to 4096 here, and Combine::Larger later sets 2048.
  if (Value(*this, TB_GRABBER_UNDEFINED_SIZE_X) == 0) TB_STOPS(lSumCapped(TB_GRABBER_SIZE_X, SIZE_X_MAX));
  if (Value(*this, TB_GRABBER_UNDEFINED_SIZE_Y) == 0) TB_STOPS(lSumCapped(TB_GRABBER_SIZE_Y, SIZE_Y_MAX));
  for (ULONG lIdentifier : {TB_GRABBER_DECIMATION_X, TB_GRABBER_DECIMATION_Y, TB_GRABBER_DECIMATION_BLOCK_X,
                            TB_GRABBER_DECIMATION_BLOCK_Y, TB_GRABBER_PIXEL_DEPTH}) {
    TB_STOPS(lTake(lIdentifier, Combine::Larger));
  }
  // Has to come before the tap flags, which choose their layout by this total: 2 and 2 give 4.
  TB_STOPS(lTake(TB_GRABBER_TAP_QUANTITY, Combine::Sum));
  for (ULONG lIdentifier : {TB_GRABBER_RGB_ENABLED, TB_GRABBER_INTERLACED, TB_GRABBER_NORMALIZED, TB_GRABBER_PACKED}) {
    TB_STOPS(lTake(lIdentifier, Combine::Either));
  }
  TB_STOPS(lTake(TB_GRABBER_INTERLACED_FIELD_MODE, Combine::Larger));
  const LONGLONG lGenerator = Combined(Combine::Either, Value(lG0.GetDevice(), TbDevice::ID_DATA_GENERATOR),
                                       Value(lG1.GetDevice(), TbDevice::ID_DATA_GENERATOR));
  TB_STOPS(Write(GetDevice(0), TbDevice::ID_DATA_GENERATOR, lGenerator, *this));
  TB_STOPS(lTake(TB_GRABBER_LINE_SCAN + CHANNEL_0, Combine::Either));
  if (HasParameter(TB_GRABBER_GPIO_TRIGGER + CHANNEL_0)) TB_STOPS(lTake(TB_GRABBER_GPIO_TRIGGER + CHANNEL_0, Combine::First));
  TB_STOPS(lTake(TB_GRABBER_FRAME_SKIP + CHANNEL_0, Combine::Larger));
  // Each grabber was given half the size, so 500 and 500 give 1000. An odd 1001 also comes back as
  // 1000.
  TB_STOPS(lTake(TB_GRABBER_IMAGE_SIZE, Combine::Sum));
  if (HasParameter(TB_GRABBER_AUTO_INTERNAL_RETRIGGER + CHANNEL_0)) {
    TB_STOPS(lTake(TB_GRABBER_AUTO_INTERNAL_RETRIGGER + CHANNEL_0, Combine::Either));
  }
  TB_STOPS(lTake(TB_GRABBER_PIPE_COUNT + CHANNEL_0, Combine::Larger));
  if (HasParameter(TB_GRABBER_WATER_LEVEL)) TB_STOPS(lTake(TB_GRABBER_WATER_LEVEL, Combine::Larger));
  TB_STOPS(lTake(TB_GRABBER_PARAMETER_22, Combine::Larger));
  if (HasParameter(TB_GRABBER_PIXEL_SHIFTING)) TB_STOPS(lTake(TB_GRABBER_PIXEL_SHIFTING, Combine::Larger));
  if (HasParameter(TB_GRABBER_PIXEL_INVERSION)) TB_STOPS(lTake(TB_GRABBER_PIXEL_INVERSION, Combine::Either));
  if (HasParameter(TB_GRABBER_PORT_MAPPING)) {
    SetParameter(TB_GRABBER_PORT_MAPPING,
                 lG0.HasParameter(TB_GRABBER_PORT_MAPPING) ? Value(lG0, TB_GRABBER_PORT_MAPPING) : 0, false);
  }
  if (HasParameter(TB_GRABBER_SECOND_PORT_MAPPING)) {
    SetParameter(TB_GRABBER_SECOND_PORT_MAPPING,
                 lG1.HasParameter(TB_GRABBER_PORT_MAPPING) ? Value(lG1, TB_GRABBER_PORT_MAPPING) : 0, false);
  }
  lTake(TB_GRABBER_BAD_IMAGE_PASSTHROUGH, Combine::Either);
  lTake(TB_GRABBER_IGNORE_MISSING_PACKETS, Combine::Either);
  if (lHas36) {
    for (ULONG lIdentifier : {TB_GRABBER_PARAMETER_36, TB_GRABBER_PARAMETER_37, TB_GRABBER_PARAMETER_38}) {
      lTake(lIdentifier, Combine::Either);
    }
    for (ULONG lBase : {TB_GRABBER_TAP_FLAG_A, TB_GRABBER_TAP_FLAG_B}) {
      // Undoes the split of SaveConfig: grabber 1's flags 0 and 1 become the pair's 2 and 3, or,
      // with two taps, its flag 0 becomes the pair's 1.
      if (Value(*this, TB_GRABBER_TAP_QUANTITY) == 2) {
        Write(*this, lBase, Value(lG0, lBase), *this);
        Write(*this, lBase + 1, Value(lG1, lBase), *this);
      } else {
        Write(*this, lBase, Value(lG0, lBase), *this);
        Write(*this, lBase + 1, Value(lG0, lBase + 1), *this);
        Write(*this, lBase + 2, Value(lG1, lBase), *this);
        Write(*this, lBase + 3, Value(lG1, lBase + 1), *this);
      }
    }
  }
  // One rule each for 39 to 42, chosen by the mode: values SaveConfig halved are summed, copied
  // ones take the larger. Only 41 and 42 treat -1 apart.
  const auto lLongs = [&](Combine a39, Combine a40, Combine a41, Combine a42) {
    if (!lHas36) return;
    lTake(TB_GRABBER_PARAMETER_39, a39);
    lTake(TB_GRABBER_PARAMETER_40, a40);
    for (const auto& lRule : {std::pair{TB_GRABBER_PARAMETER_41, a41}, std::pair{TB_GRABBER_PARAMETER_42, a42}}) {
      Write(*this, lRule.first,
            CombinedKeepingMinusOne(lRule.second, Value(lG0, lRule.first), Value(lG1, lRule.first)), *this);
    }
  };
  const ULONG lMode = static_cast<ULONG>(Value(*this, TB_GRABBER_MEDIUM_MODE));
  if (lMode == MODE_HALF_FRAME) {
    TB_STOPS(lTake(TB_GRABBER_SIZE_X, Combine::Larger));
    TB_STOPS(lTake(TB_GRABBER_OFFSET_X, Combine::Larger));
    // The image is both halves high: the sum, not grabber 0's height alone.
    TB_STOPS(lSumCapped(TB_GRABBER_SIZE_Y, SIZE_Y_MAX));
    TB_STOPS(lTake(TB_GRABBER_OFFSET_Y, Combine::First));
    lLongs(Combine::Larger, Combine::Sum, Combine::Larger, Combine::Sum);
  } else if (lMode == MODE_HALF_LINE) {
    // Both devices carry the full height here, so two shares of 1024 give 1024 and not the 2048 of
    // the general pass.
    TB_STOPS(lTake(TB_GRABBER_SIZE_Y, Combine::Larger));
    TB_STOPS(lTake(TB_GRABBER_OFFSET_Y, Combine::Larger));
    TB_STOPS(lSumCapped(TB_GRABBER_SIZE_X, SIZE_X_MAX));
    TB_STOPS(lTake(TB_GRABBER_OFFSET_X, Combine::First));
    lLongs(Combine::Sum, Combine::Larger, Combine::Sum, Combine::Larger);
  } else {
    // The height needs no step here: the sum from the general pass already counts the lines of
    // both devices.
    TB_STOPS(lTake(TB_GRABBER_SIZE_X, Combine::Larger));
    TB_STOPS(lTake(TB_GRABBER_OFFSET_X, Combine::Larger));
    // Each device's offset counts its own lines, every other line of the image.
    TB_STOPS(Write(*this, TB_GRABBER_OFFSET_Y, 2 * Value(lG0, TB_GRABBER_OFFSET_Y), *this));
  }
#undef TB_STOPS
  return TB_RESULT_OK;
}
