// The small senders that answer the network, and the adapter's multicast receive filter.
#include "ARP.h"
#include "GrabNicDevice.h"
#include "IGMP.h"
#include "KWaitObjects.h"
#include "KernelIrql.h"
#include "TbDriverStatus.h"
#include "TbNic8254xRegisters.h"

namespace {

// The all-hosts group and the device groups 01:00:5E:40:x:y in the receive-address slots.
constexpr ULONG ALL_HOSTS_LOW = 0x005E0001;
// The registers hold the address low byte first, and bit 31 of the high half marks the slot valid:
// the last two bytes 00:01 become 0x0100.
constexpr ULONG ALL_HOSTS_HIGH = 0x80000100;
constexpr ULONG GROUP_LOW = 0x405E0001;
constexpr ULONG GROUP_HIGH = 0x80000000;
constexpr ULONG FIRST_GROUP_SLOT = 2;
constexpr ULONG TX_WAIT_STEP_MS = 1;
constexpr ULONG TX_WAIT_STEPS = 100;

// Bit 0 of the first byte marks a group address; the broadcast address, which starts with FF, has
// it set too.
bool IsUnicast(const Ethernet::EthAddress& aAddress) { return (aAddress.mBytes[0] & 0x01) == 0; }

}  // namespace

// A non-null result means that the transmit spin lock is held until ReleaseTxBuffer, so a user has
// to release on every path. It waits only at PASSIVE_LEVEL, because a thread must not block at
// dispatch level.
void* GrabNicDevice::TakeTxBuffer(bool aWait) {
  void* lBuffer = mRing.LockTxBuffer(false);
  if (lBuffer != nullptr || !aWait || KeGetCurrentIrql() != PASSIVE_LEVEL) return lBuffer;
  // A passive caller waits a little for the ring to give a buffer back.
  for (ULONG i = 0; i < TX_WAIT_STEPS && lBuffer == nullptr && mCard.IsLinkPresent(); ++i) {
    LONGLONG lStep = tbkernel::RelativeMs(TX_WAIT_STEP_MS);
    // Nothing signals this event, so the wait ends by its 1 ms time-out. Blocking is possible here
    // because a failed LockTxBuffer has already dropped the spin lock.
    KEvent lNever;
    lNever.Wait(&lStep);
    lBuffer = mRing.LockTxBuffer(false);
  }
  return lBuffer;
}

// Does not wait for a buffer: if none is free at once, the request stays unanswered.
void GrabNicDevice::SendArpAnswer(const ARP& aRequest) {
  IP::IPAddress lHost;
  if (!GetHostAddress(lHost)) return;
  void* lBuffer = TakeTxBuffer(false);
  if (lBuffer == nullptr) return;
  ARP lReply(static_cast<UCHAR*>(lBuffer), mRing.GetTxBufferSize());
  lReply.Init(ARP_REPLY, mAdapterMac, aRequest.GetARPSrcHwAddress(), lHost, aRequest.GetARPSrcAddress());
  mRing.ReleaseTxBuffer(lBuffer, lReply.GetSize(), false);
}

void GrabNicDevice::SendIcmpEcho(const ICMP& aRequest) {
  void* lBuffer = TakeTxBuffer(false);
  if (lBuffer == nullptr) return;
  ICMP lReply(static_cast<UCHAR*>(lBuffer), mRing.GetTxBufferSize());
  lReply.Init(aRequest);
  if (!lReply.IsValid()) {
    mRing.ReleaseTxBuffer(lBuffer, 0, false);  // does not fit: nothing sent
    return;
  }
  lReply.SetEthSrcAddress(mAdapterMac);  // the request may have come to a group address
  mRing.ReleaseTxBuffer(lBuffer, lReply.GetSize(), false);
}

void GrabNicDevice::SendICMPError(const IP& aPacket) {
  // Never about a frame to a broadcast or group address (nobody in particular was asked).
  if (!IsUnicast(aPacket.GetEthDstAddress())) return;
  void* lBuffer = TakeTxBuffer(false);
  if (lBuffer == nullptr) return;
  ICMP lError(static_cast<UCHAR*>(lBuffer), mRing.GetTxBufferSize());
  lError.Init(ICMP_DESTINATION_UNREACHABLE, ICMP_PORT_UNREACHABLE, aPacket);
  // Length 0 gives the buffer back unsent. The call is needed in both cases, since it also
  // releases the transmit lock.
  mRing.ReleaseTxBuffer(lBuffer, lError.IsValid() ? lError.GetSize() : 0, false);
}

void GrabNicDevice::SendBootpAnswer(const Bootp& aRequest, const IP::IPAddress& aAddress) {
  void* lBuffer = TakeTxBuffer(false);
  if (lBuffer == nullptr) return;
  Bootp lAnswer(static_cast<UCHAR*>(lBuffer), mRing.GetTxBufferSize());
  lAnswer.Init(mAdapterMac, mNameServer.GetServerAddress(), aAddress, aRequest);
  if (!lAnswer.IsValid()) {
    mRing.ReleaseTxBuffer(lBuffer, 0, false);
    return;
  }
  // Counts answers handed to the ring, including one that the ring then refuses.
  ++mBootpAnswers;
  mRing.ReleaseTxBuffer(lBuffer, lAnswer.GetSize(), false);
}

ULONG GrabNicDevice::SendIGMP(USHORT aGroup) {
  IP::IPAddress lHost;
  if (!GetHostAddress(lHost)) return TB_STATUS_NOT_CONNECTED;
  void* lBuffer = TakeTxBuffer(true);
  if (lBuffer == nullptr) return TB_STATUS_LINK_DOWN;
  IGMP lReport(static_cast<UCHAR*>(lBuffer), mRing.GetTxBufferSize());
  lReport.Init(IGMP_MEMBERSHIP_REPORT, mAdapterMac, lHost, aGroup);
  return mRing.ReleaseTxBuffer(lBuffer, lReport.GetSize(), false);
}

// Ends only when GetMulticastResend returns false. The status of SendIGMP is ignored, so a report
// that failed is not repeated on that account.
void GrabNicDevice::SendPendingMembershipReports(Context& aContext) {
  while (aContext.GetMulticastResend()) SendIGMP(aContext.GetMulticastGroup());
}

// Returns the slot that RemoveMulticastGroup needs, or NO_SLOT when none is free. A group already
// present is not looked for, so adding it twice takes two slots, each to be removed by itself.
ULONG GrabNicDevice::AddMulticastGroup(USHORT aGroup) {
  using namespace nic8254x;
  KIRQL lOld;
  KeAcquireSpinLock(&mFilterLock, &lOld);
  ULONG lTaken = NO_SLOT;
  if (!mSlotInUse[ALL_HOSTS_SLOT]) {
    mSlotInUse[ALL_HOSTS_SLOT] = true;
    mRegisters.WriteUlong(RAL0 + 8 * ALL_HOSTS_SLOT, ALL_HOSTS_LOW);
    mRegisters.WriteUlong(RAH0 + 8 * ALL_HOSTS_SLOT, ALL_HOSTS_HIGH);
  }
  for (ULONG lSlot = FIRST_GROUP_SLOT; lSlot < MULTICAST_SLOTS; ++lSlot) {
    if (mSlotInUse[lSlot]) continue;
    mSlotInUse[lSlot] = true;
    mRegisters.WriteUlong(RAL0 + 8 * lSlot, GROUP_LOW);
    // Written after the low half because it carries the valid bit, so the slot never matches on
    // half an address. A group of 0x3412 gives 0x80003412, the address 01:00:5E:40:12:34.
    mRegisters.WriteUlong(RAH0 + 8 * lSlot, GROUP_HIGH | aGroup);
    lTaken = lSlot;
    break;
  }
  KeReleaseSpinLock(&mFilterLock, lOld);
  return lTaken;
}

void GrabNicDevice::RemoveMulticastGroup(ULONG aSlot) {
  using namespace nic8254x;
  // Slot 0 is the adapter's own address and slot 1 follows the groups: neither is handed out.
  if (aSlot < FIRST_GROUP_SLOT || aSlot >= MULTICAST_SLOTS) return;
  KIRQL lOld;
  KeAcquireSpinLock(&mFilterLock, &lOld);
  // Clearing the valid bit is enough to switch the slot off; the low half may keep its old value.
  mRegisters.WriteUlong(RAH0 + 8 * aSlot, 0);
  mSlotInUse[aSlot] = false;
  bool lAnyGroup = false;
  for (ULONG lSlot = FIRST_GROUP_SLOT; lSlot < MULTICAST_SLOTS; ++lSlot) lAnyGroup |= mSlotInUse[lSlot];
  // With slots 2 and 3 in use, removing 2 leaves the all-hosts address on, and removing 3 then
  // switches it off.
  if (!lAnyGroup) {
    mRegisters.WriteUlong(RAH0 + 8 * ALL_HOSTS_SLOT, 0);
    mSlotInUse[ALL_HOSTS_SLOT] = false;
  }
  KeReleaseSpinLock(&mFilterLock, lOld);
}
