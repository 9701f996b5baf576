// The Torvane TF QX43 and QX46: registration, limits, constructor with its read-back, and the
// camera update.
#include "TbVolmoQX46.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "TbStartingLimits.h"
#include "TbVolmoProtocol.h"
#include "TbVolmoVendor.h"
#include "Win32Error.h"

using tbvolmo::PORT;

namespace {

const TbString sKeyMaximumExposureTime("Maximum Exposure Time");
const TbString sKeyExposureControl("Exposure Control");

// The limits and the flag must agree: QX43Limits describes one tap and goes with false, QX46Limits
// two taps and goes with true. The constructor takes both as given and does not compare them.
const TbModelCreator<> sQX43Creator("Volmo Torvane TF QX43", VOLMO_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbVolmoQX46(aGrabber, TbVolmoQX46::QX43Limits(), false);
});
const TbModelCreator<> sQX46Creator("Volmo Torvane TF QX46", VOLMO_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbVolmoQX46(aGrabber, TbVolmoQX46::QX46Limits(), true);
});

constexpr ULONG ANSWER_MS = 10000;
// Keeps the low 20 bits of a pixel type, which drops the packed, normalized and two-tap variants:
// 0x1410002, 0x410002 and 0x110002 all become 0x10002.
constexpr LONGLONG PIXEL_BASE_BITS = 0xFFFFF;

// Builds the limits for both models from the common starting limits. The flag changes the tap
// maximum, the number of gains, the top frame rate and the pixel types on offer.
TbCameraLimits TorvaneLimits(bool aTwoTaps) {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  lLimits.mMinSizeX = 4;
  lLimits.mMaxSizeX = 1024;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1024;
  lLimits.mMaxOffsetY = 1023;
  lLimits.mMinDecimationX = lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationX = lLimits.mMaxDecimationY = 8;
  lLimits.mMinTapQuantity = 1;
  lLimits.mMaxTapQuantity = aTwoTaps ? 2 : 1;
  // One analog gain plus one digital gain per tap, matching the gains the constructor describes.
  lLimits.mGainQuantity = aTwoTaps ? 3 : 2;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 4095;
  lLimits.mMinExposureTime = 16;
  lLimits.mMaxExposureTime = 1000000;
  lLimits.mMinFrameRate = 1.0;
  lLimits.mMaxFrameRate = aTwoTaps ? 232.037 : 161.447;
  lLimits.mTestPatternCount = 15;
  // Empties the list first, so that the camera offers exactly the types added below.
  lLimits.ClearPixelTypes();
  if (aTwoTaps) {
    lLimits.AddPixelTypeInfo(TbString("Grayscale 8-bit, 2 taps"), 0x1010001, 2);
    lLimits.AddPixelTypeInfo(TbString("Grayscale 10, Packed, 2 taps"), 0x1410002, 2);
    lLimits.AddPixelTypeInfo(TbString("Grayscale 12, Packed, 2 taps"), 0x1410003, 2);
  }
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8-bit, 1 tap"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 tap"), 0x10002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, Normalized, 1 tap"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, Packed, 1 tap"), 0x410002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12, 1 tap"), 0x10003, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12, Normalized, 1 tap"), 0x110003, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12, Packed, 1 tap"), 0x410003, 1);
  return lLimits;
}

// A macro rather than a function, so that __LINE__ is that of the place of use and SetErrorInfo is
// looked up in the calling member.
#define TB_VOLMO_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, GetLastError())

}  // namespace

TbCameraLimits TbVolmoQX46::QX43Limits() { return TorvaneLimits(false); }
TbCameraLimits TbVolmoQX46::QX46Limits() { return TorvaneLimits(true); }

// Describes gains and parameters, stores defaults, then lets the camera's own settings overwrite
// them. The defaults come first because a multicast slave reads nothing back, and because the
// read-back may leave the frame rate alone. Success ends with cleared error info; an early return
// after a failure leaves the error there for the creator.
TbVolmoQX46::TbVolmoQX46(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool aTwoTaps)
    : TbCameraLink(aGrabber, aLimits, true, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mTwoTaps(aTwoTaps) {
  SetModelFlag(true);
  DescribeGain(sAnalogGain, TbString("Analog Gain"), 0, 2);
  DescribeGain(sDigitalGain1, TbString("Digital Gain 1"), 0, 4095);
  if (mTwoTaps) DescribeGain(sDigitalGain2, TbString("Digital Gain 2"), 0, 4095);
  // The offset channels follow the gain count, 3 or 2, and their range of 0 to 0 pins them.
  const USHORT lOffsets = mTwoTaps ? 3 : 2;
  for (USHORT lChannel = 1; lChannel <= lOffsets; ++lChannel) DescribeOffset(lChannel, TbString("Unused offset"), 0, 0);
  AddParameter(sKeyMaximumExposureTime, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyExposureControl, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  // Stops here if describing a gain or offset or adding a parameter failed, before values are
  // stored in them.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetImageType(1);
  SetExposureTime(21000);
  SetFrameRate(24.0);
  SetPixelType(mTwoTaps ? 0x1010001 : 0x10001);
  SetTapQuantity(GetLimits().mMaxTapQuantity);
  SetTestPattern(0);
  // Names the base class to store the value through its version directly, as the read-back and the
  // update also do for these two parameters.
  TbCameraLink::SetParameter(sKeyMaximumExposureTime, false);
  TbCameraLink::SetParameter(sKeyExposureControl, false);
  // A multicast slave does not use the serial line, so it stays on the defaults above.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  if (ReadCamera() != TB_RESULT_OK) return;
  ClearErrorInfo();
}

TbVolmoQX46::~TbVolmoQX46() = default;

// Hands over the text even when the result is an error. The error itself is recorded on this
// camera by the reader.
ULONG TbVolmoQX46::ReadAnswer(TbString& aAnswer, ULONG aTimeout, bool aSkipStatusCheck) const {
  std::string lAnswer;
  const ULONG lResult = tbvolmo::ReadPolledAnswer(*this, GetGrabber().GetDevice(), lAnswer, aTimeout, aSkipStatusCheck);
  aAnswer = TbString(lAnswer);
  return lResult;
}

// Asks for the parameter dump once and then looks up each setting in that one text. Values are
// stored as they are found, so a missing key ends the read with the earlier settings already
// replaced and the later ones still at their defaults.
ULONG TbVolmoQX46::ReadCamera() {
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ConfigPort(PORT, tbvolmo::LINE);
  lDevice.ResetAnswerQueue(PORT);
  lDevice.SendCommand(PORT, "gcp\r", 4, 0);
  TbString lDump;
  const ULONG lResult = ReadAnswer(lDump, ANSWER_MS, false);
  if (lResult != TB_RESULT_OK) return lResult;
  const auto lInvalid = [this] { return TB_VOLMO_FAIL("Invalid response from camera", TB_RESULT_NETWORK_ERROR); };
  // The value of a key scanned for aCount numbers; false (19 recorded) when it is missing or
  // gives another count.
  TbString lValue;
  unsigned lFirst = 0;
  unsigned lSecond = 0;
  // The results land in the shared lFirst and lSecond, and the next scan overwrites them. Use or
  // copy a number before scanning again. A pair is written like "2x2" and needs both numbers.
  const auto lScan = [&](const char* aKey, bool aPair) {
    if (tbvolmo::GetAnswerValue(lDump, TbString(aKey), lValue) != TB_RESULT_OK) return false;
    if (aPair) return std::sscanf(lValue.c_str_ascii(), "%ux%u", &lFirst, &lSecond) == 2;
    return std::sscanf(lValue.c_str_ascii(), "%u", &lFirst) == 1;
  };
  if (!lScan("Gain Mode", false)) return lInvalid();
  // The camera reports a factor, the parameter holds an index: 2 becomes 1, 4 becomes 2 and
  // everything else 0. The update sends the index back as it is.
  SetGain(sAnalogGain, lFirst == 2 ? 1 : lFirst == 4 ? 2 : 0);
  if (!lScan("Tap 1 Gain", false)) return lInvalid();
  SetGain(sDigitalGain1, static_cast<LONG>(lFirst));
  // Stays 1 on the one-tap model, which has no such key. It is kept apart from lFirst because the
  // data mode is scanned before it is used.
  unsigned lOutputs = 1;
  if (mTwoTaps) {
    if (!lScan("Tap 2 Gain", false)) return lInvalid();
    SetGain(sDigitalGain2, static_cast<LONG>(lFirst));
    if (!lScan("Output Configuration", false)) return lInvalid();
    // The dump counts outputs from 1, while the update sends the count less one: a reported 2 is
    // stored as 2 and later sent as "sos 1".
    SetTapQuantity(static_cast<UCHAR>(lFirst));
    lOutputs = lFirst;
  }
  if (!lScan("Data Mode", false)) return lInvalid();
  const bool lTwoOutputs = lOutputs == 2;
  // Data mode 10 or 12 is the bit depth, and other numbers are taken as 8 bits. The output count
  // then picks the variant: 12 bits on two outputs gives 0x1410003, on one output 0x10003.
  if (lFirst == 10) {
    SetPixelType(lTwoOutputs ? 0x1410002 : 0x10002);
  } else if (lFirst == 12) {
    SetPixelType(lTwoOutputs ? 0x1410003 : 0x10003);
  } else {
    SetPixelType(lTwoOutputs ? 0x1010001 : 0x10001);
  }
  if (!lScan("Binning Mode", true)) return lInvalid();
  SetBinningX(static_cast<USHORT>(lFirst));
  SetBinningY(static_cast<USHORT>(lSecond));
  if (!lScan("Exposure Mode", false)) return lInvalid();
  ULONG lMode = 0;
  bool lMaximum = false;
  // Turns the camera's exposure mode back into the synchronization mode and the maximum exposure
  // flag, the reverse of the choice in LocalUpdate. Mode 3 stands for two settings there, so
  // synchronization mode 2 with maximum exposure comes back as 3 with maximum exposure. Unlisted
  // numbers, 2 among them, give mode 0 without it.
  switch (lFirst) {
    case 3: lMode = 3; lMaximum = true; break;
    case 4: lMode = 2; break;
    case 6: lMode = 3; break;
    case 7: lMode = 0; lMaximum = true; break;
    default: break;
  }
  SetSynchronizationMode(lMode);
  TbCameraLink::SetParameter(sKeyMaximumExposureTime, lMaximum);
  if (tbvolmo::GetAnswerValue(lDump, sKeyExposureControl, lValue) != TB_RESULT_OK) return lInvalid();
  // The comparison is exact: other wording or capitals in the answer count as off.
  TbCameraLink::SetParameter(sKeyExposureControl, lValue == "enabled");
  // A frame rate the camera does not report, or not as one number, is no error: the rate stays.
  if (tbvolmo::GetAnswerValue(lDump, TbString("SYNC Frequency"), lValue) == TB_RESULT_OK &&
      std::sscanf(lValue.c_str_ascii(), "%u", &lFirst) == 1) {
    SetFrameRate(static_cast<double>(lFirst));
  }
  if (tbvolmo::GetAnswerValue(lDump, TbString("Exposure Time"), lValue) != TB_RESULT_OK) return lInvalid();
  float lExposure = 0.0f;
  if (std::sscanf(lValue.c_str_ascii(), "%f", &lExposure) != 1) return lInvalid();
  // Drops the fraction, so 21000.7 becomes 21000. A negative number becomes 0, since converting it
  // straight to an unsigned type would be undefined.
  SetExposureTime(lExposure > 0.0f ? static_cast<ULONG>(lExposure) : 0);
  return TB_RESULT_OK;
}

ULONG TbVolmoQX46::GetVendor(TbString& aVendor) {
  aVendor = "Volmo";
  return TB_RESULT_OK;
}

ULONG TbVolmoQX46::GetCameraModel(TbString& aModel) { return tbvolmo::QueryCameraModel(*this, aModel); }

ULONG TbVolmoQX46::GetSerialNumber(TbString& aSerialNumber) { return tbvolmo::QuerySerialNumber(*this, aSerialNumber); }

ULONG TbVolmoQX46::ResetCamera() { return tbvolmo::SendReset(*this); }

// The camera must have taken its own settings before the base class runs its update; a failure in
// the first part means the second does not start.
ULONG TbVolmoQX46::InternalUpdate(bool aFlag) const {
  if (LocalUpdate(aFlag) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (TbCameraLink::InternalUpdate(aFlag) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  return TB_RESULT_OK;
}

// Brings a pair to one common factor. The larger one wins, then 3 goes up to 4 and 5 to 7 go up to
// 8: (2,3) becomes (3,3) and then (4,4), (1,6) becomes (8,8). Making the two equal first matters,
// as the later steps may then set both. Equal pairs of 1, 2, 4 or 8 pass unchanged.
void TbVolmoQX46::NormaliseBinning(USHORT& aX, USHORT& aY) {
  if (aX != aY) aX = aY = aX > aY ? aX : aY;
  if (aX == 3 || aY == 3) aX = aY = 4;
  if ((aX >= 5 && aX <= 7) || (aY >= 5 && aY <= 7)) aX = aY = 8;
}

// Formats one command, sends it and waits for its answer before returning, so that commands and
// answers stay paired. The format must carry the closing "\r" itself. With aSkipStatusCheck an
// answer without "OK>" passes, but a timeout or device failure still counts.
ULONG TbVolmoQX46::Command(bool aSkipStatusCheck, const char* aFormat, ...) const {
  char lCommand[64];
  va_list lArguments;
  va_start(lArguments, aFormat);
  const int lLength = std::vsnprintf(lCommand, sizeof lCommand, aFormat, lArguments);
  va_end(lArguments);
  // vsnprintf returns the length the full text would need, so 64 or more means it was cut. Such a
  // command is refused rather than sent in part.
  if (lLength <= 0 || lLength >= static_cast<int>(sizeof lCommand)) return TB_RESULT_INVALID_ARGUMENT;
  const ULONG lSent = GetGrabber().GetDevice().SendCommand(PORT, lCommand, static_cast<UINT>(lLength), 0);
  if (lSent != TB_RESULT_OK) return lSent;
  TbString lAnswer;
  return ReadAnswer(lAnswer, ANSWER_MS, aSkipStatusCheck);
}

// A frame rate the camera refuses is replaced by the one it runs at: the parameter then holds
// what the camera does, and the update goes on.
ULONG TbVolmoQX46::SendFrameRate(double aFrameRate) const {
  char lCommand[32];
  // The rate goes out as a whole number at least two characters wide: 161.447 becomes "ssf 161"
  // and 5.0 becomes "ssf  5" with two spaces.
  const int lLength = std::snprintf(lCommand, sizeof lCommand, "ssf %2.0f\r", aFrameRate);
  if (lLength <= 0 || lLength >= static_cast<int>(sizeof lCommand)) return TB_RESULT_INVALID_ARGUMENT;
  TbDevice& lDevice = GetGrabber().GetDevice();
  ULONG lResult = lDevice.SendCommand(PORT, lCommand, static_cast<UINT>(lLength), 0);
  if (lResult != TB_RESULT_OK) return lResult;
  TbString lAnswer;
  // A failed read of any kind leads on to the dump below, a timeout as well as a refusal. If the
  // dump cannot be had either, that second failure is what the caller gets.
  if (ReadAnswer(lAnswer, ANSWER_MS, false) == TB_RESULT_OK) return TB_RESULT_OK;
  if (lDevice.SendCommand(PORT, "gcp\r", 4, 0) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  if ((lResult = ReadAnswer(lAnswer, ANSWER_MS, false)) != TB_RESULT_OK) return lResult;
  TbString lValue;
  unsigned lRate = 0;
  if (tbvolmo::GetAnswerValue(lAnswer, TbString("SYNC Frequency"), lValue) == TB_RESULT_OK &&
      std::sscanf(lValue.c_str_ascii(), "%u", &lRate) == 1) {
    // The update is const, yet the stored rate has to follow the camera, hence the cast. Without a
    // readable rate in the dump the stored one stays.
    const_cast<TbVolmoQX46*>(this)->SetFrameRate(static_cast<double>(lRate));
  }
  // Removes the error that the refused command recorded; otherwise a later look at the error info
  // would report a failure for an update that went on.
  ClearErrorInfo();
  return TB_RESULT_OK;
}

// Sends the stored settings one command at a time, waiting for each answer. The first failure ends
// the update, and what was sent before it stays in force on the camera. A multicast slave sends
// nothing and reports success.
ULONG TbVolmoQX46::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  // Clears old bytes once at the start; from then on each command reads its own answer.
  ULONG lResult = GetGrabber().GetDevice().ResetAnswerQueue(PORT);
  if (lResult != TB_RESULT_OK) return lResult;
  USHORT lTestPattern = 0;
  if ((lResult = GetTestPattern(lTestPattern)) != TB_RESULT_OK) return lResult;
  if ((lResult = Command(false, "svm %u\r", unsigned{lTestPattern})) != TB_RESULT_OK) return lResult;
  if (mTwoTaps) {
    UCHAR lTaps = 1;
    GetTapQuantity(lTaps);
    if ((lResult = Command(false, "sos %lu\r", static_cast<unsigned long>(lTaps) - 1)) != TB_RESULT_OK) return lResult;
  }
  LONGLONG lPixelType = 0;
  GetPixelType(lPixelType);
  const LONGLONG lBase = lPixelType & PIXEL_BASE_BITS;
  // The masked type decides the depth: 0x1410003 gives 0x10003 and thus 12, while a type that is
  // neither of the two goes out as 8.
  const unsigned lBits = lBase == 0x10002 ? 10 : lBase == 0x10003 ? 12 : 8;
  if ((lResult = Command(true, "oms %u\r", lBits)) != TB_RESULT_OK) return lResult;
  USHORT lX = 1;
  USHORT lY = 1;
  if ((lResult = GetBinningX(lX)) != TB_RESULT_OK || (lResult = GetBinningY(lY)) != TB_RESULT_OK) return lResult;
  const USHORT lAskedX = lX;
  const USHORT lAskedY = lY;
  NormaliseBinning(lX, lY);
  // Stores the adjusted factors too, so that the parameters show what the camera is told: a
  // request of (2,1) is sent and kept as (2,2).
  if (lX != lAskedX || lY != lAskedY) {
    auto* lSelf = const_cast<TbVolmoQX46*>(this);
    lSelf->SetBinningX(lX);
    lSelf->SetBinningY(lY);
  }
  if ((lResult = Command(false, "sbm %u %u\r", unsigned{lX}, unsigned{lY})) != TB_RESULT_OK) return lResult;
  bool lMaximum = false;
  ULONG lMode = 0;
  if ((lResult = TbCameraLink::GetParameter(sKeyMaximumExposureTime, lMaximum)) != TB_RESULT_OK ||
      (lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) {
    return lResult;
  }
  bool lSendControl = false;
  bool lSendExposure = false;
  bool lSendRate = false;
  // Picks the camera's exposure mode and the settings that go with it. Maximum exposure with
  // synchronization mode 2 or 3 gives 3 and sends the exposure control; without it, mode 2 gives 4
  // and sends nothing more, and mode 3 gives 6 and sends the exposure. Other synchronization modes
  // send the frame rate, as 7 with maximum exposure or as 2 together with the exposure time.
  unsigned lCameraMode = 2;
  if (lMode == 2 && !lMaximum) {
    lCameraMode = 4;
  } else if ((lMode == 2 || lMode == 3) && lMaximum) {
    lCameraMode = 3;
    lSendControl = true;
  } else if (lMode == 3) {
    lCameraMode = 6;
    lSendExposure = true;
  } else if (lMaximum) {
    lCameraMode = 7;
    lSendRate = true;
  } else {
    lCameraMode = 2;
    lSendExposure = lSendRate = true;
  }
  if ((lResult = Command(false, "sem %u\r", lCameraMode)) != TB_RESULT_OK) return lResult;
  if (lSendControl) {
    bool lControl = false;
    if ((lResult = TbCameraLink::GetParameter(sKeyExposureControl, lControl)) != TB_RESULT_OK) return lResult;
    if ((lResult = Command(false, "sec %lu\r", lControl ? 1ul : 0ul)) != TB_RESULT_OK) return lResult;
  }
  if (lSendExposure) {
    ULONG lExposure = 0;
    if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
    // The stored time is whole, and the fixed ".0" supplies the decimal: 21000 goes out as "set
    // 21000.0".
    if ((lResult = Command(false, "set %lu.0\r", static_cast<unsigned long>(lExposure))) != TB_RESULT_OK) {
      return lResult;
    }
  }
  if (lSendRate) {
    double lRate = 0.0;
    if ((lResult = GetFrameRate(lRate)) != TB_RESULT_OK) return lResult;
    if ((lResult = SendFrameRate(lRate)) != TB_RESULT_OK) return lResult;
  }
  SHORT lGain = 0;
  if ((lResult = GetGain(sAnalogGain, lGain)) != TB_RESULT_OK) return lResult;
  // Passes through USHORT because the braces refuse a narrowing conversion from a signed type. The
  // described ranges start at 0, so the value does not change.
  if ((lResult = Command(false, "gm %u\r", unsigned{static_cast<USHORT>(lGain)})) != TB_RESULT_OK) return lResult;
  if ((lResult = GetGain(sDigitalGain1, lGain)) != TB_RESULT_OK) return lResult;
  if ((lResult = Command(false, "ssg 1 %u\r", unsigned{static_cast<USHORT>(lGain)})) != TB_RESULT_OK) return lResult;
  if (mTwoTaps) {
    if ((lResult = GetGain(sDigitalGain2, lGain)) != TB_RESULT_OK) return lResult;
    if ((lResult = Command(false, "ssg 2 %u\r", unsigned{static_cast<USHORT>(lGain)})) != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}
