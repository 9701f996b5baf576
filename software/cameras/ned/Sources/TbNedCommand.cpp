/*
 * Sends a text command over port 1 and turns the camera's answer into a result code. Both senders
 * gather the answer in a local buffer and hand it to Checked for the verdict; they differ in how
 * they wait. SheetStoresOnly tells a page's apply step whether to send at all.
 */
#include "TbNedCommand.h"

#include <cstring>

#include "MfcPropertySheet.h"
#include "TbAnswerReader.h"
#include "TbCameraInterface.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "TbShortAnswer.h"

namespace tbned {

namespace {

constexpr ULONG PORT = 1;
constexpr UINT CAPACITY = 1024;
// Together with POLL_MS this gives a silent camera about 250 ms before its answer counts as
// missing.
constexpr UINT POLLS = 10;
constexpr DWORD POLL_MS = 25;
constexpr DWORD WAIT_MS = 50;

// The answer is read up to its "OK", so one that comes in pieces is never taken for a wrong one.
tbcamlib::AnswerRule AnswerRule() { return tbcamlib::TerminatedBy("OK"); }

ULONG Checked(const TbCameraInterface& aCamera, TbDevice& aDevice, ULONG aCode, const UCHAR* aAnswer,
              UINT aReceived) {
  // A timeout falls through to the last line, since silence counts as a wrong answer and not as a
  // device failure.
  if (aCode != TB_RESULT_OK && aCode != TB_RESULT_TIMEOUT) return tbcamlib::CopyDeviceError(aCamera, aDevice, aCode);
  if (aCode == TB_RESULT_OK && tbcamlib::ContainsOK(aAnswer, aReceived)) return TB_RESULT_OK;
  return aCamera.SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
}

}  // namespace

ULONG SendCommandAndWaitOK(const TbCameraInterface& aCamera, const char* aCommand) {
  TbDevice& lDevice = aCamera.GetGrabber().GetDevice();
  const ULONG lSent = lDevice.SendCommand(PORT, aCommand, static_cast<UINT>(std::strlen(aCommand)), 0);
  if (lSent != TB_RESULT_OK) return tbcamlib::CopyDeviceError(aCamera, lDevice, lSent);
  UCHAR lAnswer[CAPACITY] = {};
  UINT lReceived = 0;
  const ULONG lCode = tbcamlib::PollFirstChunk(lDevice, PORT, lAnswer, CAPACITY, POLLS, POLL_MS, lReceived, AnswerRule());
  return Checked(aCamera, lDevice, lCode, lAnswer, lReceived);
}

ULONG SendCommandCheckOK(const TbCameraInterface& aCamera, const char* aCommand) {
  TbDevice& lDevice = aCamera.GetGrabber().GetDevice();
  UCHAR lAnswer[CAPACITY] = {};
  UINT lReceived = 0;
  const ULONG lCode = tbcamlib::SendWaitReceive(lDevice, PORT, aCommand, static_cast<UINT>(std::strlen(aCommand)),
                                                WAIT_MS, lAnswer, CAPACITY, lReceived, AnswerRule());
  // Success with zero bytes is recast as a timeout, so silence ends in the invalid-response error.
  return Checked(aCamera, lDevice, lCode == TB_RESULT_OK && lReceived == 0 ? TB_RESULT_TIMEOUT : lCode, lAnswer,
                 lReceived);
}

bool SheetStoresOnly(const void* aPage) {
  // The pointer must be the address of a CPropertyPage, as a cast from void cannot check it. A
  // page without a parent gives false, so its values are sent.
  const CWnd* lSheet = static_cast<const CPropertyPage*>(aPage)->GetParent();
  return lSheet != nullptr && lSheet->GetWindowLong(GWL_USERDATA) != 0;
}

}  // namespace tbned
