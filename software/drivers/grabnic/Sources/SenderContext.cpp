/*
 * Keeps the per-client sending contexts and the datagrams that wait for each client. An incoming
 * datagram is offered to the context's sender first and is queued only if the sender declines it
 * and its port is one of the three connected ones; ReceivePacket later takes it from the queue.
 * The list finds contexts by file object or position under its spin lock. Close only marks a
 * context, and Clean deletes it once nothing uses it.
 */
#include "SenderContext.h"

#include <algorithm>
#include <cstring>

void SenderContext::Connect(USHORT aPortA, USHORT aPortB, USHORT aPortC) {
  mPorts[0] = aPortA;
  mPorts[1] = aPortB;
  mPorts[2] = aPortC;
  mSender.SetDataPort(aPortB);
}

bool SenderContext::ProcessPacket(const UDP& aDatagram) {
  if (mSender.ProcessPacket(aDatagram)) return true;
  const USHORT lPort = aDatagram.GetUDPDstPort();
  // Port 0 is refused even if a slot holds 0, so unset ports match nothing.
  if (std::find(std::begin(mPorts), std::end(mPorts), lPort) == std::end(mPorts) || lPort == 0) return false;
  mFifo.Push2(aDatagram.GetFrame(), aDatagram.GetFrameLength());  // refused silently when full
  return true;
}

ULONG SenderContext::ReceivePacket(void* aBuffer, ULONG aSize, ULONG aTimeoutMs, ULONG* aLength,
                                   IP::IPAddress* aSource, USHORT* aSourcePort, USHORT* aDestinationPort) {
  mFifo.SetTimeout(aTimeoutMs);
  // Goes in as the room in mScratch and comes back as the length of the popped frame. The scratch
  // buffer belongs to the context, so two receives on one context must not overlap.
  ULONG lLength = SCRATCH_SIZE;
  ULONG lStatus = mFifo.Pop(mScratch, &lLength);
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  UDP lDatagram(IP(Ethernet(mScratch, lLength, true)));
  if (!lDatagram.IsValid()) return TB_STATUS_INTERNAL_ERROR;
  // The payload as far as the popped frame holds it.
  const UCHAR* lPayload = lDatagram.GetUDPData();
  const ULONG lHeld = static_cast<ULONG>(mScratch + lLength - lPayload);
  const ULONG lPayloadSize = std::min(lDatagram.GetUDPDataSize(), lHeld);
  // Bounded by the caller's buffer and by the bytes held. With 1400 payload bytes and room for
  // 1000, 1000 are copied and *aLength is still set to 1400.
  std::memcpy(aBuffer, lPayload, std::min(aSize, lPayloadSize));
  *aLength = lPayloadSize;
  *aSource = lDatagram.GetIPSrcAddress();
  *aSourcePort = lDatagram.GetUDPSrcPort();
  *aDestinationPort = lDatagram.GetUDPDstPort();
  return TB_STATUS_SUCCESS;
}

SenderContextList::~SenderContextList() {
  for (SenderContext*& lContext : mContexts) {
    delete lContext;
    lContext = nullptr;
  }
}

// Puts the context in the first empty slot, and from then on the list deletes it. When all slots
// are taken the context stays with the caller.
ULONG SenderContextList::Append(SenderContext* aContext) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  ULONG lStatus = TB_STATUS_NO_MORE_CONTEXT;
  for (SenderContext*& lSlot : mContexts) {
    if (lSlot != nullptr) continue;
    // An address change since the caller set the context up is not lost.
    if (mAddressesKnown) aContext->GetSender().SetAddresses(mLocalMac, mLocalIp);
    lSlot = aContext;
    ++mCount;
    lStatus = TB_STATUS_SUCCESS;
    break;
  }
  KeReleaseSpinLock(&mLock, lOld);
  return lStatus;
}

void SenderContextList::SetLocalAddresses(const Ethernet::EthAddress& aMac, const IP::IPAddress& aIp) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  mAddressesKnown = true;
  mLocalMac = aMac;
  mLocalIp = aIp;
  for (SenderContext* lContext : mContexts) {
    if (lContext != nullptr) lContext->GetSender().SetAddresses(aMac, aIp);
  }
  KeReleaseSpinLock(&mLock, lOld);
}

// Skips closed contexts and gives an empty pointer when no key matches.
SenderContextPtr SenderContextList::FindContext(const FILE_OBJECT* aKey) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  SenderContext* lFound = nullptr;
  for (SenderContext* lContext : mContexts) {
    if (lContext != nullptr && !lContext->IsClosed() && lContext->CompareKey(aKey)) lFound = lContext;
  }
  // The hold is taken before the lock is released; otherwise Clean could find the context unused
  // and delete it in between.
  SenderContextPtr lHold(lFound);
  KeReleaseSpinLock(&mLock, lOld);
  return lHold;
}

// The index counts occupied slots, not array positions: with slots 0 and 2 in use, index 1 gives
// slot 2. Positions can therefore shift after a Clean.
SenderContextPtr SenderContextList::GetContext(ULONG aIndex) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  ULONG lSeen = 0;
  SenderContext* lFound = nullptr;
  for (SenderContext* lContext : mContexts) {
    if (lContext == nullptr) continue;
    if (lSeen++ == aIndex) {
      lFound = lContext;
      break;
    }
  }
  SenderContextPtr lHold(lFound);
  KeReleaseSpinLock(&mLock, lOld);
  return lHold;
}

void SenderContextList::Close(const FILE_OBJECT* aKey) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  for (SenderContext* lContext : mContexts) {
    if (lContext != nullptr && lContext->CompareKey(aKey)) lContext->Close();
  }
  KeReleaseSpinLock(&mLock, lOld);
}

// Contexts are unlinked under the lock and deleted after its release, which keeps destructors from
// running at raised IRQL. A closed context that is still held or still sending stays for a later
// call.
void SenderContextList::Clean() {
  SenderContext* lGone[CAPACITY] = {};
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  for (ULONG i = 0; i < CAPACITY; ++i) {
    SenderContext*& lSlot = mContexts[i];
    if (lSlot != nullptr && lSlot->IsClosed() && lSlot->GetUseCount() <= 0 && lSlot->GetSender().IsIdle()) {
      lGone[i] = lSlot;
      lSlot = nullptr;
      --mCount;
    }
  }
  KeReleaseSpinLock(&mLock, lOld);
  for (SenderContext* lContext : lGone) delete lContext;
}
