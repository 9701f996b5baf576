// The Skelvor ZR 4x: registration, limits by grabber, constructor with its read-back, the
// camera update, the element and the page hooks.
#include "TbVolmoSkelvorZR4x.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbModelElement.h"
#include "TbPixelTypeFactory.h"
#include "TbResultCodes.h"
#include "TbStartingLimits.h"
#include "TbVolmoElement.h"
#include "TbVolmoProtocol.h"
#include "TbVolmoSkelvorZR4XPage.h"
#include "TbVolmoVendor.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

using tbvolmo::PORT;

namespace {

// The name of this model's element in saved documents. Together with the stages key it must stay
// unchanged, or InternalLoad will not find what earlier runs saved.
const TbString sKeySkelvorZR4x("volmo_skelvor_zr_4x");
// Serves twice: as the name of the parameter and as the name of the XML value inside the camera
// element.
const TbString sKeyTDIStages("tdi_stages");
const TbString sKeyTemperature("temperature");

// Built during static initialisation; the lambda creates the camera on the heap for the grabber it
// is given.
const TbModelCreator<> sSkelvorZR4xCreator("Volmo Skelvor ZR 4x", VOLMO_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbVolmoSkelvorZR4x(aGrabber);
});

// Upper bounds in milliseconds for waiting on the camera. The long one covers the settings dump
// and each command.
constexpr ULONG ANSWER_MS = 10000;
constexpr ULONG WAKE_SECOND_ANSWER_MS = 200;
// Ids of grabber parameters. Whether the grabber has the port parameters decides the pixel types
// on offer and the number of taps.
constexpr ULONG GRABBER_FOUR_TAP_PORT = 41;
constexpr ULONG GRABBER_MEDIUM_PORTS = 514;
constexpr ULONG GRABBER_EIGHT_BIT_PATH = 38;
// In the same order as the page's combo, because TDIItemOf and TDIStagesOf use the position as the
// item number.
constexpr UCHAR TDI_STAGES[] = {16, 24, 32, 48, 64};

// Depends on the grabber, unlike most limits, because the pixel formats offered follow from the
// ports it has.
TbCameraLimits ZR4xLimits(const TbGrabber& aGrabber) {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(true);
  lLimits.mMinSizeX = 4;
  lLimits.mMaxSizeX = 2048;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16384;
  lLimits.mMaxOffsetX = 2044;
  lLimits.mMaxOffsetY = 16383;
  lLimits.mMinDecimationX = lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationX = lLimits.mMaxDecimationY = 2;
  lLimits.mMinTapQuantity = 2;
  lLimits.mMaxTapQuantity = 4;
  // Four analog and four digital channels. The common range below spans both kinds: -100 is -10.0
  // dB in tenths, and 511 is the highest digital step.
  lLimits.mGainQuantity = 8;
  lLimits.mMinGain = -100;
  lLimits.mMaxGain = 511;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 1023;
  // Takes synchronization mode 2 out of the supported ones; this class works with 0 for
  // free-running and 3 for external.
  lLimits.mSupportedSyncModes[2] = 0;
  lLimits.mMinExposureTime = 0;
  lLimits.mMaxExposureTime = 268435455;
  lLimits.mMinFrameRate = 1000.0;
  lLimits.mMaxFrameRate = 51540.0;
  lLimits.mTestPatternCount = 2;
  lLimits.ClearPixelTypes();
  // Tested first, so a grabber with both kinds of port gets 10 bits on four taps and nothing else.
  // With just the four-tap port, 8 and 10 bits on four taps are offered, and without either the
  // same depths on two taps.
  if (aGrabber.HasParameter(GRABBER_MEDIUM_PORTS)) {
    lLimits.AddPixelTypeInfo(0x10000, 10, 4, false);
  } else if (aGrabber.HasParameter(GRABBER_FOUR_TAP_PORT)) {
    lLimits.AddPixelTypeInfo(0x10000, 8, 4, false);
    lLimits.AddPixelTypeInfo(0x10000, 10, 4, false);
  } else {
    lLimits.AddPixelTypeInfo(0x10000, 8, 2, false);
    lLimits.AddPixelTypeInfo(0x10000, 10, 2, false);
  }
  return lLimits;
}

#define TB_VOLMO_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, GetLastError())

}  // namespace

// Works in three stages: defaults in this object, setup of the grabber, then the serial dialogue
// with the camera. Success or failure is left in the error info, since a constructor cannot return
// a code.
TbVolmoSkelvorZR4x::TbVolmoSkelvorZR4x(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, ZR4xLimits(*aGrabber), false, true, 1, true, false, true, false, true, false, true,
                   false, true, false, true, false, 0, true, 0, true),
      mTDIStages(64),
      mPage(nullptr) {
  SetDataValidEnabled(true);
  // An error from the base constructor ends the setup and stays set for the creator.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  AddParameter(sKeyTDIStages, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyTemperature, TB_PARAMETER_FLOAT, DEFAULT_AUTOMATIC_ID, TbString());
  SetSizeX(2048);
  SetOffsetX(0);
  SetImageType(0);
  SetFrameRate(8000.0);
  TbGrabber& lGrabber = GetGrabber();
  const bool lFourTapPort = lGrabber.HasParameter(GRABBER_FOUR_TAP_PORT);
  // This setup applies only to grabbers with the four-tap port. The braces around the numbers fix
  // their type, and with it the SetParameter overload that is called.
  if (lFourTapPort) {
    lGrabber.SetParameter(GRABBER_EIGHT_BIT_PATH, true, false);
    lGrabber.SetParameter(GRABBER_FOUR_TAP_PORT, LONGLONG{GetLimits().mMaxSizeX}, false);
    lGrabber.SetParameter(ULONG{42}, LONGLONG{-1}, false);
    lGrabber.SetParameter(ULONG{39}, LONGLONG{4}, false);
    lGrabber.SetParameter(ULONG{40}, LONGLONG{1}, false);
    for (ULONG lId = 144; lId <= 147; ++lId) lGrabber.SetParameter(lId, true, false);
  }
  UCHAR lTaps = lFourTapPort ? 4 : 2;
  // A grabber with these ports takes 10-bit data only, so it starts with 0x10002 and four taps.
  // Any other starts with 0x10001, on four taps if it has the four-tap port and on two if not.
  if (lGrabber.HasParameter(GRABBER_MEDIUM_PORTS)) {
    lGrabber.SetParameter(GRABBER_MEDIUM_PORTS, LONGLONG{4}, false);
    SetPixelType(0x10002);
    lTaps = 4;
  } else {
    SetPixelType(0x10001);
  }
  SetTapQuantity(lTaps);
  // A multicast slave leaves the serial port alone and keeps the defaults. Errors noted along the
  // way are cleared, so the camera counts as created.
  if (lGrabber.IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  TbDevice& lDevice = lGrabber.GetDevice();
  lDevice.ConfigPort(PORT, tbvolmo::LINE);
  // Empties the queue before the wake-up carriage return, so that older bytes are not taken for
  // its answer.
  lDevice.ResetAnswerQueue(PORT);
  lDevice.SendCommand(PORT, "\r", 1, 0);
  TbString lAnswer;
  // What the camera answers to the carriage return is read and dropped, so that it does not end up
  // in front of the dump ReadCamera asks for. The second read waits 200 ms at most and need not
  // find anything.
  ReadAnswer(lAnswer, ANSWER_MS, false);
  ReadAnswer(lAnswer, WAKE_SECOND_ANSWER_MS, false);
  // Returning here keeps the error of the failed read-back, because ClearErrorInfo is not reached.
  if (ReadCamera() != TB_RESULT_OK) return;
  ClearErrorInfo();
}

TbVolmoSkelvorZR4x::~TbVolmoSkelvorZR4x() = default;

// Adapts the shared polling routine, which fills a std::string, to TbString. The text is handed
// over even when the result is an error.
ULONG TbVolmoSkelvorZR4x::ReadAnswer(TbString& aAnswer, ULONG aTimeout, bool aSkipStatusCheck) const {
  std::string lAnswer;
  const ULONG lResult = tbvolmo::ReadPolledAnswer(*this, GetGrabber().GetDevice(), lAnswer, aTimeout, aSkipStatusCheck);
  aAnswer = TbString(lAnswer);
  return lResult;
}

// Requests the camera's settings in one dump and takes them over field by field. Each field it
// looks for must be present and parse; otherwise the read ends with an error, and the values set
// before that point remain.
ULONG TbVolmoSkelvorZR4x::ReadCamera() {
  GetGrabber().GetDevice().SendCommand(PORT, "gcp\r", 4, 0);
  TbString lDump;
  ULONG lResult = ReadAnswer(lDump, ANSWER_MS, false);
  if (lResult != TB_RESULT_OK) return lResult;
  const auto lInvalid = [this] { return TB_VOLMO_FAIL("Invalid response from camera", TB_RESULT_NETWORK_ERROR); };
  TbString lValue;
  // Puts the text found into the shared lValue. The || in the tests below therefore matters:
  // sscanf runs only when the lookup has just succeeded, and so does not parse the previous
  // field's text.
  const auto lFind = [&](const char* aKey) { return tbvolmo::GetAnswerValue(lDump, TbString(aKey), lValue) == 0; };
  unsigned lFirst = 0;
  unsigned lSecond = 0;
  if (!lFind("Data Mode") || std::sscanf(lValue.c_str_ascii(), "%u", &lFirst) != 1) return lInvalid();
  // Modes 1 and 3 are the 10-bit ones that LocalUpdate sends for four and for two taps. Everything
  // else is taken as 8 bits.
  if (lFirst == 1 || lFirst == 3) {
    LONGLONG lPixelType = 0x10002;
    // Packed is tested first and wins over normalized: 0x10002 | 0x400000 gives 0x410002.
    if (GetGrabber().IsPacked()) {
      lPixelType |= 0x400000;
    } else if (GetGrabber().IsNormalized()) {
      lPixelType |= 0x100000;
    }
    if ((lResult = SetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  } else if ((lResult = SetPixelType(0x10001)) != TB_RESULT_OK) {
    return lResult;
  }
  if (!lFind("Exposure Mode") || std::sscanf(lValue.c_str_ascii(), "%u", &lFirst) != 1) return lInvalid();
  // Mode 3 is external synchronization, and any other number counts as free-running.
  const bool lExternal = lFirst == 3;
  if ((lResult = SetSynchronizationMode(lExternal ? 3 : 0)) != TB_RESULT_OK) return lResult;
  // The frequency is needed only in free-running mode. Under external synchronization the rate
  // stays at its previous value, 8000.0 after construction.
  if (!lExternal) {
    if (!lFind("SYNC Frequency") || std::sscanf(lValue.c_str_ascii(), "%u", &lFirst) != 1) return lInvalid();
    if ((lResult = SetFrameRate(static_cast<double>(lFirst))) != TB_RESULT_OK) return lResult;
  }
  // One label carries both factors, the horizontal one first. The blanks in the format match any
  // amount of white space.
  if (!lFind("Binning Factor(H,V)") || std::sscanf(lValue.c_str_ascii(), "%u       %u", &lFirst, &lSecond) != 2) {
    return lInvalid();
  }
  if ((lResult = SetBinningX(static_cast<USHORT>(lFirst))) != TB_RESULT_OK ||
      (lResult = SetBinningY(static_cast<USHORT>(lSecond))) != TB_RESULT_OK) {
    return lResult;
  }
  if (!lFind("Stage Selection") || std::sscanf(lValue.c_str_ascii(), "%u", &lFirst) != 1) return lInvalid();
  // A count that is not in TDI_STAGES is refused by SetTDIStages, and this ends the read-back.
  if ((lResult = SetTDIStages(static_cast<UCHAR>(lFirst & 0xFF))) != TB_RESULT_OK) return lResult;
  float lGains[4] = {};
  if (!lFind("Analog Gain (dB)") ||
      std::sscanf(lValue.c_str_ascii(), "%f    %f    %f    %f", &lGains[0], &lGains[1], &lGains[2], &lGains[3]) != 4) {
    return lInvalid();
  }
  // The four taps use consecutive channels, so the tap counted from 0 is added to the first one.
  // GainTenths turns dB into the stored tenths, 35 for 3.5 dB.
  for (USHORT lTap = 0; lTap < 4; ++lTap) {
    if ((lResult = SetGain(sAnalogGain1 + lTap, tbvolmo::GainTenths(lGains[lTap]))) != TB_RESULT_OK) return lResult;
  }
  int lNumbers[4] = {};
  if (!lFind("System Gain") || std::sscanf(lValue.c_str_ascii(), "%d       %d       %d       %d", &lNumbers[0],
                                           &lNumbers[1], &lNumbers[2], &lNumbers[3]) != 4) {
    return lInvalid();
  }
  // System gain is the camera's label for the digital gain; its step numbers are stored without
  // scaling.
  for (USHORT lTap = 0; lTap < 4; ++lTap) {
    if ((lResult = SetGain(sDigitalGain1 + lTap, lNumbers[lTap])) != TB_RESULT_OK) return lResult;
  }
  if (!lFind("Analog Offset") || std::sscanf(lValue.c_str_ascii(), "%d     %d     %d     %d", &lNumbers[0],
                                             &lNumbers[1], &lNumbers[2], &lNumbers[3]) != 4) {
    return lInvalid();
  }
  for (USHORT lTap = 0; lTap < 4; ++lTap) {
    if ((lResult = SetOffset(sAnalogOffset1 + lTap, lNumbers[lTap])) != TB_RESULT_OK) return lResult;
  }
  if (!lFind("Digital Offset") || std::sscanf(lValue.c_str_ascii(), "%d       %d       %d       %d", &lNumbers[0],
                                              &lNumbers[1], &lNumbers[2], &lNumbers[3]) != 4) {
    return lInvalid();
  }
  for (USHORT lTap = 0; lTap < 4; ++lTap) {
    if ((lResult = SetOffset(sDigitalOffset1 + lTap, lNumbers[lTap])) != TB_RESULT_OK) return lResult;
  }
  if (!lFind("Video Mode")) return lInvalid();
  // The comparison is exact: this text selects pattern 1, and any other text means normal video,
  // 0.
  SetTestPattern(lValue == "test pattern" ? 1 : 0);
  return TB_RESULT_OK;
}

// Accepts just the counts in TDI_STAGES. For another value, such as 20, mTDIStages keeps its old
// value and an error is recorded.
ULONG TbVolmoSkelvorZR4x::SetTDIStages(UCHAR aStages) {
  for (const UCHAR lStages : TDI_STAGES) {
    if (lStages == aStages) {
      mTDIStages = aStages;
      return TB_RESULT_OK;
    }
  }
  return TB_VOLMO_FAIL("Invalid number of TDI stages, must be 16, 24, 32, 48 or 64.", TB_RESULT_INVALID_ARGUMENT);
}

ULONG TbVolmoSkelvorZR4x::GetTDIStages(UCHAR& aStages) const {
  aStages = mTDIStages;
  return TB_RESULT_OK;
}

// Searches the first four entries only; 64 is the fallback. So 48 gives 3, while 64 gives 4, as
// would a count that is not in the table.
int TbVolmoSkelvorZR4x::TDIItemOf(UCHAR aStages) {
  for (int lItem = 0; lItem < 4; ++lItem) {
    if (TDI_STAGES[lItem] == aStages) return lItem;
  }
  return 4;
}

// The inverse of TDIItemOf. Item 3 gives 48, and item 4 gives 64, as does -1 for an empty
// selection.
UCHAR TbVolmoSkelvorZR4x::TDIStagesOf(int aItem) { return aItem >= 0 && aItem < 4 ? TDI_STAGES[aItem] : 64; }

ULONG TbVolmoSkelvorZR4x::GetVendor(TbString& aVendor) {
  aVendor = "Volmo";
  return TB_RESULT_OK;
}

ULONG TbVolmoSkelvorZR4x::GetCameraModel(TbString& aModel) { return tbvolmo::QueryCameraModel(*this, aModel); }

ULONG TbVolmoSkelvorZR4x::GetSerialNumber(TbString& aSerialNumber) { return tbvolmo::QuerySerialNumber(*this, aSerialNumber); }

ULONG TbVolmoSkelvorZR4x::GetTemperature(float& aValue) const { return tbvolmo::QueryTemperature(*this, aValue); }

ULONG TbVolmoSkelvorZR4x::ResetCamera() { return tbvolmo::SendReset(*this); }

// The overload is chosen by the type of the value, so the temperature is found only through a
// float. Names not known here go to the base class.
ULONG TbVolmoSkelvorZR4x::GetParameter(const TbString& aName, float& aValue) const {
  if (aName == sKeyTemperature) return GetTemperature(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbVolmoSkelvorZR4x::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == sKeyTDIStages) return GetTDIStages(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// Goes through SetTDIStages, so a parameter set by name meets the same check as one set directly.
ULONG TbVolmoSkelvorZR4x::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyTDIStages) return SetTDIStages(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

// The camera is brought up to date before the base class does its part; if the camera fails, the
// base update is not run. Failures return the code held in the error info.
ULONG TbVolmoSkelvorZR4x::InternalUpdate(bool aFlag) const {
  if (LocalUpdate(aFlag) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (TbCameraLink::InternalUpdate(aFlag) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  return TB_RESULT_OK;
}

// Every answer is read for its prompt only: a refused setting does not keep the rest from the
// camera.
ULONG TbVolmoSkelvorZR4x::Command(const char* aFormat, ...) const {
  // Room for 63 characters and the closing zero; the longest commands built here stay far below
  // that.
  char lCommand[64];
  va_list lArguments;
  va_start(lArguments, aFormat);
  const int lLength = std::vsnprintf(lCommand, sizeof lCommand, aFormat, lArguments);
  va_end(lArguments);
  // vsnprintf returns the length the full text would need. 64 or more means the text was cut, and
  // a cut command is refused, not sent.
  if (lLength <= 0 || lLength >= static_cast<int>(sizeof lCommand)) return TB_RESULT_INVALID_ARGUMENT;
  const ULONG lSent = GetGrabber().GetDevice().SendCommand(PORT, lCommand, static_cast<UINT>(lLength), 0);
  if (lSent != TB_RESULT_OK) return lSent;
  TbString lAnswer;
  return ReadAnswer(lAnswer, ANSWER_MS, true);
}

// Sends all settings in a fixed order: data mode, stages, binning, exposure mode and rate, the
// four taps, video mode. Command waits for each answer before the next command goes out. The first
// error ends the update, and what was sent before it stays in effect.
ULONG TbVolmoSkelvorZR4x::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  // Removes leftover answers, so that each command below reads its own reply and not an older one.
  ULONG lResult = GetGrabber().GetDevice().ResetAnswerQueue(PORT);
  if (lResult != TB_RESULT_OK) return lResult;
  UCHAR lTaps = 0;
  LONGLONG lPixelType = 0;
  if ((lResult = GetTapQuantity(lTaps)) != TB_RESULT_OK || (lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) {
    return lResult;
  }
  // Checked before the lookup that follows, which is then made only for types the factory knows.
  if (!TbPixelTypeFactory::HasPixelType(lPixelType)) {
    return TB_VOLMO_FAIL("Unknown pixel type", TB_RESULT_INVALID_ARGUMENT);
  }
  const USHORT lBits = TbPixelTypeFactory::GetPixelType(lPixelType).GetPixelBitSize();
  TbGrabber& lGrabber = GetGrabber();
  unsigned lDataMode = 2;
  // Ten bits on four taps give data mode 1 with the grabber's 8-bit path switched off. Ten bits on
  // two taps give mode 3 and 8 bits give mode 2, both with the path on. Camera and grabber have to
  // change together here.
  if (lBits == 10 && lTaps == 4) {
    lDataMode = 1;
    lGrabber.SetParameter(GRABBER_EIGHT_BIT_PATH, false, false);
  } else {
    lDataMode = lBits == 10 ? 3 : 2;
    lGrabber.SetParameter(GRABBER_EIGHT_BIT_PATH, true, false);
  }
  if ((lResult = Command("sdm %u\r", lDataMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = Command("stg %lu\r", static_cast<unsigned long>(mTDIStages))) != TB_RESULT_OK) return lResult;
  USHORT lX = 0;
  USHORT lY = 0;
  // Each factor is fetched and sent in turn, horizontal before vertical, and the chain stops at
  // the first failure.
  if ((lResult = GetBinningX(lX)) != TB_RESULT_OK || (lResult = Command("sbh %u\r", unsigned{lX})) != TB_RESULT_OK ||
      (lResult = GetBinningY(lY)) != TB_RESULT_OK || (lResult = Command("sbv %u\r", unsigned{lY})) != TB_RESULT_OK) {
    return lResult;
  }
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  // Free-running is sent as exposure mode 7 and external synchronization as 3. ReadCamera tests
  // for 3 alone, so 7 comes back as free-running.
  if ((lResult = Command(lMode == 0 ? "sem 7\r" : "sem 3\r")) != TB_RESULT_OK) return lResult;
  // A line rate is sent only when the camera makes its own timing. The fraction is dropped: 8000.9
  // goes out as 8000.
  if (lMode == 0) {
    double lRate = 0.0;
    if ((lResult = GetFrameRate(lRate)) != TB_RESULT_OK) return lResult;
    if ((lResult = Command("ssf %u\r", static_cast<unsigned>(lRate))) != TB_RESULT_OK) return lResult;
  }
  // Counts from 1 because the number goes into the commands. Analog values sit in channels 1 to 4
  // and digital ones in 5 to 8, so tap 2 uses channels 2 and 6.
  for (USHORT lTap = 1; lTap <= 4; ++lTap) {
    SHORT lDigitalGain = 0;
    SHORT lAnalogGain = 0;
    SHORT lDigitalOffset = 0;
    SHORT lAnalogOffset = 0;
    // For each tap the order is digital gain, analog gain, digital offset, analog offset. The
    // analog gain is turned from tenths back into dB, so -35 is sent as -3.500000.
    if ((lResult = GetGain(lTap + 4, lDigitalGain)) != TB_RESULT_OK ||
        (lResult = Command("ssg %u %u\r", unsigned{lTap}, unsigned{static_cast<USHORT>(lDigitalGain)})) != TB_RESULT_OK ||
        (lResult = GetGain(lTap, lAnalogGain)) != TB_RESULT_OK ||
        (lResult = Command("sg %u %f\r", unsigned{lTap}, lAnalogGain / 10.0)) != TB_RESULT_OK ||
        (lResult = GetOffset(lTap + 4, lDigitalOffset)) != TB_RESULT_OK ||
        (lResult = Command("sdo %u %u\r", unsigned{lTap}, unsigned{static_cast<USHORT>(lDigitalOffset)})) != TB_RESULT_OK ||
        (lResult = GetOffset(lTap, lAnalogOffset)) != TB_RESULT_OK ||
        (lResult = Command("sao %u %u\r", unsigned{lTap}, unsigned{static_cast<USHORT>(lAnalogOffset)})) != TB_RESULT_OK) {
      return lResult;
    }
  }
  USHORT lTestPattern = 0;
  if ((lResult = GetTestPattern(lTestPattern)) != TB_RESULT_OK) return lResult;
  // Sent last; its result is the result of the whole update.
  return Command("svm %u\r", unsigned{lTestPattern});
}

// The base class writes its part first, then this model adds an element of its own with the number
// of stages. Going back to the parent leaves the document at the level where the element was
// begun.
ULONG TbVolmoSkelvorZR4x::InternalSave(TbXMLDocument& aDocument) const {
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (tbcamlib::BeginElement(*this, aDocument, sKeySkelvorZR4x, "camera", "Volmo") != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  if (aDocument.CreateElement(sKeyTDIStages, mTDIStages) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Mirrors InternalSave: base part, element, stages, back to the parent. A missing value is an
// error, not a reason to fall back on a default.
ULONG TbVolmoSkelvorZR4x::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (tbvolmo::EnterElement(*this, aDocument, sKeySkelvorZR4x, "camera") != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  UCHAR lStages = 0;
  if (aDocument.GetValue(sKeyTDIStages, lStages) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // A loaded count passes the same check as any other, so a document with 20 stages fails to load.
  if ((lResult = SetTDIStages(lStages)) != TB_RESULT_OK) return lResult;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Lets the base class add its pages, then creates this model's page and fills it from the stored
// settings; the camera is not queried.
ULONG TbVolmoSkelvorZR4x::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return TB_VOLMO_FAIL("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR);
  }
  // Makes MFC search this module for the dialog template, and so must come before the page is
  // constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbVolmoSkelvorZR4XPage(this);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // Any mode other than free-running shows as item 1, external synchronization.
  lPage->mControlMode = lMode != 0 ? 1 : 0;
  double lRate = 0.0;
  GetFrameRate(lRate);
  lPage->mLineRate = static_cast<int>(lRate);
  lPage->mTDIStages = TDIItemOf(mTDIStages);
  USHORT lTestPattern = 0;
  GetTestPattern(lTestPattern);
  lPage->mVideoMode = lTestPattern;
  for (USHORT lTap = 0; lTap < 4; ++lTap) {
    SHORT lValue = 0;
    GetGain(sAnalogGain1 + lTap, lValue);
    // Tenths become dB for display, so 35 shows as 3.5. The other three values of a tap are shown
    // as stored.
    lPage->mAnalogGains[lTap] = static_cast<float>(lValue / 10.0);
    GetGain(sDigitalGain1 + lTap, lValue);
    lPage->mDigitalGains[lTap] = lValue;
    GetOffset(sAnalogOffset1 + lTap, lValue);
    lPage->mAnalogOffsets[lTap] = lValue;
    GetOffset(sDigitalOffset1 + lTap, lValue);
    lPage->mDigitalOffsets[lTap] = lValue;
  }
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can recognise this page among those of the sheet.
  mPage = lPage;
  return TB_RESULT_OK;
}

// Copies the page's values into the camera object and then, unless the sheet only stores, sends
// them all. A page that is not this model's own goes to the base class, and on a multicast slave
// nothing is taken over.
ULONG TbVolmoSkelvorZR4x::OnApply(void* aPropertyPage) {
  if (aPropertyPage != mPage || mPage == nullptr) return TbCameraLink::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbVolmoSkelvorZR4XPage& lPage = *mPage;
  // Reverses the mapping of AddPropertyPage: item 1 becomes mode 3, and item 0 or no selection
  // becomes mode 0.
  SetSynchronizationMode(lPage.mControlMode == 1 ? 3 : 0);
  SetFrameRate(static_cast<double>(lPage.mLineRate));
  SetTDIStages(TDIStagesOf(lPage.mTDIStages));
  SetTestPattern(static_cast<USHORT>(lPage.mVideoMode));
  for (USHORT lTap = 0; lTap < 4; ++lTap) {
    // The page holds dB and the channel stores tenths, so 3.5 is kept as 35.
    SetGain(sAnalogGain1 + lTap, tbvolmo::GainTenths(lPage.mAnalogGains[lTap]));
    SetGain(sDigitalGain1 + lTap, lPage.mDigitalGains[lTap]);
    SetOffset(sAnalogOffset1 + lTap, lPage.mAnalogOffsets[lTap]);
    SetOffset(sDigitalOffset1 + lTap, lPage.mDigitalOffsets[lTap]);
  }
  // Here the values are kept in the object and the serial port is not used.
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
