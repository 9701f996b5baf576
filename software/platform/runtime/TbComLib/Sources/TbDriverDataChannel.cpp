/*
 * Queues overlapped reads on one driver channel and reports each completion through the caller's
 * result event. Receive picks one of three request forms by the setting and by where the memory
 * lies, starts the read and appends it to mPending. The thread started by Open takes the front
 * request, waits for the driver, lets Finish copy and signal, and then removes it. mLock guards
 * the queue and the stop flag shared by the two sides. Close aborts first and then joins the
 * thread, which leaves only when the queue is empty.
 */
#include "TbDriverDataChannel.h"

#include <cstdint>
#include <cstring>

#include "TbCommandHeader.h"
#include "TbDriverConnection.h"
#include "TbResultEvent.h"
#include "TbSharedMemory.h"
#include "TbStreamRecords.h"
#include "Win32Error.h"
#include "Win32Memory.h"
#include "Win32Sync.h"

namespace {

// The 32-bit user address of a range that lies wholly below 4 GiB, or 0.
ULONG LowAddress(const void* aMemory, ULONG aSize) {
  const auto lStart = reinterpret_cast<std::uintptr_t>(aMemory);
  // In a 64-bit process a start of 0xFFFFF000 with 0x1000 bytes ends exactly at 4 GiB and passes,
  // while one byte more gives 0. The last test catches a sum that wraps around.
  if (lStart == 0 || lStart + aSize > 0x100000000ull || lStart + aSize < lStart) return 0;
  return static_cast<ULONG>(lStart);
}

}  // namespace

// The driver is held by reference and used by the completion thread, so it must outlive this
// channel.
TbDriverDataChannel::TbDriverDataChannel(LinkDrv& aDriver, ULONG aChannel, bool aLockedForm)
    : mDriver(aDriver), mChannel(aChannel), mLockedForm(aLockedForm) {}

// The thread must be joined before the members go, as destroying a joinable std::thread ends the
// process.
TbDriverDataChannel::~TbDriverDataChannel() { Close(); }

ULONG TbDriverDataChannel::Open(const TbErrorInterface& aError) {
  if (!mDriver.IsOpen()) {
    return aError.SetErrorInfo("Device is not connected", TB_RESULT_NOT_CONNECTED, __FILE__,
                               __LINE__, 0);
  }
  if (!mLockedForm) MakeFilterChannel();
  mStopping = false;
  mThread = std::thread([this] { Run(); });
  return TB_RESULT_OK;
}

void TbDriverDataChannel::MakeFilterChannel() {
  // The filter sends to a channel's data port only once a read was made on the channel: one
  // read, aborted at once, makes it, so a stream can be started before the first grab's read.
  std::vector<UCHAR> lBlock(DRIVER_SHARED_MEMORY_SIZE + 1, 0);
  IoctlReadDataInput lRecord{};
  lRecord.mChannel = mChannel;
  OVERLAPPED lOverlapped{};
  lOverlapped.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (lOverlapped.hEvent == nullptr) return;
  // The record, block and OVERLAPPED are locals the driver may still write to, so an accepted read
  // has to complete before this method returns.
  if (mDriver.IoControlOverlapped(IOCTL_READ_DATA, &lRecord, sizeof(lRecord), lBlock.data(),
                                  static_cast<ULONG>(lBlock.size()), nullptr, &lOverlapped, false)) {
    Abort();
    WaitForSingleObject(lOverlapped.hEvent, INFINITE);  // the filter completes what it took
  }
  CloseHandle(lOverlapped.hEvent);
}

void TbDriverDataChannel::Close() {
  // Makes a second Close, or one without a successful Open, do nothing.
  if (!mThread.joinable()) return;
  // Aborting first makes the pending reads complete, so the join need not sit through their
  // time-outs.
  Abort();
  {
    std::lock_guard<std::mutex> lGuard(mLock);
    // Set under the lock so that the thread cannot miss the wake-up between testing its condition
    // and going to sleep.
    mStopping = true;
  }
  mChanged.notify_all();
  mThread.join();
}

void TbDriverDataChannel::SetTimeouts(ULONG aFirstPacket, ULONG aPacket, ULONG aRequest) {
  // The driver keeps them per connection: every channel of the device gets the same.
  const IoctlSetTimeoutInput lTimeouts = {IOCTL_TIMEOUT_UNCHANGED, TbTimeoutWord(1, aFirstPacket),
                                          TbTimeoutWord(2, aPacket), TbTimeoutWord(3, aRequest),
                                          IOCTL_TIMEOUT_UNCHANGED};
  TbErrorInterface lIgnored;
  TbSetDriverTimeouts(mDriver, lTimeouts, lIgnored);
}

ULONG TbDriverDataChannel::Receive(void* aBuffer, ULONG aSize, TbSharedMemory& aStatus,
                                   TbResultEvent& aEvent, const TbErrorInterface& aError,
                                   const DataReceiverSetting* aSetting) {
  // The upper limit keeps status block plus image within 32 bits, as the staging size is passed to
  // the driver as a ULONG.
  if (aBuffer == nullptr || aSize == 0 || !aStatus.IsValid() ||
      aSize > 0xFFFFFFFFu - DRIVER_SHARED_MEMORY_SIZE) {
    return aError.SetErrorInfo("Invalid receive buffer", TB_RESULT_INVALID_ARGUMENT, __FILE__,
                               __LINE__, 0);
  }
  // The request keeps plain pointers to the caller's event, status block and buffer, so these must
  // stay valid until the event is signalled. It lives on the heap because the driver holds the
  // address of its OVERLAPPED, which must not move when the queue takes ownership.
  auto lRequest = std::make_unique<Request>();
  lRequest->mEvent = &aEvent;
  lRequest->mStatus = &aStatus;
  lRequest->mBuffer = static_cast<UCHAR*>(aBuffer);
  lRequest->mSize = aSize;
  lRequest->mOverlapped.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (lRequest->mOverlapped.hEvent == nullptr) {
    return aError.SetErrorInfo("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__,
                               __LINE__, GetLastError());
  }
  IoctlReadDataInput& lRecord = lRequest->mRecord;
  lRecord.mChannel = mChannel;
  ULONG lStatusAddress = LowAddress(aStatus.GetInternal(), DRIVER_SHARED_MEMORY_SIZE);
  ULONG lImageAddress = LowAddress(aBuffer, aSize);
  // Both ranges must be reachable, as the forms that pass addresses carry one for the status block
  // and one for the image.
  const bool lLow = lStatusAddress != 0 && lImageAddress != 0;
  if (aSetting != nullptr && !lLow) {
    // A copy program may leave bytes of the buffer to another request (the other half of a
    // pair): copied out whole from a block of ours, it would overwrite them.
    if (aSetting->mCopyOpCount != 0) {
      CloseHandle(lRequest->mOverlapped.hEvent);
      return aError.SetErrorInfo("The buffer lies beyond the driver's reach", TB_RESULT_INVALID_ARGUMENT,
                                 __FILE__, __LINE__, 0);
    }
    // A plain copy goes through a block of ours that the driver reaches.
    lRequest->mLowStaging = static_cast<UCHAR*>(VirtualAlloc(
        nullptr, DRIVER_SHARED_MEMORY_SIZE + static_cast<SIZE_T>(aSize), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    lStatusAddress = LowAddress(lRequest->mLowStaging, DRIVER_SHARED_MEMORY_SIZE + aSize);
    // A result of 0 means either that the allocation failed or that the block does not lie wholly
    // below 4 GiB, hence the null test before freeing.
    if (lStatusAddress == 0) {
      if (lRequest->mLowStaging != nullptr) VirtualFree(lRequest->mLowStaging, 0, MEM_RELEASE);
      CloseHandle(lRequest->mOverlapped.hEvent);
      return aError.SetErrorInfo("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__, __LINE__, 0);
    }
    lImageAddress = lStatusAddress + DRIVER_SHARED_MEMORY_SIZE;
  }
  const bool lDirect = aSetting == nullptr && mLockedForm && lLow;
  // Once the request is queued the completion thread may signal at any moment, so a later reset
  // could wipe out a result.
  aEvent.Reset();
  // Held from the driver call to the push, so that two callers cannot queue their requests in
  // another order than the driver received them.
  std::lock_guard<std::mutex> lGuard(mLock);
  bool lStarted = false;
  if (aSetting != nullptr) {
    // The request's own setting (copy program, sync group and slot) goes with it.
    IoctlReadData3Input lWithSetting{};
    lWithSetting.mChannel = mChannel;
    lWithSetting.mStatusBlock = lStatusAddress;
    lWithSetting.mBuffer = lImageAddress;
    lWithSetting.mBufferSize = aSize;
    lWithSetting.mSetting = *aSetting;
    lStarted = mDriver.IoControlOverlapped(IOCTL_READ_DATA3, &lWithSetting, sizeof(lWithSetting), nullptr, 0,
                                           nullptr, &lRequest->mOverlapped, false);
  } else if (lDirect) {
    lRecord.mStatusBlock = lStatusAddress;
    lRecord.mBuffer = lImageAddress;
    lRecord.mBufferSize = aSize;
    lStarted = mDriver.IoControlOverlapped(IOCTL_READ_DATA2, &lRecord, sizeof(lRecord), nullptr,
                                           0, nullptr, &lRequest->mOverlapped, false);
  } else {
    // The driver writes into this vector until the read completes, so it must not be resized after
    // the call.
    lRequest->mStaging.assign(DRIVER_SHARED_MEMORY_SIZE + static_cast<size_t>(aSize), 0);
    lStarted = mDriver.IoControlOverlapped(
        IOCTL_READ_DATA, &lRecord, sizeof(lRecord), lRequest->mStaging.data(),
        static_cast<ULONG>(lRequest->mStaging.size()), nullptr, &lRequest->mOverlapped, false);
  }
  if (!lStarted) {
    // Saved before the clean-up calls, which could replace the last error. A refused request never
    // reaches Finish, so its event and low block are released here.
    const ULONG lStatus = GetLastError();
    CloseHandle(lRequest->mOverlapped.hEvent);
    if (lRequest->mLowStaging != nullptr) VirtualFree(lRequest->mLowStaging, 0, MEM_RELEASE);
    TbString lText("The driver refused the receive => ");
    const ULONG lCode = TbDriverResult(lStatus, lText);
    if (lCode == TB_RESULT_DEVICE_RESET) {
      // The device restarted (its BOOTP request reached the driver): this receive tells the
      // caller so, and the connection takes the restarted device on, so the next receive is
      // served instead of refused until a reconnect.
      TbErrorInterface lIgnored;
      TbDriverRequest(mDriver, IOCTL_RESET_ACK, nullptr, 0, nullptr, 0, nullptr, lIgnored,
                      "Cannot acknowledge the device's reset");
    }
    return aError.SetErrorInfo(lText.c_str_ascii(), lCode, __FILE__, __LINE__, lStatus);
  }
  // A request with a setting counts only as such, even when its data goes through the low block.
  ++(aSetting != nullptr ? mWithSetting : lDirect ? mDirect : mStaged);
  mPending.push_back(std::move(lRequest));
  mChanged.notify_all();
  return TB_RESULT_OK;
}

ULONG TbDriverDataChannel::Trigger(ULONG aTriggerWord, USHORT aRequestID,
                                   const TbErrorInterface& aError) {
  // The packet is the channel header, the command header and the 4-byte trigger word, in that
  // order. The command's mLength of 4 covers the trigger word alone.
  UCHAR lPacket[sizeof(IoctlPacketDataInput) + Hdr_Command::SIZE + 4] = {};
  IoctlPacketDataInput lHeader{};
  lHeader.mChannel = static_cast<USHORT>(mChannel);
  std::memcpy(lPacket, &lHeader, sizeof(lHeader));
  Hdr_Command lCommand;
  lCommand.mType = TB_CMD_ACTION;
  lCommand.mFlags = TB_CMD_FLAGS_REQUEST;
  lCommand.mRequestID = aRequestID;
  lCommand.mLength = 4;
  lCommand.SetAction(TB_ACTION_TRIGGER);
  TbWriteCommandHeader(lCommand, lPacket + sizeof(lHeader));
  TbStore32(lPacket + sizeof(lHeader) + Hdr_Command::SIZE, aTriggerWord);
  // Success means the driver accepted the packet; no answer is read here.
  return TbDriverRequest(mDriver, IOCTL_PACKET_DATA, lPacket, sizeof(lPacket), nullptr, 0,
                         nullptr, aError, "Cannot send to the device");
}

void TbDriverDataChannel::Abort() {
  IoctlChannelInput lInput{};
  lInput.mChannel = mChannel;
  TbErrorInterface lIgnored;
  TbDriverRequest(mDriver, IOCTL_RECEIVER_ABORT, &lInput, sizeof(lInput), nullptr, 0, nullptr,
                  lIgnored, "Cannot abort the receives");
}

void TbDriverDataChannel::Run() {
  for (;;) {
    Request* lRequest = nullptr;
    {
      std::unique_lock<std::mutex> lLock(mLock);
      mChanged.wait(lLock, [this] { return mStopping || !mPending.empty(); });
      // The wait ends with an empty queue only on a stop. With requests still queued the loop goes
      // on, so a stop drains them and each one gets its signal.
      if (mPending.empty()) return;
      // The pointer stays good without the lock, because only this thread removes requests and
      // adding others does not move this one.
      lRequest = mPending.front().get();
    }
    // The driver completes every request it took: by its data, its time-outs or an abort.
    WaitForSingleObject(lRequest->mOverlapped.hEvent, INFINITE);
    // Runs without the lock, so a long image copy does not hold up Receive.
    Finish(*lRequest);
    std::lock_guard<std::mutex> lGuard(mLock);
    CloseHandle(lRequest->mOverlapped.hEvent);
    // Removed only now, since the request owns the OVERLAPPED and the staging that Finish reads.
    mPending.pop_front();
  }
}

void TbDriverDataChannel::Finish(Request& aRequest) {
  DWORD lBytes = 0;
  // FALSE means no waiting, as Run has already seen the event set.
  const ULONG lStatus = GetOverlappedResult(mDriver.GetHandle(), &aRequest.mOverlapped, &lBytes,
                                            FALSE)
                            ? ULONG{ERROR_SUCCESS}
                            : GetLastError();
  TbString lText;
  const ULONG lResult = TbDriverResult(lStatus, lText);
  // The copy does not depend on lStatus, so the status block reaches the caller after a failed or
  // aborted read too.
  if (!aRequest.mStaging.empty()) {
    std::memcpy(aRequest.mStatus->GetInternal(), aRequest.mStaging.data(),
                DRIVER_SHARED_MEMORY_SIZE);
    std::memcpy(aRequest.mBuffer, aRequest.mStaging.data() + DRIVER_SHARED_MEMORY_SIZE,
                aRequest.mSize);
  }
  if (aRequest.mLowStaging != nullptr) {
    std::memcpy(aRequest.mStatus->GetInternal(), aRequest.mLowStaging, DRIVER_SHARED_MEMORY_SIZE);
    std::memcpy(aRequest.mBuffer, aRequest.mLowStaging + DRIVER_SHARED_MEMORY_SIZE, aRequest.mSize);
    VirtualFree(aRequest.mLowStaging, 0, MEM_RELEASE);
    aRequest.mLowStaging = nullptr;
  }
  // Signalled last, because the caller may read, reuse or free its memory as soon as it wakes.
  aRequest.mEvent->SignalResult(lResult);
}
