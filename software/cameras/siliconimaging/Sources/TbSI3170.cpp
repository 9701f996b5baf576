// The SI3170: registration, limits, constructor, clock rate, element and the camera update.
#include "TbSI3170.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "MfcPropertySheet.h"
#include "TbModelCreator.h"
#include "TbPixelConverter.h"
#include "TbResultCodes.h"
#include "TbSIClockRate.h"
#include "TbSICommand.h"
#include "TbSI3170Page.h"
#include "TbSIElement.h"
#include "TbSIPage.h"
#include "TbSIVendor.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

// Key statics, then the creator: the creator registers with the keys constructed.
const TbString sKeySI3170("siliconimaging_si3170");
// The same string is the parameter name tested in SetParameter and GetParameter and the XML
// element name used by InternalSave and InternalLoad, so changing it also stops saved files from
// loading their clock rate.
const TbString sKeySI3170ClockRate("clock_rate");

// Gain channels count from 1. Blue is 3 and green is 4, while the registers run red, green, blue,
// so LocalUpdate has to map channels to registers through an ordered list.
const USHORT TbSI3170::sGlobalGainIndex = 1;
const USHORT TbSI3170::sRedGainIndex = 2;
const USHORT TbSI3170::sBlueGainIndex = 3;
const USHORT TbSI3170::sGreenGainIndex = 4;

namespace {

// Passed to both BeginElement and EnterElement, so save and load describe the element alike. It is
// not the model name that the creator registers.
constexpr const char* SI3170_DISPLAY_NAME = "Silicon Imaging SI3170";

const TbModelCreator<> sCreator("Silicon Imaging SI3170 MegaCamera", SI_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbSI3170(aGrabber);
});

// One sensor line in clock periods.
constexpr double LINE_CLOCKS = 2100.0;
// The frame register counts the lines past the sensor's 24 of blanking.
constexpr double BLANK_LINES = 24.0;
// Both bounds apply to the register value after the blanking lines are taken off; 4095 is the
// largest value that fits twelve bits.
constexpr double MIN_FRAME_VALUE = 4.0;
constexpr double MAX_FRAME_VALUE = 4095.0;
constexpr double MIN_EXPOSURE_ROWS = 4.0;

// Builds the ranges the base class is constructed with. The exposure and frame rate ranges are
// repeated as literals in TbSI3170Page::DoDataExchange (0xFFFFFF is 16777215 there), so change
// both together.
TbCameraLimits SI3170Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 2056;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1536;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 2535;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1535;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 2;
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 4;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 3;
  lLimits.mMinOffset = lLimits.mMaxOffset = 0;
  lLimits.mMinDigitalShift = 0;
  lLimits.mMaxDigitalShift = 3;
  // Indexed by synchronization mode: only modes 0 and 3 are on, the two values OnApply chooses
  // between.
  const ULONG lModes[] = {1, 0, 0, 1, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = 6;
  lLimits.mMaxExposureTime = 0xFFFFFF;
  lLimits.mMinFrameRate = 0.0298;
  lLimits.mMaxFrameRate = 48.0;
  lLimits.mTestPatternCount = 4;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.AddPixelTypeInfo(TbString("Bayer RGB 12"), 0x20012, 2);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGB 12 Normalized"), 0x120012, 2);
  return lLimits;
}

// Built on first use, so it does not depend on the order of static initialisation, and then shared
// by the cameras of this model.
const TbCameraLimits& SharedLimits() {
  static const TbCameraLimits sLimits = SI3170Limits();
  return sLimits;
}

}  // namespace

// Sets the start values through the ordinary setters. The clock rate is the exception: it is
// initialised directly in mClockRate, and the parameter added below only makes its name known.
TbSI3170::TbSI3170(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, SharedLimits(), true, true, 1, true, false, true, false, true, false, true, false,
                   true, false, true, true, 0, true, 0, true),
      mClockRate(40.0f),
      mPage(nullptr) {
  // An error left by the base constructor ends the setup here and stays readable for the creator's
  // caller; going on would reach ClearErrorInfo and wipe it.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetBayerFilter(TbPixelConverter::FLAG_BAYER_GRBG, false);
  AddParameter(sKeySI3170ClockRate, TB_PARAMETER_FLOAT, DEFAULT_AUTOMATIC_ID, TbString());
  SetImageType(1);
  SetSynchronizationMode(0);
  SetPixelType(0x120012);
  SetTapQuantity(2);
  SetFrameRate(12.11);
  SetExposureTime(81131);
  SetSizeX(1280);
  SetSizeY(1024);
  SetOffsetX(10);
  SetOffsetY(2);
  // Channel 0 is no channel of the frame's (they count from 1): this write is refused.
  SetGain(0, 0);
  SetGain(1, 1);
  // Drops the error left by the refused gain write, which would otherwise look like a failed
  // construction.
  ClearErrorInfo();
}

TbSI3170::~TbSI3170() = default;

ULONG TbSI3170::SetClockRate(float aRate) { return tbsi::StoreClockRate(*this, mClockRate, aRate); }
ULONG TbSI3170::GetClockRate(float& aRate) const {
  aRate = mClockRate;
  return TB_RESULT_OK;
}
// The clock rate is caught by name and kept in mClockRate; other names fall through to the base
// class. GetParameter must make the same split, or a rate written here would be read from
// elsewhere.
ULONG TbSI3170::SetParameter(const TbString& aName, float aValue) {
  if (aName == sKeySI3170ClockRate) return SetClockRate(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}
ULONG TbSI3170::GetParameter(const TbString& aName, float& aValue) const {
  if (aName == sKeySI3170ClockRate) return GetClockRate(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// The size counts the closing carriage return but not the terminating null, so "c\r" is sent with
// 2.
ULONG TbSI3170::Send(const char* aCommand, size_t aSize) const {
  return tbsi::SendBlankLine(GetGrabber().GetDevice(), aCommand, aSize);
}

// Sends the camera's state as text commands: port setup, gains, clock, timing, then the start
// command. The first failing send ends the update, and registers already written keep their new
// values. A multicast slave sends nothing and reports success.
ULONG TbSI3170::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = tbsi::SetupPort(*this, GetGrabber().GetDevice());
  if (lResult != TB_RESULT_OK) return lResult;
  auto lSend = [this](const tbsi::Command& aCommand) { return Send(aCommand.mText, aCommand.mSize); };
  // One byte each, registers da to dd: global, red, green, blue.
  const USHORT lGains[] = {sGlobalGainIndex, sRedGainIndex, sGreenGainIndex, sBlueGainIndex};
  // The register letter comes from the position in lGains and the value from the channel stored
  // there: a green gain of 2 is position 2, channel 4, and goes out as "lydc0102\r". The mask
  // keeps the value to two hex digits.
  for (unsigned lRegister = 0; lRegister < std::size(lGains); ++lRegister) {
    SHORT lGain = 0;
    GetGain(lGains[lRegister], lGain);
    const tbsi::Command lCommand =
        tbsi::Format("lyd%c01%02X\r", static_cast<char>('a' + lRegister), static_cast<unsigned>(lGain) & 0xFFu);
    if ((lResult = lSend(lCommand)) != TB_RESULT_OK) return lResult;
  }
  float lClockRate = 0.0f;
  GetClockRate(lClockRate);
  const char* lWord = tbsi::ClockWord(lClockRate);
  if ((lResult = Send(lWord, std::strlen(lWord))) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  const bool lFreeRun = lMode == 0;
  USHORT lSizeX = 0, lSizeY = 0, lOffsetX = 0, lOffsetY = 0;
  if ((lResult = GetSizeX(lSizeX)) != TB_RESULT_OK || (lResult = GetSizeY(lSizeY)) != TB_RESULT_OK ||
      (lResult = GetOffsetX(lOffsetX)) != TB_RESULT_OK || (lResult = GetOffsetY(lOffsetY)) != TB_RESULT_OK) {
    return lResult;
  }
  // Microseconds per line, as the rate is in MHz: 2100 clocks at 40 MHz take 52.5. Frame and
  // exposure below are both counted in this unit, so a new clock rate changes both registers.
  const double lLineTime = LINE_CLOCKS / lClockRate;
  // Command 81 gets 00 before the frame and exposure registers are written and 01 or 03 after
  // them. Keep the two sends around the timing block.
  if ((lResult = Send("ly810100\r", 9)) != TB_RESULT_OK) return lResult;
  double lFrameRate = 0.0;
  GetFrameRate(lFrameRate);
  // The frame cannot be shorter than the image height: at 40 MHz a rate of 48 gives only 396
  // lines, so a height of 1024 wins and the register becomes 1000. At the start rate of 12.11 it
  // is 1572.88 lines, less 24, cut to 1548. Rates below about 4.62 at that clock stop at 4095.
  const double lLines = std::max({(1000000.0 / lFrameRate) / lLineTime, static_cast<double>(lSizeY), BLANK_LINES});
  const double lValue = std::clamp(lLines - BLANK_LINES, MIN_FRAME_VALUE, MAX_FRAME_VALUE);
  const unsigned lFrame = static_cast<unsigned>(lValue);
  // Low byte first: 1548 is 0x060c and is sent as "lyb6020c06\r".
  if ((lResult = lSend(tbsi::Format("lyb602%02x%02x\r", lFrame & 0xFFu, lFrame >> 8))) != TB_RESULT_OK) {
    return lResult;
  }
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  // Exposure stays four rows below the frame value. The start value of 81131 is 1545.35 rows, is
  // limited to 1544.88 and sent as 1544. The outer maximum must come last: at the smallest frame
  // value of 4 the limit is 0, and the floor of 4 rows wins.
  const double lRows = std::max(std::min(lExposure / lLineTime, lValue - 4.0), MIN_EXPOSURE_ROWS);
  const unsigned lExposureRows = static_cast<unsigned>(lRows);
  if ((lResult = lSend(tbsi::Format("lyb802%02x%02x\r", lExposureRows & 0xFFu, lExposureRows >> 8))) !=
      TB_RESULT_OK) {
    return lResult;
  }
  if ((lResult = Send(lFreeRun ? "ly810101\r" : "ly810103\r", 9)) != TB_RESULT_OK) return lResult;
  return Send(lFreeRun ? "c\r" : "f\r", 2);
}

// LocalUpdate runs as an argument, so the camera's own commands are sent before the helper is
// entered; the base update is handed over as a callable for the helper to run.
ULONG TbSI3170::InternalUpdate(bool aFlag) const {
  return tbcamlib::UpdateAfterOwnSettings(*this, LocalUpdate(aFlag), GetLastError(),
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}

ULONG TbSI3170::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbsi::BeginElement(*this, aDocument, sKeySI3170, SI3170_DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  // The step back to the parent runs only if the value was written. Without it, whatever is saved
  // next would land inside this camera's element.
  if (aDocument.CreateElement(sKeySI3170ClockRate, mClockRate) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Reads in the order InternalSave writes: base settings, this camera's element, clock rate, back
// to the parent.
ULONG TbSI3170::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbsi::EnterElement(*this, aDocument, sKeySI3170, SI3170_DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  float lRate = 0.0f;
  if (aDocument.GetValue(sKeySI3170ClockRate, lRate) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // Goes through the setter so that a loaded rate is handled by StoreClockRate like one set by a
  // caller.
  if (SetClockRate(lRate) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Fills the page's members before adding it to the sheet, so the first data exchange shows the
// camera's current settings.
ULONG TbSI3170::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Makes this module's MFC state current until the function returns; the dialog template is
  // registered under that same state.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbSI3170Page(this);
  lPage->mClockRateIndex = TbSIPage::ClockIndexOf(mClockRate);
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  lPage->mExposureTime = lExposure;
  GetFrameRate(lPage->mFrameRate);
  // A gain value of 0 to 3 is also the position in the page's gain list, so it is copied without
  // conversion: 3 selects "8.0x".
  auto lGain = [this](USHORT aChannel) {
    USHORT lValue = 0;
    GetGain(aChannel, lValue);
    return static_cast<int>(lValue);
  };
  lPage->mGlobalGain = lGain(sGlobalGainIndex);
  lPage->mRedGain = lGain(sRedGainIndex);
  lPage->mGreenGain = lGain(sGreenGainIndex);
  lPage->mBlueGain = lGain(sBlueGainIndex);
  ULONG lMode = 0;
  const ULONG lResult = GetSynchronizationMode(lMode);
  if (lResult != TB_RESULT_OK) {
    // The sheet does not know the page yet, so it has to be deleted here. mPage is set only after
    // AddPage and does not point at a deleted page on this path.
    delete lPage;
    return lResult;
  }
  lPage->mControlMode = lMode == 0 ? 0 : 1;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  mPage = lPage;
  return TB_RESULT_OK;
}

// Copies the page's members into the camera. The pointer comparison picks out this camera's own
// page; other pages belong to the base class.
ULONG TbSI3170::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbSI3170Page& lPage = *mPage;
  SetClockRate(TbSIPage::ClockRateOf(lPage.mClockRateIndex));
  SetExposureTime(static_cast<ULONG>(lPage.mExposureTime));
  SetFrameRate(lPage.mFrameRate);
  SetGain(sGlobalGainIndex, lPage.mGlobalGain);
  SetGain(sRedGainIndex, lPage.mRedGain);
  SetGain(sGreenGainIndex, lPage.mGreenGain);
  SetGain(sBlueGainIndex, lPage.mBlueGain);
  // The page knows only list positions 0 and 1; position 1 becomes mode 3, the reverse of the
  // mapping in AddPropertyPage.
  SetSynchronizationMode(lPage.mControlMode != 0 ? 3 : 0);
  // When the sheet only stores, the values stay in the camera object until a later update.
  // Otherwise they are sent at once, without the base class update.
  if (tbsi::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
