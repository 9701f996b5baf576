/*
 * Models the timing of a serial wire in both directions without a thread of its own. Written bytes
 * go to the peer at once, but with a computed arrival time, and its answers are queued with the
 * time each byte is due. Readers see only what is due by the clock.
 */
#include "VidletSerialLine.h"

#include <algorithm>

using tbplatform::Clock;
using tbplatform::kMillisecond;
using tbplatform::kSecond;
using tbplatform::Nanoseconds;

namespace tbhardware {

// Queues a peer's answer behind the byte it answers; chunks follow one another on the wire.
class VidletSerialLine::Reply : public VidletSerialReply {
 public:
  Reply(VidletSerialLine& aLine, Nanoseconds aAfter) : mLine(aLine), mAt(aAfter) {}
  void Send(const std::vector<UCHAR>& aBytes, ULONG aDelayMs) override {
    mAt += static_cast<Nanoseconds>(aDelayMs) * kMillisecond;
    const Nanoseconds lByteTime = ByteTime(mLine.mLine);
    for (UCHAR lByte : aBytes) {
      // A byte starts when its delay is over and the wire is free, whichever is later, so answers
      // never overlap.
      const Nanoseconds lDue = std::max(mAt, mLine.mToPcFree) + lByteTime;
      mLine.mToPcFree = lDue;
      mAt = lDue;
      if (mLine.mReceived.size() >= RECEIVE_CAPACITY) {
        mLine.mReceived.pop_front();
        // The oldest byte is lost when the queue is full; the base moves with it, so the offsets
        // of the others stay right.
        ++mLine.mBase;
      }
      mLine.mReceived.push_back({lDue, lByte});
    }
  }

 private:
  VidletSerialLine& mLine;
  Nanoseconds mAt;
};

Nanoseconds VidletSerialLine::ByteTime(const tbprotocol::SerialLine& aLine) {
  const LONGLONG lBits = 1 + aLine.mDataBits + (aLine.mParity == 'N' ? 0 : 1) + aLine.mStopBits;
  const LONGLONG lBaud = aLine.mBaudRate == 0 ? 1 : aLine.mBaudRate;
  // Rounded up to whole nanoseconds: 9600 baud with 8 data bits, no parity and 1 stop bit is 10
  // bits, or 1041667 ns.
  return (lBits * kSecond + lBaud - 1) / lBaud;
}

void VidletSerialLine::Configure(const tbprotocol::SerialLine& aLine) {
  mLine = aLine;
  if (mPeer != nullptr) mPeer->OnLine(aLine);
}

void VidletSerialLine::Write(const UCHAR* aData, ULONG aSize) {
  const Nanoseconds lNow = Clock::Now();
  const Nanoseconds lByteTime = ByteTime(mLine);
  const bool lHeard = mPeer != nullptr && mPeer->HearsLine(mLine);
  for (ULONG lAt = 0; lAt < aSize; ++lAt) {
    const Nanoseconds lArrival = std::max(lNow, mToCameraFree) + lByteTime;
    mToCameraFree = lArrival;
    if (mPeer == nullptr) continue;
    if (!lHeard) {
      mPeer->OnNoise();
      continue;
    }
    // Each byte gets its own reply, so an answer is timed from the byte that completed the
    // request.
    Reply lReply(*this, lArrival);
    mPeer->OnBytes(aData + lAt, 1, lReply);
  }
}

ULONG VidletSerialLine::CountArrived() const {
  const Nanoseconds lNow = Clock::Now();
  ULONG lCount = 0;
  for (const Byte& lByte : mReceived) {
    // Due times never decrease along the queue, so the first byte not yet due ends the count.
    if (lByte.mDue > lNow) break;
    ++lCount;
  }
  return lCount;
}

std::vector<UCHAR> VidletSerialLine::PeekArrived(ULONG aCapacity) const {
  const Nanoseconds lNow = Clock::Now();
  std::vector<UCHAR> lBytes;
  for (const Byte& lByte : mReceived) {
    if (lByte.mDue > lNow || lBytes.size() >= aCapacity) break;
    lBytes.push_back(lByte.mValue);
  }
  return lBytes;
}

void VidletSerialLine::Consume(ULONG aCount) {
  const ULONG lCount = std::min(aCount, CountArrived());
  mReceived.erase(mReceived.begin(), mReceived.begin() + lCount);
  mBase += lCount;
}

ULONG VidletSerialLine::Reset() {
  // Bytes still on their way stay queued and arrive after the reset.
  Consume(CountArrived());
  return mBase;
}

}  // namespace tbhardware
