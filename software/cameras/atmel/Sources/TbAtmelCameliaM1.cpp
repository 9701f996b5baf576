// The Camelia M1: keys, limits, the two creators, the exchange, reading the report, the
// setters and the update.
#include "TbAtmelCameliaM1.h"

#include <cstdlib>
#include <cstring>

#include "TbAnswerReader.h"
#include "TbAtmelCameliaM1Keys.h"
#include "TbAviivaCommand.h"
#include "TbCameraSetting.h"
#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

// These strings name both the XML elements and the parameters registered in the constructor.
// Changing one makes settings saved under the old name unreadable.
const TbString sKeyAtmelCameliaM1("atmel_camelia_m1");
const TbString sKeyShutterMode("shutter_mode");
const TbString sKeyShutterDelay("shutter_delay");
const TbString sKeyAntiBlooming("anti_blooming");
const TbString sKeyColorMode("color_mode");
const TbString sKeyRedIntegration("red_integration");
const TbString sKeyGreenIntegration("green_integration");
const TbString sKeyBlueIntegration("blue_integration");

namespace {

// Pause between sending a command and starting to read. Together with the wait below, one command
// can take about 475 ms before it is given up.
constexpr DWORD SETTLE_MS = 25;
// How long the answer may take after the settling time.
constexpr DWORD ANSWER_WAIT_MS = 450;
// Exposure and integration times are kept in microseconds, while the camera's items I, J, K and L
// count milliseconds. A stored 2000000 is sent as 2000, and a reported 200 is stored as 200000.
constexpr ULONG MILLISECONDS = 1000;
// Shutter modes 0 to 2 and delays 0 to 3 are also the entry positions in the page's two combo
// boxes, so limits and lists have to change together.
constexpr UCHAR MAX_SHUTTER_MODE = 2;
constexpr UCHAR MAX_SHUTTER_DELAY = 3;
// The items expected in a monochrome report. The array is handed over without a count, so the
// closing nullptr has to stay last.
const char* const MONOCHROME_KEYS[] = {"T=", "B=", "G=", "O=", "M=", "S=", "D=", "A=", "I=", nullptr};
// The colour list adds C, J, K and L. A new item needs a place here, in ReadReport and in
// LocalUpdate, which use the same letters.
const char* const COLOUR_KEYS[] = {"T=", "B=", "G=", "O=", "M=", "S=", "D=", "A=", "I=", "C=", "J=", "K=", "L=", nullptr};

// Builds the function that creates a camera for a given grabber. Both arguments are captured by
// value because the function is called long after CameliaMaker has returned.
template <class TBase>
typename TbModelCreator<TBase>::Make CameliaMaker(bool aColour, unsigned int aBaudRate) {
  return [aColour, aBaudRate](TbGrabber* aGrabber) {
    return new (__FILE__, __LINE__) TbAtmelCameliaM1<TBase>(aGrabber, aColour, aBaudRate);
  };
}

// The two models differ in three things: the base class, colour support and the serial speed. This
// one is monochrome at 9600 baud; the LVDS one has colour at 19200.
const TbModelCreator<TbCameraLink> sCameraLinkCreator("Atmel Camelia M1 (CameraLink)", "Atmel Corporation",
                                                       CameliaMaker<TbCameraLink>(false, 9600));
const TbModelCreator<TbCameraLVDS> sLVDSCreator("Atmel Camelia M1 (LVDS)", "Atmel Corporation",
                                                CameliaMaker<TbCameraLVDS>(true, 19200));

// The value behind the first aKey in the report (strtol's reading); false when it is missing.
bool FindItem(const std::string& aReport, const char* aKey, long& aValue) {
  // Takes the first place where the key text occurs. With "G=120" in the report and the key "G=",
  // strtol starts at the 1 and stops after the 0, giving 120. When no digits follow the key the
  // value is 0, and when the key is missing aValue is left untouched.
  const size_t lAt = aReport.find(aKey);
  if (lAt == std::string::npos) return false;
  aValue = std::strtol(aReport.c_str() + lAt + std::strlen(aKey), nullptr, 10);
  return true;
}

}  // namespace

namespace tbatmel {

// One full exchange with the camera: clear old input, send, pause, then read until the acceptance
// text arrives. The caller gets a device failure with the device's own error, a network error when
// the acceptance does not come, or success.
ULONG SendCameliaCommand(const TbCameraInterface& aCamera, const char* aCommand, ULONG aLength) {
  TbDevice& lDevice = aCamera.GetGrabber().GetDevice();
  // What is left of an earlier answer is no answer to this command.
  lDevice.ResetAnswerQueue(PORT);
  if (lDevice.SendCommand(PORT, aCommand, aLength, 0) != TB_RESULT_OK) return aCamera.SetErrorInfo(lDevice);
  Sleep(SETTLE_MS);
  // The acceptance may stand anywhere in the answer, and the answer may come in pieces.
  UCHAR lAnswer[REPORT_CAPACITY];
  const tbcamlib::AnswerResult lRead = tbcamlib::ReadAnswerWithin(lDevice, PORT, lAnswer, sizeof lAnswer,
                                                                  tbcamlib::TerminatedBy(">OK\r"), ANSWER_WAIT_MS);
  if (lRead.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return aCamera.SetErrorInfo(lDevice);
  return lRead.IsWhole() ? TB_RESULT_OK : TB_RESULT_NETWORK_ERROR;
}

}  // namespace tbatmel

// Called while the base class is still being initialised, so it must not touch any member of the
// object.
template <class TBase>
TbCameraLimits TbAtmelCameliaM1<TBase>::Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 2300;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 3500;
  lLimits.mMinOffsetX = 0;
  // The largest offsets, 2296 and 3496, are 4 below the largest sizes, 2300 and 3500.
  lLimits.mMaxOffsetX = 2296;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 3496;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 4;
  lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationY = 4;
  lLimits.mMinDecimationBlockX = 1;
  lLimits.mMaxDecimationBlockX = 16;
  lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = 1;
  lLimits.mMaxTapQuantity = 1;
  lLimits.mMinBlackLevel = 0;
  lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  // The page repeats the upper bounds for gain and offset, 928 and 255, in its own range checks.
  lLimits.mMaxGain = 928;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 255;
  lLimits.mMinDigitalShift = 0;
  lLimits.mMaxDigitalShift = 0;
  // The index is the synchronization mode. Modes 0, 2 and 3 are allowed, and they are exactly the
  // ones that ReadReport and LocalUpdate translate to and from the T item.
  lLimits.mSupportedSyncModes[0] = 1;
  lLimits.mSupportedSyncModes[1] = 0;
  lLimits.mSupportedSyncModes[2] = 1;
  lLimits.mSupportedSyncModes[3] = 1;
  lLimits.mSupportedSyncModes[4] = 0;
  // From 1 ms to 2 s, in microseconds. SetIntegrationTime holds the three colour times to this
  // same range.
  lLimits.mMinExposureTime = 1000;
  lLimits.mMaxExposureTime = 2000000;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 1.0;
  lLimits.mTestPatternCount = 3;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  // Emptied first so that the list holds only the three formats added below.
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12, 1 taps"), 0x10003, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12 Normalized, 1 taps"), 0x110003, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12 Packed, 1 taps"), 0x410003, 1);
  return lLimits;
}

// Registers the parameters, sets defaults, opens the serial port and then lets the camera's report
// replace the defaults. Immediate change starts as false, so the setters used on the way only
// store and send nothing.
template <class TBase>
TbAtmelCameliaM1<TBase>::TbAtmelCameliaM1(TbGrabber* aGrabber, bool aColorSupported, unsigned int aBaudRate)
    : TbCameliaBase<TBase>(aGrabber, Limits(), aColorSupported),
      mImmediateChange(false),
      mShutterMode(0),
      mShutterDelay(0),
      mAntiBloomingControl(false),
      mColorMode(false),
      mRedIntegrationTime(1000),
      mGreenIntegrationTime(1000),
      mBlueIntegrationTime(1000),
      mColorSupported(aColorSupported),
      mPage(nullptr) {
  // When the base class has already recorded an error, nothing is registered and the port is not
  // opened.
  if (this->GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  // The type given for each parameter has to match the SetParameter and GetParameter overload that
  // handles its key: UCHAR for the shutter, bool for the switches, ULONG for the times.
  this->AddParameter(sKeyShutterMode, TB_PARAMETER_UCHAR, TbParameterRepository::DEFAULT_AUTOMATIC_ID, TbString());
  this->AddParameter(sKeyShutterDelay, TB_PARAMETER_UCHAR, TbParameterRepository::DEFAULT_AUTOMATIC_ID, TbString());
  this->AddParameter(sKeyAntiBlooming, TB_PARAMETER_BOOL, TbParameterRepository::DEFAULT_AUTOMATIC_ID, TbString());
  this->AddParameter(sKeyColorMode, TB_PARAMETER_BOOL, TbParameterRepository::DEFAULT_AUTOMATIC_ID, TbString());
  this->AddParameter(sKeyRedIntegration, TB_PARAMETER_ULONG, TbParameterRepository::DEFAULT_AUTOMATIC_ID, TbString());
  this->AddParameter(sKeyGreenIntegration, TB_PARAMETER_ULONG, TbParameterRepository::DEFAULT_AUTOMATIC_ID, TbString());
  this->AddParameter(sKeyBlueIntegration, TB_PARAMETER_ULONG, TbParameterRepository::DEFAULT_AUTOMATIC_ID, TbString());
  this->TbCameraInterface::SetFrameRate(this->GetLimits().mMinFrameRate);
  SetExposureTime(this->GetLimits().mMinExposureTime);
  // A slave keeps the defaults and never opens the port or talks to the camera from here.
  if (this->GetGrabber().IsMulticastSlave()) {
    this->ClearErrorInfo();
    return;
  }
  // Gives "8N1-9600" for the first model: eight data bits, no parity, one stop bit, then the
  // speed.
  tbatmel::OpenPort(this->GetGrabber().GetDevice(), ("8N1-" + std::to_string(aBaudRate)).c_str());
  // Setters may have recorded an error for a reported value they refused; a report read to its end
  // wipes that. If the reading failed, the error stays for whoever checks the new object.
  if (ReadReport() == TB_RESULT_OK) this->ClearErrorInfo();
}

template <class TBase>
TbAtmelCameliaM1<TBase>::~TbAtmelCameliaM1() = default;

// The report, read whole, its items in order; a missing item ends the reading with 19, the
// setters' refusals keep the defaults.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::ReadReport() {
  // The setters called below would send each value straight back to the camera if immediate change
  // were on; during construction it is off.
  TbDevice& lDevice = this->GetGrabber().GetDevice();
  ULONG lResult = tbatmel::RequestReport(*this, lDevice);
  if (lResult != TB_RESULT_OK) return lResult;
  std::string lReport;
  lResult = tbatmel::CollectReport(*this, lDevice, mColorSupported ? COLOUR_KEYS : MONOCHROME_KEYS, lReport);
  if (lResult != TB_RESULT_OK) return lResult;
  long lValue = 0;
  const auto lMissing = [this] {
    return this->SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  };
  if (!FindItem(lReport, "T=", lValue)) return lMissing();
  // T=1 becomes mode 3, T=2 mode 2 and anything else mode 0. LocalUpdate holds the reverse
  // mapping, so both have to change together.
  this->TbCameraInterface::SetSynchronizationMode(lValue == 1 ? 3 : lValue == 2 ? 2 : 0);
  if (!FindItem(lReport, "B=", lValue)) return lMissing();
  // Codes 0, 1 and 2 stand for binning 1, 2 and 4. Code 2 needs its own case because adding one
  // would give 3, a value the binning setters refuse.
  const USHORT lBinning = (lValue & 0xFFFF) == 2 ? 4 : static_cast<USHORT>((lValue & 0xFFFF) + 1);
  SetBinningX(lBinning);
  SetBinningY(lBinning);
  if (!FindItem(lReport, "G=", lValue)) return lMissing();
  this->SetGain(1, static_cast<SHORT>(lValue));
  if (!FindItem(lReport, "O=", lValue)) return lMissing();
  this->SetOffset(1, static_cast<SHORT>(lValue));
  if (!FindItem(lReport, "M=", lValue)) return lMissing();
  this->SetTestPattern(static_cast<USHORT>(lValue));
  if (!FindItem(lReport, "S=", lValue)) return lMissing();
  SetShutterMode(static_cast<UCHAR>(lValue));
  if (!FindItem(lReport, "D=", lValue)) return lMissing();
  SetShutterDelay(static_cast<UCHAR>(lValue));
  if (!FindItem(lReport, "A=", lValue)) return lMissing();
  SetAntiBloomingControl(lValue != 0);
  if (!FindItem(lReport, "I=", lValue)) return lMissing();
  // I=200 is stored as 200000 microseconds.
  SetExposureTime(static_cast<ULONG>(lValue) * MILLISECONDS);
  // A monochrome report has no further items, so colour mode stays off and the three colour times
  // keep their 1000.
  if (!mColorSupported) return TB_RESULT_OK;
  if (!FindItem(lReport, "C=", lValue)) return lMissing();
  SetColorMode(lValue != 0);
  if (!FindItem(lReport, "J=", lValue)) return lMissing();
  SetRedIntegrationTime(static_cast<ULONG>(lValue) * MILLISECONDS);
  if (!FindItem(lReport, "K=", lValue)) return lMissing();
  SetGreenIntegrationTime(static_cast<ULONG>(lValue) * MILLISECONDS);
  if (!FindItem(lReport, "L=", lValue)) return lMissing();
  SetBlueIntegrationTime(static_cast<ULONG>(lValue) * MILLISECONDS);
  return TB_RESULT_OK;
}

// Formats one setting as letter, equals sign, decimal value and carriage return: "S" with 1
// becomes "S=1" plus the return, four bytes. The 64-bit value takes both the signed levels and the
// unsigned times without loss.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SendCommand(const char* aLetter, LONGLONG aValue) const {
  const std::string lCommand = std::string(aLetter) + "=" + std::to_string(aValue) + "\r";
  return tbatmel::SendCameliaCommand(*this, lCommand.c_str(), static_cast<ULONG>(lCommand.size()));
}

// Decides when a setting travels. While on, the shutter, anti-blooming and time setters in this
// class send their command at once; while off, values wait for LocalUpdate.
template <class TBase>
void TbAtmelCameliaM1<TBase>::SetImmediateChange(bool aImmediate) {
  mImmediateChange = aImmediate;
}

template <class TBase>
bool TbAtmelCameliaM1<TBase>::GetImmediateChange() const {
  return mImmediateChange;
}

// The range is checked before anything is stored, so a refused mode leaves the old one. The value
// is stored before it is sent, so after a failed send the member already holds the new mode.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetShutterMode(UCHAR aMode) {
  if (aMode > MAX_SHUTTER_MODE) {
    return this->SetErrorInfo("Invalid Shutter mode", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mShutterMode = aMode;
  return GetImmediateChange() ? SendCommand("S", aMode) : TB_RESULT_OK;
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::GetShutterMode(UCHAR& aMode) const { return ReadSetting(mShutterMode, aMode); }

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetShutterDelay(UCHAR aDelay) {
  if (aDelay > MAX_SHUTTER_DELAY) {
    return this->SetErrorInfo("Invalid Shutter delay", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mShutterDelay = aDelay;
  return GetImmediateChange() ? SendCommand("D", aDelay) : TB_RESULT_OK;
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::GetShutterDelay(UCHAR& aDelay) const { return ReadSetting(mShutterDelay, aDelay); }

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetAntiBloomingControl(bool aOn) {
  mAntiBloomingControl = aOn;
  return GetImmediateChange() ? SendCommand("A", aOn ? 1 : 0) : TB_RESULT_OK;
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::GetAntiBloomingControl(bool& aOn) const {
  return ReadSetting(mAntiBloomingControl, aOn);
}

// Reaches the camera with the next update only.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetColorMode(bool aOn) { return StoreSetting(mColorMode, aOn); }

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::GetColorMode(bool& aOn) const { return ReadSetting(mColorMode, aOn); }

// The base class has to accept the time before a command goes out. The division drops fractions of
// a millisecond: 1500 is stored in full but sent as I=1.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetExposureTime(ULONG aTime) {
  const ULONG lResult = this->TbCameraInterface::SetExposureTime(aTime);
  if (lResult != TB_RESULT_OK) return lResult;
  return GetImmediateChange() ? SendCommand("I", aTime / MILLISECONDS) : TB_RESULT_OK;
}

// Common part of the three colour setters: aMember is the field to change and aLetter the camera's
// item for it. A time outside the exposure limits leaves the field unchanged.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetIntegrationTime(ULONG& aMember, const char* aLetter, ULONG aTime) {
  const TbCameraLimits& lLimits = this->GetLimits();
  if (aTime < lLimits.mMinExposureTime || aTime > lLimits.mMaxExposureTime) {
    return this->SetErrorInfo("Invalid Integration time", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  aMember = aTime;
  return GetImmediateChange() ? SendCommand(aLetter, aTime / MILLISECONDS) : TB_RESULT_OK;
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetRedIntegrationTime(ULONG aTime) {
  return SetIntegrationTime(mRedIntegrationTime, "J", aTime);
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetGreenIntegrationTime(ULONG aTime) {
  return SetIntegrationTime(mGreenIntegrationTime, "K", aTime);
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetBlueIntegrationTime(ULONG aTime) {
  return SetIntegrationTime(mBlueIntegrationTime, "L", aTime);
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::GetRedIntegrationTime(ULONG& aTime) const {
  return ReadSetting(mRedIntegrationTime, aTime);
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::GetGreenIntegrationTime(ULONG& aTime) const {
  return ReadSetting(mGreenIntegrationTime, aTime);
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::GetBlueIntegrationTime(ULONG& aTime) const {
  return ReadSetting(mBlueIntegrationTime, aTime);
}

// Binning 3 is refused because the camera's B item has no code for it. Nothing is sent from this
// override, even with immediate change on; LocalUpdate sends the binning.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetBinningX(USHORT aValue) {
  if (aValue == 3) {
    return this->SetErrorInfo("Binning value of 3 is invalid", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  return this->TbCameraInterface::SetBinningX(aValue);
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::SetBinningY(USHORT aValue) {
  if (aValue == 3) {
    return this->SetErrorInfo("Binning value of 3 is invalid", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  return this->TbCameraInterface::SetBinningY(aValue);
}

// Sends the stored settings one command at a time, each waiting for its acceptance. The first
// failure ends the update, so the camera then holds the new values up to that command and its
// earlier ones after it.
template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::LocalUpdate(bool) const {
  if (this->GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  // The update is const, yet it may have to correct the stored binning below.
  TbAtmelCameliaM1& lSelf = const_cast<TbAtmelCameliaM1&>(*this);
  ULONG lResult = TB_RESULT_OK;
  ULONG lMode = 0;
  if ((lResult = this->TbCameraInterface::GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendCommand("T", lMode == 3 ? 1 : lMode == 2 ? 2 : 0)) != TB_RESULT_OK) return lResult;
  SHORT lLevel = 0;
  if ((lResult = this->GetGain(1, lLevel)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendCommand("G", lLevel)) != TB_RESULT_OK) return lResult;
  if ((lResult = this->GetOffset(1, lLevel)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendCommand("O", lLevel)) != TB_RESULT_OK) return lResult;
  USHORT lValue = 0;
  if ((lResult = this->GetTestPattern(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendCommand("M", lValue)) != TB_RESULT_OK) return lResult;
  USHORT lBinningX = 1;
  USHORT lBinningY = 1;
  this->GetBinningX(lBinningX);
  this->GetBinningY(lBinningY);
  // The camera takes a single binning value, so the vertical one follows the horizontal: 2 by 1
  // becomes 2 by 2.
  if (lBinningX != lBinningY) lSelf.SetBinningY(lBinningX);
  // The setters here refuse 3, but should the stored value still be 3, both directions fall back
  // to 2, which goes out as B=1.
  if (lBinningX == 3) {
    lSelf.SetBinningX(2);
    lSelf.SetBinningY(2);
    lBinningX = 2;
  }
  // Binning 1, 2 and 4 go out as 0, 1 and 2, the reverse of the reading in ReadReport.
  if ((lResult = SendCommand("B", lBinningX == 4 ? 2 : lBinningX - 1)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendCommand("S", mShutterMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendCommand("D", mShutterDelay)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendCommand("A", mAntiBloomingControl ? 1 : 0)) != TB_RESULT_OK) return lResult;
  ULONG lExposure = 0;
  if ((lResult = this->GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendCommand("I", lExposure / MILLISECONDS)) != TB_RESULT_OK) return lResult;
  // A monochrome model gets none of these four commands, just as its report is not searched for
  // them.
  if (mColorSupported) {
    if ((lResult = SendCommand("C", mColorMode ? 1 : 0)) != TB_RESULT_OK) return lResult;
    if ((lResult = SendCommand("J", mRedIntegrationTime / MILLISECONDS)) != TB_RESULT_OK) return lResult;
    if ((lResult = SendCommand("K", mGreenIntegrationTime / MILLISECONDS)) != TB_RESULT_OK) return lResult;
    if ((lResult = SendCommand("L", mBlueIntegrationTime / MILLISECONDS)) != TB_RESULT_OK) return lResult;
  }
  // Sent last, once the camera has accepted each setting above; its result becomes the result of
  // the update.
  return SendCommand("F", 0);
}

template <class TBase>
ULONG TbAtmelCameliaM1<TBase>::InternalUpdate(bool aFlag) const {
  // LocalUpdate runs first, as an argument, and its result is handed on. The base class's update
  // is passed as a function, so the helper decides whether to run it. The function captures by
  // reference and is valid only during this call.
  return tbcamlib::UpdateAfterOwnSettings(*this, LocalUpdate(aFlag), 0, [&] { return TBase::InternalUpdate(aFlag); });
}

// The template's bodies live in source files, so other files can link only against the instances
// made here. These lines cover the members defined above; those of the settings file are
// instantiated there.
template class TbAtmelCameliaM1<TbCameraLink>;
template class TbAtmelCameliaM1<TbCameraLVDS>;
