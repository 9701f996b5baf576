// The SI-640: registration, limits, its described parameters and gains, and the camera update.
#include "TbSI640.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbPixelConverter.h"
#include "TbResultCodes.h"
#include "TbSICommand.h"
#include "TbSIParameters.h"
#include "TbSIVendor.h"

// Parameter names, then the creators: the creators register with the names constructed.
const TbString sSI640BeginRow("Begin Row");
const TbString sSI640EndRow("End Row");
const TbString sSI640BeginColumn("Begin Column");
const TbString sSI640EndColumn("End Column");
const TbString sSI640HorizontalBlank("Horizontal Blank");
const TbString sSI640VerticalBlank("Vertical Blank");
const TbString sSI640LongExposure("Long Exposure");
const TbString sSI640Exposure("Exposure");
const TbString sSI640ClockRate("Clock Rate");
const TbString sSI640TurboMode("Turbo Mode");
const TbString sSI640ContinuousSnapshot("Continuous Snapshot");

const USHORT TbSI640::sGlobalGain = 1;
// Channel 2 has two names: the single gain of the monochrome model and red on the colour model.
// mColour decides which one applies.
const USHORT TbSI640::sMonoGain = 2;
const USHORT TbSI640::sRedGain = 2;
const USHORT TbSI640::sGreen1Gain = 3;
const USHORT TbSI640::sGreen2Gain = 4;
const USHORT TbSI640::sBlueGain = 5;

namespace {

// One class serves both registered models. The flag is captured by value because the returned
// function is called long after this one has returned.
TbModelCreator<>::Make MakeSI640(bool aColour) {
  return [aColour](TbGrabber* aGrabber) { return new (__FILE__, __LINE__) TbSI640(aGrabber, aColour); };
}

const TbModelCreator<> sMonoCreator("Silicon Imaging SI-640M", SI_VENDOR_NAME, MakeSI640(false));
const TbModelCreator<> sColourCreator("Silicon Imaging SI-640RGB", SI_VENDOR_NAME, MakeSI640(true));

// One described whole-number parameter: its register, range, description and start value.
struct WindowParameter {
  const TbString* mName;
  // Two hex digits as text, pasted unchanged into the "ly%s%04x\r" command.
  const char* mRegister;
  LONGLONG mMinimum, mMaximum;
  const char* mDescription;
  ULONG mStart;
};

// Drives three places: the constructor adds and describes these parameters, then gives them their
// start values, and LocalUpdate sends them in this order. The end values are exclusive: rows 1 to
// 481 make 480 rows and columns 9 to 649 make 640 columns. A new entry must also be added to the
// lists in InternalSave and InternalLoad, which do not use this table.
const WindowParameter WINDOW_PARAMETERS[] = {
    {&sSI640BeginRow, "01", 1, 481, "First row of the window read-out.\n", 1},
    {&sSI640EndRow, "03", 1, 481,
     "Last row of window read-out (+ 1).\nIt is important that you add one to the required value!", 481},
    {&sSI640BeginColumn, "02", 1, 649, "First column of the window read-out.\n(First 8 columns are black.", 9},
    {&sSI640EndColumn, "04", 1, 649,
     "Last columns of window read-out (+ 1).\nIt is important that you add one to the required value!", 649},
    {&sSI640HorizontalBlank, "05", 0, 255, "Extra clock cycles per row.", 0},
    {&sSI640VerticalBlank, "06", 1, 255, "Extra rows per frame added for vertical blanking.", 1},
    {&sSI640LongExposure, "08", 0, 255,
     "Number of frame times of integration time.\nFrame rate will be reduced in Long Exposure mode.", 0},
    {&sSI640Exposure, "09", 2, 502, "Sets the exposure (in number of rows).", 479},
};

// Builds the ranges for one model; colour changes only the number of gains and the pixel type.
TbCameraLimits SI640Limits(bool aColour) {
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
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mMinBlackLevel = 0;
  lLimits.mMaxBlackLevel = 15;
  // Global plus red, two greens and blue, or global plus one monochrome gain. The constructor's
  // channel loops run up to this number.
  lLimits.mGainQuantity = aColour ? 5 : 2;
  // The range common to all channels; the constructor narrows the global gain to 1 to 2 with
  // DescribeGain.
  lLimits.mMinGain = 1;
  lLimits.mMaxGain = 18;
  lLimits.mMinOffset = lLimits.mMaxOffset = 0;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  const ULONG lModes[] = {1, 0, 0, 1, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  // Exposure is not set as a time on this camera but through the parameters "Exposure", in rows,
  // and "Long Exposure", in frame times.
  lLimits.mMinExposureTime = lLimits.mMaxExposureTime = 0;
  lLimits.mMinFrameRate = lLimits.mMaxFrameRate = 1.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  // Leaves the type added below as the only entry, which the constructor relies on when it asks
  // for GetPixelTypeID(0).
  lLimits.ClearPixelTypes();
  if (aColour) {
    lLimits.AddPixelTypeInfo(0x20000, 12, 1, true);
  } else {
    lLimits.AddPixelTypeInfo(0x10000, 12, 1, false);
  }
  return lLimits;
}

}  // namespace

// Parameters and gains are first added and described, and only then given values, since a value
// can be set only for a name that exists.
TbSI640::TbSI640(TbGrabber* aGrabber, bool aColour)
    : TbCameraLink(aGrabber, SI640Limits(aColour), true, true, 1, true, false, true, false, true, false, true, false,
                   true, false, true, true, false, true, false, true),
      mColour(aColour) {
  // Stops on a base class error and keeps it readable; the ClearErrorInfo at the end would remove
  // it.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetBayerFilter(TbPixelConverter::FLAG_BAYER_RGGB, false);
  SetModelFlag(true);
  // The table's start values are not used here; a second loop sets them once the parameters have
  // been added.
  for (const WindowParameter& lParameter : WINDOW_PARAMETERS) {
    AddParameter(*lParameter.mName, TB_PARAMETER_ULONG, lParameter.mMinimum, lParameter.mMaximum,
                 DEFAULT_AUTOMATIC_ID, LONGLONG{0});
    SetParameterDescription(*lParameter.mName, TbString(lParameter.mDescription));
  }
  AddParameter(sSI640ClockRate, TB_PARAMETER_FLOAT, 20.0, 80.0, DEFAULT_AUTOMATIC_ID, 0.0);
  SetParameterDescription(sSI640ClockRate, TbString());
  AddParameter(sSI640TurboMode, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  SetParameterDescription(sSI640TurboMode,
                          TbString("Adjust the Bias currents on the ADC to operate at higher clock speed and more "
                                   "power.\nEnable the turbo mode if clock speed is equal or higher than 60 MHz."));
  AddParameter(sSI640ContinuousSnapshot, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  SetParameterDescription(
      sSI640ContinuousSnapshot,
      TbString("No external trigger is required and the snapshot-exposed images are output continuously. This mode is "
               "useful to determine the maximum possible external trigger frame rate which can be achieved using the "
               "current state of camera registers."));
  const USHORT lChannels = GetLimits().mGainQuantity;
  // Channels count from 1, so the loop includes the last one: 1 to 5 for colour, 1 and 2 for
  // monochrome.
  for (USHORT lChannel = 1; lChannel <= lChannels; ++lChannel) {
    DescribeOffset(lChannel, TbString(), GetLimits().mMinOffset, GetLimits().mMaxOffset);
  }
  DescribeGain(sGlobalGain, TbString("Global Gain"), 1, 2);
  if (aColour) {
    DescribeGain(sRedGain, TbString("Red Gain"), 1, 18);
    DescribeGain(sGreen1Gain, TbString("Green1 Gain"), 1, 18);
    DescribeGain(sGreen2Gain, TbString("Green2 Gain"), 1, 18);
    DescribeGain(sBlueGain, TbString("Blue Gain"), 1, 18);
  } else {
    DescribeGain(sMonoGain, TbString("Monochrome Gain"), 1, 18);
  }
  SetImageType(1);
  SetSynchronizationMode(0);
  // The colour model delivers packed 12-bit Bayer; the monochrome model its own 12-bit grey,
  // the one type its limits list (a Bayer type there would be shown and converted as colour).
  SetPixelType(aColour ? 0x420012 : GetLimits().GetPixelTypeID(0));
  SetTapQuantity(1);
  // Size and offset describe the image on the receiving side. The window registers take their
  // values from the row and column parameters instead, so a smaller image needs both changed.
  SetSizeX(640);
  SetSizeY(480);
  SetOffsetX(0);
  SetOffsetY(0);
  SetGain(sGlobalGain, 1);
  // The channels after the global one start at 3: four of them on the colour model, one on the
  // monochrome model.
  for (USHORT lChannel = 2; lChannel <= lChannels; ++lChannel) SetGain(lChannel, 3);
  SetBlackLevel(6);
  for (const WindowParameter& lParameter : WINDOW_PARAMETERS) {
    SetParameter(*lParameter.mName, lParameter.mStart, false);
  }
  SetParameter(sSI640TurboMode, false, false);
  SetParameter(sSI640ContinuousSnapshot, false, false);
  // The argument's type matches the type the parameter was added with: float here, bool for the
  // two switches above, ULONG for the table.
  SetParameter(sSI640ClockRate, 40.0f, false);
  ClearErrorInfo();
}

TbSI640::~TbSI640() = default;

// Reads the settings back and sends them as register commands, ending with the one that selects
// how the camera runs. A failing read or send stops the update at that point, with the earlier
// registers already changed. A multicast slave sends nothing and reports success.
ULONG TbSI640::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbDevice& lDevice = GetGrabber().GetDevice();
  ULONG lResult = tbsi::SetupPort(*this, lDevice);
  if (lResult != TB_RESULT_OK) return lResult;
  auto lSend = [&lDevice](const tbsi::Command& aCommand) {
    return tbsi::SendBlankLine(lDevice, aCommand.mText, aCommand.mSize);
  };
  SHORT lGain = 0;
  if ((lResult = GetGain(sGlobalGain, lGain)) != TB_RESULT_OK) return lResult;
  // The register runs against the gain: gain 1 sends "ly350001\r" and gain 2 sends "ly350000\r".
  // The mask keeps the field to four digits should the difference be negative.
  if ((lResult = lSend(tbsi::Format("ly35%04x\r", static_cast<unsigned>(2 - lGain) & 0xFFFFu))) != 0) return lResult;
  // The four colour registers; the monochrome model sends its one gain to each.
  const std::pair<const char*, USHORT> lColourGains[] = {
      {"2e", sRedGain}, {"2c", sGreen1Gain}, {"2d", sGreen2Gain}, {"2b", sBlueGain}};
  // On the monochrome model all four registers get channel 2, so a gain of 3 goes out as
  // "ly2e0003\r", "ly2c0003\r" and so on. Asking for channels 3 to 5 there would go past its two
  // gains.
  for (const auto& [lRegister, lChannel] : lColourGains) {
    if ((lResult = GetGain(mColour ? lChannel : sMonoGain, lGain)) != TB_RESULT_OK) return lResult;
    if ((lResult = lSend(tbsi::Format("ly%s%04x\r", lRegister, static_cast<unsigned>(lGain) & 0xFFFFu))) != 0) {
      return lResult;
    }
  }
  USHORT lBlackLevel = 0;
  if ((lResult = GetBlackLevel(lBlackLevel)) != TB_RESULT_OK) return lResult;
  if ((lResult = lSend(tbsi::Format("ly17%04x\r", lBlackLevel))) != TB_RESULT_OK) return lResult;
  if ((lResult = lSend(tbsi::Format("ly0a0000\r"))) != TB_RESULT_OK) return lResult;
  // Values go out unscaled as four hex digits: the start exposure of 479 rows becomes "ly0901df\r"
  // and the end row of 481 becomes "ly0301e1\r".
  for (const WindowParameter& lParameter : WINDOW_PARAMETERS) {
    ULONG lValue = 0;
    if ((lResult = GetParameter(*lParameter.mName, lValue)) != TB_RESULT_OK) return lResult;
    if ((lResult = lSend(tbsi::Format("ly%s%04x\r", lParameter.mRegister, static_cast<unsigned>(lValue)))) != 0) {
      return lResult;
    }
  }
  bool lTurbo = false;
  if ((lResult = GetParameter(sSI640TurboMode, lTurbo)) != TB_RESULT_OK) return lResult;
  // Follows the switch alone. The clock rate sent next neither turns turbo mode on nor checks it,
  // so whoever raises the rate to 60 MHz or more has to set both.
  if ((lResult = lSend(tbsi::Format(lTurbo ? "ly15000c\r" : "ly15000a\r"))) != TB_RESULT_OK) return lResult;
  float lClockRate = 0.0f;
  if ((lResult = GetParameter(sSI640ClockRate, lClockRate)) != TB_RESULT_OK) return lResult;
  // This camera has its own clock words; the ClockWord used by the SI3170 is a different function.
  const char* lWord = tbsi::ClockWordSI640(lClockRate);
  if ((lResult = tbsi::SendBlankLine(lDevice, lWord, std::strlen(lWord))) != TB_RESULT_OK) return lResult;
  bool lSnapshot = false;
  if ((lResult = GetParameter(sSI640ContinuousSnapshot, lSnapshot)) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  // Exactly one closing command is sent. A non-zero synchronization mode is decided first, so the
  // snapshot switch counts only in mode 0, where it chooses between "c\r" and the write to
  // register 07.
  if (lMode != 0) return tbsi::SendBlankLine(lDevice, "f\r", 2);
  return lSnapshot ? tbsi::SendBlankLine(lDevice, "c\r", 2) : tbsi::SendBlankLine(lDevice, "ly070004\r", 9);
}

// As an argument, LocalUpdate has sent the registers before the helper starts; the base update
// follows from inside the helper.
ULONG TbSI640::InternalUpdate(bool aFlag) const {
  return tbcamlib::UpdateAfterOwnSettings(*this, LocalUpdate(aFlag), 0,
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}

// The base settings come first, then the eleven parameters by name. The clock rate is among them
// because this class keeps it as an ordinary parameter, not in a member.
ULONG TbSI640::InternalSave(TbXMLDocument& aDocument) const {
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  return tbsi::SaveNamedParameters(*this, aDocument,
                                   {&sSI640BeginRow, &sSI640EndRow, &sSI640BeginColumn, &sSI640EndColumn,
                                    &sSI640HorizontalBlank, &sSI640VerticalBlank, &sSI640LongExposure,
                                    &sSI640Exposure, &sSI640ClockRate, &sSI640TurboMode, &sSI640ContinuousSnapshot});
}

// Keep this list the same as the one in InternalSave, in names and order. A parameter added to
// only one of them is either saved and not restored or looked for and not there.
ULONG TbSI640::InternalLoad(TbXMLDocument& aDocument) {
  const ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  return tbsi::LoadNamedParameters(*this, aDocument,
                                   {&sSI640BeginRow, &sSI640EndRow, &sSI640BeginColumn, &sSI640EndColumn,
                                    &sSI640HorizontalBlank, &sSI640VerticalBlank, &sSI640LongExposure,
                                    &sSI640Exposure, &sSI640ClockRate, &sSI640TurboMode, &sSI640ContinuousSnapshot});
}
