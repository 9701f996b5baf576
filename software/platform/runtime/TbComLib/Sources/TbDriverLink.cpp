/*
 * Runs a device's command and interrupt link over one driver handle. Open connects, sets the
 * time-outs, acknowledges the reset, starts the interrupt thread and then subscribes, in that
 * order. Command sends a request and matches the answer by type and ID, while the thread takes
 * interrupt packets, acknowledges them and calls the handler. mCommandLock serialises commands and
 * guards the ID counter; mSubscribeLock covers the subscription state that the thread and
 * Subscribe share.
 */
#include "TbDriverLink.h"

#include "TbCommandHeader.h"
#include "TbDriverConnection.h"
#include "TbDriverDataChannel.h"
#include "TbDriverStatus.h"
#include "Win32Clock.h"
#include "Win32Error.h"

using tbplatform::Clock;

namespace {
// Larger than any answer the device sends.
constexpr ULONG kAnswerCapacity = 16384;
// Late answers taken out while one command waits for its own.
constexpr int kMaximumLateAnswers = 64;
}  // namespace

TbDriverLink::TbDriverLink() = default;

TbDriverLink::~TbDriverLink() { Close(); }

ULONG TbDriverLink::Open(const TbLinkSettings& aSettings, InterruptHandler aHandler,
                         const TbErrorInterface& aError) {
  if (IsOpen()) {
    return aError.SetErrorInfo("The link is already open", TB_RESULT_STATE_ERROR, __FILE__,
                               __LINE__, 0);
  }
  mSettings = aSettings;
  // Stored before the thread starts, since the thread reads the handler without a lock.
  mHandler = std::move(aHandler);
  ULONG lResult = TbOpenDriverConnection(mDriver, false, aSettings, aError);
  if (lResult != TB_RESULT_OK) return lResult;
  const IoctlSetTimeoutInput lTimeouts = {
      TbTimeoutWord(0, aSettings.mAnswerTimeout), IOCTL_TIMEOUT_UNCHANGED, IOCTL_TIMEOUT_UNCHANGED,
      IOCTL_TIMEOUT_UNCHANGED, TbTimeoutWord(4, INTERRUPT_WAIT_MS)};
  lResult = TbSetDriverTimeouts(mDriver, lTimeouts, aError);
  // A new connection stands in the device's reset until the reset is acknowledged.
  if (lResult == TB_RESULT_OK) {
    lResult = TbDriverRequest(mDriver, IOCTL_RESET_ACK, nullptr, 0, nullptr, 0, nullptr, aError,
                              "Cannot acknowledge the device's reset");
  }
  if (lResult != TB_RESULT_OK) {
    mDriver.Close();
    return lResult;
  }
  // Cleared while no interrupt thread exists, so a subscription from an earlier connection cannot
  // count for this one.
  mInterrupts.Clear();
  mSubscribed = false;
  mStopping = false;
  mInterruptThread = std::thread([this] { InterruptThread(); });
  // Needs the running thread, which is what receives the acknowledgement and sets mSubscribed.
  lResult = Subscribe(aError);
  // From here on the thread uses the driver, so the full Close is needed, not just the handle's.
  if (lResult != TB_RESULT_OK) Close();
  return lResult;
}

// The thread is joined before the handle closes because it still issues requests on it, which can
// take up to one interrupt wait. The interrupt handler must not call this, as it runs on the
// thread being joined.
void TbDriverLink::Close() {
  mStopping = true;
  if (mInterruptThread.joinable()) mInterruptThread.join();
  mDriver.Close();
}

bool TbDriverLink::IsOpen() const { return mDriver.IsOpen(); }

void TbDriverLink::SetTimeouts(ULONG aAnswerTimeout, ULONG aRetryCount) {
  std::lock_guard<std::mutex> lGuard(mCommandLock);
  mSettings.mAnswerTimeout = aAnswerTimeout;
  mSettings.mRetryCount = aRetryCount;
  if (!IsOpen()) return;
  // Only the answer time-out goes to the driver; the retry count is applied on this side, by
  // Command.
  const IoctlSetTimeoutInput lTimeouts = {TbTimeoutWord(0, aAnswerTimeout), IOCTL_TIMEOUT_UNCHANGED,
                                          IOCTL_TIMEOUT_UNCHANGED, IOCTL_TIMEOUT_UNCHANGED,
                                          IOCTL_TIMEOUT_UNCHANGED};
  TbErrorInterface lIgnored;
  TbSetDriverTimeouts(mDriver, lTimeouts, lIgnored);
}

ULONG TbDriverLink::Command(std::vector<UCHAR>& aRequest, std::vector<UCHAR>& aAnswer,
                            const TbErrorInterface& aError, ULONG aAttempts) {
  if (!IsOpen()) {
    return aError.SetErrorInfo("Device is not connected", TB_RESULT_NOT_CONNECTED, __FILE__,
                               __LINE__, 0);
  }
  if (aRequest.size() < Hdr_Command::SIZE) {
    return aError.SetErrorInfo("Invalid command", TB_RESULT_INTERNAL_ERROR, __FILE__, __LINE__, 0);
  }
  std::lock_guard<std::mutex> lCommand(mCommandLock);
  // A retry count of 2 gives three attempts, while a non-zero aAttempts is the total itself.
  const ULONG lAttempts = aAttempts != 0 ? aAttempts : mSettings.mRetryCount + 1;
  // All attempts share this ID, so a late answer to the first one still satisfies the second. It
  // is written into the caller's request buffer.
  const USHORT lID = ++mRequestID;
  TbPutLE16(aRequest.data() + Hdr_Command::OFFSET_REQUEST_ID, lID);
  const UCHAR lType = aRequest[Hdr_Command::OFFSET_TYPE];
  std::vector<UCHAR> lAnswer(kAnswerCapacity);
  for (ULONG lAttempt = 0; lAttempt < lAttempts; ++lAttempt) {
    // The first request sends and takes the next answer; the others only take answers.
    const UCHAR* lInput = aRequest.data();
    ULONG lInputSize = static_cast<ULONG>(aRequest.size());
    // One send and up to 64 further takes make at most 65 requests per attempt.
    for (int lTaken = 0; lTaken <= kMaximumLateAnswers; ++lTaken) {
      ULONG lBytes = 0;
      if (!mDriver.IoControl(IOCTL_PACKET, lInput, lInputSize, lAnswer.data(),
                             static_cast<ULONG>(lAnswer.size()), &lBytes, nullptr, 0, false)) {
        const ULONG lStatus = GetLastError();
        // Only a time-out leads to another attempt; any other status ends the command at once.
        if (lStatus == TB_STATUS_TIMEOUT) break;  // the next attempt
        TbString lText("Cannot send to the device => ");
        const ULONG lCode = TbDriverResult(lStatus, lText);
        return aError.SetErrorInfo(lText.c_str_ascii(), lCode, __FILE__, __LINE__, lStatus);
      }
      // With no input the next request only takes an answer, so skipping a late one does not send
      // the command again.
      lInput = nullptr;
      lInputSize = 0;
      Hdr_Command lHeader;
      if (TbReadCommandHeader(lAnswer.data(), lBytes, lHeader) && lHeader.mType == lType &&
          lHeader.mRequestID == lID) {
        aAnswer.assign(lAnswer.begin(), lAnswer.begin() + lBytes);
        return TB_RESULT_OK;
      }
    }
  }
  return aError.SetErrorInfo("The device did not answer", TB_RESULT_TIMEOUT, __FILE__, __LINE__,
                             0);
}

// The group reaches the driver only with the connect request, so changing it closes and reopens
// the whole link, with a new subscription. Like Close, it must not be called from the interrupt
// handler.
ULONG TbDriverLink::ReceiveGroup(USHORT aGroup, const TbErrorInterface& aError) {
  if (aGroup == mSettings.mGroup) return TB_RESULT_OK;
  TbLinkSettings lSettings = mSettings;
  lSettings.mGroup = aGroup;
  InterruptHandler lHandler = mHandler;
  Close();
  return Open(lSettings, std::move(lHandler), aError);
}

std::unique_ptr<TbDataChannel> TbDriverLink::OpenDataChannel(ULONG aChannel, USHORT, USHORT,
                                                             const TbErrorInterface& aError) {
  // The channel works on this link's driver handle, so it has to be destroyed before the link.
  auto lChannel = std::make_unique<TbDriverDataChannel>(mDriver, aChannel, true);
  if (lChannel->Open(aError) != TB_RESULT_OK) return nullptr;
  return lChannel;
}

void TbDriverLink::InterruptThread() {
  UCHAR lPacket[64];
  while (!mStopping) {
    ULONG lBytes = 0;
    // Ends after the interrupt wait with nothing when no interrupt came.
    if (!mDriver.IoControl(IOCTL_PACKET_IRQ, nullptr, 0, lPacket, sizeof(lPacket), &lBytes,
                           nullptr, 0, false)) {
      // The connection failed (a link down): try again after one wait.
      Clock::SleepFor(INTERRUPT_WAIT_MS * tbplatform::kMillisecond);
      // Goes back to the loop condition, so a Close is noticed even while the connection keeps
      // failing.
      continue;
    }
    if (lBytes == 0) continue;
    tbprotocol::InterruptPacket lInterrupt;
    UCHAR lAck[TB_IRQ_INTERRUPT_SIZE];
    ULONG lAckSize = 0;
    bool lNew = false;
    switch (mInterrupts.Take(lPacket, lBytes, lInterrupt, lAck, lAckSize, lNew)) {
      case TbInterruptStream::Kind::ACKNOWLEDGEMENT: {
        std::lock_guard<std::mutex> lGuard(mSubscribeLock);
        // The ID check keeps an acknowledgement of an earlier subscription from completing the
        // current one.
        if (lInterrupt.mRequestID == mSubscribeID) mSubscribed = true;
        mSubscribeDone.notify_all();
        break;
      }
      case TbInterruptStream::Kind::INTERRUPT:
        // Acknowledged before the handler runs, so a slow handler does not delay it. A repeated
        // interrupt is acknowledged again, but lNew keeps it from the handler.
        mDriver.IoControl(IOCTL_PACKET_IRQ, lAck, lAckSize, nullptr, 0, nullptr, nullptr, 0,
                          false);
        if (lNew && mHandler) mHandler(lInterrupt.mSource, lInterrupt.mStatus, lInterrupt.mTime);
        break;
      case TbInterruptStream::Kind::IGNORED:
        break;
    }
  }
}

ULONG TbDriverLink::Subscribe(const TbErrorInterface& aError) {
  std::lock_guard<std::mutex> lCommand(mCommandLock);
  USHORT lID = 0;
  {
    std::lock_guard<std::mutex> lGuard(mSubscribeLock);
    // The ID comes from the counter Command uses, hence mCommandLock, and is stored under
    // mSubscribeLock because the interrupt thread compares against it.
    lID = mSubscribeID = ++mRequestID;
  }
  UCHAR lBytes[TB_IRQ_INTERRUPT_SIZE];
  const ULONG lSize = TbInterruptStream::WriteSubscription(lID, lBytes);
  return TbInterruptStream::AwaitSubscription(
      mSettings.mRetryCount + 1, mSettings.mAnswerTimeout,
      [&] {
        // Each call sends the same bytes with the same ID, so an acknowledgement of any of them
        // matches mSubscribeID.
        return TbDriverRequest(mDriver, IOCTL_PACKET_IRQ, lBytes, lSize, nullptr, 0, nullptr, aError,
                               "Cannot send to the device");
      },
      mSubscribeLock, mSubscribeDone, mSubscribed, aError);
}
