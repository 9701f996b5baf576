/*
 * Collects one answer from a device that may deliver it in pieces. A rule, made by one of the
 * factories here, tells from the bytes so far whether the answer is whole and, where it can, how
 * many bytes to ask for next. ReadAnswer loops over the device with that rule until the answer is
 * whole, the buffer is full, the device fails or the deadline passes.
 */
#include "TbAnswerReader.h"

#include <algorithm>
#include <utility>

#include "TbDevice.h"
#include "TbErrorInterface.h"
#include "TbResultCodes.h"

namespace tbcamlib {

namespace {

// Between empty reads; the device itself already looks for a while before it gives up.
constexpr DWORD POLL_MS = 5;

// The length through the earliest of aEnds in aBytes, 0 for none.
UINT ThroughFirst(const std::vector<std::string>& aEnds, const UCHAR* aBytes, UINT aSize) {
  // With the ends "\r" and "\r\n", the bytes "OK\r\n" give the lengths 3 and 4, and 3 is kept.
  UINT lBest = 0;
  for (const std::string& lEnd : aEnds) {
    if (lEnd.empty() || lEnd.size() > aSize) continue;
    const UCHAR* lAt = std::search(aBytes, aBytes + aSize, lEnd.begin(), lEnd.end(),
                                   [](UCHAR aByte, char aChar) { return aByte == static_cast<UCHAR>(aChar); });
    if (lAt == aBytes + aSize) continue;
    const UINT lLength = static_cast<UINT>(lAt - aBytes + lEnd.size());
    if (lBest == 0 || lLength < lBest) lBest = lLength;
  }
  return lBest;
}

// Reads on behind a whole answer until a read brings nothing (or the buffer is full).
void ReadUntilQuiet(TbDevice& aDevice, ULONG aPort, UCHAR* aBuffer, UINT aCapacity, AnswerResult& aResult) {
  while (aResult.mSize < aCapacity) {
    UINT lSize = aCapacity - aResult.mSize;
    const ULONG lCode = aDevice.ReceiveAnswer(aPort, aBuffer + aResult.mSize, &lSize, 0, 0);
    if (lCode != TB_RESULT_OK || lSize == 0) return;
    // Clamped so that the size never passes the buffer, whatever the device reports.
    aResult.mSize += std::min(lSize, aCapacity - aResult.mSize);
  }
}

}  // namespace

AnswerRule TerminatedBy(std::string aEnd) { return TerminatedByAny({std::move(aEnd)}); }

AnswerRule TerminatedByAny(std::vector<std::string> aEnds) {
  AnswerRule lRule;
  // No mMostNext is set, as the length is unknown until an end is found; the reader then asks for
  // all the room left.
  lRule.mWhole = [lEnds = std::move(aEnds)](const UCHAR* aBytes, UINT aSize) {
    return ThroughFirst(lEnds, aBytes, aSize);
  };
  return lRule;
}

AnswerRule CountOf(UINT aCount) {
  AnswerRule lRule;
  lRule.mWhole = [aCount](const UCHAR*, UINT aSize) { return aSize >= aCount ? aCount : 0; };
  // Asking for no more than is missing leaves later bytes with the device. 1 is returned once the
  // count is reached, because the reader takes 0 as no limit.
  lRule.mMostNext = [aCount](const UCHAR*, UINT aSize) { return aSize < aCount ? aCount - aSize : 1; };
  return lRule;
}

// With aAt 1 and aExtra 3, two bytes are asked for first; if the second holds 4 the answer is 7
// long, so five more are asked for.
AnswerRule LengthField(UINT aAt, UINT aExtra) {
  AnswerRule lRule;
  const auto lLength = [aAt, aExtra](const UCHAR* aBytes, UINT aSize) -> UINT {
    return aSize > aAt ? UINT{aBytes[aAt]} + aExtra : 0;
  };
  lRule.mWhole = [lLength](const UCHAR* aBytes, UINT aSize) {
    const UINT lWhole = lLength(aBytes, aSize);
    return lWhole != 0 && aSize >= lWhole ? lWhole : 0;
  };
  lRule.mMostNext = [aAt, lLength](const UCHAR* aBytes, UINT aSize) {
    if (aSize <= aAt) return aAt + 1 - aSize;
    const UINT lWhole = lLength(aBytes, aSize);
    return lWhole > aSize ? lWhole - aSize : 1;
  };
  return lRule;
}

AnswerResult ReadAnswer(TbDevice& aDevice, ULONG aPort, UCHAR* aBuffer, UINT aCapacity, const AnswerRule& aRule,
                        tbplatform::Nanoseconds aDeadline) {
  AnswerResult lResult;
  for (;;) {
    // Tested before the buffer is checked for being full, so an answer that exactly fills it still
    // counts as whole.
    if (lResult.mSize > 0) {
      const UINT lWhole = aRule.mWhole(aBuffer, lResult.mSize);
      if (lWhole != 0) {
        lResult.mEnd = AnswerEnd::Whole;
        if (aRule.mUntilQuiet) {
          ReadUntilQuiet(aDevice, aPort, aBuffer, aCapacity, lResult);
        } else {
          // Bytes behind the answer remain in the buffer but are no longer counted.
          lResult.mSize = lWhole;
        }
        return lResult;
      }
    }
    if (lResult.mSize >= aCapacity) {
      lResult.mEnd = AnswerEnd::Overlong;
      return lResult;
    }
    UINT lAsk = aCapacity - lResult.mSize;
    if (aRule.mMostNext) {
      const UINT lMost = aRule.mMostNext(aBuffer, lResult.mSize);
      if (lMost != 0 && lMost < lAsk) lAsk = lMost;
    }
    UINT lSize = lAsk;
    const ULONG lCode = aDevice.ReceiveAnswer(aPort, aBuffer + lResult.mSize, &lSize, 0, 0);
    if (lCode == TB_RESULT_OK && lSize > 0) {
      lResult.mSize += std::min(lSize, lAsk);
      continue;
    }
    // A timeout, like a read that brings nothing, only means that no data has come yet.
    if (lCode != TB_RESULT_OK && lCode != TB_RESULT_TIMEOUT) {
      lResult.mEnd = AnswerEnd::DeviceFailed;
      lResult.mDeviceCode = lCode;
      return lResult;
    }
    // Looked at only after an empty read, so at least one read is tried even if the deadline has
    // passed, and arriving data is not cut off.
    if (tbplatform::Clock::Now() >= aDeadline) {
      lResult.mEnd = AnswerEnd::TimedOut;
      return lResult;
    }
    Sleep(POLL_MS);
  }
}

AnswerResult ReadAnswerWithin(TbDevice& aDevice, ULONG aPort, UCHAR* aBuffer, UINT aCapacity,
                              const AnswerRule& aRule, DWORD aWaitMs) {
  return ReadAnswer(aDevice, aPort, aBuffer, aCapacity, aRule, tbplatform::Clock::DeadlineAfterMs(aWaitMs));
}

// A part of the answer also returns TB_RESULT_OK, so callers must compare aReceived with aCount. A
// count of 0 returns TB_RESULT_TIMEOUT without asking the device.
ULONG ReceiveJoined(TbDevice& aDevice, ULONG aPort, UCHAR* aBuffer, UINT aCount, UINT& aReceived, DWORD aWaitMs) {
  const AnswerResult lAnswer = ReadAnswerWithin(aDevice, aPort, aBuffer, aCount, CountOf(aCount), aWaitMs);
  aReceived = lAnswer.mSize;
  if (lAnswer.mEnd == AnswerEnd::DeviceFailed) return lAnswer.mDeviceCode;
  return aReceived == 0 ? TB_RESULT_TIMEOUT : TB_RESULT_OK;
}

// The device's error is copied to the camera first and the general message with aCode set after
// it. The result tells whether that worked; it is not aCode.
ULONG CopyDeviceError(const TbErrorInterface& aCamera, TbDevice& aDevice, ULONG aCode) {
  const ULONG lCopied = aCamera.SetErrorInfo(aDevice);
  if (lCopied != TB_RESULT_OK) return lCopied;
  return aCamera.SetErrorInfo("No response from camera", aCode, __FILE__, __LINE__, 0);
}

}  // namespace tbcamlib
