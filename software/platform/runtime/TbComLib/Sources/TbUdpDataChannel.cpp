#include "TbUdpDataChannel.h"

#include <chrono>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_ether.h>
#include <linux/sock_diag.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "TbCommandHeader.h"
#include "TbPacketFilter.h"
#include "TbResultEvent.h"
#include "TbSharedMemory.h"
#include "TbSocketBuffers.h"
#include "TbStreamRecords.h"
#include "TbTransportDrops.h"
#include "TbUdpFramePayload.h"
#include "Win32Clock.h"
#include "Win32Trace.h"

namespace {
constexpr int kBatch = 64;              // datagrams taken per system call
constexpr ULONG kDatagramSize = 16384;  // above the largest packet size
constexpr int kReceiveBuffer = 32 * 1024 * 1024;
// The receiver's deadlines read a clock of about this resolution: a wait for one ends this
// much after it, and waking more often finds nothing more. Resend requests held back by the
// budget are sent again at this period, and a virtual clock (tests) is looked at as often.
constexpr int kTimeoutCheckMs = 4;
// The longest wait with no deadline near (nothing pending, or the packet time-out far): the
// thread still looks at a clock set back or a pending receive the wake-up missed.
constexpr int kLongestWaitMs = 250;
// How long packets that found every receive completed wait in the ring for the next receive.
constexpr int kHoldForReceiveMs = 2;
// The ring's retire times (powers of two from the shortest; shorter ones cost more wake-ups
// than they save) and how a change is made: so many images in a row want the new one, and the
// last change lies that long back. A change costs a new ring (about 0.1 s of processor time for
// the kernel to allocate it), so a stream changes it once, as it starts.
constexpr unsigned kShortestRetireMs = 4;
constexpr unsigned kLongestRetireMs = 16;
constexpr unsigned kRetireVotes = 16;
constexpr int kRetireSettleMs = 5000;
// While the kernel allocates the new ring the old one is not read: above this stream rate the
// 32 MiB it holds would not last (and blocks fill before any retire time anyway).
constexpr std::uint64_t kRetireChangeBytesPerSecond = 160000000;
constexpr ULONG kMaximumPendingResends = 4096;

std::atomic<bool> sRingAllowed{true};
// The open channels, and what the closed ones counted (GetTransportDrops).
std::mutex sListLock;
std::vector<TbUdpDataChannel*> sOpenChannels;
std::uint64_t sClosedDrops = 0;
std::atomic<ULONG> sBusyPoll{0};

// The interface whose address the route to aAddress leaves from; 0 (every interface) when
// none can be told.
int InterfaceTowards(ULONG aAddress) {
  const int lProbe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (lProbe < 0) return 0;
  sockaddr_in lTo{};
  lTo.sin_family = AF_INET;
  lTo.sin_addr.s_addr = aAddress;
  lTo.sin_port = htons(TB_STREAM_DEVICE_PORT_BASE);
  sockaddr_in lLocal{};
  socklen_t lLength = sizeof(lLocal);
  const bool lRouted = connect(lProbe, reinterpret_cast<sockaddr*>(&lTo), sizeof(lTo)) == 0 &&
                       getsockname(lProbe, reinterpret_cast<sockaddr*>(&lLocal), &lLength) == 0;
  close(lProbe);
  ifaddrs* lList = nullptr;
  if (!lRouted || getifaddrs(&lList) != 0) return 0;
  int lIndex = 0;
  for (ifaddrs* lAt = lList; lAt != nullptr && lIndex == 0; lAt = lAt->ifa_next) {
    if (lAt->ifa_addr == nullptr || lAt->ifa_addr->sa_family != AF_INET) continue;
    if (reinterpret_cast<const sockaddr_in*>(lAt->ifa_addr)->sin_addr.s_addr == lLocal.sin_addr.s_addr) {
      lIndex = static_cast<int>(if_nametoindex(lAt->ifa_name));
    }
  }
  freeifaddrs(lList);
  return lIndex;
}

}  // namespace

void TbUdpDataChannel::SetPacketRingAllowed(bool aAllowed) { sRingAllowed = aAllowed; }

void TbUdpDataChannel::SetBusyPoll(ULONG aMicroseconds) { sBusyPoll = aMicroseconds; }

std::uint64_t TbUdpDataChannel::GetTransportDrops() {
  const std::lock_guard<std::mutex> lList(sListLock);
  std::uint64_t lDrops = sClosedDrops;
  for (TbUdpDataChannel* lChannel : sOpenChannels) {
    const std::lock_guard<std::mutex> lGuard(lChannel->mLock);
    lDrops += lChannel->TransportDrops();
  }
  return lDrops;
}

std::uint64_t TbGetTransportDrops() { return TbUdpDataChannel::GetTransportDrops(); }

std::uint64_t TbUdpDataChannel::TransportDrops() {
  if (mRing.IsOpen()) {
    // The kernel counts a ring's drops afresh after each reading.
    mRingDrops += mRing.TakeDrops();
    return mRingDrops;
  }
  // The socket's own count, from its opening. With the ring the socket drops every packet by
  // its filter, and these are counted there too: the ring's count alone holds then.
  std::uint32_t lMemory[SK_MEMINFO_VARS] = {};
  socklen_t lLength = sizeof(lMemory);
  if (mSocket < 0 || getsockopt(mSocket, SOL_SOCKET, SO_MEMINFO, lMemory, &lLength) != 0 ||
      lLength <= SK_MEMINFO_DROPS * sizeof(std::uint32_t)) {
    return mRingDrops;
  }
  return mRingDrops + lMemory[SK_MEMINFO_DROPS];
}

TbUdpDataChannel::TbUdpDataChannel(ULONG aChannel, ULONG aDeviceAddress)
    : mChannel(aChannel), mDeviceAddress(aDeviceAddress), mReceiver(aChannel, this) {
  mReceiver.SetRetryEngine(this);
}

TbUdpDataChannel::~TbUdpDataChannel() { Close(); }

ULONG TbUdpDataChannel::Open(USHORT aPort, const TbErrorInterface& aError, bool aShared) {
  mSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  mWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  sockaddr_in lAddress{};
  lAddress.sin_family = AF_INET;
  lAddress.sin_addr.s_addr = htonl(INADDR_ANY);
  lAddress.sin_port = htons(aPort);
  // Only a group's port is shared: a unicast port taken twice would split its stream.
  const int lOn = 1;
  if (mSocket < 0 || mWake < 0 ||
      (aShared && setsockopt(mSocket, SOL_SOCKET, SO_REUSEADDR, &lOn, sizeof(lOn)) != 0) ||
      bind(mSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress)) != 0) {
    const ULONG lError = static_cast<ULONG>(errno);
    Close();
    return aError.SetErrorInfo("Cannot open the PC's data port", TB_RESULT_NETWORK_ERROR,
                               __FILE__, __LINE__, lError);
  }
  mBusyPoll = 0;
  mTxCount = 0;
  mClosing = false;
  mWaitingLong = false;
  mImageOpen = false;
  mRetireWanted = TbPacketRing::DEFAULT_RETIRE_MS;
  mRetireVotes = 0;
  mRetireChanged = {};  // the first change may come as soon as the images agree
  mUsesRing = OpenRing();
  if (!mUsesRing) {
    // Losses beyond what the kernel grants are resent.
    mReceiveBuffer = TbSetReceiveBuffer(mSocket, kReceiveBuffer);
    mBusyPoll = sBusyPoll;
    // The kernel polls the adapter's queue itself where it can; our loop spins either way.
    const int lBusyPoll = static_cast<int>(std::min<ULONG>(mBusyPoll, 0x7FFFFFFF));
    if (mBusyPoll > 0) setsockopt(mSocket, SOL_SOCKET, SO_BUSY_POLL, &lBusyPoll, sizeof(lBusyPoll));
  }
  mRingDrops = 0;
  {
    const std::lock_guard<std::mutex> lList(sListLock);
    sOpenChannels.push_back(this);
    mListed = true;
  }
  mThread = std::thread([this] { Run(); });
  return TB_RESULT_OK;
}

void TbUdpDataChannel::Close() {
  mClosing = true;
  if (mWake >= 0) {
    const uint64_t lOne = 1;
    if (write(mWake, &lOne, sizeof(lOne)) < 0) {
      // The thread is woken by the closed socket then.
    }
  }
  if (mThread.joinable()) mThread.join();
  if (mListed) {
    const std::lock_guard<std::mutex> lList(sListLock);
    {
      const std::lock_guard<std::mutex> lGuard(mLock);
      sClosedDrops += TransportDrops();
    }
    sOpenChannels.erase(std::find(sOpenChannels.begin(), sOpenChannels.end(), this));
    mListed = false;
  }
  mRing.Close();
  mUsesRing = false;
  {
    const Section lSection(*this);
    mReceiver.AbordPendingRequest();
  }
  for (int* lHandle : {&mSocket, &mWake}) {
    if (*lHandle >= 0) close(*lHandle);
    *lHandle = -1;
  }
}

void TbUdpDataChannel::SetTimeouts(ULONG aFirstPacket, ULONG aPacket, ULONG aRequest) {
  const Section lSection(*this);
  mReceiver.SetFirstPacketTimeout(aFirstPacket);
  mReceiver.SetPacketTimeout(aPacket);
  mReceiver.SetRequestTimeout(aRequest);
}

void TbUdpDataChannel::SetPacketSize(ULONG aBytes) {
  const Section lSection(*this);
  mReceiver.SetExpectedPacketSize(aBytes);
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
  const Section lSection(*this);
  // A buffer smaller than an image loses packets whenever the receive thread falls an image
  // behind (the kernel doubles the size asked for, for its own bookkeeping, which it needs).
  if (!mRing.IsOpen() && !mBufferWarned && aSize > static_cast<ULONG>(mReceiveBuffer)) {
    mBufferWarned = true;
    const ULONGLONG lAsk = std::max<ULONGLONG>(kReceiveBuffer, 2ull * aSize);
    OutputDebugString(("Image data: channel " + std::to_string(mChannel) + " obtained a receive buffer of " +
                       std::to_string(mReceiveBuffer / 1024) + " KiB for images of " + std::to_string(aSize / 1024) +
                       " KiB; raise the system's maximum (sysctl -w net.core.rmem_max=" + std::to_string(lAsk) +
                       ") or give the program CAP_NET_ADMIN, else packets are lost and resent\n")
                          .c_str());
  }
  // A ring one longer than the receiver's: a token is free again once its request completed.
  Pending& lPending = mPending[mNextPending];
  mNextPending = (mNextPending + 1) % (DataReceiver::MAX_REQUESTS + 1);
  lPending = {&aEvent, &aStatus};
  // Bursts lost in the socket (the receiver stalled behind other work) can leave more gaps
  // than the default resend list holds: take the largest list. A caller's setting is its own.
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mMaxPendingResends = kMaximumPendingResends;
  if (aSetting != nullptr) lSetting = *aSetting;
  const bool lFirst = !mReceiver.IsRequestPending();
  const ULONG lResult = mReceiver.PushRequest(
      reinterpret_cast<DriverSharedMemory*>(aStatus.GetInternal()), static_cast<UCHAR*>(aBuffer),
      aSize, &lPending, lSetting);
  mPushed.notify_one();  // a receive thread holding packets for it
  // The thread waits by the oldest request's deadlines: a first one brings deadlines of its own,
  // maybe nearer than the end of a long wait.
  if (lFirst && mWaitingLong) {
    mWaitingLong = false;
    Poke();
  }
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
  const Section lSection(*this);
  mReceiver.AbordPendingRequest();
}

void TbUdpDataChannel::CompleteRequest(PVOID aRequestToken, ULONG aResult, ULONG) {
  const Pending& lPending = *static_cast<const Pending*>(aRequestToken);
  ULONG lBlock = 0;
  if (aResult == TB_RESULT_OK && mReceiver.GetCompletingBlock(&lBlock)) {
    // Block IDs, never the trailer's image ID: a different counter of the device.
    mHaveCompleted = true;
    mLastCompleted = lBlock;
  } else if (aResult == TB_RESULT_TIMEOUT) {
    // Nothing came that was taken: a device that started over may send only older IDs.
    mHaveCompleted = false;
  }
  if (mCompletedCount == COMPLETED_ROOM) {
    lPending.mEvent->SignalResult(aResult);  // never: a section completes fewer
    return;
  }
  mCompleted[mCompletedCount++] = {lPending.mEvent, aResult};
}

TbUdpDataChannel::Section::~Section() {
  Completed lCompleted[COMPLETED_ROOM];
  const ULONG lCount = mChannel.mCompletedCount;
  std::copy_n(mChannel.mCompleted, lCount, lCompleted);
  mChannel.mCompletedCount = 0;
  mGuard.unlock();
  for (ULONG i = 0; i < lCount; ++i) lCompleted[i].mEvent->SignalResult(lCompleted[i].mResult);
}

UCHAR* TbUdpDataChannel::LockTxBuffer(ULONG aSize, ULONG) {
  if (aSize > REQUEST_ROOM) return nullptr;
  if (mTxCount == REQUEST_BATCH) FlushRequests();
  return mTx[mTxCount];
}

bool TbUdpDataChannel::ReleaseTxBuffer(UCHAR*, ULONG aSize) {
  // Counted as sent once gathered: a batch the socket refuses is lost like requests on the
  // wire, and asked again once overdue.
  mTxSizes[mTxCount++] = aSize;
  return true;
}

void TbUdpDataChannel::FlushRequests() {
  if (mTxCount == 0) return;
  sockaddr_in lTo{};
  lTo.sin_family = AF_INET;
  lTo.sin_addr.s_addr = mDeviceAddress;
  lTo.sin_port = htons(static_cast<USHORT>(TB_STREAM_DEVICE_PORT_BASE + mChannel));
  mmsghdr lMessages[REQUEST_BATCH];
  iovec lVectors[REQUEST_BATCH];
  for (ULONG i = 0; i < mTxCount; ++i) {
    lVectors[i] = {mTx[i], mTxSizes[i]};
    lMessages[i] = {};
    lMessages[i].msg_hdr.msg_iov = &lVectors[i];
    lMessages[i].msg_hdr.msg_iovlen = 1;
    lMessages[i].msg_hdr.msg_name = &lTo;
    lMessages[i].msg_hdr.msg_namelen = sizeof(lTo);
  }
  for (ULONG lSent = 0; lSent < mTxCount;) {
    const int lCount = sendmmsg(mSocket, lMessages + lSent, mTxCount - lSent, 0);
    if (lCount <= 0) break;
    lSent += static_cast<ULONG>(lCount);
  }
  mTxCount = 0;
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
  const ULONG lBlock = lHeader.mBlockID;
  if (TbCompareBlockId(lBlock, mLastCompleted) > 0) return false;
  // The first packet of an older block, sent as such and not as a resend: the device has
  // started over (its block IDs count from 0 again after a restart), nothing late.
  if (lHeader.mPacketID == 0 && (lHeader.mFlags & FLAG_DATA_RESENT) == 0 && lBlock != mLastCompleted) {
    mHaveCompleted = false;
    return false;
  }
  return true;
}

bool TbUdpDataChannel::OpenRing() {
  if (!sRingAllowed) return false;
  const USHORT lDevicePort = static_cast<USHORT>(TB_STREAM_DEVICE_PORT_BASE + mChannel);
  if (!mRing.Open(InterfaceTowards(mDeviceAddress), ETH_P_IP,
                  TbUdpStreamFilter(mDeviceAddress, lDevicePort, GetPort()))) {
    return false;  // no right to a packet socket: the socket path
  }
  // The socket keeps the port and sends; what reaches it is read from the ring.
  const std::vector<sock_filter> lDrop = TbDropAllFilter();
  sock_fprog lProgram{static_cast<unsigned short>(lDrop.size()), const_cast<sock_filter*>(lDrop.data())};
  if (setsockopt(mSocket, SOL_SOCKET, SO_ATTACH_FILTER, &lProgram, sizeof(lProgram)) != 0) {
    mRing.Close();
    return false;
  }
  return true;
}

void TbUdpDataChannel::Deliver(const UCHAR* aPacket, ULONG aLength) {
  if (IsLateCopy(aPacket, aLength)) return;
  mReceiver.ProcessPacket(aPacket, aLength);
}

void TbUdpDataChannel::Tick() {
  mReceiver.VerifyTimeout();
  mReceiver.SendResendRequests();  // what the budget held back
  FlushRequests();
}

void TbUdpDataChannel::Poke() {
  const uint64_t lOne = 1;
  if (write(mWake, &lOne, sizeof(lOne)) < 0) {
    // Already signalled: the thread wakes anyway.
  }
}

bool TbUdpDataChannel::TakeWake() {
  uint64_t lCount = 0;
  if (read(mWake, &lCount, sizeof(lCount)) < 0) {
    // Nothing to take: another wake-up took it.
  }
  // Read after the descriptor: a close that wrote to it had said so before.
  return !mClosing;
}

int TbUdpDataChannel::WaitMs() {
  mWaitingLong = false;
  if (tbplatform::Clock::GetMode() != tbplatform::ClockMode::Real || mReceiver.HasUnsentRequests()) {
    return kTimeoutCheckMs;
  }
  const LONGLONG lNext = mReceiver.TimeToNextCheck();  // 100-ns units
  const int lWait = lNext < 0 ? kLongestWaitMs
                              : static_cast<int>(std::min<LONGLONG>((lNext + 9999) / 10000 + kTimeoutCheckMs,
                                                                    kLongestWaitMs));
  mWaitingLong = lWait > kTimeoutCheckMs;
  return lWait;
}

bool TbUdpDataChannel::SpinUntilReadable() const {
  // Bounded by tries as well as by time: a virtual clock does not move while we spin.
  const tbplatform::Nanoseconds lUntil = tbplatform::Clock::Now() + static_cast<tbplatform::Nanoseconds>(mBusyPoll) * 1000;
  for (ULONG lTry = 0; lTry < mBusyPoll && tbplatform::Clock::Now() < lUntil; ++lTry) {
    pollfd lWait = {mSocket, POLLIN, 0};
    if (poll(&lWait, 1, 0) > 0) return true;
  }
  return false;
}

void TbUdpDataChannel::Run() {
  if (mRing.IsOpen()) {
    RunRing();
  } else {
    RunSocket();
  }
}

void TbUdpDataChannel::RunRing() {
  int lWaitMs = kTimeoutCheckMs;
  for (;;) {
    const TbPacketRing::Wait lWait = mRing.WaitReady(mWake, lWaitMs);
    if (lWait == TbPacketRing::Wait::Failed) return;
    if (lWait == TbPacketRing::Wait::Woken && !TakeWake()) return;
    ServeRing(lWait == TbPacketRing::Wait::Ready, &lWaitMs);
    if (mRetireWanted != mRing.GetRetireMs() && mRetireVotes >= kRetireVotes &&
        std::chrono::steady_clock::now() - mRetireChanged >= std::chrono::milliseconds(kRetireSettleMs)) {
      if (!SwitchRing(mRetireWanted, &lWaitMs)) return;
    }
  }
}

void TbUdpDataChannel::ServeRing(bool aReady, int* aWaitMs) {
  bool lHeld = false;
  {
    const Section lSection(*this);
    if (aReady) {
      // The filter took only this channel's stream from the device. A block can hold more
      // frames than there are receives (small frames, several a retire time): once every
      // receive completed in this pass, the next packet waits in the ring for the caller to
      // queue the next receive, instead of being dropped for want of one.
      mRing.Drain([this, &lHeld](const std::uint8_t* aFrame, std::size_t aLength) {
        ULONG lLength = 0;
        const UCHAR* lPayload = TbUdpFramePayload(aFrame, aLength, &lLength);
        if (lPayload == nullptr) return true;
        if (mCompletedCount > 0 && !mReceiver.IsRequestPending()) {
          lHeld = true;
          return false;
        }
        NoteTiming(lPayload, lLength);
        Deliver(lPayload, lLength);
        return true;
      });
    }
    Tick();
    *aWaitMs = WaitMs();
  }
  // The results are signalled: wait a little for a receive (a caller that stopped asking gets
  // its packets dropped after that, as before).
  if (lHeld) {
    std::unique_lock<std::mutex> lHold(mLock);
    mPushed.wait_for(lHold, std::chrono::milliseconds(kHoldForReceiveMs), [this] { return mReceiver.IsRequestPending(); });
    *aWaitMs = WaitMs();  // the receive queued meanwhile has its deadlines
  }
}

// The time the device takes to send one image, from the kernel's stamps of its first and last
// packets, chooses how long the ring's blocks may wait before they are handed over: about one
// image. A stream at a camera's pace then wakes the thread about once an image, or once a
// block where an image fills more than one, and not once every few milliseconds; small or
// single images are handed over soon after they are whole.
void TbUdpDataChannel::NoteTiming(const UCHAR* aPacket, ULONG aLength) {
  Hdr_Data lHeader;
  if (!TbReadDataHeader(aPacket, aLength, lHeader)) return;
  if ((lHeader.mFlags & FLAG_DATA_RESENT) != 0) {
    mImageResent = true;
    return;
  }
  const std::uint64_t lAt = mRing.VisitedAtNs();
  if (lHeader.mPacketID == 0) {
    mImageOpen = true;
    mImageBlock = lHeader.mBlockID;
    mImageStart = lAt;
    mImageBytes = aLength;
    return;
  }
  mImageBytes += aLength;
  if ((lHeader.mFlags & FLAG_DATA_LAST) == 0 || !mImageOpen || lHeader.mBlockID != mImageBlock) return;
  mImageOpen = false;
  const std::uint64_t lTookMs = lAt > mImageStart ? (lAt - mImageStart + 999999) / 1000000 : 0;
  // The time in force stays while an image takes between half of it and twice it: images that
  // take about a boundary's time do not swing the ring between two times.
  unsigned lRetire = mRing.GetRetireMs();
  if (lTookMs > 2u * lRetire || 2u * lTookMs < lRetire) {
    lRetire = kShortestRetireMs;
    while (lRetire < lTookMs && lRetire < kLongestRetireMs) lRetire *= 2;
  }
  if (lAt <= mImageStart || mImageBytes * 1000000000ull / (lAt - mImageStart) > kRetireChangeBytesPerSecond) {
    lRetire = mRing.GetRetireMs();
  }
  // An image that needed resends waits for each answer as long as a block does: a stream that
  // loses packets keeps the shortest time.
  if (mImageResent) lRetire = kShortestRetireMs;
  mImageResent = false;
  // Several images in a row must agree before the ring is changed: one image held back by
  // the sender's machine does not change it.
  if (lRetire != mRetireWanted) {
    mRetireWanted = lRetire;
    mRetireVotes = 0;
  }
  ++mRetireVotes;
}

bool TbUdpDataChannel::SwitchRing(unsigned aRetireMs, int* aWaitMs) {
  mRetireChanged = std::chrono::steady_clock::now();
  TbPacketRing lNext;
  // The new ring takes the stream before the old one stops: a packet may come through both
  // (the receiver takes such a copy as a duplicate), none through neither.
  if (!mRing.OpenLike(lNext, aRetireMs) || !mRing.StopIntake()) {
    mRetireWanted = mRing.GetRetireMs();
    return true;
  }
  // What the old ring holds comes first: its last block goes by its retire time.
  const auto lUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(mRing.GetRetireMs() + kTimeoutCheckMs);
  for (auto lNow = std::chrono::steady_clock::now(); lNow < lUntil; lNow = std::chrono::steady_clock::now()) {
    const int lLeft = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(lUntil - lNow).count());
    const TbPacketRing::Wait lWait = mRing.WaitReady(mWake, std::min(lLeft, *aWaitMs));
    if (lWait == TbPacketRing::Wait::Failed) break;
    if (lWait == TbPacketRing::Wait::Woken && !TakeWake()) return false;
    ServeRing(lWait == TbPacketRing::Wait::Ready, aWaitMs);
  }
  {
    const std::lock_guard<std::mutex> lGuard(mLock);
    mRing.Swap(lNext);
    mRingDrops += lNext.TakeDrops();  // the old ring's, before it closes
  }
  return true;  // the old ring closes with lNext
}

void TbUdpDataChannel::RunSocket() {
  std::vector<UCHAR> lBuffers(static_cast<size_t>(kBatch) * kDatagramSize);
  mmsghdr lMessages[kBatch];
  iovec lVectors[kBatch];
  sockaddr_in lSources[kBatch];
  const USHORT lDevicePort = static_cast<USHORT>(TB_STREAM_DEVICE_PORT_BASE + mChannel);
  bool lReadable = false;  // the busy poll found datagrams: look without waiting
  int lWaitMs = kTimeoutCheckMs;
  for (;;) {
    pollfd lWaits[2] = {{mSocket, POLLIN, 0}, {mWake, POLLIN, 0}};
    const int lReady = poll(lWaits, 2, lReadable ? 0 : lWaitMs);
    if (lReady < 0 && errno != EINTR) return;
    if (lWaits[1].revents != 0 && !TakeWake()) return;
    // Read until the socket is empty: a wake-up per batch, not per packet or two.
    int lCount = kBatch;
    while (lReady > 0 && (lWaits[0].revents & POLLIN) != 0 && lCount == kBatch) {
      for (int i = 0; i < kBatch; ++i) {
        lVectors[i] = {lBuffers.data() + static_cast<size_t>(i) * kDatagramSize, kDatagramSize};
        lMessages[i] = {};
        lMessages[i].msg_hdr.msg_iov = &lVectors[i];
        lMessages[i].msg_hdr.msg_iovlen = 1;
        lMessages[i].msg_hdr.msg_name = &lSources[i];
        lMessages[i].msg_hdr.msg_namelen = sizeof(lSources[i]);
      }
      lCount = recvmmsg(mSocket, lMessages, kBatch, MSG_DONTWAIT, nullptr);
      const Section lSection(*this);
      for (int i = 0; i < lCount; ++i) {
        // Only the device's stream of this channel.
        if (lSources[i].sin_addr.s_addr != mDeviceAddress ||
            ntohs(lSources[i].sin_port) != lDevicePort ||
            (lMessages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0) {
          continue;
        }
        Deliver(static_cast<const UCHAR*>(lVectors[i].iov_base), lMessages[i].msg_len);
      }
      Tick();
    }
    {
      const Section lSection(*this);
      Tick();
      lWaitMs = WaitMs();
    }
    lReadable = mBusyPoll > 0 && SpinUntilReadable();
  }
}
