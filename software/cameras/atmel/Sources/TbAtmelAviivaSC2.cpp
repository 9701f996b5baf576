// The Aviiva SC2: keys, limits, creator, reading the settings report and the camera update.
#include "TbAtmelAviivaSC2.h"

#include "TbAtmelAviivaM2Keys.h"
#include "TbAtmelAviivaSC2Keys.h"
#include "TbAviivaCommand.h"
#include "TbCameraSetting.h"
#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"
#include "Win32Error.h"

using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

const TbString sKeyAtmelAviivaSC2("atmel_aviiva_sc2");
const TbString sKeyColourSpaceEnable("colour_space_enable");
const TbString sKeyTwoInputs("two_inputs");

namespace {

using ID = TbPixelTypeID;

// The pause between asking for the report and starting to collect it.
constexpr DWORD REPORT_WAIT_MS = 25;

// These keys carry no "=", as they serve both ways: TakeSettings appends it to search the report,
// LocalUpdate passes them to Send as they are. The position gives the gain channel, "G" being 1
// and "L" 6.
const char* const GAIN_KEYS[] = {"G", "A", "B", "J", "K", "L"};
const char* const MATRIX_KEYS[] = {"CRR", "CRG", "CRB", "CGR", "CGG", "CGB", "CBR", "CBG", "CBB"};
const char* const OFFSET_KEYS[] = {"O", "P", "Q"};
// The 16 gain channels are split up: 1 to 6 for GAIN_KEYS, 7 to 15 for the nine matrix values, 16
// for "R". A change to one group moves the others and mGainQuantity.
constexpr USHORT FIRST_MATRIX_CHANNEL = 7;
constexpr USHORT DIGITAL_GAIN_CHANNEL = 16;
// What CollectReport is given for a whole report, closed by the null. Each key that TakeSettings
// requires has to be in it.
const char* const REPORT_KEYS[] = {"G=",   "A=",   "B=",   "J=",   "K=",   "L=",   "H=", "S=", "T=",
                                   "CRR=", "CRG=", "CRB=", "CGR=", "CGG=", "CGB=", "CBR=", "CBG=", "CBB=",
                                   "N=",   "I=",   "M=",   "O=",   "P=",   "Q=",   "R=", nullptr};

const TbModelCreator<> sSC2Creator("Atmel Aviiva SC2 - 4K", "Atmel Corporation", [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbAtmelAviivaSC2(aGrabber, TbAtmelAviivaSC2::Limits());
});

}  // namespace

// One gain range, -512 to 643, covers all 16 channels, matrix values and digital gain included.
TbCameraLimits TbAtmelAviivaSC2::Limits() {
  TbCameraLimits lLimits = tbatmel::LineScanLimits(4096);
  lLimits.mGainQuantity = 16;
  lLimits.mMinGain = -512;
  lLimits.mMaxGain = 643;
  lLimits.mMinOffset = -4096;
  lLimits.mMaxOffset = 4095;
  lLimits.mMinExposureTime = 1;
  lLimits.mMaxExposureTime = 32768;
  lLimits.mTestPatternCount = 3;
  // The camera's four output formats, one tap each.
  lLimits.AddPixelTypeInfo(TbString("RGB 24 Packed, 1 taps"), ID::RGB_24_PACKED, 1);
  lLimits.AddPixelTypeInfo(TbString("RGB Line 8, 1 taps"), ID::RGB_8_LINE, 1);
  lLimits.AddPixelTypeInfo(TbString("RGB Line 10, 1 taps"), ID::RGB_10_LINE, 1);
  lLimits.AddPixelTypeInfo(TbString("RGB Line 12, 1 taps"), ID::RGB_12_LINE, 1);
  return lLimits;
}

TbAtmelAviivaSC2::TbAtmelAviivaSC2(TbGrabber* aGrabber) : TbAtmelAviivaSC2(aGrabber, Limits()) {}

// These are the settings a multicast slave keeps, as Construct returns for it before any report is
// read.
TbAtmelAviivaSC2::TbAtmelAviivaSC2(TbGrabber* aGrabber, const TbCameraLimits& aLimits)
    : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mClockMode(INTERNAL_20_MHZ),
      mColourSpaceEnable(COLOUR_SPACE_OFF),
      mTwoInputs(false),
      mPage(nullptr) {
  Construct();
}

TbAtmelAviivaSC2::~TbAtmelAviivaSC2() = default;

// Takes over the camera's present settings once the parameters exist. A failure at any step
// returns with the error in place, and only a complete reading reaches the final ClearErrorInfo.
ULONG TbAtmelAviivaSC2::Construct() {
  const ULONG lBase = GetErrorInfo(nullptr);
  if (lBase != TB_RESULT_OK) return lBase;
  AddParameter(sKeyClockMode, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyColourSpaceEnable, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  SetImageType(0);
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return TB_RESULT_OK;
  }
  TbDevice& lDevice = GetGrabber().GetDevice();
  tbatmel::OpenPort(lDevice, tbatmel::PORT_SETTINGS);
  ULONG lResult = tbatmel::RequestReport(*this, lDevice);
  if (lResult != TB_RESULT_OK) return lResult;
  Sleep(REPORT_WAIT_MS);
  // The report takes its time at 9600 baud: collect it whole.
  std::string lReport;
  if ((lResult = tbatmel::CollectReport(*this, lDevice, REPORT_KEYS, lReport)) != TB_RESULT_OK) return lResult;
  if ((lResult = TakeSettings(lReport)) != TB_RESULT_OK) return lResult;
  // Drops what a setter may have recorded when it refused a reported value, since that does not
  // make the construction fail.
  ClearErrorInfo();
  return TB_RESULT_OK;
}

// The report's numbers are not the mode numbers: 2 means mode 3 and 3 means mode 2. Value 4 is
// mode 2 with two inputs, which has an enum value of its own, and anything else is mode 0.
TbAtmelAviivaSC2::SynchronizationMode TbAtmelAviivaSC2::SynchronizationOfReport(long aValue) {
  switch (aValue) {
    case 2: return static_cast<SynchronizationMode>(3);
    case 3: return static_cast<SynchronizationMode>(2);
    case 4: return EX_SYNC_LEVEL_CONTROLLED_TWO_INPUTS;
    default: return static_cast<SynchronizationMode>(0);
  }
}

// The way back for LocalUpdate: mode 3 gives 2, mode 2 gives 3, and modes without a case give 1.
int TbAtmelAviivaSC2::ReportOfSynchronization(ULONG aMode) {
  switch (aMode) {
    case 3: return 2;
    case 2: return 3;
    case EX_SYNC_LEVEL_CONTROLLED_TWO_INPUTS: return 4;
    default: return 1;
  }
}

// A format without a case, 0 included, is taken as RGB 24 packed.
LONGLONG TbAtmelAviivaSC2::PixelTypeOfReport(long aFormat) {
  switch (aFormat) {
    case 1: return ID::RGB_8_LINE;
    case 2: return ID::RGB_10_LINE;
    case 3: return ID::RGB_12_LINE;
    default: return ID::RGB_24_PACKED;
  }
}

// The comparison is exact and no flags are masked out, so each flagged variant needs its own case:
// RGB_10_LINE with or without FLAG_PACKED gives 2. What is not listed is sent as 0, which
// PixelTypeOfReport reads as RGB 24.
int TbAtmelAviivaSC2::OutputFormatOf(LONGLONG aPixelType) {
  switch (aPixelType) {
    case ID::RGB_8_LINE:
    case ID::RGB_8_LINE | ID::FLAG_PACKED: return 1;
    case ID::RGB_10_LINE:
    case ID::RGB_10_LINE | ID::FLAG_NORMALIZED:
    case ID::RGB_10_LINE | ID::FLAG_PACKED: return 2;
    case ID::RGB_12_LINE:
    case ID::RGB_12_LINE | ID::FLAG_NORMALIZED:
    case ID::RGB_12_LINE | ID::FLAG_PACKED: return 3;
    default: return 0;
  }
}

// The settings in the report's order; a missing one ends the reading with 19, the setters'
// refusals are not errors.
ULONG TbAtmelAviivaSC2::TakeSettings(const std::string& aReport) {
  long lValue = 0;
  // Leaves the number found in lValue, which each step below must use before the next call
  // overwrites it.
  const auto lTake = [&](const std::string& aKey) { return tbatmel::FindSetting(aReport, (aKey + "=").c_str(), lValue); };
  const auto lMissing = [this] {
    return SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  };
  for (USHORT lChannel = 1; lChannel <= 6; ++lChannel) {
    if (!lTake(GAIN_KEYS[lChannel - 1])) return lMissing();
    SetGain(lChannel, static_cast<SHORT>(lValue));
  }
  if (!lTake("H")) return lMissing();
  // The enum values are the camera's own "H" numbers. One outside the range becomes
  // EXTERNAL_DOUBLE_RATE here instead of being refused by the setter.
  SetClockMode(lValue >= EXTERNAL_DOUBLE_RATE && lValue <= INTERNAL_60_MHZ ? static_cast<ClockMode>(lValue)
                                                                           : EXTERNAL_DOUBLE_RATE);
  if (!lTake("S")) return lMissing();
  SetPixelType(PixelTypeOfReport(lValue));
  if (!lTake("T")) return lMissing();
  SetTestPattern(static_cast<USHORT>(lValue));
  // Position 0 goes to channel 7 and position 8 to channel 15; "CGG" at position 4 is channel 11.
  for (USHORT lAt = 0; lAt < 9; ++lAt) {
    if (!lTake(MATRIX_KEYS[lAt])) return lMissing();
    SetGain(FIRST_MATRIX_CHANNEL + lAt, static_cast<SHORT>(lValue));
  }
  if (!lTake("N")) return lMissing();
  // Another number is passed over, and the stored choice stays.
  if (lValue == COLOUR_SPACE_OFF || lValue == COLOUR_SPACE_ON) {
    SetColourSpaceCorrectionEnable(static_cast<ColourSpaceEnable>(lValue));
  }
  if (!lTake("I")) return lMissing();
  SetExposureTime(static_cast<ULONG>(lValue));
  if (!lTake("M")) return lMissing();
  SetSynchronizationMode(SynchronizationOfReport(lValue));
  for (USHORT lChannel = 1; lChannel <= 3; ++lChannel) {
    if (!lTake(OFFSET_KEYS[lChannel - 1])) return lMissing();
    SetOffset(lChannel, static_cast<SHORT>(lValue));
  }
  if (!lTake("R")) return lMissing();
  SetGain(DIGITAL_GAIN_CHANNEL, static_cast<SHORT>(lValue));
  return TB_RESULT_OK;
}

// Two inputs only once the mode is stored: a refused mode leaves both as they were.
ULONG TbAtmelAviivaSC2::SetSynchronizationMode(const SynchronizationMode& aMode) {
  // The base has no mode for two inputs. It is given plain mode 2, and mTwoInputs holds the
  // difference.
  const bool lTwoInputs = aMode == EX_SYNC_LEVEL_CONTROLLED_TWO_INPUTS;
  const ULONG lResult = TbCameraInterface::SetSynchronizationMode(lTwoInputs ? 2 : static_cast<ULONG>(aMode));
  if (lResult == TB_RESULT_OK) mTwoInputs = lTwoInputs;
  return lResult;
}

// Puts the two parts together again. The flag counts in mode 2 only, so a leftover flag cannot
// alter another mode.
ULONG TbAtmelAviivaSC2::GetSynchronizationMode(SynchronizationMode& aMode) const {
  ULONG lMode = 0;
  const ULONG lResult = TbCameraInterface::GetSynchronizationMode(lMode);
  aMode = lMode == 2 && mTwoInputs ? EX_SYNC_LEVEL_CONTROLLED_TWO_INPUTS : static_cast<SynchronizationMode>(lMode);
  return lResult;
}

ULONG TbAtmelAviivaSC2::SetClockMode(ClockMode aMode) {
  // The range check relies on these two being the lowest and highest values of the enum.
  if (aMode < EXTERNAL_DOUBLE_RATE || aMode > INTERNAL_60_MHZ) {
    return SetErrorInfo("Invalid clock mode", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  return StoreSetting(mClockMode, aMode);
}

ULONG TbAtmelAviivaSC2::GetClockMode(ClockMode& aMode) const { return ReadSetting(mClockMode, aMode); }

ULONG TbAtmelAviivaSC2::SetColourSpaceCorrectionEnable(ColourSpaceEnable aEnable) {
  // This refusal is a return code only; no error text is recorded, unlike in SetClockMode.
  if (aEnable != COLOUR_SPACE_OFF && aEnable != COLOUR_SPACE_ON) return TB_RESULT_INVALID_ARGUMENT;
  return StoreSetting(mColourSpaceEnable, aEnable);
}

ULONG TbAtmelAviivaSC2::GetColourSpaceCorrectionEnable(ColourSpaceEnable& aEnable) const {
  return ReadSetting(mColourSpaceEnable, aEnable);
}

ULONG TbAtmelAviivaSC2::Send(const char* aKey, LONGLONG aValue) const {
  return tbatmel::SendSetting(GetGrabber().GetDevice(), aKey, aValue);
}

// Sends every group of settings in the order TakeSettings reads them and stops at the first
// failure, with the earlier ones already sent.
ULONG TbAtmelAviivaSC2::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = TB_RESULT_OK;
  SHORT lLevel = 0;
  for (USHORT lChannel = 1; lChannel <= 6; ++lChannel) {
    if ((lResult = GetGain(lChannel, lLevel)) != TB_RESULT_OK) return lResult;
    if ((lResult = Send(GAIN_KEYS[lChannel - 1], lLevel)) != TB_RESULT_OK) return lResult;
  }
  // Sent without a conversion, because the enum values are the numbers the report uses.
  if ((lResult = Send("H", mClockMode)) != TB_RESULT_OK) return lResult;
  LONGLONG lPixelType = 0;
  if ((lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("S", OutputFormatOf(lPixelType))) != TB_RESULT_OK) return lResult;
  USHORT lPattern = 0;
  if ((lResult = GetTestPattern(lPattern)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("T", lPattern)) != TB_RESULT_OK) return lResult;
  for (USHORT lAt = 0; lAt < 9; ++lAt) {
    if ((lResult = GetGain(FIRST_MATRIX_CHANNEL + lAt, lLevel)) != TB_RESULT_OK) return lResult;
    if ((lResult = Send(MATRIX_KEYS[lAt], lLevel)) != TB_RESULT_OK) return lResult;
  }
  if ((lResult = Send("N", mColourSpaceEnable)) != TB_RESULT_OK) return lResult;
  ULONG lExposure = 0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("I", lExposure)) != TB_RESULT_OK) return lResult;
  // Read through this class's getter, so that mode 2 with two inputs is sent as 4 and not as 3.
  SynchronizationMode lMode{};
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("M", ReportOfSynchronization(lMode))) != TB_RESULT_OK) return lResult;
  for (USHORT lChannel = 1; lChannel <= 3; ++lChannel) {
    if ((lResult = GetOffset(lChannel, lLevel)) != TB_RESULT_OK) return lResult;
    if ((lResult = Send(OFFSET_KEYS[lChannel - 1], lLevel)) != TB_RESULT_OK) return lResult;
  }
  if ((lResult = GetGain(DIGITAL_GAIN_CHANNEL, lLevel)) != TB_RESULT_OK) return lResult;
  return Send("R", lLevel);
}

// LocalUpdate runs first, and its result and the system error right after it go to the helper
// together with the base's update. The lambda holds aFlag by reference, so it may run only during
// this call.
ULONG TbAtmelAviivaSC2::InternalUpdate(bool aFlag) const {
  const ULONG lOwn = LocalUpdate(aFlag);
  return tbcamlib::UpdateAfterOwnSettings(*this, lOwn, GetLastError(),
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}
