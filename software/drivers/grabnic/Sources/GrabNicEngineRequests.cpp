// The requests of a handle that plays a device: its context with three ports, single
// datagrams to and from them through the caller's memory, and images through the sender.
#include <algorithm>
#include <cstring>

#include "GrabNicDevice.h"
#include "KUserMemory.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"

namespace {
constexpr ULONG kUdpHeaders = ETH_HEADER_SIZE + IP_HEADER_SIZE + UDP_HEADER_SIZE;

// Takes a private copy of the input. A longer buffer is cut to the record's size, and a shorter
// one leaves the remaining fields zero: 8 input bytes for a 12-byte record leave the last 4 at
// zero.
template <typename Record>
Record ReadRecord(const UCHAR* aBuffer, ULONG aLength) {
  Record lRecord{};
  std::memcpy(&lRecord, aBuffer, std::min<ULONG>(aLength, sizeof(Record)));
  return lRecord;
}
}  // namespace

bool GrabNicDevice::UserEngineMemory::Lock(ULONG aAddress, ULONG aLength, bool aWrite, KMemory& aMemory) {
  aMemory = tbkernel::ProbeAndLockUserAddress(aAddress, aLength, aWrite);
  return aMemory.IsValid();
}

// A handle can hold one engine context, so a second connect on it is refused. Before a lease the
// host address is zero here, and OnAddrChange supplies the real one later.
ULONG GrabNicDevice::IoctlEngineConnect(ControlCall& aCall) {
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  if (mEngines.FindContext(aCall.mFile)) return TB_STATUS_ALREADY_IN_USE;
  auto lRecord = ReadRecord<IoctlEngineConnectInput>(aCall.mBuffer, aCall.mInputLength);
  IP::IPAddress lHost{};
  GetHostAddress(lHost);
  return mEngines.CreateContext(aCall.mFile, [&](SenderContext& aContext) {
    // The sender gets its addresses, ARP manager, transmit ring and completion target before
    // Connect gives the context its ports, so the context does not go into use with a
    // half-prepared sender.
    DataSender& lSender = aContext.GetSender();
    lSender.SetAddresses(mAdapterMac, lHost);
    lSender.SetArpManager(&mArp);
    lSender.SetPacketEngine(&mRing.GetTxRing());
    lSender.SetRequestManager(this);
    lSender.SetMemory(&mEngineMemory);
    aContext.Connect(lRecord.mCommandPort, lRecord.mDataPort, lRecord.mInterruptPort);
  });
}

ULONG GrabNicDevice::IoctlEnginePacketReceive(ControlCall& aCall) {
  SenderContextPtr lContext = mEngines.FindContext(aCall.mFile);
  if (!lContext) return TB_STATUS_NOT_CONNECTED;
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  // The record must be copied out first, because the output record is later written over the same
  // buffer.
  auto lRecord = ReadRecord<IoctlEnginePacketInput>(aCall.mBuffer, aCall.mInputLength);
  KMemory lBuffer = tbkernel::ProbeAndLockUserAddress(lRecord.mBuffer, lRecord.mBufferSize, true);
  if (!lBuffer.IsValid()) return TB_STATUS_INVALID_ARGUMENT;
  aCall.mBoost = 7;
  IoctlEnginePacketOutput lOutput{};
  IP::IPAddress lSource{};
  ULONG lStatus = lContext->ReceivePacket(lBuffer.VirtualAddress(), lBuffer.Size(), lRecord.mWaitTime,
                                          &lOutput.mPayloadSize, &lSource, &lOutput.mSourcePort,
                                          &lOutput.mDestinationPort);
  // On failure the caller's record stays as it was and no output byte count is set.
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  std::memcpy(lOutput.mSourceIPAddress, lSource.mBytes, 4);
  std::memcpy(aCall.mBuffer, &lOutput, sizeof(lOutput));
  aCall.mBytes = sizeof(lOutput);
  return TB_STATUS_SUCCESS;
}

ULONG GrabNicDevice::IoctlEnginePacketSend(ControlCall& aCall) {
  SenderContextPtr lContext = mEngines.FindContext(aCall.mFile);
  if (!lContext) return TB_STATUS_NOT_CONNECTED;
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  auto lRecord = ReadRecord<IoctlEnginePacketInput>(aCall.mBuffer, aCall.mInputLength);
  if (lRecord.mBufferSize + kUdpHeaders > mRing.GetTxBufferSize()) return TB_STATUS_INVALID_ARGUMENT;
  IP::IPAddress lDestination;
  std::memcpy(lDestination.mBytes, lRecord.mDestinationIPAddress, 4);
  Ethernet::EthAddress lMac;
  // Resolved before the caller's memory is locked, so an address that does not resolve leaves
  // without having locked anything.
  ULONG lStatus = mArp.ResolveEthAddress(lDestination, lMac);
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  KMemory lBuffer = tbkernel::ProbeAndLockUserAddress(lRecord.mBuffer, lRecord.mBufferSize, false);
  if (!lBuffer.IsValid()) return TB_STATUS_INVALID_ARGUMENT;
  // No transmit buffer is a link down, as for every other sender.
  return SendDatagram(lMac, lDestination, lRecord.mSourcePort, lRecord.mDestinationPort,
                      static_cast<const UCHAR*>(lBuffer.VirtualAddress()), lBuffer.Size());
}

ULONG GrabNicDevice::IoctlEngineSendData(ControlCall& aCall) {
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  SenderContextPtr lContext = mEngines.FindContext(aCall.mFile);
  if (!lContext) return TB_STATUS_NOT_CONNECTED;
  auto lRecord = ReadRecord<IoctlEngineSendDataInput>(aCall.mBuffer, aCall.mInputLength);
  // A refused request has been completed by the sender itself.
  IoMarkIrpPending(aCall.mIrp);
  // The IRP may already be completed when PushRequest returns, so it is not touched again and
  // STATUS_PENDING is the answer in both cases. The engines are started only when the request was
  // accepted.
  if (lContext->GetSender().PushRequest(lRecord, aCall.mIrp) == TB_STATUS_SUCCESS)
    CallFromPassive(WORK_START_ENGINES, nullptr);
  return static_cast<ULONG>(STATUS_PENDING);
}

// Only checks that the handle has an engine. The abort itself happens in StartIrp, which looks the
// context up again by its file object and completes the IRP.
ULONG GrabNicDevice::IoctlEngineAbort(ControlCall& aCall) {
  if (!mEngines.FindContext(aCall.mFile)) return TB_STATUS_NOT_CONNECTED;
  return static_cast<ULONG>(Pend(aCall.mIrp));
}

// Walks the contexts by index until GetContext returns an empty pointer. Closed contexts are
// passed over, so they start nothing new.
void GrabNicDevice::StartEngines() {
  for (ULONG i = 0;; ++i) {
    SenderContextPtr lContext = mEngines.GetContext(i);
    if (!lContext) break;
    if (!lContext->IsClosed()) lContext->GetSender().StartRequest();
  }
}

void GrabNicDevice::EngineWork(ULONG aReason) {
  for (ULONG i = 0;; ++i) {
    SenderContextPtr lContext = mEngines.GetContext(i);
    if (!lContext) break;
    // A closed context has its requests aborted but still gets its Work call, since packets
    // already under way must be finished before its slot can be freed.
    if (lContext->IsClosed()) lContext->GetSender().AbortRequests();
    lContext->GetSender().Work(aReason);
  }
  // A closed engine whose last packets have now been sent frees its slot.
  mEngines.Clean();
}

// The first open context that accepts the datagram ends the search, so at most one engine takes
// it. False means that none did and the caller still has it to deal with.
bool GrabNicDevice::OfferToEngines(const UDP& aDatagram) {
  for (ULONG i = 0;; ++i) {
    SenderContextPtr lContext = mEngines.GetContext(i);
    if (!lContext) return false;
    if (!lContext->IsClosed() && lContext->ProcessPacket(aDatagram)) return true;
  }
}

// Follows the same rule as for datagrams: closed contexts are skipped and the first taker wins.
bool GrabNicDevice::OfferToEngines(const ICMP& aMessage) {
  for (ULONG i = 0;; ++i) {
    SenderContextPtr lContext = mEngines.GetContext(i);
    if (!lContext) return false;
    if (!lContext->IsClosed() && lContext->ProcessPacket(aMessage)) return true;
  }
}
