// The SI-1300 and SI-3300: registration, limits, constructor, setters, element and the camera
// update.
#include "TbSI1300.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <sstream>

#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "MfcPropertySheet.h"
#include "TbModelCreator.h"
#include "TbPixelConverter.h"
#include "TbResultCodes.h"
#include "TbSIClockRate.h"
#include "TbSICommand.h"
#include "TbSI1300Page.h"
#include "TbSIElement.h"
#include "TbSIPage.h"
#include "TbSIVendor.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

// Key statics, then the creators: the creators register with the keys constructed.
const TbString sKeySI1300("siliconimaging_si1300");
const TbString sKeySI3300("siliconimaging_si3300");
const TbString sKeySI1300OffsetX("offset_x");
const TbString sKeySI1300OffsetY("offset_y");
const TbString sKeySI1300ClockRate("clock_rate");
const TbString sSI3300PageTitle("Silicon Imaging SI-3300");

// Gain channels count from 1, so these are arguments for SetGain and GetGain, not array positions.
// LocalUpdate pairs each channel with its own camera register, and the property page uses the same
// four constants.
const USHORT TbSI1300::sRedGainIndex = 1;
const USHORT TbSI1300::sBlueGainIndex = 2;
const USHORT TbSI1300::sGreen1GainIndex = 3;
const USHORT TbSI1300::sGreen2GainIndex = 4;

namespace {

constexpr const char* SI1300_DISPLAY_NAME = "Silicon Imaging SI-1300 or SI-3300";
// The values are positions in the mSupportedSyncModes table that LimitsOf fills: entries 0 and 3
// are the ones set to 1 there. Changing one side means changing the other.
constexpr ULONG MODE_FREE_RUN = 0;
constexpr ULONG MODE_TRIGGERED = 3;

// Both flags are captured by value because the returned function runs long after this call has
// ended. The limits are built afresh for each camera created.
TbModelCreator<>::Make MakeSI1300(bool aIsSI3300, bool aColour) {
  return [aIsSI3300, aColour](TbGrabber* aGrabber) {
    const TbCameraLimits lLimits = TbSI1300::LimitsOf(aIsSI3300, aColour);
    return new (__FILE__, __LINE__) TbSI1300(aGrabber, lLimits, true, aIsSI3300);
  };
}

// All four registrations create the same class. The first flag picks the SI-3300 geometry,
// formulas and binning codes; the second affects nothing but the pixel types.
const TbModelCreator<> sColourSI1300Creator("Silicon Imaging SI-1300RGB", SI_VENDOR_NAME, MakeSI1300(false, true));
const TbModelCreator<> sMonoSI1300Creator("Silicon Imaging SI-1300M", SI_VENDOR_NAME, MakeSI1300(false, false));
const TbModelCreator<> sColourSI3300Creator("Silicon Imaging SI-3300RGB", SI_VENDOR_NAME, MakeSI1300(true, true));
const TbModelCreator<> sMonoSI3300Creator("Silicon Imaging SI-3300M", SI_VENDOR_NAME, MakeSI1300(true, false));

}  // namespace

// Builds the limits without needing a camera object, since the base constructor already takes them
// as an argument.
TbCameraLimits TbSI1300::LimitsOf(bool aIsSI3300, bool aColour) {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 4;
  lLimits.mMaxSizeX = aIsSI3300 ? 2048 : 1280;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = aIsSI3300 ? 1536 : 1024;
  lLimits.mMinOffsetX = 0;
  // The largest horizontal offset leaves room for the minimum width of 4: 1280 - 4 = 1276 and 2048
  // - 4 = 2044. Vertically the minimum is one row, which gives 1023 and 1535.
  lLimits.mMaxOffsetX = aIsSI3300 ? 2044 : 1276;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = aIsSI3300 ? 1535 : 1023;
  // The upper bounds equal the largest factor for which SendBinning has a code: 3 on the SI-3300
  // and 8 on the SI-1300.
  const USHORT lMaxDecimation = aIsSI3300 ? 3 : 8;
  lLimits.mMinDecimationX = lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationX = lLimits.mMaxDecimationY = lMaxDecimation;
  lLimits.mMinDecimationBlockX = lLimits.mMaxDecimationBlockX = 1;
  lLimits.mMinDecimationBlockY = lLimits.mMaxDecimationBlockY = 1;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 4;
  lLimits.mMinGain = 8;
  // The range 8 to 103 is repeated as MIN_GAIN and MAX_GAIN on the property page and in its
  // GainFactorOf, so the three have to change together.
  lLimits.mMaxGain = 103;
  lLimits.mMinOffset = lLimits.mMaxOffset = 0;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  const ULONG lModes[] = {1, 0, 0, 1, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = 1;
  lLimits.mMaxExposureTime = 1000000;
  lLimits.mMinFrameRate = 1.0;
  lLimits.mMaxFrameRate = 5000.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  // The order of the entries matters: the constructor takes its default pixel type from position 0
  // of this list.
  if (aColour) {
    lLimits.AddPixelTypeInfo(TbString("Bayer RGB 12"), 0x20012, 1);
    lLimits.AddPixelTypeInfo(TbString("Bayer RGB 12 Normalized"), 0x120012, 1);
    lLimits.AddPixelTypeInfo(TbString("Bayer RGB 12 Packed"), 0x420012, 1);
  } else {
    lLimits.AddPixelTypeInfo(TbString("Grayscale 12"), 0x10003, 1);
    lLimits.AddPixelTypeInfo(TbString("Grayscale  12 Normalized"), 0x110003, 1);
    lLimits.AddPixelTypeInfo(TbString("Grayscale  12 Packed"), 0x410003, 1);
  }
  return lLimits;
}

TbSI1300::TbSI1300(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool aFlag, bool aIsSI3300)
    : TbCameraLink(aGrabber, aLimits, true, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, true, false, true, false, true),
      mFlag(aFlag),
      mIsSI3300(aIsSI3300),
      mOffsetX(0),
      mOffsetY(0),
      mClockRate(40.0f),
      mPage(nullptr) {
  // If the base constructor failed, its error stays recorded for the caller and no defaults are
  // written.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetBayerFilter(TbPixelConverter::FLAG_BAYER_GRBG, false);
  // Makes the clock rate reachable by name. The value itself lives in mClockRate, and the
  // SetParameter and GetParameter overrides below redirect this name to it.
  AddParameter(sKeySI1300ClockRate, TB_PARAMETER_FLOAT, DEFAULT_AUTOMATIC_ID, TbString());
  SetImageType(1);
  SetSynchronizationMode(0);
  SetPixelType(GetLimits().GetPixelTypeID(0));
  SetTapQuantity(1);
  SetExposureTime(20000);
  SetFrameRate(12.0);
  SetSizeX(GetLimits().mMaxSizeX);
  SetSizeY(GetLimits().mMaxSizeY);
  // Both defaults are even, so LocalUpdate sends them unrounded: 20 rows become ly010014, and 12
  // columns on the SI-1300 become ly02000c.
  SetOffsetX(static_cast<USHORT>(aIsSI3300 ? 32 : 12));
  SetOffsetY(static_cast<USHORT>(20));
  // Channel 0 is no channel of the frame's (they count from 1): this write is refused, and the
  // four gains keep the frame's start, the lowest code 8.
  SetGain(0, 8);
  // Drops whatever error the default writes left behind, so that an error seen after construction
  // comes from the base constructor.
  ClearErrorInfo();
}

TbSI1300::~TbSI1300() = default;

// The offset is kept in this class and the base class is given 0. The camera cuts the window
// itself through the registers LocalUpdate writes, so passing the offset on as well would apply it
// twice. A value out of range changes neither.
ULONG TbSI1300::SetOffsetX(USHORT aOffset) {
  const TbCameraLimits& lLimits = GetLimits();
  if (aOffset < lLimits.mMinOffsetX || aOffset > lLimits.mMaxOffsetX) {
    std::ostringstream lMessage;
    lMessage << "Invalid horizontal offset, must be between " << lLimits.mMinOffsetX << " and " << lLimits.mMaxOffsetX
             << ".";
    return SetErrorInfo(lMessage.str().c_str(), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, GetLastError());
  }
  mOffsetX = aOffset;
  return TbCameraLink::SetOffsetX(ULONG{0});
}
// Answers from the member, because the base class holds 0 after a successful SetOffsetX.
ULONG TbSI1300::GetOffsetX(USHORT& aOffset) const {
  aOffset = mOffsetX;
  return TB_RESULT_OK;
}
ULONG TbSI1300::SetOffsetY(USHORT aOffset) {
  const TbCameraLimits& lLimits = GetLimits();
  if (aOffset < lLimits.mMinOffsetY || aOffset > lLimits.mMaxOffsetY) {
    std::ostringstream lMessage;
    lMessage << "Invalid vertical offset, must be between " << lLimits.mMinOffsetY << " and " << lLimits.mMaxOffsetY
             << ".";
    return SetErrorInfo(lMessage.str().c_str(), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, GetLastError());
  }
  mOffsetY = aOffset;
  return TbCameraLink::SetOffsetY(ULONG{0});
}
ULONG TbSI1300::GetOffsetY(USHORT& aOffset) const {
  aOffset = mOffsetY;
  return TB_RESULT_OK;
}
ULONG TbSI1300::SetClockRate(float aRate) { return tbsi::StoreClockRate(*this, mClockRate, aRate); }
ULONG TbSI1300::GetClockRate(float& aRate) const {
  aRate = mClockRate;
  return TB_RESULT_OK;
}
// Sends the clock rate through SetClockRate, so access by name and by method share one value;
// other names go to the base class.
ULONG TbSI1300::SetParameter(const TbString& aName, float aValue) {
  if (aName == sKeySI1300ClockRate) return SetClockRate(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}
ULONG TbSI1300::GetParameter(const TbString& aName, float& aValue) const {
  if (aName == sKeySI1300ClockRate) return GetClockRate(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// Frames per second for a clock in MHz: the clock divided by the clocks per frame, which are the
// image size plus blanking. On the SI-1300 at 40 MHz, 1280 x 1024 gives 40000000 / (1524 * 1049 -
// 180), about 25.02; the SI-3300 at 2048 x 1536 gives about 10.65.
double TbSI1300::FrameRateOf(double aClock, USHORT aSizeX, USHORT aSizeY) const {
  if (mIsSI3300) return aClock * 1000000.0 / ((aSizeX + 390.0) * (aSizeY + 4.0) - 180.0);
  return aClock * 1000000.0 / ((aSizeX + 244.0) * (aSizeY + 25.0) - 180.0);
}

ULONG TbSI1300::SendCommand(const char* aCommand, size_t aSize) const {
  return tbsi::SendStrict(*this, GetGrabber().GetDevice(), aCommand, aSize);
}

// Sends the settings in a fixed order: port, clock, window, shutter, binning, gains and finally
// the mode word. The first failure ends the update and returns its code, while registers written
// before it keep their new values. A multicast slave sends nothing and reports success.
ULONG TbSI1300::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = tbsi::SetupPort(*this, GetGrabber().GetDevice());
  if (lResult != TB_RESULT_OK) return lResult;
  auto lSend = [this](const tbsi::Command& aCommand) { return SendCommand(aCommand.mText, aCommand.mSize); };
  float lClockRate = 0.0f;
  GetClockRate(lClockRate);
  const char* lWord = tbsi::ClockWord(lClockRate);
  if ((lResult = SendCommand(lWord, std::strlen(lWord))) != TB_RESULT_OK) return lResult;

  USHORT lSizeX = 0, lSizeY = 0, lColumn = 0, lRow = 0;
  TbCameraLink::GetSizeX(lSizeX);
  TbCameraLink::GetSizeY(lSizeY);
  GetOffsetX(lColumn);
  GetOffsetY(lRow);
  // The sensor counts its window's last column and row from 0, odd; it starts on even ones.
  USHORT lWidth = static_cast<USHORT>(lSizeX - 1);
  // The width register takes the width minus one, made odd: 1280 gives 1279, and 1279 gives 1278,
  // which is raised to 1279. The window can thus be one column wider than asked, not narrower.
  if (lWidth == 0) lWidth = 1;
  if (lWidth % 2 == 0) ++lWidth;
  USHORT lHeight = static_cast<USHORT>(lSizeY - 1);
  // Heights below four rows are widened to four: a height of 1 gives 0, which becomes 3. A height
  // of 5 gives 4 and is raised to 5.
  if (lHeight < 3) lHeight = 3;
  if (lHeight % 2 == 0) ++lHeight;
  // Odd offsets move down to the even one below, 13 to 12. Zero is even, so the unsigned value
  // cannot wrap.
  if (lColumn % 2 != 0) --lColumn;
  if (lRow % 2 != 0) --lRow;
  // Registers 3 and 4 get the extents computed above, without the offset added. With the SI-1300
  // defaults the four commands are ly010014, ly02000c, ly0303ff and ly0404ff.
  const tbsi::Command lWindow[] = {tbsi::Format("ly01%04x\r", lRow), tbsi::Format("ly02%04x\r", lColumn),
                                   tbsi::Format("ly03%04x\r", lHeight), tbsi::Format("ly04%04x\r", lWidth)};
  for (const tbsi::Command& lCommand : lWindow) {
    if ((lResult = lSend(lCommand)) != TB_RESULT_OK) return lResult;
  }

  TbCameraLink::GetSizeX(lSizeX);
  TbCameraLink::GetSizeY(lSizeY);
  const double lClock = lClockRate;
  // Pixels divided by MHz gives microseconds, the unit the exposure is divided in below: 1280
  // pixels at 40 MHz take 32.
  const double lRowTime = lSizeX / lClock;
  // The frame rate is a result here, not a setting: it replaces the stored value with the one that
  // follows from clock and size. The update is const, hence the cast. OnApply reads the value back
  // for the page.
  const_cast<TbSI1300&>(*this).SetFrameRate(FrameRateOf(lClock, lSizeX, lSizeY));
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  // The shutter counts whole rows, rounded up so that a short exposure still gets one. 20000
  // microseconds at 32 per row are 625 rows, sent as ly090271.
  const unsigned long lShutter = static_cast<unsigned long>(std::ceil(lExposure / lRowTime));
  if ((lResult = lSend(tbsi::Format("ly09%04lx\r", lShutter))) != TB_RESULT_OK) return lResult;

  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The mode is passed along because the SI-1300 carries a trigger bit in the same register as
  // part of its binning.
  if ((lResult = SendBinning(lMode)) != TB_RESULT_OK) return lResult;

  // Ties each gain channel to its register. The channel numbers do not follow the register order,
  // so the pairs must be kept as pairs.
  const std::pair<USHORT, const char*> lGains[] = {
      {sGreen1GainIndex, "ly2B"}, {sBlueGainIndex, "ly2C"}, {sRedGainIndex, "ly2D"}, {sGreen2GainIndex, "ly2E"}};
  for (const auto& [lChannel, lRegister] : lGains) {
    USHORT lGain = 0;
    GetGain(lChannel, lGain);
    if ((lResult = lSend(tbsi::Format("%s%04x\r", lRegister, lGain))) != TB_RESULT_OK) return lResult;
  }
  GetSynchronizationMode(lMode);
  // The mode word goes last, once all the registers hold their new values. A mode other than these
  // two ends in the error below.
  if (lMode == MODE_FREE_RUN) return SendCommand("c\r", 2);
  if (lMode == MODE_TRIGGERED) return SendCommand("f\r", 2);
  return SetErrorInfo("Invalid synchronization mode", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
}

// Writes the binning in one of two layouts. The SI-3300 has one register per direction and ignores
// aMode; the SI-1300 spreads the factors over two shared registers.
ULONG TbSI1300::SendBinning(ULONG aMode) const {
  USHORT lBinningX = 1, lBinningY = 1;
  GetBinningX(lBinningX);
  GetBinningY(lBinningY);
  if (mIsSI3300) {
    // Both low hex digits hold the factor minus one: 2 gives 0x0011 and 3 gives 0x0022. Other
    // values fall back to 0, the code for no binning.
    auto lCode = [](USHORT aBinning) -> unsigned {
      if (aBinning == 2) return 0x0011;
      if (aBinning == 3) return 0x0022;
      return 0;
    };
    const tbsi::Command lRows = tbsi::Format("ly22%04x\r", lCode(lBinningY));
    const ULONG lResult = SendCommand(lRows.mText, lRows.mSize);
    if (lResult != TB_RESULT_OK) return lResult;
    const tbsi::Command lColumns = tbsi::Format("ly23%04x\r", lCode(lBinningX));
    return SendCommand(lColumns.mText, lColumns.mSize);
  }
  // Both factors are checked before the first command goes out, so a refused factor leaves the two
  // registers as they were.
  for (const USHORT lBinning : {lBinningX, lBinningY}) {
    if (lBinning != 1 && lBinning != 2 && lBinning != 4 && lBinning != 8) {
      return SetErrorInfo("Invalid binning, must be 1, 2, 4 or 8", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
    }
  }
  // Factors 4 and 8 have their bits in register 1E, factor 2 in register 20, and factor 1 sets
  // none. For 4 across and 2 down in triggered mode, 1E gets 0x0104 and 20 gets 0x0111.
  unsigned lReadMode = 0;
  if (lBinningX == 4) lReadMode |= 1u << 2;
  if (lBinningY == 4) lReadMode |= 1u << 3;
  if (lBinningX == 8) lReadMode |= 1u << 4;
  if (lBinningY == 8) lReadMode |= 1u << 5;
  if (aMode != MODE_FREE_RUN) lReadMode |= 1u << 8;
  unsigned lReadMode2 = 0x0101;
  if (lBinningX == 2) lReadMode2 |= 1u << 3;
  if (lBinningY == 2) lReadMode2 |= 1u << 4;
  const tbsi::Command lFirst = tbsi::Format("ly1E%04x\r", lReadMode);
  const ULONG lResult = SendCommand(lFirst.mText, lFirst.mSize);
  if (lResult != TB_RESULT_OK) return lResult;
  const tbsi::Command lSecond = tbsi::Format("ly20%04x\r", lReadMode2);
  return SendCommand(lSecond.mText, lSecond.mSize);
}

// LocalUpdate is an argument, so the camera has been written before the helper starts. The base
// update is handed over as a function, which leaves it to the helper to run it.
ULONG TbSI1300::InternalUpdate(bool aFlag) const {
  return tbcamlib::UpdateAfterOwnSettings(*this, LocalUpdate(aFlag), GetLastError(),
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}

ULONG TbSI1300::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  // The element key depends on the model, and InternalLoad must choose it the same way to find
  // what was saved here. The display name is shared by both models.
  const TbString& lKey = mIsSI3300 ? sKeySI3300 : sKeySI1300;
  if ((lResult = tbsi::BeginElement(*this, aDocument, lKey, SI1300_DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  // Back to the parent as every model's save does, so what the host writes next lands beside
  // the model element, not inside it.
  if (aDocument.CreateElement(sKeySI1300OffsetX, mOffsetX) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeySI1300OffsetY, mOffsetY) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeySI1300ClockRate, mClockRate) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Reads back what InternalSave wrote, after the base class has loaded its part. Values pass
// through the setters, so a stored offset outside this model's limits stops the load with the
// setter's error; settings loaded before that stay in force.
ULONG TbSI1300::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const TbString& lKey = mIsSI3300 ? sKeySI3300 : sKeySI1300;
  if ((lResult = tbsi::EnterElement(*this, aDocument, lKey, SI1300_DISPLAY_NAME)) != TB_RESULT_OK) return lResult;
  USHORT lOffset = 0;
  if (aDocument.GetValue(sKeySI1300OffsetX, lOffset) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetOffsetX(lOffset) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GetValue(sKeySI1300OffsetY, lOffset) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetOffsetY(lOffset) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  float lRate = 0.0f;
  if (aDocument.GetValue(sKeySI1300ClockRate, lRate) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetClockRate(lRate) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  // Leaves the model element again, so the caller continues at the level where it was before
  // EnterElement.
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbSI1300::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Makes this module's MFC state current. It has to come before the page is constructed, because
  // the dialog template is registered under this module.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbSI1300Page(this);
  if (mIsSI3300) {
    // Windows ignores pszTitle unless this flag is set, and the tab would show the template's
    // SI-1300 title. The text must remain valid until the page is created, which is why it is a
    // file-level constant.
    lPage->m_psp.dwFlags |= PSP_USETITLE;
    lPage->m_psp.pszTitle = sSI3300PageTitle.c_str_ascii();
  }
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The page holds a combo box position, not a mode number: 0 is free-run and 1 is triggered.
  // OnApply maps it back.
  lPage->mControlMode = lMode == MODE_TRIGGERED ? 1 : 0;
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  lPage->mExposure = lExposure;
  auto lGain = [this](USHORT aChannel) {
    USHORT lValue = 0;
    GetGain(aChannel, lValue);
    return static_cast<int>(lValue);
  };
  lPage->mRedGain = lGain(sRedGainIndex);
  lPage->mGreen1Gain = lGain(sGreen1GainIndex);
  lPage->mGreen2Gain = lGain(sGreen2GainIndex);
  lPage->mBlueGain = lGain(sBlueGainIndex);
  lPage->mClockRateIndex = TbSIPage::ClockIndexOf(mClockRate);
  USHORT lSizeX = 0, lSizeY = 0;
  TbCameraLink::GetSizeX(lSizeX);
  TbCameraLink::GetSizeY(lSizeY);
  // Computed from the current clock and size instead of read from the stored rate, which an update
  // may not have brought up to date yet.
  lPage->mFrameRate = FrameRateOf(mClockRate, lSizeX, lSizeY);
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can tell this page from those of the base class.
  mPage = lPage;
  return TB_RESULT_OK;
}

// Takes the page's values into the camera object, sends them, then writes the resulting frame rate
// and exposure back to the page. Pages other than mPage belong to the base class, and on a
// multicast slave the input is not taken over.
ULONG TbSI1300::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbSI1300Page& lPage = *mPage;
  SetSynchronizationMode(lPage.mControlMode == 1 ? MODE_TRIGGERED : MODE_FREE_RUN);
  SetExposureTime(static_cast<ULONG>(lPage.mExposure));
  SetGain(sRedGainIndex, lPage.mRedGain);
  SetGain(sGreen1GainIndex, lPage.mGreen1Gain);
  SetGain(sGreen2GainIndex, lPage.mGreen2Gain);
  SetGain(sBlueGainIndex, lPage.mBlueGain);
  SetClockRate(TbSIPage::ClockRateOf(lPage.mClockRateIndex));
  // When the sheet stores only, the settings stay in the object and no command is sent. The frame
  // rate read below is then the one stored earlier, since LocalUpdate is what recomputes it.
  const ULONG lResult = tbsi::SheetStoresOnly(mPage) ? TB_RESULT_OK : LocalUpdate(false);
  GetFrameRate(lPage.mFrameRate);
  ULONG lExposure = 0;
  // Reads the exposure back, so the page shows what the object holds even if the setter did not
  // take the entry.
  GetExposureTime(lExposure);
  lPage.mExposure = lExposure;
  return lResult;
}
