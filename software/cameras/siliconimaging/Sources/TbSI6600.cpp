// The SI-6600: registration, limits, its described parameters and the camera update.
#include "TbSI6600.h"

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

// Parameter names, then the creator: the creator registers with the names constructed.
const TbString sSI6600NonDestructiveRead("Non-Destructive Read");
const TbString sSI6600NonDestructiveReadMode("Non-Destructive Read Mode");
const TbString sSI6600OutputDacDark("Output DAC Dark");
const TbString sSI6600ImageWidth("Image Width");
const TbString sSI6600ImageHeight("Image Height");
const TbString sSI6600BeginRow("Begin Row");
const TbString sSI6600BeginColumn("Begin Column");
const TbString sSI6600Integration("Integration");
const TbString sSI6600ColumnBalance("Column Balance");
const TbString sSI6600DacDark("DAC Dark");
const TbString sSI6600GammaCorrection("Gamma Correction");
const TbString sSI6600BitInversion("Bit Inversion");
const TbString sSI6600UnityGain("Unity Gain");
const TbString sSI6600ClockRate("Clock Rate");

namespace {

// Static initialisation hands the lambda to the creator, so the model can be constructed by vendor
// and model name without this class being named elsewhere.
const TbModelCreator<> sCreator("Silicon Imaging SI-6600", SI_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbSI6600(aGrabber);
});

// The window's start is read out in blocks of 24 rows and columns.
constexpr USHORT WINDOW_STEP = 24;

// These limits go to the base class by value of the constructor's first step, so they must not
// depend on any member. The constructor later reads the gain and offset ranges back through
// GetLimits, which keeps the described ranges and the enforced ones from drifting apart.
TbCameraLimits SI6600Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 2208;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 3002;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 2204;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 3001;
  lLimits.mMinDecimationX = lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationX = lLimits.mMaxDecimationY = 6;
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mMinBlackLevel = 0;
  lLimits.mMaxBlackLevel = 255;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  // The top gain of 15 fills exactly four bits; LocalUpdate relies on this when it adds the unity
  // gain flag as 0x10 to the same register value.
  lLimits.mMaxGain = 15;
  lLimits.mMinOffset = lLimits.mMaxOffset = 0;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  // Entries 0 and 3 are set. LocalUpdate only tells mode 0 from the rest, so another mode enabled
  // here would be sent as mode 3 is.
  const ULONG lModes[] = {1, 0, 0, 1, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = lLimits.mMaxExposureTime = 0;
  lLimits.mMinFrameRate = lLimits.mMaxFrameRate = 1.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.AddPixelTypeInfo(0x10000, 12, 1, false);
  lLimits.AddPixelTypeInfo(0x20000, 12, 1, true);
  return lLimits;
}

}  // namespace

// Describes the model's own parameters with their ranges and starting values, then sets the
// standard camera settings. The parameters have to be added before SetParameter or
// SetParameterDescription can refer to them by name.
TbSI6600::TbSI6600(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, SI6600Limits(), true, true, 1, true, false, true, false, true, false, true, false, true,
                   false, true, true, 0, true, 0, true) {
  // If the base class failed, its error is kept for the caller: returning here skips the
  // ClearErrorInfo at the end, and none of the model's parameters are added.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetBayerFilter(TbPixelConverter::FLAG_BAYER_RGGB, false);
  SetModelFlag(true);
  auto lAddBool = [this](const TbString& aName) {
    AddParameter(aName, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  };
  auto lAddWhole = [this](const TbString& aName, ULONG aType, LONGLONG aMinimum, LONGLONG aMaximum,
                          const char* aDescription) {
    AddParameter(aName, aType, aMinimum, aMaximum, DEFAULT_AUTOMATIC_ID, LONGLONG{0});
    if (aDescription != nullptr) SetParameterDescription(aName, TbString(aDescription));
  };
  lAddBool(sSI6600NonDestructiveRead);
  lAddBool(sSI6600NonDestructiveReadMode);
  lAddBool(sSI6600OutputDacDark);
  lAddWhole(sSI6600ImageWidth, TB_PARAMETER_USHORT, 4, 2222, nullptr);
  // The braced USHORT picks the overload that matches the parameter's declared type. Image Width
  // and Image Height are separate from the standard size set below (2208 by 3002): LocalUpdate
  // sends these two and does not read SetSizeX or SetSizeY values.
  SetParameter(sSI6600ImageWidth, USHORT{2222}, false);
  lAddWhole(sSI6600ImageHeight, TB_PARAMETER_USHORT, 1, 3014, nullptr);
  SetParameter(sSI6600ImageHeight, USHORT{3013}, false);
  // The upper bounds of both window starts are whole multiples of 24: 3288 / 24 = 137 rows blocks
  // and 2352 / 24 = 98 column blocks.
  lAddWhole(sSI6600BeginRow, TB_PARAMETER_USHORT, 0, 3288,
            "First row of the window read-out.  Value is divided by 24 internally.\n");
  SetParameter(sSI6600BeginRow, USHORT{0}, false);
  lAddWhole(sSI6600BeginColumn, TB_PARAMETER_USHORT, 0, 2352,
            "First column of the window read-out.  Value is divided by 24 internally.\n");
  SetParameter(sSI6600BeginColumn, USHORT{0}, false);
  // The upper bound fits the default height of 3013, but the real limit moves with the height;
  // LocalUpdate lowers the value to one row less than the image height.
  lAddWhole(sSI6600Integration, TB_PARAMETER_USHORT, 0, 3013, "Sets the integration time (in number of rows).");
  SetParameter(sSI6600Integration, USHORT{2963}, false);
  lAddWhole(sSI6600ColumnBalance, TB_PARAMETER_UCHAR, 0, 255, "Odd/Even amplifier balance");
  SetParameter(sSI6600ColumnBalance, UCHAR{128}, false);
  lAddWhole(sSI6600DacDark, TB_PARAMETER_UCHAR, 0, 255,
            "Sets the voltage level that is put on the internal busses during calibration of the output stage.");
  SetParameter(sSI6600DacDark, UCHAR{128}, false);
  lAddBool(sSI6600GammaCorrection);
  lAddBool(sSI6600BitInversion);
  lAddBool(sSI6600UnityGain);
  SetParameterDescription(sSI6600UnityGain,
                          TbString("When this parameter is TRUE, the unity gain (1x) value is applied and the gain "
                                   "value is ignored"));
  // The range allows any rate from 20 to 60, yet the camera has words only for steps of 5 MHz.
  // ClockWordSI6600 answers a rate between the steps, such as 42, with the 20 MHz word.
  AddParameter(sSI6600ClockRate, TB_PARAMETER_FLOAT, 20.0, 60.0, DEFAULT_AUTOMATIC_ID, 0.0);
  SetParameter(sSI6600ClockRate, 40.0f, false);
  DescribeGain(1, TbString("Gain"), GetLimits().mMinGain, GetLimits().mMaxGain);
  DescribeOffset(1, TbString(), GetLimits().mMinOffset, GetLimits().mMaxOffset);
  SetGain(1, 3);
  SetImageType(1);
  SetSynchronizationMode(0);
  // The packed 12-bit grey type, as the camera delivers it.
  SetPixelType(0x410003);
  SetTapQuantity(1);
  SetSizeX(2208);
  SetSizeY(3002);
  SetOffsetX(0);
  SetOffsetY(0);
  SetBinningX(1);
  SetBinningY(1);
  SetBlackLevel(128);
  ClearErrorInfo();
}

TbSI6600::~TbSI6600() = default;

// Sends the whole configuration as 14 commands, each waiting for its answer to end in a blank line
// before the next goes out. The first failed read or command ends the update with its code;
// registers already written keep their new values, as nothing is rolled back.
ULONG TbSI6600::LocalUpdate(bool) const {
  // A multicast slave reports success without touching the serial port.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbDevice& lDevice = GetGrabber().GetDevice();
  // The port must be configured and its answer queue emptied before the first command, or old
  // bytes could be taken for an answer.
  ULONG lResult = tbsi::SetupPort(*this, lDevice);
  if (lResult != TB_RESULT_OK) return lResult;
  // The method is const, but integration time and window start are written back as the camera
  // really gets them, which needs a mutable view of the object.
  auto& lSelf = const_cast<TbSI6600&>(*this);
  auto lSend = [&lDevice](const tbsi::Command& aCommand) {
    return tbsi::SendBlankLine(lDevice, aCommand.mText, aCommand.mSize);
  };
  // The three readers share lResult: once it holds an error they read nothing more and return
  // false or 0. Several reads can thus be chained and checked once, provided the check comes
  // before the value is sent or stored.
  auto lFlag = [this, &lResult](const TbString& aName) {
    bool lValue = false;
    if (lResult == TB_RESULT_OK) lResult = GetParameter(aName, lValue);
    return lValue;
  };
  auto lWord = [this, &lResult](const TbString& aName) {
    USHORT lValue = 0;
    if (lResult == TB_RESULT_OK) lResult = GetParameter(aName, lValue);
    return lValue;
  };
  auto lByte = [this, &lResult](const TbString& aName) {
    UCHAR lValue = 0;
    if (lResult == TB_RESULT_OK) lResult = GetParameter(aName, lValue);
    return lValue;
  };

  // Bit 2 is always set; the flags add bits 0, 1 and 10. Non-destructive read with the output DAC
  // dark gives 4 + 1 + 0x400 = 0x405, sent as "ly0405".
  unsigned lMode = 4;
  if (lFlag(sSI6600NonDestructiveRead)) lMode += 1;
  if (lFlag(sSI6600NonDestructiveReadMode)) lMode += 2;
  if (lFlag(sSI6600OutputDacDark)) lMode += 0x400;
  // The short circuit matters: after a failed read the command is not sent, and otherwise lResult
  // takes the outcome of sending.
  if (lResult != TB_RESULT_OK || (lResult = lSend(tbsi::Format("ly0%03X\r", lMode))) != TB_RESULT_OK) return lResult;
  // The register counts pairs of pixels: 2222 becomes 1111, sent as "ly1457". An odd width is
  // rounded down on the wire, while the stored parameter keeps its odd value.
  const USHORT lWidth = lWord(sSI6600ImageWidth);
  if (lResult != TB_RESULT_OK || (lResult = lSend(tbsi::Format("ly1%03X\r", lWidth / 2))) != TB_RESULT_OK) {
    return lResult;
  }
  const USHORT lHeight = lWord(sSI6600ImageHeight);
  if (lResult != TB_RESULT_OK || (lResult = lSend(tbsi::Format("ly2%03X\r", lHeight))) != TB_RESULT_OK) {
    return lResult;
  }
  // Integration stays below the image height, so the height has to be read first. With a height of
  // 1000 the default 2963 becomes 999, sent as "ly33E7". The lowered value replaces the stored
  // one, so raising the height later does not bring 2963 back.
  const USHORT lIntegration = std::min<USHORT>(lWord(sSI6600Integration), static_cast<USHORT>(lHeight - 1));
  if (lResult != TB_RESULT_OK || (lResult = lSelf.SetParameter(sSI6600Integration, lIntegration, false)) != 0 ||
      (lResult = lSend(tbsi::Format("ly3%03X\r", lIntegration))) != TB_RESULT_OK) {
    return lResult;
  }
  // The division drops the remainder and the rounded start is stored: column 100 gives block 4, is
  // kept as 96 and sent as "ly5004".
  const USHORT lColumn = static_cast<USHORT>(lWord(sSI6600BeginColumn) / WINDOW_STEP);
  if (lResult != TB_RESULT_OK ||
      (lResult = lSelf.SetParameter(sSI6600BeginColumn, static_cast<USHORT>(lColumn * WINDOW_STEP), false)) != 0 ||
      (lResult = lSend(tbsi::Format("ly5%03X\r", lColumn))) != TB_RESULT_OK) {
    return lResult;
  }
  // Same rounding as for the column; the largest row, 3288, gives block 137, sent as "ly6089".
  const USHORT lRow = static_cast<USHORT>(lWord(sSI6600BeginRow) / WINDOW_STEP);
  if (lResult != TB_RESULT_OK ||
      (lResult = lSelf.SetParameter(sSI6600BeginRow, static_cast<USHORT>(lRow * WINDOW_STEP), false)) != 0 ||
      (lResult = lSend(tbsi::Format("ly6%03X\r", lRow))) != TB_RESULT_OK) {
    return lResult;
  }
  USHORT lBinningX = 1, lBinningY = 1;
  if ((lResult = GetBinningX(lBinningX)) != TB_RESULT_OK || (lResult = GetBinningY(lBinningY)) != TB_RESULT_OK) {
    return lResult;
  }
  // Horizontal binning minus one sits in bits 2 to 4 and vertical in bits 5 to 7, so the fields
  // stay apart for factors up to 8. Binning 2 by 3 gives 4 | 64 = 0x44. A factor of 0 would wrap
  // round in the unsigned subtraction.
  const unsigned lBinning = ((lBinningX - 1u) * 4u) | ((lBinningY - 1u) * 32u);
  if ((lResult = lSend(tbsi::Format("ly7%03X\r", lBinning))) != TB_RESULT_OK) return lResult;
  USHORT lGain = 0;
  if ((lResult = GetGain(1, lGain)) != TB_RESULT_OK) return lResult;
  // The gain occupies the low four bits and bit 4 selects unity gain. Gain 3 with unity gain on is
  // sent as "ly8013", so the gain still travels with the flag.
  unsigned lGainCode = lGain;
  if (lFlag(sSI6600UnityGain)) lGainCode += 0x10;
  if (lResult != TB_RESULT_OK || (lResult = lSend(tbsi::Format("ly8%03X\r", lGainCode))) != TB_RESULT_OK) {
    return lResult;
  }
  USHORT lBlackLevel = 0;
  if ((lResult = GetBlackLevel(lBlackLevel)) != TB_RESULT_OK) return lResult;
  if ((lResult = lSend(tbsi::Format("ly9%03x\r", lBlackLevel))) != TB_RESULT_OK) return lResult;
  const UCHAR lBalance = lByte(sSI6600ColumnBalance);
  if (lResult != TB_RESULT_OK || (lResult = lSend(tbsi::Format("lya%03x\r", lBalance))) != TB_RESULT_OK) {
    return lResult;
  }
  const UCHAR lDacDark = lByte(sSI6600DacDark);
  if (lResult != TB_RESULT_OK || (lResult = lSend(tbsi::Format("lyb%03x\r", lDacDark))) != TB_RESULT_OK) {
    return lResult;
  }
  // Starting from 0 means a flag that was switched off is also cleared in the camera; both flags
  // together give "lyc600".
  unsigned lOutput = 0;
  if (lFlag(sSI6600GammaCorrection)) lOutput += 0x200;
  if (lFlag(sSI6600BitInversion)) lOutput += 0x400;
  if (lResult != TB_RESULT_OK || (lResult = lSend(tbsi::Format("lyc%03x\r", lOutput))) != TB_RESULT_OK) {
    return lResult;
  }
  float lClockRate = 0.0f;
  if ((lResult = GetParameter(sSI6600ClockRate, lClockRate)) != TB_RESULT_OK) return lResult;
  // The word already carries its carriage return, so strlen gives the full size to send. The
  // default of 40 MHz takes entry (40 - 25) / 5 = 3 of the table.
  const char* lClockWord = tbsi::ClockWordSI6600(lClockRate);
  if ((lResult = tbsi::SendBlankLine(lDevice, lClockWord, std::strlen(lClockWord))) != TB_RESULT_OK) return lResult;
  ULONG lSync = 0;
  if ((lResult = GetSynchronizationMode(lSync)) != TB_RESULT_OK) return lResult;
  // The mode command goes last, after all registers and the clock are set. The size of 2 covers
  // the letter and the carriage return.
  return tbsi::SendBlankLine(lDevice, lSync == 0 ? "c\r" : "f\r", 2);
}

// LocalUpdate runs first, as an argument; its result and the base class update, wrapped in a
// lambda, are handed to the helper, so the base update does not run before the model's registers
// are written.
ULONG TbSI6600::InternalUpdate(bool aFlag) const {
  return tbcamlib::UpdateAfterOwnSettings(*this, LocalUpdate(aFlag), 0,
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}

// The standard settings are saved first. The list must name the same parameters as InternalLoad,
// since a name missing there would be written but not restored.
ULONG TbSI6600::InternalSave(TbXMLDocument& aDocument) const {
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  return tbsi::SaveNamedParameters(
      *this, aDocument,
      {&sSI6600NonDestructiveRead, &sSI6600NonDestructiveReadMode, &sSI6600OutputDacDark, &sSI6600ImageWidth,
       &sSI6600ImageHeight, &sSI6600BeginRow, &sSI6600BeginColumn, &sSI6600Integration, &sSI6600ColumnBalance,
       &sSI6600DacDark, &sSI6600GammaCorrection, &sSI6600BitInversion, &sSI6600UnityGain, &sSI6600ClockRate});
}

// Values are set in list order after the standard settings. A failure part way leaves the
// parameters before it already changed.
ULONG TbSI6600::InternalLoad(TbXMLDocument& aDocument) {
  const ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  return tbsi::LoadNamedParameters(
      *this, aDocument,
      {&sSI6600NonDestructiveRead, &sSI6600NonDestructiveReadMode, &sSI6600OutputDacDark, &sSI6600ImageWidth,
       &sSI6600ImageHeight, &sSI6600BeginRow, &sSI6600BeginColumn, &sSI6600Integration, &sSI6600ColumnBalance,
       &sSI6600DacDark, &sSI6600GammaCorrection, &sSI6600BitInversion, &sSI6600UnityGain, &sSI6600ClockRate});
}
