#include "TbUdpDataChannel.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "TbCommandHeader.h"
#include "TbResultEvent.h"
#include "TbSharedMemory.h"
#include "TbStreamRecords.h"

namespace {
constexpr int kBatch = 64;              // datagrams taken per system call
constexpr ULONG kDatagramSize = 16384;  // above the largest packet size
constexpr int kReceiveBuffer = 32 * 1024 * 1024;
constexpr int kTimeoutCheckMs = 1;
constexpr ULONG kMaximumPendingResends = 4096;
}  // namespace

TbUdpDataChannel::TbUdpDataChannel(ULONG aChannel, ULONG aDeviceAddress)
    : mChannel(aChannel), mDeviceAddress(aDeviceAddress), mReceiver(aChannel, this) {
  mReceiver.SetRetryEngine(this);
}

TbUdpDataChannel::~TbUdpDataChannel() { Close(); }

ULONG TbUdpDataChannel::Open(USHORT aPort, const TbErrorInterface& aError) {
  mSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  mWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  sockaddr_in lAddress{};
  lAddress.sin_family = AF_INET;
  lAddress.sin_addr.s_addr = htonl(INADDR_ANY);
  lAddress.sin_port = htons(aPort);
  if (mSocket >= 0) {
    // The kernel caps the size at its own maximum; losses beyond it are resent.
    setsockopt(mSocket, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof(kReceiveBuffer));
  }
  if (mSocket < 0 || mWake < 0 ||
      bind(mSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress)) != 0) {
    const ULONG lError = static_cast<ULONG>(errno);
    Close();
    return aError.SetErrorInfo("Cannot open the PC's data port", TB_RESULT_NETWORK_ERROR,
                               __FILE__, __LINE__, lError);
  }
  mThread = std::thread([this] { Run(); });
  return TB_RESULT_OK;
}

void TbUdpDataChannel::Close() {
  if (mWake >= 0) {
    const uint64_t lOne = 1;
    if (write(mWake, &lOne, sizeof(lOne)) < 0) {
      // The thread is woken by the closed socket then.
    }
  }
  if (mThread.joinable()) mThread.join();
  {
    std::lock_guard<std::mutex> lGuard(mLock);
    mReceiver.AbordPendingRequest();
  }
  for (int* lHandle : {&mSocket, &mWake}) {
    if (*lHandle >= 0) close(*lHandle);
    *lHandle = -1;
  }
}

void TbUdpDataChannel::SetTimeouts(ULONG aFirstPacket, ULONG aPacket, ULONG aRequest) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mReceiver.SetFirstPacketTimeout(aFirstPacket);
  mReceiver.SetPacketTimeout(aPacket);
  mReceiver.SetRequestTimeout(aRequest);
}

USHORT TbUdpDataChannel::GetPort() const {
  sockaddr_in lAddress{};
  socklen_t lLength = sizeof(lAddress);
  if (mSocket < 0 || getsockname(mSocket, reinterpret_cast<sockaddr*>(&lAddress), &lLength) != 0) {
    return 0;
  }
  return ntohs(lAddress.sin_port);
}

ULONG TbUdpDataChannel::Receive(void* aBuffer, ULONG aSize, TbSharedMemory& aStatus,
                                TbResultEvent& aEvent, const TbErrorInterface& aError,
                                const DataReceiverSetting* aSetting) {
  if (aBuffer == nullptr || aSize == 0 || !aStatus.IsValid()) {
    return aError.SetErrorInfo("Invalid receive buffer", TB_RESULT_INVALID_ARGUMENT, __FILE__,
                               __LINE__, 0);
  }
  aEvent.Reset();
  std::lock_guard<std::mutex> lGuard(mLock);
  // A ring one longer than the receiver's: a token is free again once its request completed.
  Pending& lPending = mPending[mNextPending];
  mNextPending = (mNextPending + 1) % (DataReceiver::MAX_REQUESTS + 1);
  lPending = {&aEvent, &aStatus};
  // Bursts lost in the socket (the receiver stalled behind other work) can leave more gaps
  // than the default resend list holds: take the largest list. A caller's setting is its own.
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mMaxPendingResends = kMaximumPendingResends;
  if (aSetting != nullptr) lSetting = *aSetting;
  const ULONG lResult = mReceiver.PushRequest(
      reinterpret_cast<DriverSharedMemory*>(aStatus.GetInternal()), static_cast<UCHAR*>(aBuffer),
      aSize, &lPending, lSetting);
  if (lResult == TB_RESULT_INVALID_ARGUMENT) {
    return aError.SetErrorInfo("Invalid receive buffer", lResult, __FILE__, __LINE__, 0);
  }
  if (lResult == TB_RESULT_OVERFLOW) {
    return aError.SetErrorInfo("Too many receives are pending", lResult, __FILE__, __LINE__, 0);
  }
  return lResult;
}

ULONG TbUdpDataChannel::Trigger(ULONG aTriggerWord, USHORT aRequestID,
                                const TbErrorInterface& aError) {
  UCHAR lPacket[Hdr_Command::SIZE + 4];
  Hdr_Command lHeader;
  lHeader.mType = TB_CMD_ACTION;
  lHeader.mFlags = TB_CMD_FLAGS_REQUEST;
  lHeader.mRequestID = aRequestID;
  lHeader.mLength = 4;
  lHeader.SetAction(TB_ACTION_TRIGGER);
  TbWriteCommandHeader(lHeader, lPacket);
  TbStore32(lPacket + Hdr_Command::SIZE, aTriggerWord);
  if (!SendToDevice(lPacket, sizeof(lPacket))) {
    return aError.SetErrorInfo("Cannot send to the device", TB_RESULT_NETWORK_ERROR, __FILE__,
                               __LINE__, static_cast<ULONG>(errno));
  }
  return TB_RESULT_OK;
}

void TbUdpDataChannel::Abort() {
  std::lock_guard<std::mutex> lGuard(mLock);
  mReceiver.AbordPendingRequest();
}

void TbUdpDataChannel::CompleteRequest(PVOID aRequestToken, ULONG aResult, ULONG) {
  const Pending& lPending = *static_cast<const Pending*>(aRequestToken);
  if (aResult == TB_RESULT_OK) {
    mHaveCompleted = true;
    mLastCompleted = static_cast<USHORT>(lPending.mStatus->GetImageID());
  } else if (aResult == TB_RESULT_TIMEOUT) {
    // Nothing came that was taken: a device that started over may send only older IDs.
    mHaveCompleted = false;
  }
  lPending.mEvent->SignalResult(aResult);
}

UCHAR* TbUdpDataChannel::LockTxBuffer(ULONG aSize, ULONG) {
  return aSize <= sizeof(mTx) ? mTx : nullptr;
}

bool TbUdpDataChannel::ReleaseTxBuffer(UCHAR* aPayload, ULONG aSize) {
  return SendToDevice(aPayload, aSize);
}

bool TbUdpDataChannel::SendToDevice(const UCHAR* aData, ULONG aSize) {
  sockaddr_in lTo{};
  lTo.sin_family = AF_INET;
  lTo.sin_addr.s_addr = mDeviceAddress;
  lTo.sin_port = htons(static_cast<USHORT>(TB_STREAM_DEVICE_PORT_BASE + mChannel));
  return sendto(mSocket, aData, aSize, 0, reinterpret_cast<sockaddr*>(&lTo), sizeof(lTo)) ==
         static_cast<ssize_t>(aSize);
}

bool TbUdpDataChannel::IsLateCopy(const UCHAR* aPacket, ULONG aLength) {
  Hdr_Data lHeader;
  if (!mHaveCompleted || !TbReadDataHeader(aPacket, aLength, lHeader)) return false;
  const USHORT lBlock = static_cast<USHORT>(lHeader.mBlockID);
  if (static_cast<SHORT>(lBlock - mLastCompleted) > 0) return false;
  // The first packet of an older block, sent as such and not as a resend: the device has
  // started over (its block IDs count from 0 again after a restart), nothing late.
  if (lHeader.mPacketID == 0 && (lHeader.mFlags & FLAG_DATA_RESENT) == 0 && lBlock != mLastCompleted) {
    mHaveCompleted = false;
    return false;
  }
  return true;
}

void TbUdpDataChannel::Run() {
  std::vector<UCHAR> lBuffers(static_cast<size_t>(kBatch) * kDatagramSize);
  mmsghdr lMessages[kBatch];
  iovec lVectors[kBatch];
  sockaddr_in lSources[kBatch];
  const USHORT lDevicePort = static_cast<USHORT>(TB_STREAM_DEVICE_PORT_BASE + mChannel);
  for (;;) {
    pollfd lWaits[2] = {{mSocket, POLLIN, 0}, {mWake, POLLIN, 0}};
    const int lReady = poll(lWaits, 2, kTimeoutCheckMs);
    if (lReady < 0 && errno != EINTR) return;
    if (lWaits[1].revents != 0) return;
    if (lReady > 0 && (lWaits[0].revents & POLLIN) != 0) {
      for (int i = 0; i < kBatch; ++i) {
        lVectors[i] = {lBuffers.data() + static_cast<size_t>(i) * kDatagramSize, kDatagramSize};
        lMessages[i] = {};
        lMessages[i].msg_hdr.msg_iov = &lVectors[i];
        lMessages[i].msg_hdr.msg_iovlen = 1;
        lMessages[i].msg_hdr.msg_name = &lSources[i];
        lMessages[i].msg_hdr.msg_namelen = sizeof(lSources[i]);
      }
      const int lCount = recvmmsg(mSocket, lMessages, kBatch, MSG_DONTWAIT, nullptr);
      std::lock_guard<std::mutex> lGuard(mLock);
      for (int i = 0; i < lCount; ++i) {
        // Only the device's stream of this channel.
        if (lSources[i].sin_addr.s_addr != mDeviceAddress ||
            ntohs(lSources[i].sin_port) != lDevicePort ||
            (lMessages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0) {
          continue;
        }
        const UCHAR* lPacket = static_cast<const UCHAR*>(lVectors[i].iov_base);
        if (IsLateCopy(lPacket, lMessages[i].msg_len)) continue;
        mReceiver.ProcessPacket(lPacket, lMessages[i].msg_len);
      }
    }
    std::lock_guard<std::mutex> lGuard(mLock);
    mReceiver.VerifyTimeout();
    mReceiver.SendResendRequests();  // what the budget held back
  }
}
