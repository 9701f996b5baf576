// The Kelvane: registration, limits, the device set-up, the constructor with its read-back of
// the dump, the eight settings and their access by name, and the camera update.
#include "TbVolmoKelvane.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "TbDevice.h"
#include "TbDeviceExtension.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbParameterTypes.h"
#include "TbResultCodes.h"
#include "TbStartingLimits.h"
#include "TbVolmoVendor.h"
#include "Win32Error.h"

using tbvolmo::PORT;

namespace {

// Constructing this object during static initialization is what registers the model; nothing else
// in the file refers to it.
const TbModelCreator<> sKelvaneCreator("Volmo Kelvane", VOLMO_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbVolmoKelvane(aGrabber);
});

// These strings serve both as parameter names and, through sSettings, as the XML tags of the saved
// settings. Changing one makes files saved under the old tag fail to load.
const TbString sKeyFVALPreTrigger("fval_pre_trigger");
const TbString sKeyFVALPostTrigger("fval_post_trigger");
const TbString sKeyLVALPreTrigger("lval_pre_trigger");
const TbString sKeyLVALPostTrigger("lval_post_trigger");
const TbString sKeyProcessorConfiguration("processor_configuration");
const TbString sKeySmearMode("smear_mode");
const TbString sKeyPixelResetEdge("pixel_reset_edge");
const TbString sKeySyncEdge("sync_edge");

constexpr ULONG ANSWER_MS = 10000;
// Pixel types are told apart by their low 20 bits: masked with PIXEL_BASE_BITS, 0x1410002 becomes
// 0x10002 and 0x1010001 becomes 0x10001.
constexpr LONGLONG PIXEL_8_BIT = 0x1010001;
constexpr LONGLONG PIXEL_PACKED_10_BIT = 0x1410002;
constexpr LONGLONG PIXEL_BASE_BITS = 0xFFFFF;
constexpr const char* LOOK_UP_PROGRAM = "Q4=I7\r\nQ5=1\r\n";
constexpr USHORT PULSE_DELAY = 0xFFFF;
constexpr USHORT PULSE_WIDTH = 0xFFFF;
constexpr UCHAR PULSE_GRANULARITY = 0x20;

// Begins with the library's starting limits and overrides what differs for this model. Where
// minimum and maximum are set equal, as with the width of 1024, the value is fixed.
TbCameraLimits KelvaneLimits() {
  const TbCameraLimits lDefaults;
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  lLimits.mMinSizeX = lLimits.mMaxSizeX = 1024;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 48;
  lLimits.mMinOffsetX = lLimits.mMaxOffsetX = 0;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 47;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 2;
  lLimits.mGainQuantity = 2;
  // Gain is held in tenths of a decibel, so this range is -10.0 to 10.0 dB; LocalUpdate divides by
  // ten before sending.
  lLimits.mMinGain = -100;
  lLimits.mMaxGain = 100;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 1023;
  // The digital shift range is taken from a default-constructed limits object, replacing whatever
  // StartingLimits put there.
  lLimits.mMinDigitalShift = lDefaults.mMinDigitalShift;
  lLimits.mMaxDigitalShift = lDefaults.mMaxDigitalShift;
  // All modes are switched off first so that only mode 2 remains, the one the constructor selects.
  for (ULONG& lMode : lLimits.mSupportedSyncModes) lMode = 0;
  lLimits.mSupportedSyncModes[2] = 1;
  lLimits.mMinExposureTime = 0;
  lLimits.mMaxExposureTime = 268435455;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.mTestPatternCount = 2;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8-bit, 2 taps"), PIXEL_8_BIT, 2);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, Packed, 2 taps"), PIXEL_PACKED_10_BIT, 2);
  return lLimits;
}

// The frame size command's line count for a frame of aLines.
unsigned FrameSizeOf(ULONG aLines) {
  // Rounds up to the first size that holds the frame: 20 lines or fewer give 20, 21 gives 24, and
  // from 33 on the answer is 48, the largest height the limits allow.
  for (const unsigned lSize : {20u, 24u, 28u, 32u}) {
    if (aLines <= lSize) return lSize;
  }
  return 48;
}

}  // namespace

// One row per setting: key, member, highest value and refusal text; the lowest value is 0 because
// the members are unsigned. The numbered setters pick rows by position, so the order here must
// match their indices 0 to 7. Rows hold the addresses of the keys, not copies.
const TbVolmoKelvane::Setting TbVolmoKelvane::sSettings[8] = {
    {&sKeyFVALPreTrigger, &TbVolmoKelvane::mFVALPreTrigger, 1, "FVAL Pre trigger must be 0 or 1."},
    {&sKeyFVALPostTrigger, &TbVolmoKelvane::mFVALPostTrigger, 2, "FVAL post trigger must be from 0 to 2."},
    {&sKeyLVALPreTrigger, &TbVolmoKelvane::mLVALPreTrigger, 12, "LVAL pre trigger must be from 0 to 12."},
    {&sKeyLVALPostTrigger, &TbVolmoKelvane::mLVALPostTrigger, 2, "LVAL post trigger must be from 0 to 2."},
    {&sKeyProcessorConfiguration, &TbVolmoKelvane::mProcessorConfiguration, 1,
     "Processor configuration must be from 0 or 1."},
    {&sKeySmearMode, &TbVolmoKelvane::mSmearMode, 1, "Smear Mode must be from 0 or 1."},
    {&sKeyPixelResetEdge, &TbVolmoKelvane::mPixelResetEdge, 1, "Pixel reset edge must be from 0 or 1."},
    {&sKeySyncEdge, &TbVolmoKelvane::mSyncEdge, 1, "Sync edge must be from 0 or 1."},
};

// Sets defaults first and then lets the camera's dump overwrite them. The smear mode is not among
// the values ReadCamera takes, so it stays 0 until someone sets it.
TbVolmoKelvane::TbVolmoKelvane(TbGrabber* aGrabber)
    : TbVolmoCamera(aGrabber, KelvaneLimits()),
      mFVALPreTrigger(0),
      mFVALPostTrigger(0),
      mLVALPreTrigger(0),
      mLVALPostTrigger(0),
      mProcessorConfiguration(0),
      mSmearMode(0),
      mPixelResetEdge(0),
      mSyncEdge(1),
      mPage(nullptr) {
  // A constructor cannot return a code, so a failure stays in the error info for the creator to
  // query. The same holds for the early return after ReadCamera.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  // Makes the eight names known as parameters; their values live in the members, which
  // SetParameter and GetParameter use directly.
  for (const Setting& lSetting : sSettings) {
    AddParameter(*lSetting.mKey, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  }
  SetSynchronizationMode(2);
  SetImageType(1);
  SetPixelType(PIXEL_8_BIT);
  SetTapQuantity(2);
  ProgramDevice();
  // A multicast slave must not talk to the camera, so it keeps the defaults and still counts as
  // constructed.
  if (!GetGrabber().IsMulticastSlave() && ReadCamera() != TB_RESULT_OK) return;
  // Reached only when the read-back succeeded or was skipped; wipes errors that earlier calls with
  // ignored results may have left.
  ClearErrorInfo();
}

TbVolmoKelvane::~TbVolmoKelvane() = default;

void TbVolmoKelvane::ProgramDevice() {
  // The camera's sync follows input 7 on Q4, its pixel reset stays high on Q5; the device's
  // blocks are set only where it has them (a device without them would refuse the call).
  TbDevice& lDevice = GetGrabber().GetDevice();
  if (lDevice.HasExtension(TbDeviceExtension::TYPE_GPIO_LOOK_UP_TABLE)) {
    lDevice.SetGPIOLookUpTable(TbString(LOOK_UP_PROGRAM));
  }
  if (lDevice.HasExtension(TbDeviceExtension::TYPE_PULSE_GENERATOR)) {
    lDevice.SetPulseGenerator(0, PULSE_DELAY, PULSE_WIDTH, PULSE_GRANULARITY, true, 0);
  }
}

// The one range check for settings coming from callers, parameters by name, XML files and the
// dump. A refused value leaves the member as it was: for the LVAL pre trigger 12 is stored, 13 is
// refused. Only memory changes here; the camera learns of it in LocalUpdate.
ULONG TbVolmoKelvane::Store(const Setting& aSetting, UCHAR aValue) {
  if (aValue > aSetting.mMaximum) {
    return SetErrorInfo(aSetting.mRefusal, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  this->*aSetting.mMember = aValue;
  return TB_RESULT_OK;
}

ULONG TbVolmoKelvane::SetFVALPreTrigger(UCHAR aValue) { return Store(sSettings[0], aValue); }
ULONG TbVolmoKelvane::SetFVALPostTrigger(UCHAR aValue) { return Store(sSettings[1], aValue); }
ULONG TbVolmoKelvane::SetLVALPreTrigger(UCHAR aValue) { return Store(sSettings[2], aValue); }
ULONG TbVolmoKelvane::SetLVALPostTrigger(UCHAR aValue) { return Store(sSettings[3], aValue); }
ULONG TbVolmoKelvane::SetProcessorConfiguration(UCHAR aValue) { return Store(sSettings[4], aValue); }
ULONG TbVolmoKelvane::SetSmearMode(UCHAR aValue) { return Store(sSettings[5], aValue); }
ULONG TbVolmoKelvane::SetPixelResetEdge(UCHAR aValue) { return Store(sSettings[6], aValue); }
ULONG TbVolmoKelvane::SetSyncEdge(UCHAR aValue) { return Store(sSettings[7], aValue); }

// Generates getters that copy a member and cannot fail, which is why LocalUpdate ignores the
// result of GetProcessorConfiguration.
#define TB_KELVANE_GETTER(aName, aMember)                     \
  ULONG TbVolmoKelvane::aName(UCHAR& aValue) const {          \
    aValue = aMember;                                         \
    return TB_RESULT_OK;                                      \
  }
TB_KELVANE_GETTER(GetFVALPreTrigger, mFVALPreTrigger)
TB_KELVANE_GETTER(GetFVALPostTrigger, mFVALPostTrigger)
TB_KELVANE_GETTER(GetLVALPreTrigger, mLVALPreTrigger)
TB_KELVANE_GETTER(GetLVALPostTrigger, mLVALPostTrigger)
TB_KELVANE_GETTER(GetProcessorConfiguration, mProcessorConfiguration)
TB_KELVANE_GETTER(GetSmearMode, mSmearMode)
TB_KELVANE_GETTER(GetPixelResetEdge, mPixelResetEdge)
TB_KELVANE_GETTER(GetSyncEdge, mSyncEdge)
#undef TB_KELVANE_GETTER

ULONG TbVolmoKelvane::SetParameter(const TbString& aName, UCHAR aValue) {
  // The members are the settings: the repository entry of the name is never what a get reads.
  for (const Setting& lSetting : sSettings) {
    if (aName == *lSetting.mKey) return Store(lSetting, aValue);
  }
  // Names outside the table belong to the base class.
  return TbVolmoCamera::SetParameter(aName, aValue);
}

// Mirrors SetParameter, so a value read by name is the one the setters, the dump or a loaded file
// last stored.
ULONG TbVolmoKelvane::GetParameter(const TbString& aName, UCHAR& aValue) const {
  for (const Setting& lSetting : sSettings) {
    if (aName == *lSetting.mKey) {
      aValue = this->*lSetting.mMember;
      return TB_RESULT_OK;
    }
  }
  return TbVolmoCamera::GetParameter(aName, aValue);
}

// Requests the camera's text dump and picks settings out of it by label. It stops at the first
// label that is missing, unreadable or refused, and the settings taken before that point stay
// changed.
ULONG TbVolmoKelvane::ReadCamera() {
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ConfigPort(PORT, tbvolmo::LINE);
  // Emptied before the command goes out, so that leftover bytes are not mistaken for the start of
  // the dump.
  lDevice.ResetAnswerQueue(PORT);
  // The length 4 counts the three letters and the carriage return, not the terminating null.
  lDevice.SendCommand(PORT, "gcp\r", 4, 0);
  TbString lDump;
  ULONG lResult = ReadAnswer(lDump, ANSWER_MS, false);
  if (lResult != TB_RESULT_OK) return lResult;
  const auto lInvalid = [this] {
    return SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, GetLastError());
  };
  TbString lValue;
  // Each search overwrites the shared lValue, so a value has to be parsed before the next label is
  // looked up.
  const auto lFind = [&](const char* aKey) {
    return tbvolmo::GetAnswerValue(lDump, TbString(aKey), lValue) == TB_RESULT_OK;
  };
  // A setter's refusal ends the reading with its own code.
  const auto lTake = [&](ULONG aResult) {
    lResult = aResult;
    return aResult == TB_RESULT_OK;
  };
  double lGains[4] = {};
  // All four numbers must be present although only the first two taps are stored. A space in a
  // scanf format matches any run of white space, so the column widths of the dump do not matter.
  if (!lFind("Analog Gain (dB)") ||
      std::sscanf(lValue.c_str_ascii(), "%lf    %lf    %lf    %lf", &lGains[0], &lGains[1], &lGains[2], &lGains[3]) != 4) {
    return lInvalid();
  }
  if (!lTake(SetGain(sAnalogGain1Index, tbvolmo::GainTenths(lGains[0]))) ||
      !lTake(SetGain(sAnalogGain2Index, tbvolmo::GainTenths(lGains[1])))) {
    return lResult;
  }
  // Same rule as for the gains: four numbers required, two used.
  int lOffsets[4] = {};
  if (!lFind("Analog Offset") ||
      std::sscanf(lValue.c_str_ascii(), "%d     %d     %d     %d", &lOffsets[0], &lOffsets[1], &lOffsets[2],
                  &lOffsets[3]) != 4) {
    return lInvalid();
  }
  if (!lTake(SetOffset(sAnalogOffset1Index, lOffsets[0])) || !lTake(SetOffset(sAnalogOffset2Index, lOffsets[1]))) {
    return lResult;
  }
  if (!lFind("Video Mode")) return lInvalid();
  // The comparison is exact and case-sensitive; any other text counts as normal video, 0.
  if (!lTake(SetTestPattern(std::strcmp(lValue.c_str_ascii(), "test pattern") == 0 ? 1 : 0))) return lResult;
  unsigned lNumber = 0;
  if (!lFind("Data Mode") || std::sscanf(lValue.c_str_ascii(), "%u", &lNumber) != 1) return lInvalid();
  // Bit 0 is the ten-bit form, bit 1 the dual processor.
  const bool lKnown = lNumber <= 3;
  // Data mode 3 gives dual processor with packed ten-bit pixels, 2 gives dual with 8-bit. A number
  // above 3 falls back to single and 8-bit. The member is written without Store because the result
  // can only be 0 or 1.
  mProcessorConfiguration = lKnown && (lNumber & 2) != 0 ? 1 : 0;
  if (!lTake(SetPixelType(lKnown && (lNumber & 1) != 0 ? PIXEL_PACKED_10_BIT : PIXEL_8_BIT))) return lResult;
  if (!lFind("Frame Size") || std::sscanf(lValue.c_str_ascii(), "%u", &lNumber) != 1) return lInvalid();
  if (!lTake(SetSizeY(lNumber))) return lResult;
  int lPre = 0;
  int lPost = 0;
  if (!lFind("LVAL PRE & POST Trigger") || std::sscanf(lValue.c_str_ascii(), "%d %d", &lPre, &lPost) != 2) {
    return lInvalid();
  }
  // Store does the range check after the cast: a -1 in the dump becomes 255 and is refused.
  if (!lTake(SetLVALPreTrigger(static_cast<UCHAR>(lPre))) || !lTake(SetLVALPostTrigger(static_cast<UCHAR>(lPost)))) {
    return lResult;
  }
  if (!lFind("FVAL PRE & POST Trigger") || std::sscanf(lValue.c_str_ascii(), "%d %d", &lPre, &lPost) != 2) {
    return lInvalid();
  }
  if (!lTake(SetFVALPreTrigger(static_cast<UCHAR>(lPre))) || !lTake(SetFVALPostTrigger(static_cast<UCHAR>(lPost)))) {
    return lResult;
  }
  if (!lFind("PRIN Active Edge (Int. Start)")) return lInvalid();
  // Exactly "RISING EDGE" stores 1; any other text stores 0, the falling edge. The SYNC edge below
  // follows the same rule.
  if (!lTake(SetPixelResetEdge(std::strcmp(lValue.c_str_ascii(), "RISING EDGE") == 0 ? 1 : 0))) return lResult;
  if (!lFind("SYNC Active Edge")) return lInvalid();
  if (!lTake(SetSyncEdge(std::strcmp(lValue.c_str_ascii(), "RISING EDGE") == 0 ? 1 : 0))) return lResult;
  return TB_RESULT_OK;
}

// Sends the complete set of settings, not just changed ones, and stops at the first command that
// fails; the commands before it have then already gone out. A multicast slave sends nothing and
// reports success.
ULONG TbVolmoKelvane::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbDevice& lDevice = GetGrabber().GetDevice();
  ULONG lResult = lDevice.ResetAnswerQueue(PORT);
  if (lResult != TB_RESULT_OK) return lResult;
  LONGLONG lPixelType = 0;
  if ((lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  UCHAR lProcessor = 0;
  GetProcessorConfiguration(lProcessor);
  // The Kelvane's answers are taken as they come: their status is not tested.
  constexpr bool UNCHECKED = true;
  // The inverse of the decoding in ReadCamera: packed ten-bit adds 1 and the dual processor adds
  // 2, so both together send "sdm 3".
  const ULONG lDataMode = ((lPixelType & PIXEL_BASE_BITS) == (PIXEL_PACKED_10_BIT & PIXEL_BASE_BITS) ? 1u : 0u) +
                          (lProcessor != 0 ? 2u : 0u);
  if ((lResult = Command(UNCHECKED, "sdm %lu\r", static_cast<unsigned long>(lDataMode))) != TB_RESULT_OK) return lResult;
  // The tap number doubles as the index for GetGain and GetOffset and as the command's first
  // argument. A stored gain of 15 on tap 1 goes out as "sg 1 1.500000".
  for (USHORT lTap = 1; lTap <= 2; ++lTap) {
    SHORT lGain = 0;
    SHORT lOffset = 0;
    if ((lResult = GetGain(lTap, lGain)) != TB_RESULT_OK ||
        (lResult = Command(UNCHECKED, "sg %u %f\r", unsigned{lTap}, lGain / 10.0)) != TB_RESULT_OK ||
        (lResult = GetOffset(lTap, lOffset)) != TB_RESULT_OK ||
        (lResult = Command(UNCHECKED, "sao %u %d\r", unsigned{lTap}, int{lOffset})) != TB_RESULT_OK) {
      return lResult;
    }
  }
  USHORT lVideoMode = 0;
  USHORT lLines = 0;
  // The || chain fixes the order and ends at the first failure, leaving its code in lResult. The
  // frame size is rounded up on the way, so a height of 30 sends "sfs 32" while the stored height
  // stays 30.
  if ((lResult = GetTestPattern(lVideoMode)) != TB_RESULT_OK ||
      (lResult = Command(UNCHECKED, "svm %u\r", unsigned{lVideoMode})) != TB_RESULT_OK ||
      (lResult = GetSizeY(lLines)) != TB_RESULT_OK ||
      (lResult = Command(UNCHECKED, "sfs %u\r", FrameSizeOf(lLines))) != TB_RESULT_OK ||
      (lResult = Command(UNCHECKED, "sft %d %d\r", int{mFVALPreTrigger}, int{mFVALPostTrigger})) != TB_RESULT_OK ||
      (lResult = Command(UNCHECKED, "slt %d %d\r", int{mLVALPreTrigger}, int{mLVALPostTrigger})) != TB_RESULT_OK ||
      (lResult = Command(UNCHECKED, "ssm %d\r", int{mSmearMode})) != TB_RESULT_OK ||
      (lResult = Command(UNCHECKED, "spe %d\r", int{mPixelResetEdge})) != TB_RESULT_OK ||
      (lResult = Command(UNCHECKED, "sse %d\r", int{mSyncEdge})) != TB_RESULT_OK) {
    return lResult;
  }
  return TB_RESULT_OK;
}
