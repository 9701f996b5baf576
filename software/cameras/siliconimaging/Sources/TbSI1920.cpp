// The SI-1920: registration, limits, its described parameters and gains, and the camera update.
#include "TbSI1920.h"

#include <algorithm>
#include <cmath>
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
const TbString sSI1920ClockRate("Clock Rate");
// Each name serves as the key for adding, setting, reading, saving and loading its parameter, so
// all of these must go through the same constant.
const TbString sSI1920DeviantPixelCorrection("Deviant Pixel Correction");
const TbString sSI1920DeviantPixelLevel("Deviant Pixel Level");
const TbString sSI1920GammaCorrection("Gamma Correction");
const TbString sSI1920FPNCorrection("FPN Correction");
const TbString sSI1920GenerateFPN("Generate FPN data");
const TbString sSI1920HorizontalBlank("Horizontal Blank");
const TbString sSI1920VerticalBlank("Vertical Blank");
const TbString sSI1920DigitalBlack("Digital Black");

const USHORT TbSI1920::sPGAGain = 1;
const USHORT TbSI1920::sDigitalGainCoarse = 2;
const USHORT TbSI1920::sDigitalGainFine = 3;
// Channel 4 has two meanings: the single gain of the monochrome model and the red gain of the
// colour model. Code that uses channels 4 and up has to look at the colour flag first.
const USHORT TbSI1920::sMonoGain = 4;
const USHORT TbSI1920::sRedGain = 4;
const USHORT TbSI1920::sGreen1Gain = 5;
const USHORT TbSI1920::sGreen2Gain = 6;
const USHORT TbSI1920::sBlueGain = 7;

namespace {

// The flag passed here is fixed for the life of the camera. It decides which limits, parameters
// and gains exist and which registers an update writes.
const TbModelCreator<> sMonoCreator("Silicon Imaging SI-1920M", SI_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbSI1920(aGrabber, false);
});
const TbModelCreator<> sColourCreator("Silicon Imaging SI-1920RGB", SI_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbSI1920(aGrabber, true);
});

// The grabber's serial port mapping for the camera's two taps.
constexpr ULONG GRABBER_PORT_MAPPING = 25;
constexpr UCHAR PORT_MAPPING_SI1920 = 5;
// Where the picture starts in what the camera sends.
constexpr ULONG GRABBER_OFFSET_X = 64;
constexpr ULONG GRABBER_OFFSET_Y = 9;
// The window registers count blocks of 16 columns and 9 rows; the last row block is 121.
constexpr unsigned COLUMN_BLOCK = 16;
constexpr unsigned ROW_BLOCK = 9;
// A full frame ends exactly here: 1080 rows are 120 blocks of 9, and SendWindowAndExposure adds
// one more.
constexpr unsigned LAST_ROW_BLOCK = 121;
// A line's pixels beyond the image, and the shortest line.
constexpr float LINE_EXTRA_PIXELS = 216.0f;
constexpr float MIN_LINE_TIME = 1.1f;

// A free function, because the limits are needed as an argument of the base constructor, before
// the camera object exists.
TbCameraLimits SI1920Limits(bool aColour) {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 1920;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1080;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1916;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1079;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 2;
  lLimits.mMinBlackLevel = 0;
  lLimits.mMaxBlackLevel = 511;
  // Three gains are common to both models; the monochrome model adds one and the colour model
  // four. LocalUpdate's gain array has room for channels up to 7, so a larger number needs a
  // larger array.
  lLimits.mGainQuantity = aColour ? 7 : 4;
  lLimits.mMinGain = 0;
  // A common bound for all channels. The DescribeGain calls in the constructor give each channel
  // its own, narrower range.
  lLimits.mMaxGain = 4096;
  lLimits.mMinOffset = lLimits.mMaxOffset = 0;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  // Modes 0 and 3 are the ones marked as supported. LocalUpdate sends one mode word for 0 and the
  // other for anything else.
  const ULONG lModes[] = {1, 0, 0, 1, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = 6;
  lLimits.mMaxExposureTime = 16777215;
  lLimits.mMinFrameRate = lLimits.mMaxFrameRate = 1.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  if (aColour) {
    lLimits.AddPixelTypeInfo(0x20000, 12, 2, true);
  } else {
    lLimits.AddPixelTypeInfo(0x10000, 12, 2, false);
  }
  return lLimits;
}

}  // namespace

// Sets the camera up in stages: parameters are added and gains described first, then the defaults
// are written, since a parameter must exist before it can be set. If the base constructor failed,
// none of this happens and its error remains.
TbSI1920::TbSI1920(TbGrabber* aGrabber, bool aColour)
    : TbCameraLink(aGrabber, SI1920Limits(aColour), true, true, 1, true, false, true, false, true, false, true,
                   false, true, false, true, true, false, true, false, true),
      mColour(aColour) {
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetBayerFilter(TbPixelConverter::FLAG_BAYER_RGGB, false);
  SetModelFlag(true);
  AddParameter(sSI1920ClockRate, TB_PARAMETER_FLOAT, 10.0, 110.0, DEFAULT_AUTOMATIC_ID, 0.0);
  SetParameterDescription(sSI1920ClockRate, TbString("Determines the clock rate, in MHz."));
  // The two deviant pixel parameters exist on the monochrome model alone. The defaults below,
  // LocalUpdate, InternalSave and InternalLoad all repeat this condition and must stay in step
  // with it.
  if (!aColour) {
    AddParameter(sSI1920DeviantPixelCorrection, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
    SetParameterDescription(sSI1920DeviantPixelCorrection, TbString());
    AddParameter(sSI1920DeviantPixelLevel, TB_PARAMETER_UCHAR, LONGLONG{0}, LONGLONG{255}, DEFAULT_AUTOMATIC_ID,
                 LONGLONG{0});
    SetParameterDescription(sSI1920DeviantPixelLevel, TbString());
  }
  AddParameter(sSI1920GammaCorrection, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  SetParameterDescription(sSI1920GammaCorrection, TbString("Enables or disables the gamma correction from the camera."));
  AddParameter(sSI1920FPNCorrection, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  SetParameterDescription(
      sSI1920FPNCorrection,
      TbString("Enables the FPN Correction.\n\nSet the \"Generate FPN data\" parameter to true to calibrate."));
  AddParameter(sSI1920GenerateFPN, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  SetParameterDescription(sSI1920GenerateFPN,
                          TbString("When set to true, it calibrates the FPN correction.\n\nResets to false automatically."));
  AddParameter(sSI1920HorizontalBlank, TB_PARAMETER_USHORT, LONGLONG{1}, LONGLONG{1023}, DEFAULT_AUTOMATIC_ID,
               LONGLONG{0});
  SetParameterDescription(sSI1920HorizontalBlank,
                          TbString("Specifies the number of blank pixels that are added to the image from the camera."));
  AddParameter(sSI1920VerticalBlank, TB_PARAMETER_USHORT, LONGLONG{2}, LONGLONG{255}, DEFAULT_AUTOMATIC_ID,
               LONGLONG{0});
  SetParameterDescription(sSI1920VerticalBlank,
                          TbString("Specifies the number of blank lines that are added to the image from the camera."));
  AddParameter(sSI1920DigitalBlack, TB_PARAMETER_USHORT, LONGLONG{0}, LONGLONG{255}, DEFAULT_AUTOMATIC_ID,
               LONGLONG{0});
  SetParameterDescription(sSI1920DigitalBlack, TbString());

  const USHORT lChannels = GetLimits().mGainQuantity;
  // Channels count from 1, so the loop includes the last number.
  for (USHORT lChannel = 1; lChannel <= lChannels; ++lChannel) {
    DescribeOffset(lChannel, TbString(), GetLimits().mMinOffset, GetLimits().mMaxOffset);
  }
  DescribeGain(sPGAGain, TbString("PGA Gain"), 240, 246);
  DescribeGain(sDigitalGainCoarse, TbString("Digital Gain (Coarse)"), 0, 15);
  DescribeGain(sDigitalGainFine, TbString("Digital Gain (Fine)"), 0, 1023);
  if (aColour) {
    // LocalUpdate packs two colour gains into one byte, four bits each. The upper bound of 8 fits;
    // a bound above 15 would spill into the neighbouring gain.
    DescribeGain(sRedGain, TbString("Red Gain"), 0, 8);
    DescribeGain(sGreen1Gain, TbString("Green1 Gain"), 0, 8);
    DescribeGain(sGreen2Gain, TbString("Green2 Gain"), 0, 8);
    DescribeGain(sBlueGain, TbString("Blue Gain"), 0, 8);
  } else {
    DescribeGain(sMonoGain, TbString("Monochrome Gain"), 0, 8);
  }

  SetImageType(1);
  SetSynchronizationMode(0);
  // The packed 12-bit Bayer and the normalised 12-bit grey types, as the camera delivers them.
  SetPixelType(aColour ? 0x420015 : 0x110003);
  SetTapQuantity(2);
  SetFrameRate(1.0);
  // One full frame at the default 40 MHz clock: a line takes (1920 + 216) / 40 = 53.4
  // microseconds, and 1080 lines take 57672.
  SetExposureTime(57672);
  SetSizeX(1920);
  SetSizeY(1080);
  SetOffsetX(0);
  SetOffsetY(0);
  SetBlackLevel(60);
  // The port mapping belongs to the grabber, and a multicast slave leaves it alone, just as it
  // skips the camera in LocalUpdate.
  if (!GetGrabber().IsMulticastSlave()) {
    GetGrabber().SetParameter(GRABBER_PORT_MAPPING, PORT_MAPPING_SI1920, false);
  }
  SetGain(sPGAGain, 240);
  SetGain(sDigitalGainCoarse, 4);
  SetGain(sDigitalGainFine, 0);
  // Covers channel 4 on the monochrome model and channels 4 to 7 on the colour model.
  for (USHORT lChannel = 4; lChannel <= lChannels; ++lChannel) SetGain(lChannel, 0);
  SetParameter(sSI1920ClockRate, 40.0f, false);
  SetParameter(sSI1920GammaCorrection, true, false);
  SetParameter(sSI1920FPNCorrection, false, false);
  SetParameter(sSI1920GenerateFPN, false, false);
  // The braces give the value the type the parameter was added with, so the matching SetParameter
  // overload is chosen. A bare 15 would be an int.
  SetParameter(sSI1920HorizontalBlank, USHORT{15}, false);
  SetParameter(sSI1920VerticalBlank, USHORT{28}, false);
  if (!aColour) {
    SetParameter(sSI1920DeviantPixelCorrection, false, false);
    SetParameter(sSI1920DeviantPixelLevel, UCHAR{0}, false);
  }
  SetParameter(sSI1920DigitalBlack, USHORT{128}, false);
  // Discards errors from the default writes, so that one still recorded after construction points
  // to the base constructor.
  ClearErrorInfo();
}

TbSI1920::~TbSI1920() = default;

// Writes all settings to the camera, then the mode word, then a calibration if one was requested.
// The first failure ends the update with its code, and what was sent before it stays in the
// camera. A multicast slave returns at once with success.
ULONG TbSI1920::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbDevice& lDevice = GetGrabber().GetDevice();
  ULONG lResult = tbsi::SetupPort(*this, lDevice);
  if (lResult != TB_RESULT_OK) return lResult;
  auto lSend = [&lDevice](const tbsi::Command& aCommand) {
    return tbsi::SendBlankLine(lDevice, aCommand.mText, aCommand.mSize);
  };
  // A failed lookup reads as false, so the feature is then sent as switched off.
  auto lFlag = [this](const TbString& aName) {
    bool lValue = false;
    GetParameter(aName, lValue);
    return lValue;
  };
  if ((lResult = lSend(tbsi::Format(lFlag(sSI1920GammaCorrection) ? "ly7000c0\r" : "ly700040\r"))) != 0) {
    return lResult;
  }
  if ((lResult = lSend(tbsi::Format(lFlag(sSI1920FPNCorrection) ? "ly7100c0\r" : "ly710020\r"))) != 0) return lResult;
  if (!mColour) {
    if ((lResult = lSend(tbsi::Format(lFlag(sSI1920DeviantPixelCorrection) ? "lyfe0085\r" : "lyfe0084\r"))) != 0) {
      return lResult;
    }
    UCHAR lLevel = 0;
    GetParameter(sSI1920DeviantPixelLevel, lLevel);
    if ((lResult = lSend(tbsi::Format("ly88%04X\r", lLevel))) != TB_RESULT_OK) return lResult;
  }
  // Indexed directly by channel number, which leaves element 0 unused.
  SHORT lGains[8] = {};
  for (USHORT lChannel = 1; lChannel <= GetLimits().mGainQuantity; ++lChannel) {
    if ((lResult = GetGain(lChannel, lGains[lChannel])) != TB_RESULT_OK) return lResult;
  }
  // The step through USHORT keeps a negative gain at four hex digits: -1 becomes FFFF. Converted
  // straight to unsigned it would become FFFFFFFF and lengthen the command.
  auto lGain = [&lGains](USHORT aChannel) { return static_cast<unsigned>(static_cast<USHORT>(lGains[aChannel])); };
  // The chain stops at the first command that fails, and lResult then holds that command's code.
  if ((lResult = lSend(tbsi::Format("lyeb%04X\r", lGain(sPGAGain)))) != TB_RESULT_OK ||
      (lResult = lSend(tbsi::Format("lyb8%04X\r", lGain(sDigitalGainCoarse)))) != TB_RESULT_OK ||
      (lResult = lSend(tbsi::Format("lyb0%04X\r", lGain(sDigitalGainFine)))) != TB_RESULT_OK) {
    return lResult;
  }
  if (mColour) {
    // Two gains share each byte, the second one in the upper four bits. Green1 at 3 and blue at 2
    // give 3 + 16 * 2 = 35, sent as lyec0023. Red and green2 are paired the same way in register
    // 6c.
    if ((lResult = lSend(tbsi::Format("lyf40032\r"))) != TB_RESULT_OK ||
        (lResult = lSend(tbsi::Format("lyec00%02X\r", lGain(sGreen1Gain) + 16 * lGain(sBlueGain)))) != 0 ||
        (lResult = lSend(tbsi::Format("ly6c00%02X\r", lGain(sRedGain) + 16 * lGain(sGreen2Gain)))) != 0) {
      return lResult;
    }
  } else if ((lResult = lSend(tbsi::Format("lyf40030\r"))) != TB_RESULT_OK ||
             (lResult = lSend(tbsi::Format("lyec00%02X\r", lGain(sMonoGain)))) != TB_RESULT_OK) {
    return lResult;
  }
  USHORT lBlackLevel = 0;
  if ((lResult = GetBlackLevel(lBlackLevel)) != TB_RESULT_OK) return lResult;
  // The four black level registers take the same value.
  for (const char* lRegister : {"bc", "3e", "3c", "be"}) {
    // The default level of 60 goes out as lybc003C, then likewise to the other three.
    if ((lResult = lSend(tbsi::Format("ly%s%04X\r", lRegister, lBlackLevel))) != TB_RESULT_OK) return lResult;
  }
  USHORT lDigitalBlack = 0;
  if ((lResult = GetParameter(sSI1920DigitalBlack, lDigitalBlack)) != TB_RESULT_OK) return lResult;
  if ((lResult = lSend(tbsi::Format("ly73%04X\r", lDigitalBlack))) != TB_RESULT_OK) return lResult;
  float lClockRate = 0.0f;
  if ((lResult = GetParameter(sSI1920ClockRate, lClockRate)) != TB_RESULT_OK) return lResult;
  const char* lWord = tbsi::ClockWord(lClockRate);
  if ((lResult = tbsi::SendBlankLine(lDevice, lWord, std::strlen(lWord))) != TB_RESULT_OK) return lResult;
  // Gets the same clock rate that was just sent, because the line time, and with it the exposure,
  // is derived from it.
  if ((lResult = SendWindowAndExposure(lDevice, lClockRate)) != TB_RESULT_OK) return lResult;
  USHORT lBlank = 0;
  if ((lResult = GetParameter(sSI1920HorizontalBlank, lBlank)) != TB_RESULT_OK ||
      (lResult = lSend(tbsi::Format("lya0%04x\r", lBlank))) != TB_RESULT_OK) {
    return lResult;
  }
  if ((lResult = GetParameter(sSI1920VerticalBlank, lBlank)) != TB_RESULT_OK ||
      (lResult = lSend(tbsi::Format("lycb%04x\r", lBlank))) != TB_RESULT_OK) {
    return lResult;
  }
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  // Sent after the registers, so the mode is selected with the new settings in place. Mode 0 gets
  // the c word, any other mode the f word.
  if ((lResult = tbsi::SendBlankLine(lDevice, lMode == 0 ? "c\r" : "f\r", 2)) != TB_RESULT_OK) return lResult;
  // The calibration is a request for one update: cleared once sent.
  if (lFlag(sSI1920GenerateFPN)) {
    // If this command fails, the flag stays set and the next update asks for the calibration
    // again.
    if ((lResult = tbsi::SendBlankLine(lDevice, "b\r", 2)) != TB_RESULT_OK) return lResult;
    const_cast<TbSI1920&>(*this).SetParameter(sSI1920GenerateFPN, false, false);
  }
  return TB_RESULT_OK;
}

// Converts the image window to register blocks and the exposure to a start line, sends both, and
// stores the exposure that results.
ULONG TbSI1920::SendWindowAndExposure(TbDevice& aDevice, float aClockRate) const {
  auto lSend = [&aDevice](const tbsi::Command& aCommand) {
    return tbsi::SendBlankLine(aDevice, aCommand.mText, aCommand.mSize);
  };
  USHORT lSizeX = 0, lSizeY = 0, lOffsetX = 0, lOffsetY = 0;
  ULONG lResult = TB_RESULT_OK;
  if ((lResult = GetSizeX(lSizeX)) != TB_RESULT_OK || (lResult = GetSizeY(lSizeY)) != TB_RESULT_OK ||
      (lResult = GetOffsetX(lOffsetX)) != TB_RESULT_OK || (lResult = GetOffsetY(lOffsetY)) != TB_RESULT_OK) {
    return lResult;
  }
  // Column blocks start and end on even ones.
  unsigned lFirstColumn = lOffsetX / COLUMN_BLOCK;
  // The window is rounded outwards so that it covers the requested columns. Offset 50 and width
  // 120 give a first block of 3, lowered to 2, and a last block of 185 / 16 = 11, raised to 12:
  // columns 32 up to 192.
  if (lFirstColumn % 2 != 0) --lFirstColumn;
  unsigned lLastColumn = (lOffsetX + lSizeX + COLUMN_BLOCK - 1) / COLUMN_BLOCK;
  if (lLastColumn % 2 != 0) ++lLastColumn;
  const unsigned lFirstRow = lOffsetY / ROW_BLOCK;
  // The end is rounded up and one block is added, capped at the last block. Offset 20 and height
  // 100 give first block 2 and last block 128 / 9 + 1 = 15; the full height gives 121. ROW_BLOCK
  // is unsigned, which makes both arguments of min the same type.
  const unsigned lLastRow = std::min((lOffsetY + lSizeY + ROW_BLOCK - 1) / ROW_BLOCK + 1, LAST_ROW_BLOCK);
  if ((lResult = lSend(tbsi::Format("lyd8%04X\r", lFirstColumn))) != TB_RESULT_OK ||
      (lResult = lSend(tbsi::Format("lyd9%04X\r", lLastColumn))) != TB_RESULT_OK ||
      (lResult = lSend(tbsi::Format("lyda%04X\r", lFirstRow))) != TB_RESULT_OK ||
      (lResult = lSend(tbsi::Format("lydb%04X\r", lLastRow))) != TB_RESULT_OK) {
    return lResult;
  }
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  // The clock is in MHz, so the period and the line time below are in microseconds.
  const float lPixelPeriod = 1.0f / aClockRate;
  const float lLineTime = std::max((lSizeX + LINE_EXTRA_PIXELS) * lPixelPeriod, MIN_LINE_TIME);
  // The exposure is expressed as the line at which it starts, counted so that it ends with the
  // last line. At 53.4 microseconds per line, 20000 are about 374.5 lines, so in a 1080-line image
  // it starts at 705.5 and 705 is sent as ly8002c1. The clamp keeps the exposure between one line
  // and the whole frame.
  const double lStart = std::clamp(lSizeY - lExposure / static_cast<double>(lLineTime), 0.0, lSizeY - 1.0);
  if ((lResult = lSend(tbsi::Format("ly80%04x\r", static_cast<unsigned>(std::floor(lStart))))) != TB_RESULT_OK) {
    return lResult;
  }
  const_cast<TbSI1920&>(*this).SetExposureTime(static_cast<ULONG>(std::floor((lSizeY - lStart) * lLineTime)));
  return TB_RESULT_OK;
}

// The camera has already been given the user's offsets when the function below runs, because
// LocalUpdate is evaluated as an argument. The grabber needs other ones, the fixed start of the
// picture in the camera's output, so they are swapped in for the base update.
ULONG TbSI1920::InternalUpdate(bool aFlag) const {
  return tbcamlib::UpdateAfterOwnSettings(*this, LocalUpdate(aFlag), 0, [&] {
    auto& lSelf = const_cast<TbSI1920&>(*this);
    USHORT lOffsetX = 0, lOffsetY = 0;
    GetOffsetX(lOffsetX);
    GetOffsetY(lOffsetY);
    lSelf.SetOffsetX(GRABBER_OFFSET_X);
    lSelf.SetOffsetY(GRABBER_OFFSET_Y);
    const ULONG lResult = TbCameraLink::InternalUpdate(aFlag);
    // Restored before the result is looked at, so the user's offsets come back even when the base
    // update fails.
    lSelf.SetOffsetX(lOffsetX);
    lSelf.SetOffsetY(lOffsetY);
    return lResult;
  });
}

// Saves the base settings, then the named parameters. The colour list leaves out the two deviant
// pixel names, which its constructor does not add.
ULONG TbSI1920::InternalSave(TbXMLDocument& aDocument) const {
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (mColour) {
    return tbsi::SaveNamedParameters(*this, aDocument,
                                     {&sSI1920ClockRate, &sSI1920GammaCorrection, &sSI1920FPNCorrection,
                                      &sSI1920GenerateFPN, &sSI1920HorizontalBlank, &sSI1920VerticalBlank,
                                      &sSI1920DigitalBlack});
  }
  return tbsi::SaveNamedParameters(*this, aDocument,
                                   {&sSI1920ClockRate, &sSI1920DeviantPixelCorrection, &sSI1920DeviantPixelLevel,
                                    &sSI1920GammaCorrection, &sSI1920FPNCorrection, &sSI1920GenerateFPN,
                                    &sSI1920HorizontalBlank, &sSI1920VerticalBlank, &sSI1920DigitalBlack});
}

// The lists must name the same parameters as those in InternalSave; a parameter added to the
// camera has to be entered in both methods, and in both branches if both models have it.
ULONG TbSI1920::InternalLoad(TbXMLDocument& aDocument) {
  const ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (mColour) {
    return tbsi::LoadNamedParameters(*this, aDocument,
                                     {&sSI1920ClockRate, &sSI1920GammaCorrection, &sSI1920FPNCorrection,
                                      &sSI1920GenerateFPN, &sSI1920HorizontalBlank, &sSI1920VerticalBlank,
                                      &sSI1920DigitalBlack});
  }
  return tbsi::LoadNamedParameters(*this, aDocument,
                                   {&sSI1920ClockRate, &sSI1920DeviantPixelCorrection, &sSI1920DeviantPixelLevel,
                                    &sSI1920GammaCorrection, &sSI1920FPNCorrection, &sSI1920GenerateFPN,
                                    &sSI1920HorizontalBlank, &sSI1920VerticalBlank, &sSI1920DigitalBlack});
}
