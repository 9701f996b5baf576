// The Brantel 2's and Skelvor 2's shared part: the pixel reset with its parameter and element,
// the dump's exposure modes, and the update's mode commands.
#include "TbVolmoLineScanCamera.h"

#include <cstdio>

#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbVolmoElement.h"
#include "TbVolmoExposureModes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

using tbvolmo::PORT;

// Serves as the name of the bool parameter and as the XML tag inside the model's element.
const TbString sKeyExternalPixelReset("external_pixel_reset");

namespace {

constexpr ULONG DUMP_ANSWER_MS = 10000;
constexpr LONGLONG PIXEL_BASE_BITS = 0xFFFFF;

}  // namespace

// The derived model supplies its XML tag and display name, which lets saving and loading be shared
// here.
TbVolmoLineScanCamera::TbVolmoLineScanCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits,
                                             const char* aElement, const char* aDisplayName)
    : TbVolmoCamera(aGrabber, aLimits), mExternalPixelReset(false), mElement(aElement), mDisplayName(aDisplayName) {}

// Only stores the flag; it reaches the camera as part of the mode number in SendCameraMode.
ULONG TbVolmoLineScanCamera::SetExternalPixelReset(bool aValue) {
  mExternalPixelReset = aValue;
  return TB_RESULT_OK;
}

ULONG TbVolmoLineScanCamera::GetExternalPixelReset(bool& aValue) const {
  aValue = mExternalPixelReset;
  return TB_RESULT_OK;
}

// Catches the one name this class owns and leaves the others to the base.
ULONG TbVolmoLineScanCamera::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyExternalPixelReset) return SetExternalPixelReset(aValue);
  return TbVolmoCamera::SetParameter(aName, aValue);
}

ULONG TbVolmoLineScanCamera::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyExternalPixelReset) return GetExternalPixelReset(aValue);
  return TbVolmoCamera::GetParameter(aName, aValue);
}

// Writes the base's settings first and then a separate element for the model. InternalLoad reads
// in the same order.
ULONG TbVolmoLineScanCamera::InternalSave(TbXMLDocument& aDocument) const {
  const ULONG lResult = TbVolmoCamera::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (tbcamlib::BeginElement(*this, aDocument, mElement, mDisplayName) != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  // The step back to the parent happens only if the value was written; either failure is reported
  // from the document.
  if (aDocument.CreateElement(sKeyExternalPixelReset, mExternalPixelReset) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

ULONG TbVolmoLineScanCamera::InternalLoad(TbXMLDocument& aDocument) {
  const ULONG lResult = TbVolmoCamera::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (tbvolmo::EnterElement(*this, aDocument, mElement, mDisplayName) != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  // Read into a local first, so a missing or unreadable value leaves the current flag alone.
  bool lPixelReset = false;
  if (aDocument.GetValue(sKeyExternalPixelReset, lPixelReset) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  SetExternalPixelReset(lPixelReset);
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Exposure is kept as whole microseconds plus thousandths, so 12.5 is stored as 12 and 500.
void TbVolmoLineScanCamera::ApplyExposure(double aMicroseconds) {
  ULONG lWhole = 0;
  ULONG lThousandths = 0;
  tbvolmo::SplitExposure(aMicroseconds, lWhole, lThousandths);
  SetExposureTime(lWhole);
  SetExposureTimeDecimal(lThousandths);
}

// Returns the raw text for the caller to search, for example with ReadExposureModes. The queue is
// emptied before sending, so that old answers do not end up in the dump.
ULONG TbVolmoLineScanCamera::ReadDump(TbString& aDump) {
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ConfigPort(PORT, tbvolmo::LINE);
  lDevice.ResetAnswerQueue(PORT);
  if (lDevice.SendCommand(PORT, "gcp\r", 4, 0) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  return ReadAnswer(aDump, DUMP_ANSWER_MS, false);
}

// The common error for a label that was found but whose value could not be parsed.
ULONG TbVolmoLineScanCamera::InvalidResponse() const {
  return SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, GetLastError());
}

// A label absent from the dump is skipped and its setting left alone; a label with an unreadable
// value is an error. Settings taken before such an error remain.
ULONG TbVolmoLineScanCamera::ReadExposureModes(const TbString& aDump) {
  TbString lValue;
  unsigned lNumber = 0;
  if (tbvolmo::GetAnswerValue(aDump, TbString("Exposure Mode"), lValue) == TB_RESULT_OK) {
    if (std::sscanf(lValue.c_str_ascii(), "%u", &lNumber) != 1) return InvalidResponse();
    ULONG lMode = 0;
    bool lMaximum = false;
    bool lPixelReset = false;
    // Mode 5 becomes synchronization 3 with pixel reset. Numbers outside 2 to 6 become
    // synchronization 0 with maximum exposure.
    tbvolmo::SettingsOfCameraMode(lNumber, lMode, lMaximum, lPixelReset);
    SetSynchronizationMode(lMode);
    SetMaximumExposureTime(lMaximum);
    SetExternalPixelReset(lPixelReset);
  }
  if (tbvolmo::GetAnswerValue(aDump, TbString("SYNC Frequency"), lValue) == TB_RESULT_OK) {
    if (std::sscanf(lValue.c_str_ascii(), "%u", &lNumber) != 1) return InvalidResponse();
    SetFrameRate(static_cast<double>(lNumber));
  }
  if (tbvolmo::GetAnswerValue(aDump, TbString("Exposure Time"), lValue) == TB_RESULT_OK) {
    double lExposure = 0.0;
    if (std::sscanf(lValue.c_str_ascii(), "%lf", &lExposure) != 1) return InvalidResponse();
    ApplyExposure(lExposure);
  }
  return TB_RESULT_OK;
}

// Starts an update by clearing old answers, then sends the video and data modes. The video mode is
// handed back so the caller need not fetch it again. Unlike the Kelvane, these commands pass
// false, so the answer's status is tested.
ULONG TbVolmoLineScanCamera::SendModes(USHORT& aVideoMode) const {
  ULONG lResult = GetGrabber().GetDevice().ResetAnswerQueue(PORT);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = GetTestPattern(aVideoMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = Command(false, "svm %u\r", unsigned{aVideoMode})) != TB_RESULT_OK) return lResult;
  LONGLONG lPixelType = 0;
  if ((lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  // Only the low 20 bits decide: 0x1410002 sends 1, 0x1010001 sends 0.
  return Command(false, "sdm %u\r", (lPixelType & PIXEL_BASE_BITS) == 0x10002 ? 1u : 0u);
}

// Folds synchronization, maximum exposure and pixel reset into one mode number and sends it. Mode
// and line rate go back to the caller, the rate even when it is not sent.
ULONG TbVolmoLineScanCamera::SendCameraMode(ULONG& aCameraMode, double& aLineRate) const {
  bool lMaximum = false;
  GetMaximumExposureTime(lMaximum);
  ULONG lSynchronization = 0;
  ULONG lResult = GetSynchronizationMode(lSynchronization);
  if (lResult != TB_RESULT_OK) return lResult;
  aCameraMode = tbvolmo::CameraModeOf(lSynchronization, lMaximum, mExternalPixelReset);
  if ((lResult = Command(false, "sem %lu\r", static_cast<unsigned long>(aCameraMode))) != TB_RESULT_OK) return lResult;
  if ((lResult = GetFrameRate(aLineRate)) != TB_RESULT_OK) return lResult;
  // The rate is sent only in this mode and after the mode command. The format rounds to a whole
  // number, so 9600.4 goes out as "ssf 9600" while aLineRate keeps the fraction.
  if (aCameraMode == MODE_FREE_RUN_PROGRAMMABLE) return Command(false, "ssf %2.0f\r", aLineRate);
  return TB_RESULT_OK;
}
