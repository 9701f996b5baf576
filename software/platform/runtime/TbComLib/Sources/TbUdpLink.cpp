/*
 * Exchanges commands and interrupts with one device over two UDP sockets, each read by its own
 * thread. A caller sends a request and sleeps on a condition variable; the command thread queues
 * what arrives, and the caller picks out the answer by type and request ID. Subscribing works the
 * same way through the interrupt thread, which sets a flag. mCommandLock keeps requests one at a
 * time and guards the time-outs, while mAnswerLock guards what the threads hand over; where both
 * are needed, mCommandLock is taken first. Closing wakes and joins both threads before the
 * descriptors go.
 */
#include "TbUdpLink.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "TbCommandHeader.h"
#include "TbDeviceProtocol.h"
#include "TbUdpDataChannel.h"
#include "Win32Clock.h"

using tbplatform::Clock;

namespace {

constexpr size_t kMaximumQueuedAnswers = 64;
constexpr ULONG kMaximumDatagram = 65536;

// Port 0 lets the system pick a free port, which LocalPort can then read back. Gives -1 on
// failure, with no descriptor left open.
int BoundSocket(USHORT aPort) {
  const int lSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (lSocket < 0) return -1;
  sockaddr_in lAddress{};
  lAddress.sin_family = AF_INET;
  lAddress.sin_addr.s_addr = htonl(INADDR_ANY);
  lAddress.sin_port = htons(aPort);
  if (bind(lSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress)) != 0) {
    close(lSocket);
    return -1;
  }
  return lSocket;
}

USHORT LocalPort(int aSocket) {
  sockaddr_in lAddress{};
  socklen_t lLength = sizeof(lAddress);
  if (aSocket < 0 || getsockname(aSocket, reinterpret_cast<sockaddr*>(&lAddress), &lLength) != 0) {
    return 0;
  }
  return ntohs(lAddress.sin_port);
}

}  // namespace

TbUdpLink::TbUdpLink() = default;

TbUdpLink::~TbUdpLink() { Close(); }

ULONG TbUdpLink::Open(const TbLinkSettings& aSettings, InterruptHandler aHandler,
                      const TbErrorInterface& aError) {
  if (IsOpen()) return aError.SetErrorInfo("The link is already open", TB_RESULT_STATE_ERROR,
                                           __FILE__, __LINE__, 0);
  mSettings = aSettings;
  mHandler = std::move(aHandler);
  mCommandSocket = BoundSocket(aSettings.mCommandPort);
  // Saved at once, since the next system call may overwrite errno.
  const ULONG lCommandError = static_cast<ULONG>(errno);
  mInterruptSocket = mCommandSocket >= 0 ? BoundSocket(aSettings.mInterruptPort) : -1;
  const ULONG lInterruptError = static_cast<ULONG>(errno);
  mWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (mCommandSocket < 0 || mInterruptSocket < 0 || mWake < 0) {
    const ULONG lError = mCommandSocket < 0 ? lCommandError : lInterruptError;
    Close();
    return aError.SetErrorInfo("Cannot open the PC's ports for the device",
                               TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, lError);
  }
  // Left-overs of an earlier connection go before the threads start, so no lock is needed yet.
  mAnswers.clear();
  mInterrupts.Clear();
  mSubscribed = false;
  mCommandThread = std::thread([this] { CommandThread(); });
  mInterruptThread = std::thread([this] { InterruptThread(); });
  // Comes after the thread start because the interrupt thread receives the acknowledgement this
  // waits for. If it fails, Close also ends the threads already running.
  const ULONG lResult = Subscribe(aError);
  if (lResult != TB_RESULT_OK) Close();
  return lResult;
}

// Can be called repeatedly, and after a partly failed Open: threads that never started are not
// joinable and descriptors of -1 are skipped. Must not run on the interrupt thread, so not from
// the handler, because a thread cannot join itself.
void TbUdpLink::Close() {
  // Nothing reads the eventfd, so a single write keeps it readable and ends the waits of both
  // threads.
  if (mWake >= 0) {
    const uint64_t lOne = 1;
    if (write(mWake, &lOne, sizeof(lOne)) < 0) {
      // The threads then end with their sockets below.
    }
  }
  // Joined before the descriptors are closed; otherwise a thread could still be polling a number
  // the system has given to something else.
  if (mCommandThread.joinable()) mCommandThread.join();
  if (mInterruptThread.joinable()) mInterruptThread.join();
  for (int* lSocket : {&mCommandSocket, &mInterruptSocket, &mWake}) {
    if (*lSocket >= 0) close(*lSocket);
    *lSocket = -1;
  }
}

bool TbUdpLink::IsOpen() const { return mCommandSocket >= 0; }

void TbUdpLink::SetTimeouts(ULONG aAnswerTimeout, ULONG aRetryCount) {
  // Command holds this lock through all its attempts, so new values wait for a running command and
  // apply from the next one.
  std::lock_guard<std::mutex> lGuard(mCommandLock);
  mSettings.mAnswerTimeout = aAnswerTimeout;
  mSettings.mRetryCount = aRetryCount;
}

USHORT TbUdpLink::GetCommandPort() const { return LocalPort(mCommandSocket); }
USHORT TbUdpLink::GetInterruptPort() const { return LocalPort(mInterruptSocket); }

bool TbUdpLink::Receive(int aSocket, std::vector<UCHAR>& aPacket, sockaddr_in& aFrom) {
  for (;;) {
    pollfd lWaits[2] = {{aSocket, POLLIN, 0}, {mWake, POLLIN, 0}};
    if (poll(lWaits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Checked before the datagram, so steady traffic cannot hold up Close.
    if (lWaits[1].revents != 0) return false;
    if ((lWaits[0].revents & POLLIN) == 0) continue;
    // Grown again on each pass because the last datagram shrank it. 65536 is above the largest UDP
    // datagram, so nothing is cut off.
    aPacket.resize(kMaximumDatagram);
    socklen_t lLength = sizeof(aFrom);
    const ssize_t lSize = recvfrom(aSocket, aPacket.data(), aPacket.size(), 0,
                                   reinterpret_cast<sockaddr*>(&aFrom), &lLength);
    if (lSize < 0) continue;
    aPacket.resize(static_cast<size_t>(lSize));
    // Only the device may talk to us.
    if (aFrom.sin_addr.s_addr != mSettings.mDeviceAddress) continue;
    return true;
  }
}

// True means that the local stack took the whole datagram, not that the device received it.
bool TbUdpLink::SendTo(int aSocket, const UCHAR* aData, ULONG aSize, USHORT aDevicePort) {
  sockaddr_in lTo{};
  lTo.sin_family = AF_INET;
  lTo.sin_addr.s_addr = mSettings.mDeviceAddress;
  lTo.sin_port = htons(aDevicePort);
  return sendto(aSocket, aData, aSize, 0, reinterpret_cast<sockaddr*>(&lTo), sizeof(lTo)) ==
         static_cast<ssize_t>(aSize);
}

void TbUdpLink::CommandThread() {
  std::vector<UCHAR> lPacket;
  sockaddr_in lFrom{};
  while (Receive(mCommandSocket, lPacket, lFrom)) {
    if (ntohs(lFrom.sin_port) != TB_ENGINE_CMD_PORT || lPacket.size() < Hdr_Command::SIZE) {
      continue;
    }
    std::lock_guard<std::mutex> lGuard(mAnswerLock);
    // At 64 queued answers the oldest makes room, as the newest is likelier to be the one awaited.
    if (mAnswers.size() >= kMaximumQueuedAnswers) mAnswers.pop_front();
    mAnswers.push_back(lPacket);
    mAnswerReady.notify_all();
  }
}

void TbUdpLink::InterruptThread() {
  std::vector<UCHAR> lPacket;
  sockaddr_in lFrom{};
  while (Receive(mInterruptSocket, lPacket, lFrom)) {
    if (ntohs(lFrom.sin_port) != TB_ENGINE_IRQ_PORT) continue;
    tbprotocol::InterruptPacket lInterrupt;
    UCHAR lAck[TB_IRQ_INTERRUPT_SIZE];
    ULONG lAckSize = 0;
    bool lNew = false;
    switch (mInterrupts.Take(lPacket.data(), static_cast<ULONG>(lPacket.size()), lInterrupt, lAck,
                             lAckSize, lNew)) {
      case TbInterruptStream::Kind::ACKNOWLEDGEMENT: {
        // Setting the flag under the lock keeps the wake-up from falling between the waiter's
        // check and its sleep.
        std::lock_guard<std::mutex> lGuard(mAnswerLock);
        if (lInterrupt.mRequestID == mSubscribeID) mSubscribed = true;
        mAnswerReady.notify_all();
        break;
      }
      case TbInterruptStream::Kind::INTERRUPT:
        // Copies are acknowledged too, since the device may have missed the earlier
        // acknowledgement; only the handler call depends on lNew.
        SendTo(mInterruptSocket, lAck, lAckSize, TB_ENGINE_IRQ_PORT);
        // No link lock is held here, so the handler may issue a command: its answer arrives on the
        // other thread.
        if (lNew && mHandler) mHandler(lInterrupt.mSource, lInterrupt.mStatus, lInterrupt.mTime);
        break;
      case TbInterruptStream::Kind::IGNORED:
        break;
    }
  }
}

ULONG TbUdpLink::Subscribe(const TbErrorInterface& aError) {
  std::lock_guard<std::mutex> lCommand(mCommandLock);
  USHORT lID = 0;
  {
    std::lock_guard<std::mutex> lGuard(mAnswerLock);
    // The ID is set before the subscription is sent, so the interrupt thread can match even an
    // immediate acknowledgement.
    lID = mSubscribeID = ++mRequestID;
  }
  UCHAR lBytes[TB_IRQ_INTERRUPT_SIZE];
  const ULONG lSize = TbInterruptStream::WriteSubscription(lID, lBytes);
  return TbInterruptStream::AwaitSubscription(
      mSettings.mRetryCount + 1, mSettings.mAnswerTimeout,
      [&] {
        if (SendTo(mInterruptSocket, lBytes, lSize, TB_ENGINE_IRQ_PORT)) return TB_RESULT_OK;
        return aError.SetErrorInfo("Cannot send to the device", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__,
                                   static_cast<ULONG>(errno));
      },
      mAnswerLock, mAnswerReady, mSubscribed, aError);
}

// Writes the request ID into aRequest, so the caller's buffer changes. aAnswer is replaced only on
// success and then holds the whole packet, header included.
ULONG TbUdpLink::Command(std::vector<UCHAR>& aRequest, std::vector<UCHAR>& aAnswer,
                         const TbErrorInterface& aError, ULONG aAttempts) {
  if (!IsOpen()) {
    return aError.SetErrorInfo("Device is not connected", TB_RESULT_NOT_CONNECTED, __FILE__,
                               __LINE__, 0);
  }
  if (aRequest.size() < Hdr_Command::SIZE) {
    return aError.SetErrorInfo("Invalid command", TB_RESULT_INTERNAL_ERROR, __FILE__, __LINE__, 0);
  }
  std::lock_guard<std::mutex> lCommand(mCommandLock);
  // The retry count excludes the first send: a count of 3 gives 4 sends, and with a 200 ms
  // time-out a silent device fails after about 800 ms.
  const ULONG lAttempts = aAttempts != 0 ? aAttempts : mSettings.mRetryCount + 1;
  USHORT lID = 0;
  {
    std::lock_guard<std::mutex> lGuard(mAnswerLock);
    lID = ++mRequestID;
    mAnswers.clear();  // late answers of earlier commands
  }
  // One ID serves all attempts, so a late answer to the first send still satisfies a later one.
  TbPutLE16(aRequest.data() + Hdr_Command::OFFSET_REQUEST_ID, lID);
  const UCHAR lType = aRequest[Hdr_Command::OFFSET_TYPE];
  for (ULONG lAttempt = 0; lAttempt < lAttempts; ++lAttempt) {
    if (!SendTo(mCommandSocket, aRequest.data(), static_cast<ULONG>(aRequest.size()),
                TB_ENGINE_CMD_PORT)) {
      return aError.SetErrorInfo("Cannot send to the device", TB_RESULT_NETWORK_ERROR, __FILE__,
                                 __LINE__, static_cast<ULONG>(errno));
    }
    std::unique_lock<std::mutex> lLock(mAnswerLock);
    bool lFound = false;
    Clock::WaitUntil(mAnswerReady, lLock, Clock::DeadlineAfterMs(mSettings.mAnswerTimeout),
                     [&] {
                       // Empties the queue up to the match, discarding answers with another type
                       // or ID. The predicate runs with mAnswerLock held, so the command thread
                       // cannot add to the queue meanwhile.
                       while (!mAnswers.empty()) {
                         std::vector<UCHAR>& lFront = mAnswers.front();
                         Hdr_Command lHeader;
                         if (TbReadCommandHeader(lFront.data(), static_cast<ULONG>(lFront.size()),
                                                 lHeader) &&
                             lHeader.mType == lType && lHeader.mRequestID == lID) {
                           aAnswer = std::move(lFront);
                           mAnswers.pop_front();
                           lFound = true;
                           return true;
                         }
                         mAnswers.pop_front();
                       }
                       return false;
                     });
    if (lFound) return TB_RESULT_OK;
  }
  return aError.SetErrorInfo("The device did not answer", TB_RESULT_TIMEOUT, __FILE__, __LINE__,
                             0);
}

std::unique_ptr<TbDataChannel> TbUdpLink::OpenDataChannel(ULONG aChannel, USHORT aPort, USHORT aGroup,
                                                          const TbErrorInterface& aError) {
  auto lChannel = std::make_unique<TbUdpDataChannel>(aChannel, mSettings.mDeviceAddress);
  // Only whether aGroup is nonzero reaches the channel, not the group itself. On failure the
  // channel is destroyed here and the caller gets null.
  if (lChannel->Open(aPort, aError, aGroup != 0) != TB_RESULT_OK) return nullptr;
  return lChannel;
}
