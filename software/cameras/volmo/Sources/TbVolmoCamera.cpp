// The Volmo base camera: construction, queries, reset, calibration, the dump's gains and
// offsets, and the named parameters.
#include "TbVolmoCamera.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbVolmoElement.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

using tbvolmo::LINE;
using tbvolmo::PORT;

// These names serve both as parameter names and as element names in the saved document, so
// changing one would break callers and the loading of documents saved earlier.
const TbString sKeyVolmo("Volmo");
const TbString sKeyMaximumExposure("maximum_exposure");
const TbString sKeyAutomaticGainCalibration("automatic_gain_calibration");
const TbString sKeyAutomaticOffsetCalibration("automatic_offset_calibration");
const TbString sKeyExposureTimeDecimal("exposure_time_decimal");
const TbString sKeyTemperature("temperature");

namespace {

// The device parameter the constructor sets for the camera's prompted answers.
constexpr ULONG DEVICE_PROMPTED_ANSWERS = TbDevice::ID_PROMPTED_ANSWERS;
constexpr ULONG WAKE_ANSWER_MS = 10000;
constexpr ULONG WAKE_SECOND_ANSWER_MS = 200;
constexpr ULONG DUMP_ANSWER_MS = 10000;
constexpr ULONG COMMAND_ANSWER_MS = 10000;
// Thousandths stop at 999 because 1000 would be a whole µs, which belongs to the exposure time
// proper.
constexpr ULONG EXPOSURE_DECIMAL_MAX = 999;
// Keeps the low 20 bits of a pixel type, which drops the packed and normalized flags above them.
constexpr LONGLONG PIXEL_BASE_BITS = 0xFFFFF;

// A macro and not a function, so that __FILE__ and __LINE__ name the place of the failure. It
// calls SetErrorInfo unqualified and therefore works only inside member functions.
#define TB_VOLMO_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, GetLastError())

}  // namespace

// Registers the named parameters, prepares the serial port and wakes the camera with a bare
// carriage return. The port has to be configured before anything is sent, and the answer queue is
// emptied so that old text is not taken for the reply. A multicast slave registers the parameters
// but leaves the port alone.
TbVolmoCamera::TbVolmoCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits)
    : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mMaximumExposureTime(false),
      mAutomaticGainCalibration(false),
      mAutomaticOffsetCalibration(false),
      mExposureTimeDecimal(0) {
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  AddParameter(sKeyMaximumExposure, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyAutomaticGainCalibration, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyAutomaticOffsetCalibration, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyExposureTimeDecimal, TB_PARAMETER_ULONG, DEFAULT_AUTOMATIC_ID, TbString());
  if (!GetGrabber().IsMulticastSlave()) {
    TbDevice& lDevice = GetGrabber().GetDevice();
    lDevice.SetParameter(DEVICE_PROMPTED_ANSWERS, true, false);
    lDevice.ConfigPort(PORT, LINE);
    lDevice.ResetAnswerQueue(PORT);
    lDevice.SendCommand(PORT, "\r", 1, 0);
    // A camera that is absent or silent does not fail the construction.
    TbString lAnswer;
    // The first read waits up to 10 s and the second only 200 ms, so that a second answer is
    // collected here and not left for the next command. Both results are ignored, and a silent
    // camera can delay construction by the two timeouts together.
    ReadAnswer(lAnswer, WAKE_ANSWER_MS, false);
    ReadAnswer(lAnswer, WAKE_SECOND_ANSWER_MS, false);
  }
  ClearErrorInfo();
}

TbVolmoCamera::~TbVolmoCamera() = default;

// Formats one command, sends it and waits for the answer, whose text is dropped: callers learn
// only the result. Arguments pass through varargs unconverted, so each must have exactly the type
// its format names, which is why callers cast to unsigned.
ULONG TbVolmoCamera::Command(bool aSkipStatusCheck, const char* aFormat, ...) const {
  char lCommand[64];
  va_list lArguments;
  va_start(lArguments, aFormat);
  const int lLength = std::vsnprintf(lCommand, sizeof lCommand, aFormat, lArguments);
  va_end(lArguments);
  // vsnprintf returns the length the full text needs, so 64 or more means it was cut off. Such a
  // command is refused, because a shortened one would lack its final carriage return.
  if (lLength <= 0 || lLength >= static_cast<int>(sizeof lCommand)) return TB_RESULT_INVALID_ARGUMENT;
  TbDevice& lDevice = GetGrabber().GetDevice();
  const ULONG lSent = lDevice.SendCommand(PORT, lCommand, static_cast<UINT>(lLength), 0);
  if (lSent != TB_RESULT_OK) return lSent;
  TbString lAnswer;
  return ReadAnswer(lAnswer, COMMAND_ANSWER_MS, aSkipStatusCheck);
}

// The text received is handed over even when the read fails, and Calibrate relies on that to
// examine what arrived before a timeout.
ULONG TbVolmoCamera::ReadAnswer(TbString& aAnswer, ULONG aTimeout, bool aSkipStatusCheck) const {
  std::string lAnswer;
  const ULONG lResult =
      tbvolmo::ReadPromptedAnswer(*this, GetGrabber().GetDevice(), lAnswer, aTimeout, aSkipStatusCheck);
  aAnswer = TbString(lAnswer);
  return lResult;
}

// Sends finished text without waiting, for callers that need the answer itself and read it with
// their own timeout. Emptying the queue first keeps a late reply to an earlier command from being
// read as the answer to this one.
ULONG TbVolmoCamera::SendText(const std::string& aCommand) const {
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ResetAnswerQueue(PORT);
  if (lDevice.SendCommand(PORT, aCommand.data(), static_cast<UINT>(aCommand.size()), 0) != TB_RESULT_OK) {
    return SetErrorInfo(lDevice);
  }
  return TB_RESULT_OK;
}

ULONG TbVolmoCamera::GetVendor(TbString& aVendor) {
  aVendor = "Volmo";
  return TB_RESULT_OK;
}

ULONG TbVolmoCamera::GetCameraModel(TbString& aModel) { return tbvolmo::QueryCameraModel(*this, aModel); }

ULONG TbVolmoCamera::GetSerialNumber(TbString& aSerialNumber) { return tbvolmo::QuerySerialNumber(*this, aSerialNumber); }

ULONG TbVolmoCamera::GetTemperature(float& aValue) const { return tbvolmo::QueryTemperature(*this, aValue); }

ULONG TbVolmoCamera::ResetCamera() { return tbvolmo::SendReset(*this); }

ULONG TbVolmoCamera::SetMaximumExposureTime(bool aValue) {
  mMaximumExposureTime = aValue;
  return TB_RESULT_OK;
}

ULONG TbVolmoCamera::GetMaximumExposureTime(bool& aValue) const {
  aValue = mMaximumExposureTime;
  return TB_RESULT_OK;
}

// A value above 999 is refused and the previous one kept. The bound lets LocalUpdate add the
// thousandths to the whole µs without carrying into them.
ULONG TbVolmoCamera::SetExposureTimeDecimal(ULONG aValue) {
  if (aValue > EXPOSURE_DECIMAL_MAX) {
    return TB_VOLMO_FAIL("Invalid exposure time decimal value, must be between 0 and 999.", TB_RESULT_INVALID_ARGUMENT);
  }
  mExposureTimeDecimal = aValue;
  return TB_RESULT_OK;
}

ULONG TbVolmoCamera::GetExposureTimeDecimal(ULONG& aValue) const {
  aValue = mExposureTimeDecimal;
  return TB_RESULT_OK;
}

// Gives the permitted calibration targets, which depend on the pixel depth: gain from 512 to 1007
// and offset from 4 to 400 for ten bits, otherwise 128 to 251 and 1 to 100. Packed type 0x410002
// reduces to 0x10002 and so gets the ten-bit range.
void TbVolmoCamera::CalibrationRange(LONGLONG aPixelType, bool aGain, USHORT& aMinimum, USHORT& aMaximum) {
  const LONGLONG lBase = aPixelType & PIXEL_BASE_BITS;
  const bool lTenBits = lBase == 0x10002 || lBase == 0x20011;
  if (aGain) {
    aMinimum = lTenBits ? 512 : 128;
    aMaximum = lTenBits ? 1007 : 251;
  } else {
    aMinimum = lTenBits ? 4 : 1;
    aMaximum = lTenBits ? 400 : 100;
  }
}

// A calibration is only recorded as on once the camera reported it done: a flag left on after
// a failure would be saved and would keep later updates from sending the gains or offsets.
ULONG TbVolmoCamera::Calibrate(const char* aCommand, bool aGain, bool& aFlag, bool aEnable, USHORT aTap,
                               USHORT aValue, ULONG aTimeout) {
  // Switching off needs no camera contact, so it also works on a multicast slave and comes before
  // the argument checks; callers may pass zeros.
  if (!aEnable) {
    aFlag = false;
    return TB_RESULT_OK;
  }
  if (aTap > 2) return TB_VOLMO_FAIL("Invalid tap number, must be 0 (all), 1 or 2", TB_RESULT_INVALID_ARGUMENT);
  LONGLONG lPixelType = 0;
  GetPixelType(lPixelType);
  USHORT lMinimum = 0;
  USHORT lMaximum = 0;
  CalibrationRange(lPixelType, aGain, lMinimum, lMaximum);
  if (aValue < lMinimum || aValue > lMaximum) {
    const std::string lText = "Invalid calibration value, must be from " + std::to_string(lMinimum) + " to " +
                              std::to_string(lMaximum);
    return TB_VOLMO_FAIL(lText.c_str(), TB_RESULT_INVALID_ARGUMENT);
  }
  // A multicast slave must not reconfigure the master's camera.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_NOT_SUPPORTED;
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ConfigPort(PORT, LINE);
  char lCommand[32];
  // For example, a gain calibration of all taps to 512 is sent as "cag 0 512" followed by a
  // carriage return.
  std::snprintf(lCommand, sizeof lCommand, "%s %u %u\r", aCommand, unsigned{aTap}, unsigned{aValue});
  ULONG lResult = SendText(lCommand);
  if (lResult != TB_RESULT_OK) return lResult;
  TbString lAnswer;
  lResult = ReadAnswer(lAnswer, aTimeout, false);
  // A timeout is let through here so that the text can still be judged. Without OK> it becomes a
  // communication error that quotes the answer; with OK> the timeout itself is returned and the
  // flag is not set.
  if (lResult != TB_RESULT_OK && lResult != TB_RESULT_TIMEOUT) return lResult;
  const std::string lText(lAnswer.c_str_ascii(), lAnswer.size());
  if (lText.find("OK>") == std::string::npos) {
    return TB_VOLMO_FAIL(("Error communicating with camera " + lText).c_str(), TB_RESULT_NETWORK_ERROR);
  }
  if (lResult == TB_RESULT_OK) aFlag = true;
  return lResult;
}

// Shares Calibrate with the offset counterpart; the command word, the choice of range and the flag
// passed by reference are all that differ. With aEnable true this blocks until the camera answers
// or aTimeout runs out.
ULONG TbVolmoCamera::SetAutomaticGainCalibration(bool aEnable, USHORT aTap, USHORT aValue, ULONG aTimeout) {
  return Calibrate("cag", true, mAutomaticGainCalibration, aEnable, aTap, aValue, aTimeout);
}

ULONG TbVolmoCamera::GetAutomaticGainCalibration(bool& aValue) const {
  aValue = mAutomaticGainCalibration;
  return TB_RESULT_OK;
}

ULONG TbVolmoCamera::SetAutomaticOffsetCalibration(bool aEnable, USHORT aTap, USHORT aValue, ULONG aTimeout) {
  return Calibrate("cao", false, mAutomaticOffsetCalibration, aEnable, aTap, aValue, aTimeout);
}

ULONG TbVolmoCamera::GetAutomaticOffsetCalibration(bool& aValue) const {
  aValue = mAutomaticOffsetCalibration;
  return TB_RESULT_OK;
}

// Requests the whole dump and picks out one value, so reading gains and offsets costs two full
// exchanges. An answer without the key counts as an invalid response, and aValue is written only
// on success.
ULONG TbVolmoCamera::ReadDumpValue(const char* aKey, std::string& aValue) const {
  TbString lAnswer;
  ULONG lResult = SendText("gcp\r");
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = ReadAnswer(lAnswer, DUMP_ANSWER_MS, false)) != TB_RESULT_OK) return lResult;
  TbString lValue;
  if (tbvolmo::GetAnswerValue(lAnswer, TbString(aKey), lValue) != TB_RESULT_OK) {
    return TB_VOLMO_FAIL("Invalid response from camera", TB_RESULT_NETWORK_ERROR);
  }
  aValue.assign(lValue.c_str_ascii(), lValue.size());
  return TB_RESULT_OK;
}

// Reads the gains the camera is using at the moment, not the stored settings. A multicast slave
// gets success with both outputs untouched, so callers must give them a value beforehand. On a
// camera with one tap the second gain comes back as 0.
ULONG TbVolmoCamera::GetCameraGains(double& aGain1, double& aGain2) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  std::string lValue;
  const ULONG lResult = ReadDumpValue("Analog Gain (dB)", lValue);
  if (lResult != TB_RESULT_OK) return lResult;
  const bool lTwoTaps = GetLimits().mMaxTapQuantity != 1;
  float lFirst = 0.0f;
  float lSecond = 0.0f;
  // A space in the format matches any run of white space, so the number of spaces does not matter.
  // Both values are required on a two-tap camera, and the outputs stay unchanged if one is
  // missing.
  if (std::sscanf(lValue.c_str(), lTwoTaps ? "%f    %f" : "%f", &lFirst, &lSecond) != (lTwoTaps ? 2 : 1)) {
    return TB_VOLMO_FAIL("Invalid response from camera", TB_RESULT_NETWORK_ERROR);
  }
  aGain1 = lFirst;
  aGain2 = lSecond;
  return TB_RESULT_OK;
}

// Follows the same rules as GetCameraGains. The values are scanned as unsigned, the type %u
// requires, and narrowed to USHORT afterwards.
ULONG TbVolmoCamera::GetCameraOffsets(USHORT& aOffset1, USHORT& aOffset2) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  std::string lValue;
  const ULONG lResult = ReadDumpValue("Analog Offset", lValue);
  if (lResult != TB_RESULT_OK) return lResult;
  const bool lTwoTaps = GetLimits().mMaxTapQuantity != 1;
  unsigned lFirst = 0;
  unsigned lSecond = 0;
  if (std::sscanf(lValue.c_str(), lTwoTaps ? "%u     %u" : "%u", &lFirst, &lSecond) != (lTwoTaps ? 2 : 1)) {
    return TB_VOLMO_FAIL("Invalid response from camera", TB_RESULT_NETWORK_ERROR);
  }
  aOffset1 = static_cast<USHORT>(lFirst);
  aOffset2 = static_cast<USHORT>(lSecond);
  return TB_RESULT_OK;
}

// The calibrations are not handled here although they can be read by name: starting one needs a
// tap, a target value and a timeout, which this call cannot carry.
ULONG TbVolmoCamera::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyMaximumExposure) return SetMaximumExposureTime(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbVolmoCamera::SetParameter(const TbString& aName, ULONG aValue) {
  if (aName == sKeyExposureTimeDecimal) return SetExposureTimeDecimal(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}

ULONG TbVolmoCamera::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyMaximumExposure) return GetMaximumExposureTime(aValue);
  if (aName == sKeyAutomaticGainCalibration) return GetAutomaticGainCalibration(aValue);
  if (aName == sKeyAutomaticOffsetCalibration) return GetAutomaticOffsetCalibration(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbVolmoCamera::GetParameter(const TbString& aName, ULONG& aValue) const {
  if (aName == sKeyExposureTimeDecimal) return GetExposureTimeDecimal(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// Unlike the other named values this one is not a stored member: reading it queries the camera.
ULONG TbVolmoCamera::GetParameter(const TbString& aName, float& aValue) const {
  if (aName == sKeyTemperature) return GetTemperature(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// The Volmo commands go out before the base class updates, and a failure among them keeps the base
// update from running.
ULONG TbVolmoCamera::InternalUpdate(bool aFlag) const {
  if (LocalUpdate(aFlag) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (TbCameraLink::InternalUpdate(aFlag) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  return TB_RESULT_OK;
}

// Writes the Volmo settings into an element of their own after the base's data. The final step
// back to the parent matters, because whatever is written next would otherwise land inside this
// element.
ULONG TbVolmoCamera::InternalSave(TbXMLDocument& aDocument) const {
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (tbcamlib::BeginElement(*this, aDocument, sKeyVolmo, "Volmo") != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.CreateElement(sKeyMaximumExposure, mMaximumExposureTime) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAutomaticGainCalibration, mAutomaticGainCalibration) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAutomaticOffsetCalibration, mAutomaticOffsetCalibration) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyExposureTimeDecimal, mExposureTimeDecimal) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Reads in the order InternalSave writes: the base's data first, then the Volmo element. A failure
// part of the way through leaves the settings loaded so far in place.
ULONG TbVolmoCamera::InternalLoad(TbXMLDocument& aDocument) {
  const ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (tbvolmo::EnterElement(*this, aDocument, sKeyVolmo, "Volmo") != TB_RESULT_OK) return GetErrorInfo(nullptr);
  bool lMaximum = false;
  if (aDocument.GetValue(sKeyMaximumExposure, lMaximum) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (SetMaximumExposureTime(lMaximum) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  // The flags are loaded straight into the members, because SetAutomaticGainCalibration and its
  // offset counterpart would start a calibration on the camera. Once loaded as on, they keep
  // updates from sending the stored gains or offsets.
  if (aDocument.GetValue(sKeyAutomaticGainCalibration, mAutomaticGainCalibration) != TB_RESULT_OK ||
      aDocument.GetValue(sKeyAutomaticOffsetCalibration, mAutomaticOffsetCalibration) != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  // A document saved before the thousandths existed holds none: they count as 0.
  ULONG lDecimal = 0;
  if (aDocument.GetValue(sKeyExposureTimeDecimal, lDecimal) != TB_RESULT_OK) lDecimal = 0;
  // Goes through the setter for its range check, so a document holding 1000 or more fails to load.
  if (SetExposureTimeDecimal(lDecimal) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}
