// The Osprey 2K and 4K: registration, limits, the four own parameters and the update.
#include "TbFairchildOsprey.h"

#include <algorithm>
#include <iterator>

#include "TbAnswerReader.h"
#include "TbDevice.h"
#include "TbFairchildProtocol.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"

// Parameter names, then the creators: the creators register with the names constructed.
const TbString sOspreyTDIStages("TDI Stages");
const TbString sOspreyLEDColour("LED Colour");
const TbString sOspreyExSyncMode("ExSync Mode");
const TbString sOspreyCorrectionMode("Correction Mode");

namespace {

// Both models share one class and differ only in their limits. The function's address is captured
// rather than its result, so the limits are built anew for each camera and not while the library's
// static objects are being constructed.
TbModelCreator<>::Make MakeOsprey(TbCameraLimits (*aLimits)()) {
  return [aLimits](TbGrabber* aGrabber) -> TbCameraInterface* {
    // The constructor takes the grabber by reference, so a null pointer has to be turned away
    // before it is dereferenced.
    if (aGrabber == nullptr) return nullptr;
    return new (__FILE__, __LINE__) TbFairchildOsprey(*aGrabber, aLimits());
  };
}

const TbModelCreator<> sOsprey2KCreator("Fairchild Osprey - 2K", tbfairchild::VENDOR,
                                        MakeOsprey(&TbFairchildOsprey::Limits2K));
const TbModelCreator<> sOsprey4KCreator("Fairchild Osprey - 4K", tbfairchild::VENDOR,
                                        MakeOsprey(&TbFairchildOsprey::Limits4K));

// The camera counts its channels 0 to 3, while the gain and offset settings here are numbered 1 to
// 4. Every loop over the channels has to convert between the two.
constexpr USHORT CHANNELS = 4;
constexpr LONG DEFAULT_GAIN = 400;
constexpr LONG DEFAULT_OFFSET = 64;

}  // namespace

TbCameraLimits TbFairchildOsprey::Limits2K() {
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
  // Equal lower and upper limits pin a setting to a single value, here no decimation. The tap
  // quantity, black level and digital shift below are pinned the same way.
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
  lLimits.mMaxOffset = 255;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  // The position in the list is the synchronisation mode, so modes 0 and 2 are allowed. These are
  // the two that SyncModeCode can translate; allowing another needs a code there too.
  const ULONG lModes[] = {1, 0, 1, 0, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  // The exposure time is pinned to 1, and LocalUpdate sends no exposure command.
  lLimits.mMinExposureTime = lLimits.mMaxExposureTime = 1;
  lLimits.mMinFrameRate = 25.0;
  lLimits.mMaxFrameRate = 45000.0;
  lLimits.mTestPatternCount = 7;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  // Clearing first makes the list hold exactly the six types added below.
  lLimits.ClearPixelTypes();
  // The codes follow a pattern: the low digit is 2 for 10 bits and 3 for 12 bits, 0x100000 marks
  // the normalized form and 0x400000 the packed one. The last argument repeats the two taps of the
  // name.
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 2 taps"), 0x10002, 2);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 2 taps"), 0x110002, 2);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 2 taps"), 0x410002, 2);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12, 2 taps (Use 10-bit instead)"), 0x10003, 2);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12 Normalized, 2 taps (Use 10-bit instead)"), 0x110003, 2);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 12, 2 taps (Use 10-bit instead)"), 0x410003, 2);
  return lLimits;
}

// Starts from the 2K limits and replaces three values, so a change to Limits2K reaches the 4K
// model as well unless it touches one of these.
TbCameraLimits TbFairchildOsprey::Limits4K() {
  TbCameraLimits lLimits = Limits2K();
  lLimits.mMaxSizeX = 4096;
  lLimits.mMaxOffsetX = 4094;
  lLimits.mMaxFrameRate = 23800.0;
  return lLimits;
}

// Declares the own parameters and the channel ranges first, then stores defaults in them, and
// opens the port last. Nothing is read from the camera: the stored defaults are what the first
// update sends.
TbFairchildOsprey::TbFairchildOsprey(TbGrabber& aGrabber, const TbCameraLimits& aLimits)
    : TbCameraLink(&aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, false, true, false, true) {
  SetModelFlag(true);
  AddParameter(sOspreyTDIStages, TB_PARAMETER_UCHAR, LONGLONG{1}, LONGLONG{5}, DEFAULT_AUTOMATIC_ID, LONGLONG{0});
  AddParameter(sOspreyLEDColour, TB_PARAMETER_UCHAR, LONGLONG{0}, LONGLONG{3}, DEFAULT_AUTOMATIC_ID, LONGLONG{0});
  AddParameter(sOspreyExSyncMode, TB_PARAMETER_UCHAR, LONGLONG{0}, LONGLONG{2}, DEFAULT_AUTOMATIC_ID, LONGLONG{0});
  AddParameter(sOspreyCorrectionMode, TB_PARAMETER_UCHAR, LONGLONG{1}, LONGLONG{6}, DEFAULT_AUTOMATIC_ID,
               LONGLONG{0});
  static const char* const GAINS[CHANNELS] = {"Channel 0 Gain", "Channel 1 Gain", "Channel 2 Gain", "Channel 3 Gain"};
  static const char* const OFFSETS[CHANNELS] = {"Channel 0 Offset", "Channel 1 Offset", "Channel 2 Offset",
                                                "Channel 3 Offset"};
  // The setting's number is one above the channel in its name: setting 1 is "Channel 0 Gain".
  for (USHORT lChannel = 0; lChannel < CHANNELS; ++lChannel) {
    DescribeGain(lChannel + 1, TbString(GAINS[lChannel]), 0, 1023);
    DescribeOffset(lChannel + 1, TbString(OFFSETS[lChannel]), 0, 255);
  }
  SetParameter(sOspreyTDIStages, UCHAR{5}, false);
  SetParameter(sOspreyLEDColour, UCHAR{0}, false);
  SetParameter(sOspreyExSyncMode, UCHAR{0}, false);
  SetParameter(sOspreyCorrectionMode, UCHAR{5}, false);
  // The camera's own defaults go to the four channels the update sends (channel 0 is none).
  for (USHORT lChannel = 1; lChannel <= CHANNELS; ++lChannel) {
    SetGain(lChannel, DEFAULT_GAIN);
    SetOffset(lChannel, DEFAULT_OFFSET);
  }
  SetImageType(0);
  SetSynchronizationMode(0);
  // Taken from the limits passed in, so the same line gives 2048 on the 2K and 4096 on the 4K
  // model.
  SetSizeX(GetLimits().mMaxSizeX);
  // 8000 lies within the range of both models, whose upper limits are 45000 and 23800.
  SetFrameRate(8000.0);
  // This is "Grayscale 10 Normalized, 2 taps" from the list in Limits2K.
  SetPixelType(0x110002);
  // The result is not looked at here, because LocalUpdate opens the port again and reports a
  // failure then. A multicast slave leaves the port alone.
  if (!GetGrabber().IsMulticastSlave()) tbfairchild::OpenPort(*this);
  // Drops whatever error the steps above recorded, so a new camera starts with none.
  ClearErrorInfo();
}

TbFairchildOsprey::~TbFairchildOsprey() = default;

// Sends the stored settings one by one and stops at the first failure, leaving the commands before
// it in effect on the camera. A full run is 14 commands of two lines each; with the 50 ms pause
// after every line it blocks for at least 1.4 seconds.
ULONG TbFairchildOsprey::LocalUpdate(bool) const {
  // A slave sends nothing but reports success, so that InternalUpdate still goes on to the base
  // class.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = tbfairchild::OpenPort(*this);
  // OpenPort hands back the bare device code, so the device's error is copied to the camera here.
  // The send functions below do that themselves.
  if (lResult != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, GetGrabber().GetDevice(), lResult);
  ULONG lMode = 0;
  UCHAR lExSync = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetParameter(sOspreyExSyncMode, lExSync)) != TB_RESULT_OK) return lResult;
  // The ExSync mode matters only in synchronisation mode 2: with ExSync mode 1 the code sent is 3.
  // In mode 0 the code is 1 whatever the parameter holds.
  if ((lResult = tbfairchild::SendCommandWithValue(*this, "SSM", tbfairchild::SyncModeCode(lMode, lExSync))) != 0) {
    return lResult;
  }
  double lRate = 0.0;
  if ((lResult = GetFrameRate(lRate)) != TB_RESULT_OK) return lResult;
  // The fraction is cut off, not rounded: 8000.9 goes out as 8000.
  if ((lResult = tbfairchild::SendCommandWithValue(*this, "SLR", static_cast<int>(lRate))) != 0) return lResult;
  const std::pair<const TbString*, const char*> lOwn[] = {
      {&sOspreyCorrectionMode, "SCM"}, {&sOspreyTDIStages, "TDI"}, {&sOspreyLEDColour, "LED"}};
  for (const auto& [lName, lCommand] : lOwn) {
    UCHAR lValue = 0;
    if ((lResult = GetParameter(*lName, lValue)) != TB_RESULT_OK) return lResult;
    if ((lResult = tbfairchild::SendCommandWithValue(*this, lCommand, lValue)) != TB_RESULT_OK) return lResult;
  }
  // The setting is read with the number from 1, the command carries the channel from 0: the
  // default gain of the first channel goes out as "SGN" with "0 400".
  for (USHORT lChannel = 0; lChannel < CHANNELS; ++lChannel) {
    SHORT lValue = 0;
    if ((lResult = GetGain(lChannel + 1, lValue)) != TB_RESULT_OK) return lResult;
    if ((lResult = tbfairchild::SendCommandWithValues(*this, "SGN", lChannel, lValue)) != TB_RESULT_OK) return lResult;
    if ((lResult = GetOffset(lChannel + 1, lValue)) != TB_RESULT_OK) return lResult;
    if ((lResult = tbfairchild::SendCommandWithValues(*this, "SON", lChannel, lValue)) != TB_RESULT_OK) return lResult;
  }
  USHORT lPattern = 0;
  if ((lResult = GetTestPattern(lPattern)) != TB_RESULT_OK) return lResult;
  return tbfairchild::SendCommandWithValue(*this, "STP", lPattern);
}

// The camera's own settings go first; if one fails, the base class's update is not run.
ULONG TbFairchildOsprey::InternalUpdate(bool aFlag) const {
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) return lResult;
  return TbCameraLink::InternalUpdate(aFlag);
}

// Only the command is sent. The settings stored here stay as they are, and the next update sends
// them again.
ULONG TbFairchildOsprey::ResetCamera() { return tbfairchild::SendReset(*this); }
