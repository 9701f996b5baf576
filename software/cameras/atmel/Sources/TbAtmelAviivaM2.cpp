// The Aviiva M2/C2: limits, creators, reading the settings report and the camera update.
#include "TbAtmelAviivaM2.h"

#include <string>

#include "TbAtmelAviivaM2Keys.h"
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

// Key statics, then the creators.
const TbString sKeyAtmelAviivaM2("atmel_aviiva_m2");
const TbString sKeyClockMode("clock_mode");
const TbString sKeyTimeControlledInputs("time_controlled_inputs");
const TbString sKeyInterpolation("interpolation");

namespace {

constexpr const char* ATMEL_VENDOR_NAME = "Atmel Corporation";
// RequestReport sleeps this long twice, once after its request and once before it collects the
// report.
constexpr DWORD REPORT_WAIT_MS = 25;
// A queue holding more than this many bytes counts as a report under way: 4 bytes do, 3 do not.
constexpr UINT ANSWERED_BYTES = 3;
// Bits 20 to 27 of a pixel type. LocalUpdate clears them before it compares formats; both colour
// formats below lie under bit 20 and survive that.
constexpr LONGLONG PIXEL_FORMAT_FLAGS = 0x0FF00000;
// The two colour output formats of "S=0", by the colour mode "Y=".
constexpr LONGLONG COLOUR_FORMAT_Y1 = 0x2000A;
constexpr LONGLONG COLOUR_FORMAT_Y0 = 0x2000C;

// The keys CollectReport is given for a whole report, ended by the null because no count goes with
// them. They are the keys TakeSettings insists on, so a setting added there belongs here as well.
const char* const MONOCHROME_KEYS[] = {"G=", "A=", "B=", "O=", "P=", "S=", "H=", "T=", "I=", "M=", nullptr};
const char* const COLOUR_KEYS[] = {"G=", "A=", "B=", "O=", "P=", "Y=", "S=", "H=", "T=", "I=", "M=", nullptr};

// A model of the family: its pixels a line, monochrome or colour.
TbModelCreator<>::Make AviivaMaker(bool aColour, ULONG aLargest) {
  // Both values are captured by copy, since the maker runs after AviivaMaker has returned. The
  // family limits are narrowed to the model's width before the camera is built.
  return [aColour, aLargest](TbGrabber* aGrabber) {
    TbCameraLimits lLimits = TbAtmelAviivaM2::FamilyLimits(aColour);
    lLimits.mMaxSizeX = aLargest;
    lLimits.mMaxOffsetX = aLargest;
    return new (__FILE__, __LINE__) TbAtmelAviivaM2(aGrabber, aColour, lLimits);
  };
}

const TbModelCreator<> sM2Creator1("Atmel Aviiva M2 - 1K", ATMEL_VENDOR_NAME, AviivaMaker(false, 1024));
const TbModelCreator<> sM2Creator2("Atmel Aviiva M2 - 2K", ATMEL_VENDOR_NAME, AviivaMaker(false, 2048));
const TbModelCreator<> sM2Creator3("Atmel Aviiva M2 - 4K", ATMEL_VENDOR_NAME, AviivaMaker(false, 4096));
// The colour widths are the monochrome ones divided by three and rounded down: 1024 / 3 = 341,
// 2048 / 3 = 682, 4096 / 3 = 1365.
const TbModelCreator<> sC2Creator1("Atmel Aviiva C2 - 1K", ATMEL_VENDOR_NAME, AviivaMaker(true, 341));
const TbModelCreator<> sC2Creator2("Atmel Aviiva C2 - 2K", ATMEL_VENDOR_NAME, AviivaMaker(true, 682));
const TbModelCreator<> sC2Creator3("Atmel Aviiva C2 - 4K", ATMEL_VENDOR_NAME, AviivaMaker(true, 1365));

}  // namespace

// Starts from the width of the largest model, 4096 or 1365, which the creators then lower for the
// smaller ones. The gain and offset ranges here decide which report values the setters accept.
TbCameraLimits TbAtmelAviivaM2::FamilyLimits(bool aColour) {
  TbCameraLimits lLimits = tbatmel::LineScanLimits(aColour ? 1365 : 4096);
  lLimits.mMaxTapQuantity = 2;
  lLimits.mGainQuantity = 3;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 851;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 15;
  lLimits.mMinExposureTime = 5;
  lLimits.mMaxExposureTime = 13000;
  lLimits.mTestPatternCount = 2;
  // Colour with 8 or 12 bits is entered with 1 only, while 24 bits and each monochrome depth are
  // entered with both 1 and 2.
  if (aColour) {
    lLimits.AddPixelTypeInfo(TbPixelTypeID::FAMILY_COLOR, 24, 1, false);
    lLimits.AddPixelTypeInfo(TbPixelTypeID::FAMILY_COLOR, 24, 2, false);
    lLimits.AddPixelTypeInfo(TbPixelTypeID::FAMILY_COLOR, 8, 1, false);
    lLimits.AddPixelTypeInfo(TbPixelTypeID::FAMILY_COLOR, 12, 1, false);
  } else {
    for (ULONG lBits : {8u, 10u, 12u}) {
      lLimits.AddPixelTypeInfo(TbPixelTypeID::FAMILY_GRAYSCALE, lBits, 1, false);
      lLimits.AddPixelTypeInfo(TbPixelTypeID::FAMILY_GRAYSCALE, lBits, 2, false);
    }
  }
  return lLimits;
}

TbAtmelAviivaM2::TbAtmelAviivaM2(TbGrabber* aGrabber, bool aColour)
    : TbAtmelAviivaM2(aGrabber, aColour, FamilyLimits(aColour)) {}

// The clock mode and input count set here stay in force when Construct ends before it reaches them
// in the report, as it does for a multicast slave. Construct's result is not used, so a caller
// asks GetErrorInfo whether the camera is usable.
TbAtmelAviivaM2::TbAtmelAviivaM2(TbGrabber* aGrabber, bool aColour, const TbCameraLimits& aLimits)
    : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mClockMode(INTERNAL_20_MHZ),
      mTimeControlledInputs(1),
      mColour(aColour),
      mAnswered(false) {
  Construct();
}

TbAtmelAviivaM2::~TbAtmelAviivaM2() = default;

// Registers the parameters, then opens the port and takes over the camera's present settings. The
// parameters come first because PixelTypeOfReport already stores the interpolation while the
// report is read.
ULONG TbAtmelAviivaM2::Construct() {
  const ULONG lBase = GetErrorInfo(nullptr);
  // After a failure in the base nothing is registered or opened, and the base's error stays the
  // one reported.
  if (lBase != TB_RESULT_OK) return lBase;
  AddParameter(sKeyClockMode, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyTimeControlledInputs, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyInterpolation, TB_PARAMETER_ENUM, DEFAULT_AUTOMATIC_ID, TbString());
  // The interpolation is handled by number: 0 belongs to S=1 and 1 to S=2, both in
  // PixelTypeOfReport and in LocalUpdate. These two entries must therefore keep their order.
  AddEnumParameterValue(sKeyInterpolation, TbString("Interpolation 1"));
  AddEnumParameterValue(sKeyInterpolation, TbString("Interpolation 3"));
  SetImageType(0);
  // A multicast slave does not talk to the camera: the port stays closed, the initial settings
  // stand and construction counts as a success.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return TB_RESULT_OK;
  }
  tbatmel::OpenPort(GetGrabber().GetDevice(), tbatmel::PORT_SETTINGS);
  std::string lReport;
  ULONG lResult = RequestReport(lReport);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = TakeSettings(lReport)) != TB_RESULT_OK) return lResult;
  // A setter that refused a reported value may have left an error behind; without this the new
  // camera would look failed.
  ClearErrorInfo();
  return TB_RESULT_OK;
}

// Asks for the report directly first and falls back on the shared request helper only when too
// little has arrived after the wait. Collecting comes last in both cases.
ULONG TbAtmelAviivaM2::RequestReport(std::string& aReport) {
  TbDevice& lDevice = GetGrabber().GetDevice();
  // The size less one leaves out the terminating zero of the request text. Whether the request
  // worked is judged by the answer queue below.
  lDevice.SendCommand(tbatmel::PORT, tbatmel::REPORT_REQUEST, sizeof tbatmel::REPORT_REQUEST - 1, 0);
  Sleep(REPORT_WAIT_MS);
  // A camera that has not started its report yet gets the request once more; each camera
  // decides this for itself.
  if (lDevice.GetAnswerQueueSize(tbatmel::PORT) > ANSWERED_BYTES) mAnswered = true;
  if (!mAnswered) {
    const ULONG lResult = tbatmel::RequestReport(*this, lDevice);
    if (lResult != TB_RESULT_OK) return lResult;
    mAnswered = true;
  }
  Sleep(REPORT_WAIT_MS);
  // The report takes its time at 9600 baud: collect it whole.
  return tbatmel::CollectReport(*this, lDevice, mColour ? COLOUR_KEYS : MONOCHROME_KEYS, aReport);
}

// Turns the "S=" value into a pixel type. Monochrome: 1 is 10 bits, 2 is 8 bits, anything else 12
// bits. Colour: 1 and 2 are RGB 24, anything else is one of the two "Y=" formats. It also changes
// the interpolation and the grabber's packed state, so it is no mere lookup.
LONGLONG TbAtmelAviivaM2::PixelTypeOfReport(long aFormat, long aColourMode) {
  LONGLONG lPixelType = TbPixelTypeID::GRAYSCALE_12;
  if (!mColour) {
    if (aFormat == 1) lPixelType = TbPixelTypeID::GRAYSCALE_10;
    if (aFormat == 2) lPixelType = TbPixelTypeID::GRAYSCALE_8;
  } else if (aFormat == 1 || aFormat == 2) {
    lPixelType = TbPixelTypeID::RGB_24_PACKED;
    // Formats 1 and 2 share one pixel type. The interpolation keeps them apart, so that
    // LocalUpdate can send the same number back.
    SetParameter(sKeyInterpolation, static_cast<ULONG>(aFormat == 1 ? 0 : 1), false);
  } else if (aColourMode == 1) {
    lPixelType = COLOUR_FORMAT_Y1;
  } else {
    lPixelType = COLOUR_FORMAT_Y0;
    // This has to come before the IsPacked test below, or a grabber that was packed would put the
    // packed flag on this format.
    GetGrabber().SetPacked(false);
  }
  // The report says nothing of these two flags; they follow the grabber's state.
  if (GetGrabber().IsNormalized()) lPixelType |= TbPixelTypeID::FLAG_NORMALIZED;
  if (GetGrabber().IsPacked()) lPixelType |= TbPixelTypeID::FLAG_PACKED;
  return lPixelType;
}

// One "H=" number carries both the tap count and the clock: 8 gives two taps at INTERNAL_30_MHZ, 5
// the same clock with one tap. Numbers without a case, 0 among them, give two taps and EXTERNAL.
void TbAtmelAviivaM2::ClockOfReport(long aValue, UCHAR& aTaps, ClockMode& aMode) {
  switch (aValue) {
    case 1: aTaps = 1; aMode = EXTERNAL; break;
    case 3: aTaps = 1; aMode = INTERNAL_20_MHZ; break;
    case 5: aTaps = 1; aMode = INTERNAL_30_MHZ; break;
    case 6: aTaps = 2; aMode = INTERNAL_20_MHZ; break;
    case 7: aTaps = 1; aMode = INTERNAL_40_MHZ; break;
    case 8: aTaps = 2; aMode = INTERNAL_30_MHZ; break;
    case 9: aTaps = 1; aMode = INTERNAL_60_MHZ; break;
    case 10: aTaps = 1; aMode = EXTERNAL_FREQUENCY_DIV_2; break;
    default: aTaps = 2; aMode = EXTERNAL; break;
  }
}

// The reverse of ClockOfReport: INTERNAL_30_MHZ with two taps gives 8 again, EXTERNAL with two
// taps gives 0. For the modes from 40 MHz on the tap count is ignored, so such a setting reads
// back with one tap.
int TbAtmelAviivaM2::ReportOfClock(ClockMode aMode, UCHAR aTaps) {
  switch (aMode) {
    case EXTERNAL: return aTaps == 1 ? 1 : 0;
    case INTERNAL_20_MHZ: return aTaps == 1 ? 3 : 6;
    case INTERNAL_30_MHZ: return aTaps == 1 ? 5 : 8;
    // These exist with one tap only.
    case INTERNAL_40_MHZ: return 7;
    case INTERNAL_60_MHZ: return 9;
    case EXTERNAL_FREQUENCY_DIV_2: return 10;
  }
  return 0;
}

// Values 3 and 4 are both mode 2 and differ only in the input count, 1 or 2. Value 2 is mode 3,
// and anything else is mode 0 with one input.
void TbAtmelAviivaM2::SynchronizationOfReport(long aValue, ULONG& aMode, UCHAR& aInputs) {
  aInputs = aValue == 4 ? 2 : 1;
  switch (aValue) {
    case 2: aMode = 3; break;
    case 3:
    case 4: aMode = 2; break;
    default: aMode = 0; break;
  }
}

// The input count matters in mode 2 only: two inputs give 4, otherwise 3. A mode other than 2 and
// 3 is sent as 1.
int TbAtmelAviivaM2::ReportOfSynchronization(ULONG aMode, UCHAR aInputs) {
  if (aMode == 3) return 2;
  if (aMode == 2) return aInputs == 2 ? 4 : 3;
  return 1;
}

// The settings in the report's order; a missing one ends the reading with 19, the setters'
// refusals are not errors.
ULONG TbAtmelAviivaM2::TakeSettings(const std::string& aReport) {
  // The settings read before a missing key remain stored; nothing is rolled back.
  const auto lMissing = [this] {
    return SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  };
  long lValue = 0;
  const char* const lGainKeys[] = {"G=", "A=", "B="};
  for (USHORT lChannel = 1; lChannel <= 3; ++lChannel) {
    if (!tbatmel::FindSetting(aReport, lGainKeys[lChannel - 1], lValue)) return lMissing();
    SetGain(lChannel, static_cast<SHORT>(lValue));
  }
  const char* const lOffsetKeys[] = {"O=", "P="};
  for (USHORT lChannel = 1; lChannel <= 2; ++lChannel) {
    if (!tbatmel::FindSetting(aReport, lOffsetKeys[lChannel - 1], lValue)) return lMissing();
    SetOffset(lChannel, static_cast<SHORT>(lValue));
  }
  // A monochrome camera has no "Y=" to read, and PixelTypeOfReport does not look at this value for
  // it.
  long lColourMode = 1;
  if (mColour && !tbatmel::FindSetting(aReport, "Y=", lColourMode)) return lMissing();
  if (!tbatmel::FindSetting(aReport, "S=", lValue)) return lMissing();
  SetPixelType(PixelTypeOfReport(lValue, lColourMode));
  if (!tbatmel::FindSetting(aReport, "H=", lValue)) return lMissing();
  UCHAR lTaps = 2;
  ClockMode lClock = EXTERNAL;
  ClockOfReport(lValue, lTaps, lClock);
  SetTapQuantity(lTaps);
  SetClockMode(lClock);
  if (!tbatmel::FindSetting(aReport, "T=", lValue)) return lMissing();
  SetTestPattern(static_cast<USHORT>(lValue));
  if (!tbatmel::FindSetting(aReport, "I=", lValue)) return lMissing();
  SetExposureTime(static_cast<ULONG>(lValue));
  if (!tbatmel::FindSetting(aReport, "M=", lValue)) return lMissing();
  ULONG lMode = 0;
  UCHAR lInputs = 1;
  SynchronizationOfReport(lValue, lMode, lInputs);
  SetSynchronizationMode(lMode);
  SetTimeControlledInputs(lInputs);
  return TB_RESULT_OK;
}

// Only stores the mode; LocalUpdate sends it. The check also covers numbers cast from XML or from
// the by-name setter, and it relies on EXTERNAL and EXTERNAL_FREQUENCY_DIV_2 being the lowest and
// highest values of the enum.
ULONG TbAtmelAviivaM2::SetClockMode(ClockMode aMode) {
  if (aMode < EXTERNAL || aMode > EXTERNAL_FREQUENCY_DIV_2) {
    return SetErrorInfo("Invalid clock mode", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  return StoreSetting(mClockMode, aMode);
}

ULONG TbAtmelAviivaM2::GetClockMode(ClockMode& aMode) const { return ReadSetting(mClockMode, aMode); }

ULONG TbAtmelAviivaM2::SetTimeControlledInputs(UCHAR aInputs) {
  if (aInputs != 1 && aInputs != 2) {
    return SetErrorInfo("Time controlled inputs can be 1 or 2", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  return StoreSetting(mTimeControlledInputs, aInputs);
}

ULONG TbAtmelAviivaM2::GetTimeControlledInputs(UCHAR& aInputs) const {
  return ReadSetting(mTimeControlledInputs, aInputs);
}

ULONG TbAtmelAviivaM2::Send(const char* aLetter, LONGLONG aValue) const {
  return tbatmel::SendSetting(GetGrabber().GetDevice(), aLetter, aValue);
}

// Sends the stored settings under the letters of the report, in nearly its order, between two "E"
// commands. The first failure ends it, leaving the camera with the settings sent up to then.
ULONG TbAtmelAviivaM2::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = TB_RESULT_OK;
  if ((lResult = Send("E", 1)) != TB_RESULT_OK) return lResult;
  SHORT lLevel = 0;
  const char* const lGainLetters[] = {"G", "A", "B"};
  for (USHORT lChannel = 1; lChannel <= 3; ++lChannel) {
    if ((lResult = GetGain(lChannel, lLevel)) != TB_RESULT_OK) return lResult;
    if ((lResult = Send(lGainLetters[lChannel - 1], lLevel)) != TB_RESULT_OK) return lResult;
  }
  const char* const lOffsetLetters[] = {"O", "P"};
  for (USHORT lChannel = 1; lChannel <= 2; ++lChannel) {
    if ((lResult = GetOffset(lChannel, lLevel)) != TB_RESULT_OK) return lResult;
    if ((lResult = Send(lOffsetLetters[lChannel - 1], lLevel)) != TB_RESULT_OK) return lResult;
  }
  LONGLONG lPixelType = 0;
  if ((lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  const LONGLONG lFormat = lPixelType & ~PIXEL_FORMAT_FLAGS;
  // The 2 stands for 8 bit monochrome and for any format not named below.
  int lOutput = 2;
  if (lFormat == TbPixelTypeID::GRAYSCALE_10) lOutput = 1;
  if (lFormat == TbPixelTypeID::GRAYSCALE_12 || lFormat == COLOUR_FORMAT_Y1 || lFormat == COLOUR_FORMAT_Y0) lOutput = 0;
  if (lFormat == TbPixelTypeID::RGB_24) {
    ULONG lInterpolation = 0;
    // Naming the repository goes straight to its ULONG lookup; this class's own GetParameter
    // serves UCHAR values.
    TbParameterRepository::GetParameter(sKeyInterpolation, lInterpolation);
    lOutput = lInterpolation == 0 ? 1 : 2;
  }
  if ((lResult = Send("S", lOutput)) != TB_RESULT_OK) return lResult;
  // "Y" tells the two formats of S=0 apart. With RGB 24 it is not sent, and the camera keeps the
  // colour mode it has.
  if (mColour && (lFormat == COLOUR_FORMAT_Y1 || lFormat == COLOUR_FORMAT_Y0)) {
    if ((lResult = Send("Y", lFormat == COLOUR_FORMAT_Y1 ? 1 : 0)) != TB_RESULT_OK) return lResult;
  }
  UCHAR lTaps = 0;
  if ((lResult = GetTapQuantity(lTaps)) != TB_RESULT_OK) return lResult;
  // Clock and taps share one number, so a change of either is sent here.
  if ((lResult = Send("H", ReportOfClock(mClockMode, lTaps))) != TB_RESULT_OK) return lResult;
  USHORT lPattern = 0;
  if ((lResult = GetTestPattern(lPattern)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("T", lPattern)) != TB_RESULT_OK) return lResult;
  ULONG lExposure = 0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("I", lExposure)) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("M", ReportOfSynchronization(lMode, mTimeControlledInputs))) != TB_RESULT_OK) return lResult;
  return Send("E", 1);
}

// The last system error is read directly after LocalUpdate, before another call can replace it.
// The base's update is handed over as a callable, so the helper has the result of the camera's own
// settings before it runs the base's part.
ULONG TbAtmelAviivaM2::InternalUpdate(bool aFlag) const {
  const ULONG lOwn = LocalUpdate(aFlag);
  return tbcamlib::UpdateAfterOwnSettings(*this, lOwn, GetLastError(),
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}
