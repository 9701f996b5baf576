/*
 * Keeps the state of one file's connection to a device: the addresses, the channels with their
 * pending reads, and the event that reports the device's MAC. Connect stores the addresses, the
 * ReceiveData forms queue buffers on a channel, and SendDataPacket finds the MAC by ARP if needed
 * before it sends. Incoming frames enter through ProcessEthernet and ProcessARP. mLock guards the
 * addresses and channel lookups, and is released before a wait or before a packet is handed to its
 * channel.
 */
#include "FilterContext.h"

#include "ARP.h"
#include "TbDriverStatus.h"
#include "TbResultCodes.h"
#include "UDP.h"
#include "Win32Trace.h"

namespace vidletfilter {

namespace {

constexpr LONG TIMEOUT_LIMIT = 600000000;
constexpr ULONG FIRST_PACKET_DEFAULT = 0;  // computed per request by the receiver
constexpr ULONG REQUEST_DEFAULT = 60000;

// One time-out word of IOCTL_SET_TIMEOUT: false when it is out of range; aSet tells whether
// aValue is to be applied.
bool TimeoutWord(LONG aWord, ULONG aDefault, bool* aSet, ULONG* aValue) {
  *aSet = true;
  // For IOCTL_TIMEOUT_UNCHANGED aValue is not written, so the caller has to look at aSet before
  // using it.
  switch (aWord) {
    case IOCTL_TIMEOUT_DEFAULT: *aValue = aDefault; return true;
    case IOCTL_TIMEOUT_INVALID:
    case IOCTL_TIMEOUT_MAXIMUM: *aValue = TIMEOUT_LIMIT; return true;
    case IOCTL_TIMEOUT_UNCHANGED: *aSet = false; return true;
    default: break;
  }
  // A negative word that is no special value is out of range as well.
  if (aWord < 0 || aWord > TIMEOUT_LIMIT) return false;
  *aValue = static_cast<ULONG>(aWord);
  return true;
}

// Holds a spin lock for a scope and restores the earlier IRQL at its end. Code inside runs at
// raised IRQL and must not wait, and taking the same lock again there would hang.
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

}  // namespace

Context::Context(FILE_OBJECT* aFileObject, const Ethernet::EthAddress& aLocalMac, const IP::IPAddress& aLocalIp,
                 PacketEngine* aEngine, PacketEngine* aResends, RequestManager* aManager)
    : mFileObject(aFileObject),
      mLocalMac(aLocalMac),
      mLocalIp(aLocalIp),
      mPacketEngine(aEngine),
      mManager(aManager),
      mChannels(aManager, &mRetryEngine) {
  // A notification event stays signalled once set: every sender waiting for the MAC wakes, and
  // later waits return at once.
  KeInitializeEvent(&mArpEvent, NotificationEvent, FALSE);
  KeInitializeSpinLock(&mLock);
  // The retry engine sends through its own packet engine and keeps its own copy of the addresses.
  // SetDeviceMac and Connect have to update that copy together with the members here.
  mRetryEngine.mPacketEngine = aResends;
  mRetryEngine.mLocalMac = aLocalMac;
  mRetryEngine.mLocalIp = aLocalIp;
  // Resend requests of channel c leave from the same port as the filter's other packets to
  // that channel's data port, so the device sees one peer port per channel.
  mRetryEngine.mLocalPortBase = SOURCE_PORT_BASE;
}

// The caller holds mLock, as Connect and ProcessARP do. The event wakes senders waiting in
// VerifyDeviceEthernetAddress.
void Context::SetDeviceMac(const Ethernet::EthAddress& aMac) {
  mDeviceMac = aMac;
  mRetryEngine.mDeviceMac = aMac;
  mMacKnown = true;
  KeSetEvent(&mArpEvent, 0, FALSE);
}

// Succeeds only without a multicast group and with the device's IP given; the MAC may be given or
// left open. mConnected is set together with the IP, so a refused call does not block another try.
ULONG Context::Connect(const IoctlConnectInput& aInput) {
  if (aInput.mMulticastGroup != 0) {
    OutputDebugString("Connect - return TB_STATUS_NOT_IMPLEMENTED\n");
    return TB_STATUS_NOT_IMPLEMENTED;
  }
  if (mConnected) {
    OutputDebugString("Connect - return TB_STATUS_ALREADY_IN_USE\n");
    return TB_STATUS_ALREADY_IN_USE;
  }
  Ethernet::EthAddress lMac;
  std::memcpy(lMac.mBytes, aInput.mEthAddress, 6);
  switch (aInput.mEthAddressState) {
    case IOCTL_CONNECT_ETH_ANY:
      OutputDebugString("Connect - return TB_STATUS_NOT_IMPLEMENTED (IOCTL_CONNECT_ETH_ANY)\n");
      return TB_STATUS_NOT_IMPLEMENTED;
    case IOCTL_CONNECT_ETH_GIVEN: {
      Hold lHold(&mLock);
      SetDeviceMac(lMac);
      break;
    }
    // Nothing is sent here: SendDataPacket asks by ARP when it first needs the MAC.
    case IOCTL_CONNECT_ETH_UNKNOWN: break;
    default:
      OutputDebugString("Connect - return TB_STATUS_INVALID_ARGUMENT (mEthAddressState)\n");
      return TB_STATUS_INVALID_ARGUMENT;
  }
  switch (aInput.mIPAddressState) {
    case IOCTL_CONNECT_IP_GIVEN: {
      Hold lHold(&mLock);
      std::memcpy(mDeviceIp.mBytes, aInput.mIPAddress, 4);
      mRetryEngine.mDeviceIp = mDeviceIp;
      mIpKnown = true;
      mConnected = true;
      return TB_STATUS_SUCCESS;
    }
    case IOCTL_CONNECT_IP_UNKNOWN:
      OutputDebugString("Connect - return TB_STATUS_NOT_IMPLEMENTED (IOCTL_CONNECT_IP_UNKNOWN)\n");
      return TB_STATUS_NOT_IMPLEMENTED;
    default:
      OutputDebugString("Connect - return TB_STATUS_INVALID_ARGUMENT (mIPAddressState)\n");
      return TB_STATUS_INVALID_ARGUMENT;
  }
}

ULONG Context::SetTimeout(const IoctlSetTimeoutInput& aInput) {
  Hold lHold(&mLock);
  bool lSet = false;
  ULONG lValue = 0;
  if (!TimeoutWord(aInput.mFirstPacketTimeout, FIRST_PACKET_DEFAULT, &lSet, &lValue)) {
    OutputDebugString("SetTimeout - return TB_STATUS_INVALID_ARGUMENT (FirstPacketTimeout)\n");
    return TB_STATUS_INVALID_ARGUMENT;
  }
  if (lSet) mChannels.SetFirstPacketTimeout(lValue);
  if (!TimeoutWord(aInput.mRequestTimeout, REQUEST_DEFAULT, &lSet, &lValue)) {
    OutputDebugString("SetTimeout - return TB_STATUS_INVALID_ARGUMENT (RequestTimeout)\n");
    return TB_STATUS_INVALID_ARGUMENT;
  }
  if (lSet) mChannels.SetRequestTimeout(lValue);
  return TB_STATUS_SUCCESS;
}

ULONG Context::AbortRequests(ULONG aChannel) {
  ChannelContext* lChannel = nullptr;
  {
    Hold lHold(&mLock);
    lChannel = mChannels.Find(aChannel);
  }
  if (lChannel == nullptr) return TB_STATUS_INVALID_ARGUMENT;
  // Only the lookup needs mLock; the abort runs after it is released.
  lChannel->AbordPendingRequest();
  return TB_STATUS_SUCCESS;
}

// Shared end of the ReceiveData forms. A request that aPush refuses is completed here with its
// result code, so after an error status the caller must not complete aToken again. On success the
// token stays pending with the channel.
template <typename Push>
ULONG Context::Receive(ULONG aChannel, PVOID aToken, Push aPush) {
  ULONG lResult = aPush(aChannel);
  if (lResult == ChannelList::RESULT_NO_MEMORY) {
    mManager->CompleteRequest(aToken, TB_RESULT_NOT_ENOUGH_MEMORY, 0);
    return TB_STATUS_NOT_ENOUGH_MEMORY;
  }
  if (lResult != ChannelList::RESULT_DONE) {
    mManager->CompleteRequest(aToken, lResult, 0);
    return TB_STATUS_INVALID_ARGUMENT;
  }
  return TB_STATUS_SUCCESS;
}

ULONG Context::ReceiveData(ULONG aChannel, UCHAR* aBuffer, ULONG aSize, PVOID aToken) {
  return Receive(aChannel, aToken,
                 [&](ULONG aNumber) { return mChannels.PushRequest(aNumber, aBuffer, aSize, aToken); });
}

ULONG Context::ReceiveData(ULONG aChannel, DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize, PVOID aToken,
                           bool aAcceptImageErrors) {
  return Receive(aChannel, aToken, [&](ULONG aNumber) {
    return mChannels.PushRequest(aNumber, aStatus, aBuffer, aSize, aToken, aAcceptImageErrors);
  });
}

ULONG Context::ReceiveData(ULONG aChannel, DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize, PVOID aToken,
                           const DataReceiverSetting& aSetting) {
  return Receive(aChannel, aToken, [&](ULONG aNumber) {
    return mChannels.PushRequest(aNumber, aStatus, aBuffer, aSize, aToken, aSetting);
  });
}

// The MAC is checked before the try limit, so an answer that comes during the last wait still
// counts. With n = ARP_TRIES, at most n requests go out and the MAC is checked up to n + 1 times.
ULONG Context::VerifyDeviceEthernetAddress() {
  for (ULONG lTry = 0;; ++lTry) {
    // The receive path sets the device's MAC from its ARP answer, under the lock.
    IP::IPAddress lDeviceIp;
    {
      Hold lHold(&mLock);
      if (mMacKnown) return TB_STATUS_SUCCESS;
      lDeviceIp = mDeviceIp;
    }
    if (lTry == ARP_TRIES) {
      OutputDebugString("VerifyDeviceEthernetAddress - return TB_STATUS_TIMEOUT\n");
      return TB_STATUS_TIMEOUT;
    }
    void* lBuffer = mPacketEngine->LockTxBuffer(false);
    // Without a buffer this round sends nothing but still waits and counts as a try, so a brief
    // shortage does not fail the call.
    if (lBuffer != nullptr) {
      ARP lRequest(static_cast<UCHAR*>(lBuffer), mPacketEngine->GetTxBufferSize());
      lRequest.Init(ARP_REQUEST, mLocalMac, mLocalIp, lDeviceIp);
      mPacketEngine->ReleaseTxBuffer(lBuffer, lRequest.GetSize(), false);
    }
    LARGE_INTEGER lWait;
    lWait.QuadPart = tbkernel::RelativeMs(ARP_WAIT_MS);
    NTSTATUS lStatus = KeWaitForSingleObject(&mArpEvent, Executive, KernelMode, TRUE, &lWait);
    // The wait is alertable, so it can also end early with another status, which goes to the
    // caller. Success and time-out both lead to another round, where mMacKnown decides.
    if (lStatus != STATUS_SUCCESS && lStatus != STATUS_TIMEOUT) {
      OutputDebugString("VerifyDeviceEthernetAddress - Aborted wait\n");
      return static_cast<ULONG>(lStatus);
    }
  }
}

ULONG Context::SendDataPacket(ULONG aChannel, const UCHAR* aData, ULONG aLength) {
  {
    // Checked first, so a wrong channel number fails at once instead of after the ARP waits.
    Hold lHold(&mLock);
    if (mChannels.Find(aChannel) == nullptr) {
      OutputDebugString("SendDataPacket - return TB_STATUS_INVALID_ARGUMENT\n");
      return TB_STATUS_INVALID_ARGUMENT;
    }
  }
  ULONG lStatus = VerifyDeviceEthernetAddress();
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  Ethernet::EthAddress lDeviceMac;
  IP::IPAddress lDeviceIp;
  {
    // Copied under the lock, as the receive path may set the MAC; the datagram is then built
    // without holding it.
    Hold lHold(&mLock);
    lDeviceMac = mDeviceMac;
    lDeviceIp = mDeviceIp;
  }
  void* lBuffer = mPacketEngine->LockTxBuffer(false);
  if (lBuffer == nullptr) {
    OutputDebugString("SendDataPacket - return TB_STATUS_LINK_DOWN\n");
    return TB_STATUS_LINK_DOWN;
  }
  const ULONG lCapacity = mPacketEngine->GetTxBufferSize();
  UDP lDatagram(static_cast<UCHAR*>(lBuffer), lCapacity);
  if (Context::UDP_FRAME_HEADERS + aLength > lCapacity) {
    // The buffer is already taken, so it must be given back; length 0 returns it unsent.
    mPacketEngine->ReleaseTxBuffer(lBuffer, 0, false);
    return TB_STATUS_INVALID_ARGUMENT;
  }
  // Channel c sends from SOURCE_PORT_BASE + c to DATA_PORT_BASE + c. ProcessEthernet turns the
  // device's source port back into c, so the two must use the same base.
  lDatagram.Init(mLocalMac, lDeviceMac, mLocalIp, lDeviceIp, static_cast<USHORT>(SOURCE_PORT_BASE + aChannel),
                 static_cast<USHORT>(DATA_PORT_BASE + aChannel), aLength);
  std::memcpy(lDatagram.GetUDPData(), aData, aLength);
  return mPacketEngine->ReleaseTxBuffer(lBuffer, lDatagram.GetUDPHeaderSize() + aLength, false);
}

// True means the datagram belonged to a known channel and was handed to it. False leaves the frame
// to the caller.
bool Context::ProcessEthernet(const Ethernet& aFrame) {
  if (aFrame.GetEthProtocol() != ETH_TYPE_IP) return false;
  IP lPacket(aFrame);
  if (!lPacket.IsValid() || lPacket.GetIPProtocol() != IP_PROTOCOL_UDP) return false;
  UDP lDatagram(lPacket);
  if (!lDatagram.IsValid()) return false;
  // The difference is kept to 16 bits: a port one below DATA_PORT_BASE becomes 65535, and Find
  // decides whether such a number is a channel.
  const ULONG lChannel = static_cast<USHORT>(lDatagram.GetUDPSrcPort() - DATA_PORT_BASE);
  ChannelContext* lFound = nullptr;
  {
    Hold lHold(&mLock);
    lFound = mChannels.Find(lChannel);
  }
  if (lFound == nullptr) return false;
  lFound->ProcessPacket(lDatagram.GetUDPData(), lDatagram.GetUDPDataSize());
  return true;
}

bool Context::ProcessARP(const Ethernet& aFrame) {
  ARP lArp(aFrame);
  if (!lArp.IsValid()) return false;
  Hold lHold(&mLock);
  // Once the MAC is known, from Connect or an earlier ARP frame, later ones are declined and
  // change nothing.
  if (mMacKnown) return false;
  SetDeviceMac(lArp.GetARPSrcHwAddress());
  return true;
}

void Context::SendResendRequest() { mChannels.SendResendRequests(); }
void Context::VerifyTimeout() { mChannels.VerifyTimeout(); }

}  // namespace vidletfilter
