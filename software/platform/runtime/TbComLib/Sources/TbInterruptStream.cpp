/*
 * Builds and parses the interrupt stream's packets but does no input or output itself: callers
 * send the bytes it writes and pass in the ones they receive. AwaitSubscription blocks the
 * subscribing thread while the reading thread runs Take and sets the flag it waits for. mSeen has
 * no lock of its own, so Take and Clear must not run at the same time.
 */
#include "TbInterruptStream.h"

#include <algorithm>

#include "TbCommandHeader.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {
constexpr size_t kRememberedInterrupts = 64;
}  // namespace

ULONG TbInterruptStream::WriteSubscription(USHORT aID, UCHAR (&aBytes)[TB_IRQ_INTERRUPT_SIZE]) {
  tbprotocol::InterruptPacket lSubscribe;
  lSubscribe.mType = TB_IRQ_TYPE_INTERRUPT;
  lSubscribe.mFlags = TB_CMD_FLAGS_REQUEST;
  lSubscribe.mSource = TB_IRQ_SOURCE_SUBSCRIBE;
  lSubscribe.mRequestID = aID;
  return tbprotocol::WriteInterruptPacket(aBytes, lSubscribe);
}

ULONG TbInterruptStream::AwaitSubscription(ULONG aAttempts, ULONG aAnswerTimeout,
                                           const std::function<ULONG()>& aSend, std::mutex& aLock,
                                           std::condition_variable& aDone, const bool& aSubscribed,
                                           const TbErrorInterface& aError) {
  using tbplatform::Clock;
  for (ULONG lAttempt = 0; lAttempt < aAttempts; ++lAttempt) {
    const ULONG lResult = aSend();
    if (lResult != TB_RESULT_OK) return lResult;
    // Locked only after the send. An answer that arrives in between is not missed, because the
    // wait tests aSubscribed before it sleeps.
    std::unique_lock<std::mutex> lLock(aLock);
    if (Clock::WaitUntil(aDone, lLock, Clock::DeadlineAfterMs(aAnswerTimeout), [&] { return aSubscribed; })) {
      return TB_RESULT_OK;
    }
  }
  return aError.SetErrorInfo("The device did not answer", TB_RESULT_TIMEOUT, __FILE__, __LINE__, 0);
}

TbInterruptStream::Kind TbInterruptStream::Take(const UCHAR* aData, ULONG aSize,
                                                tbprotocol::InterruptPacket& aPacket,
                                                UCHAR (&aAck)[TB_IRQ_INTERRUPT_SIZE],
                                                ULONG& aAckSize, bool& aNew) {
  aAckSize = 0;
  aNew = false;
  if (!tbprotocol::ReadInterruptPacket(aData, aSize, aPacket)) return Kind::IGNORED;
  if (aPacket.mType == TB_IRQ_TYPE_ACK) return Kind::ACKNOWLEDGEMENT;
  if (aPacket.mType != TB_IRQ_TYPE_INTERRUPT) return Kind::IGNORED;
  tbprotocol::InterruptPacket lAck = aPacket;
  lAck.mType = TB_IRQ_TYPE_ACK;
  lAck.mFlags = 0;
  // Written before the duplicate test, so a repeated copy is acknowledged again although aNew
  // stays false.
  aAckSize = tbprotocol::WriteInterruptPacket(aAck, lAck);
  if (std::find(mSeen.begin(), mSeen.end(), aPacket.mRequestID) != mSeen.end()) {
    return Kind::INTERRUPT;
  }
  // The oldest ID goes first: the 65th new interrupt pushes out the first, and a copy of that one
  // would then count as new.
  if (mSeen.size() >= kRememberedInterrupts) mSeen.pop_front();
  mSeen.push_back(aPacket.mRequestID);
  aNew = true;
  return Kind::INTERRUPT;
}
