#include "TbTeliRegister.h"

#include <cstdio>
#include <string>
#include <vector>

#include "TbAnswerScan.h"
#include "TbDevice.h"
#include "TbResultCodes.h"
#include "TbShortAnswer.h"
#include "TbStxEtxFrame.h"
#include "Win32Clock.h"

namespace tbteli {

namespace {

constexpr ULONG PORT = 1;
constexpr UCHAR ACK = 0x06;

std::array<UCHAR, 6> FrameOf(const char* aFourDigits) {
  return {tbcamlib::STX,
          static_cast<UCHAR>(aFourDigits[0]),
          static_cast<UCHAR>(aFourDigits[1]),
          static_cast<UCHAR>(aFourDigits[2]),
          static_cast<UCHAR>(aFourDigits[3]),
          tbcamlib::ETX};
}

// Sends aFrame with the waits and gathers an answer of aSize bytes within the polls; an answer
// that comes in pieces is joined, one whose rest never comes is short.
ULONG Exchange(TbDevice& aDevice, const std::array<UCHAR, 6>& aFrame, const TbTeliWaits& aWaits, UCHAR* aAnswer,
               UINT aSize, UINT& aReceived) {
  if (aWaits.mBeforeSendMs != 0) Sleep(aWaits.mBeforeSendMs);
  const ULONG lSent = aDevice.SendCommand(PORT, aFrame.data(), static_cast<UINT>(aFrame.size()), 0);
  if (lSent != TB_RESULT_OK) return lSent;
  Sleep(aWaits.mAfterSendMs);
  return tbcamlib::PollFirstChunk(aDevice, PORT, aAnswer, aSize, POLLS, POLL_MS, aReceived,
                                  tbcamlib::CountOf(aSize));
}

}  // namespace

std::array<UCHAR, 6> ReadFrame(UCHAR aRegister) {
  char lDigits[8];
  std::snprintf(lDigits, sizeof lDigits, "%02XRQ", static_cast<unsigned>(aRegister));
  return FrameOf(lDigits);
}

std::array<UCHAR, 6> WriteFrame(UCHAR aRegister, UCHAR aValue) {
  char lDigits[8];
  std::snprintf(lDigits, sizeof lDigits, "%02X%02X", static_cast<unsigned>(aRegister), static_cast<unsigned>(aValue));
  return FrameOf(lDigits);
}

ULONG ReadRegister(TbDevice& aDevice, UCHAR aRegister, UCHAR& aValue, const TbTeliWaits& aWaits) {
  UCHAR lAnswer[4];
  UINT lReceived = 0;
  const ULONG lResult = Exchange(aDevice, ReadFrame(aRegister), aWaits, lAnswer, sizeof lAnswer, lReceived);
  if (lResult != TB_RESULT_OK) return lResult;
  if (lReceived != 4) return TB_RESULT_NETWORK_ERROR;
  // Either end of the frame is enough: the camera's framing bytes are taken leniently.
  if (lAnswer[0] != tbcamlib::STX && lAnswer[3] != tbcamlib::ETX) return TB_RESULT_NETWORK_ERROR;
  std::vector<LONG> lValue;
  if (!tbcamlib::ScanAnswer(std::string(reinterpret_cast<const char*>(lAnswer + 1), 2), "%02X", lValue)) {
    return TB_RESULT_NETWORK_ERROR;
  }
  aValue = static_cast<UCHAR>(lValue[0]);
  return TB_RESULT_OK;
}

ULONG WriteRegister(TbDevice& aDevice, UCHAR aRegister, UCHAR aValue, const TbTeliWaits& aWaits) {
  UCHAR lAnswer[3];
  UINT lReceived = 0;
  const ULONG lResult = Exchange(aDevice, WriteFrame(aRegister, aValue), aWaits, lAnswer, sizeof lAnswer, lReceived);
  if (lResult != TB_RESULT_OK) return lResult;
  if (lReceived != 3) return TB_RESULT_NETWORK_ERROR;
  // Only the ACK is success (a NAK is framed alike); either framing byte is enough.
  if (lAnswer[1] != ACK) return TB_RESULT_NETWORK_ERROR;
  if (lAnswer[0] != tbcamlib::STX && lAnswer[2] != tbcamlib::ETX) return TB_RESULT_NETWORK_ERROR;
  return TB_RESULT_OK;
}

}  // namespace tbteli
