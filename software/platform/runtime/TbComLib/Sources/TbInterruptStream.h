// The PC's side of the interrupt stream, whatever carries it (a socket or a driver handle):
// the subscription, the acknowledgement of every copy of an interrupt, and the copies told
// apart by their request IDs (the last 64), so each interrupt reaches the handler once.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "TbDeviceProtocol.h"
#include "TbErrorInterface.h"
#include "Win32Types.h"

class TbInterruptStream {
 public:
  // The subscription packet with request ID aID; its size.
  static ULONG WriteSubscription(USHORT aID, UCHAR (&aBytes)[TB_IRQ_INTERRUPT_SIZE]);

  // Sends the subscription (aSend: 0, or the result it recorded) aAttempts times at most,
  // each time waiting aAnswerTimeout ms for the interrupt reader to set aSubscribed under
  // aLock and notify aDone. 30 "The device did not answer" when no send was answered.
  static ULONG AwaitSubscription(ULONG aAttempts, ULONG aAnswerTimeout, const std::function<ULONG()>& aSend,
                                 std::mutex& aLock, std::condition_variable& aDone, const bool& aSubscribed,
                                 const TbErrorInterface& aError);

  enum class Kind { IGNORED, ACKNOWLEDGEMENT, INTERRUPT };
  // Reads one packet from the device's interrupt port. For an interrupt aAck gets the
  // acknowledgement to send back (aAckSize its size) and aNew whether the handler is to see it.
  Kind Take(const UCHAR* aData, ULONG aSize, tbprotocol::InterruptPacket& aPacket,
            UCHAR (&aAck)[TB_IRQ_INTERRUPT_SIZE], ULONG& aAckSize, bool& aNew);
  void Clear() { mSeen.clear(); }

 private:
  std::deque<USHORT> mSeen;
};
