/*
 * Keeps a linked list of connection contexts, added by Create and removed by Close, and sorts
 * received frames among them: first by the sender's MAC, then by protocol to the discovery queue
 * or to the context with the ARP sender's IP. The adapter's own MAC and IP are learned from
 * passing traffic, and Create refuses until both are known. mListLock guards the list, the learned
 * addresses and the discovery owner. mEngineLock serialises requests and, where both are needed,
 * is taken first.
 */
#include "FilterEngine.h"

#include "ARP.h"
#include "TbDriverStatus.h"
#include "UDP.h"

namespace vidletfilter {

namespace {

// Holds a spin lock for a scope, so early returns release it and restore the saved IRQL. The lock
// is not recursive: code inside a Hold must not call a method that takes the same lock, such as
// GetLocalMac.
class Hold {
 public:
  explicit Hold(KSPIN_LOCK* aLock) : mLock(aLock) { KeAcquireSpinLock(mLock, &mOld); }
  ~Hold() { KeReleaseSpinLock(mLock, mOld); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  KSPIN_LOCK* mLock;
  KIRQL mOld = 0;
};

const Ethernet::EthAddress BROADCAST_MAC = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

// The lowest bit of the first byte marks a group address: 0x33 & 0x01 is 1, so an IPv6 multicast
// address fails, while 0x02 & 0x01 is 0 and passes. Broadcast fails too.
bool IsUnicast(const Ethernet::EthAddress& aAddress) { return (aAddress.mBytes[0] & 0x01) == 0; }

}  // namespace

Engine::Engine(PacketEngine* aPacketEngine, RequestManager* aManager)
    : mPacketEngine(aPacketEngine), mResends(aPacketEngine), mManager(aManager) {
  KeInitializeSpinLock(&mListLock);
  // Placeholders: mLearned, not these values, tells whether an address is known.
  mLocalMac = BROADCAST_MAC;
  std::memset(mLocalIp.mBytes, 0xFF, 4);
  mDetectQueue.SetTimeout(DETECT_QUEUE_WAIT_MS);
}

Engine::~Engine() {
  while (mFirst != nullptr) {
    Context* lNext = mFirst->mNext;
    delete mFirst;
    mFirst = lNext;
  }
}

ULONG Engine::Init() { return mDetectQueue.Allocate(DETECT_QUEUE_SIZE, NonPagedPool); }

// Replaces a MAC learned earlier. With the bit set, LearnMacFrom and SendPacket leave the address
// alone from then on.
void Engine::SetLocalMac(const Ethernet::EthAddress& aMac) {
  Hold lHold(&mListLock);
  mLocalMac = aMac;
  mLearned |= LEARNED_MAC;
}

bool Engine::IsLocalMacKnown() {
  Hold lHold(&mListLock);
  return (mLearned & LEARNED_MAC) != 0;
}

bool Engine::IsLocalIpKnown() {
  Hold lHold(&mListLock);
  return (mLearned & LEARNED_IP) != 0;
}

Ethernet::EthAddress Engine::GetLocalMac() {
  Hold lHold(&mListLock);
  return mLocalMac;
}

ULONG Engine::GetConnectionCount() {
  Hold lHold(&mListLock);
  ULONG lCount = 0;
  for (Context* lContext = mFirst; lContext != nullptr; lContext = lContext->mNext) ++lCount;
  return lCount;
}

// The caller holds mListLock. The first unicast destination wins and later frames change nothing.
void Engine::LearnMacFrom(const Ethernet::EthAddress& aDestination) {
  // Only a unicast destination names the adapter: a group frame (IPv6 neighbour discovery,
  // multicast) would make the adapter's address a group address.
  if ((mLearned & LEARNED_MAC) == 0 && IsUnicast(aDestination)) {
    mLocalMac = aDestination;
    mLearned |= LEARNED_MAC;
  }
}

// The caller holds mListLock. Gives null for a file without a context, which the request methods
// turn into TB_STATUS_NOT_CONNECTED.
Context* Engine::FindByFile(const FILE_OBJECT* aFile) {
  for (Context* lContext = mFirst; lContext != nullptr; lContext = lContext->mNext) {
    if (lContext->GetFileObject() == aFile) return lContext;
  }
  return nullptr;
}

Context* Engine::FindByMac(const Ethernet::EthAddress& aMac) {
  for (Context* lContext = mFirst; lContext != nullptr; lContext = lContext->mNext) {
    if (lContext->HasDeviceMac(aMac)) return lContext;
  }
  return nullptr;
}

// Tells whether ReceivePacket could have a use for the frame, without changing any state. Doubtful
// cases give true. Once the MAC is known, a TCP frame from a MAC no context has gives false, while
// an ARP frame gives true.
bool Engine::ParsePacket(const UCHAR* aFrame, ULONG aLength) {
  if (aLength < ETH_HEADER_SIZE) return true;
  Ethernet lFrame(const_cast<UCHAR*>(aFrame), aLength, true);
  if (!lFrame.IsValid()) return false;
  Hold lHold(&mListLock);
  const Ethernet::EthAddress lDestination = lFrame.GetEthDstAddress();
  // ReceivePacket can still learn the MAC from this frame, whatever it carries.
  if ((mLearned & LEARNED_MAC) == 0 && IsUnicast(lDestination)) return true;
  if (FindByMac(lFrame.GetEthSrcAddress()) != nullptr) return true;
  // With at most 20 bytes after the Ethernet header, or with another protocol, the IP header is
  // not examined here and ReceivePacket decides.
  if (aLength <= ETH_HEADER_SIZE + 20 || lFrame.GetEthProtocol() != ETH_TYPE_IP) return true;
  IP lPacket(lFrame);
  return lPacket.IsValid() && lPacket.GetIPProtocol() == IP_PROTOCOL_UDP;
}

bool Engine::ReceivePacket(UCHAR* aFrame, ULONG aLength) {
  Ethernet lFrame(aFrame, aLength, true);
  if (!lFrame.IsValid()) return false;
  bool lTaken = false;
  {
    Hold lHold(&mListLock);
    LearnMacFrom(lFrame.GetEthDstAddress());
    Context* lContext = FindByMac(lFrame.GetEthSrcAddress());
    if (lContext != nullptr) lTaken = lContext->ProcessEthernet(lFrame);
    // A frame its own context refused still gets the protocol check, so a discovery answer from a
    // connected device can reach the queue.
    if (!lTaken) {
      switch (lFrame.GetEthProtocol()) {
        case ETH_TYPE_IP: lTaken = ProcessIP(lFrame); break;
        case ETH_TYPE_ARP: lTaken = ProcessARP(lFrame); break;
        default: break;
      }
    }
    // Runs over the whole list for each valid frame, not just for the context that took it.
    for (Context* lEach = mFirst; lEach != nullptr; lEach = lEach->mNext) lEach->SendResendRequest();
  }
  // The inner scope has released mListLock by now, so the spin lock is not held while frames go
  // out.
  mResends.Send();
  return lTaken;
}

bool Engine::ProcessIP(const Ethernet& aFrame) {
  IP lPacket(aFrame);
  if (!lPacket.IsValid()) return false;
  // The IP is learned only from a frame sent to the known MAC, since a broadcast or another
  // station's frame would name a foreign address. Zero is passed over, and the first address
  // learned stays.
  if ((mLearned & LEARNED_IP) == 0 && (mLearned & LEARNED_MAC) != 0 && aFrame.GetEthDstAddress() == mLocalMac) {
    IP::IPAddress lDestination = lPacket.GetIPDstAddress();
    if (lDestination.AsULONG() != 0) {
      mLocalIp = lDestination;
      mLearned |= LEARNED_IP;
    }
  }
  return lPacket.GetIPProtocol() == IP_PROTOCOL_UDP && ProcessUDP(lPacket);
}

bool Engine::ProcessUDP(const IP& aPacket) {
  UDP lDatagram(aPacket);
  if (!lDatagram.IsValid()) return false;
  // Without a discovery owner nobody would read the answer, so the datagram is left to the caller
  // as not taken.
  if (mDetectOwner == nullptr || lDatagram.GetUDPDstPort() != DISCOVERY_ANSWER_PORT) return false;
  mDetectQueue.Push(lDatagram.GetFrame(), lDatagram.GetFrameLength());
  return true;
}

bool Engine::ProcessARP(const Ethernet& aFrame) {
  ARP lArp(aFrame);
  if (!lArp.IsValid()) return false;
  // The sender's IP picks the context here, not its MAC. Connect refuses a given IP that another
  // context already has, so the search stops at the first match.
  const IP::IPAddress lSender = lArp.GetARPSrcAddress();
  for (Context* lContext = mFirst; lContext != nullptr; lContext = lContext->mNext) {
    if (lContext->HasDeviceIp(lSender)) return lContext->ProcessARP(aFrame);
  }
  return false;
}

// Only learns from outgoing frames and returns false on each path, so it never claims one.
bool Engine::SendPacket(const UCHAR* aFrame, ULONG aLength) {
  Ethernet lFrame(const_cast<UCHAR*>(aFrame), aLength, true);
  if (!lFrame.IsValid()) return false;
  Hold lHold(&mListLock);
  if ((mLearned & LEARNED_MAC) == 0) {
    // An outgoing frame carries the adapter's address as its source, so that field is read here
    // where LearnMacFrom reads the destination.
    mLocalMac = lFrame.GetEthSrcAddress();
    mLearned |= LEARNED_MAC;
  }
  if ((mLearned & LEARNED_IP) == 0 && lFrame.GetEthProtocol() == ETH_TYPE_IP) {
    IP lPacket(lFrame);
    // A host still asking DHCP for an address sends from 0.0.0.0. Storing that would set
    // LEARNED_IP and shut out the real address.
    if (lPacket.IsValid() && lPacket.GetIPSrcAddress().AsULONG() != 0) {
      mLocalIp = lPacket.GetIPSrcAddress();
      mLearned |= LEARNED_IP;
    }
  }
  return false;
}

ULONG Engine::Create(FILE_OBJECT* aFile) {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  Ethernet::EthAddress lMac;
  IP::IPAddress lIp;
  {
    Hold lHold(&mListLock);
    // Both bits are required because the context receives the two addresses at construction.
    if (mLearned != (LEARNED_MAC | LEARNED_IP)) return TB_STATUS_NO_DEVICE;
    lMac = mLocalMac;
    lIp = mLocalIp;
  }
  // Constructed with the spin lock released. mEngineLock keeps other Create and Close calls out
  // between the two holds.
  auto* lContext = new (std::nothrow) Context(aFile, lMac, lIp, mPacketEngine, &mResends, mManager);
  if (lContext == nullptr) return TB_STATUS_NOT_ENOUGH_MEMORY;
  Hold lHold(&mListLock);
  lContext->mNext = mFirst;
  mFirst = lContext;
  return TB_STATUS_SUCCESS;
}

ULONG Engine::Close(FILE_OBJECT* aFile) {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  Context* lGone = nullptr;
  {
    Hold lHold(&mListLock);
    // lLink points at the pointer leading to the current context, so the head and later nodes are
    // unlinked alike: in A, B, C, removing B writes C into A's mNext.
    for (Context** lLink = &mFirst; *lLink != nullptr; lLink = &(*lLink)->mNext) {
      if ((*lLink)->GetFileObject() == aFile) {
        lGone = *lLink;
        *lLink = lGone->mNext;
        break;
      }
    }
    // Cleared in the same hold that unlinks the context, or ProcessUDP would go on queueing
    // answers for a deleted owner.
    if (lGone != nullptr && mDetectOwner == lGone) mDetectOwner = nullptr;
  }
  // Once unlinked, the context is out of reach of the receive path and the time-out pass, so it
  // can be aborted and deleted without the spin lock. A file without a context also ends in
  // success.
  if (lGone != nullptr) {
    // Its pending requests end before the handle goes.
    lGone->GetChannels().AbordPendingRequest();
    delete lGone;
  }
  return TB_STATUS_SUCCESS;
}

ULONG Engine::CleanUp(FILE_OBJECT*) { return TB_STATUS_SUCCESS; }

// Runs the operation after the list lock is released. The caller must hold mEngineLock, which
// keeps Close from deleting the context meanwhile.
template <typename Operation>
ULONG Engine::WithContext(FILE_OBJECT* aFile, Operation aOperation) {
  Context* lContext = nullptr;
  {
    Hold lHold(&mListLock);
    lContext = FindByFile(aFile);
  }
  // The handle's own connection goes only with its close, after this request.
  if (lContext == nullptr) return TB_STATUS_NOT_CONNECTED;
  return aOperation(*lContext);
}

template <typename Operation>
ULONG Engine::WithReceiverOf(FILE_OBJECT* aFile, Operation aOperation) {
  // The receive path and the time-out pass work on the connections' receivers under the list
  // lock: requests are pushed, aborted and timed under it too (none of these waits).
  Hold lHold(&mListLock);
  Context* lContext = FindByFile(aFile);
  if (lContext == nullptr) return TB_STATUS_NOT_CONNECTED;
  return aOperation(*lContext);
}

ULONG Engine::Connect(FILE_OBJECT* aFile, const IoctlConnectInput& aInput) {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  // The receive path finds connections by their device's addresses under the list lock: they
  // are checked and set under it too (the connect itself never waits).
  Hold lHold(&mListLock);
  Ethernet::EthAddress lMac;
  IP::IPAddress lIp;
  std::memcpy(lMac.mBytes, aInput.mEthAddress, 6);
  std::memcpy(lIp.mBytes, aInput.mIPAddress, 4);
  // The caller's own context is not skipped: a handle whose context already has the given address
  // gets TB_STATUS_ALREADY_IN_USE as well.
  for (Context* lContext = mFirst; lContext != nullptr; lContext = lContext->mNext) {
    if ((aInput.mEthAddressState == IOCTL_CONNECT_ETH_GIVEN && lContext->HasDeviceMac(lMac)) ||
        (aInput.mIPAddressState == IOCTL_CONNECT_IP_GIVEN && lContext->HasDeviceIp(lIp)))
      return TB_STATUS_ALREADY_IN_USE;
  }
  Context* lContext = FindByFile(aFile);
  // The handle's own connection goes only with its close, after this request.
  if (lContext == nullptr) return TB_STATUS_NOT_CONNECTED;
  return lContext->Connect(aInput);
}

ULONG Engine::SetTimeout(FILE_OBJECT* aFile, const IoctlSetTimeoutInput& aInput) {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  // The operation runs before WithReceiverOf returns, so capturing the arguments by reference is
  // enough.
  return WithReceiverOf(aFile, [&](Context& aContext) { return aContext.SetTimeout(aInput); });
}

ULONG Engine::AbortRequests(FILE_OBJECT* aFile, ULONG aChannel) {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  return WithReceiverOf(aFile, [&](Context& aContext) { return aContext.AbortRequests(aChannel); });
}

ULONG Engine::ReceiveData(FILE_OBJECT* aFile, ULONG aChannel, UCHAR* aBuffer, ULONG aSize, PVOID aToken) {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  return WithReceiverOf(aFile,
                        [&](Context& aContext) { return aContext.ReceiveData(aChannel, aBuffer, aSize, aToken); });
}

ULONG Engine::ReceiveData(FILE_OBJECT* aFile, ULONG aChannel, DriverSharedMemory* aStatus, UCHAR* aBuffer,
                          ULONG aSize, PVOID aToken, bool aAcceptImageErrors) {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  return WithReceiverOf(aFile, [&](Context& aContext) {
    return aContext.ReceiveData(aChannel, aStatus, aBuffer, aSize, aToken, aAcceptImageErrors);
  });
}

ULONG Engine::ReceiveData(FILE_OBJECT* aFile, ULONG aChannel, DriverSharedMemory* aStatus, UCHAR* aBuffer,
                          ULONG aSize, PVOID aToken, const DataReceiverSetting& aSetting) {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  return WithReceiverOf(aFile, [&](Context& aContext) {
    return aContext.ReceiveData(aChannel, aStatus, aBuffer, aSize, aToken, aSetting);
  });
}

ULONG Engine::SendDataPacket(FILE_OBJECT* aFile, ULONG aChannel, const UCHAR* aData, ULONG aLength) {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  // WithContext leaves mListLock free during the send, so frames can still be received.
  return WithContext(aFile,
                     [&](Context& aContext) { return aContext.SendDataPacket(aChannel, aData, aLength); });
}

ULONG Engine::ResetDriver() {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  return TB_STATUS_SUCCESS;
}

ULONG Engine::FlushDetectQueue() {
  mDetectQueue.Reset();
  return TB_STATUS_SUCCESS;
}

ULONG Engine::SendDetectPacket(FILE_OBJECT* aFile, const UCHAR* aData, ULONG aLength) {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  Ethernet::EthAddress lMac;
  IP::IPAddress lIp;
  {
    Hold lHold(&mListLock);
    // The latest caller takes over the answers from any earlier owner. A file without a context
    // makes the owner null, and ProcessUDP then queues nothing.
    mDetectOwner = FindByFile(aFile);
    lMac = mLocalMac;
    lIp = mLocalIp;
  }
  void* lBuffer = mPacketEngine->LockTxBuffer(false);
  if (lBuffer == nullptr) return TB_STATUS_LINK_DOWN;
  const ULONG lCapacity = mPacketEngine->GetTxBufferSize();
  UDP lDatagram(static_cast<UCHAR*>(lBuffer), lCapacity);
  if (Context::UDP_FRAME_HEADERS + aLength > lCapacity) {
    // The locked buffer has to go back even though the payload does not fit, hence the release
    // with length 0.
    mPacketEngine->ReleaseTxBuffer(lBuffer, 0, false);
    return TB_STATUS_INVALID_ARGUMENT;
  }
  IP::IPAddress lAll;
  std::memset(lAll.mBytes, 0xFF, 4);
  // The answer port is the source port, so a reply sent back to it arrives at the port ProcessUDP
  // tests for.
  lDatagram.Init(lMac, BROADCAST_MAC, lIp, lAll, DISCOVERY_ANSWER_PORT, DISCOVERY_REQUEST_PORT, aLength);
  std::memcpy(lDatagram.GetUDPData(), aData, aLength);
  return mPacketEngine->ReleaseTxBuffer(lBuffer, lDatagram.GetUDPHeaderSize() + aLength, false);
}

ULONG Engine::ReceiveDetectPacket(FILE_OBJECT* aFile, UCHAR* aDestination, ULONG aSize, ULONG* aLength) {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  {
    Hold lHold(&mListLock);
    // The null test matters: FindByFile gives null for a file without a context, which would
    // otherwise equal an absent owner.
    if (mDetectOwner == nullptr || mDetectOwner != FindByFile(aFile)) return TB_STATUS_NOT_CONNECTED;
  }
  *aLength = aSize;
  // Called with mListLock released, so ReceivePacket can push an answer while this request waits
  // for one.
  ULONG lStatus = mDetectQueue.Pop(aDestination, aLength);
  // Otherwise the caller could take the buffer's capacity, stored there before Pop, for a received
  // length.
  if (lStatus != TB_STATUS_SUCCESS) *aLength = 0;
  return lStatus;
}

// Ends pending requests but leaves the contexts in the list; only Close or the destructor removes
// them.
void Engine::AbortAll() {
  std::lock_guard<std::mutex> lEngine(mEngineLock);
  Hold lHold(&mListLock);
  for (Context* lContext = mFirst; lContext != nullptr; lContext = lContext->mNext)
    lContext->GetChannels().AbordPendingRequest();
}

// Does without mEngineLock, so a long request does not hold up the time-outs. The list lock is
// enough to keep each context alive, as Close unlinks under it before deleting.
void Engine::VerifyTimeout() {
  {
    Hold lHold(&mListLock);
    for (Context* lContext = mFirst; lContext != nullptr; lContext = lContext->mNext) lContext->VerifyTimeout();
  }
  mResends.Send();
}

}  // namespace vidletfilter
