/*
 * Sends user images as blocks of packets and answers resend requests for them. PushRequest checks
 * a request, locks its memory and puts it in mWaiting; StartRequest moves it to mRunning, Work
 * drives the sending, and CompleteRequest reports finished operations from the front. Requests
 * therefore start and complete in the order they arrived. mLock guards the waiting queue and the
 * mHeld table, which remembers the locked memory that Delete has to unlock.
 */
#include "DataSender.h"

#include <new>

#include "KernelPool.h"
#include "TbByteOrder.h"
#include "TbDriverStatus.h"
#include "TbResultCodes.h"
#include "TbStreamRecords.h"

namespace {
constexpr ULONG kPoolTag = TbPoolTag('S', 'n', 'd', 'O');
constexpr ULONG kStatusBlockSize = sizeof(EngineSendStatus);
// A resend request's fields in the datagram's payload.
constexpr ULONG kResendCodeOffset = 6;
constexpr ULONG kResendPacketOffset = 8;
constexpr ULONG kResendBlockOffset = 10;
}  // namespace

DataSender::~DataSender() {
  AbortRequests();
  // Still held by packets in flight: the sender goes with the device, after its ring.
  for (ULONG i = 0; i < mRunningCount; ++i) {
    mManager->CompleteRequest(mRunning[i]->GetRequest(), TB_RESULT_ABORTED, 0);
    Delete(mRunning[i]);
  }
  mRunningCount = 0;
  // Waiting requests are owed an answer too, so each is completed before its operation is deleted.
  for (ULONG i = 0; i < mWaitingCount; ++i) {
    mManager->CompleteRequest(mWaiting[i]->GetRequest(), TB_RESULT_ABORTED, 0);
    Delete(mWaiting[i]);
  }
  mWaitingCount = 0;
  // The operations draw on this list, so its packets go back to the engine only after the
  // operations are gone.
  while (TxPacket* lPacket = mPacketList.Pop()) {
    lPacket->ResetOwner();
    mEngine->ReleaseTxPacket(lPacket);
  }
}

// Every refusal completes the request through the manager and returns the same code, so the caller
// must not complete it again. On success it stays pending until CompleteRequest or the destructor
// ends it.
ULONG DataSender::PushRequest(const IoctlEngineSendDataInput& aInput, PVOID aRequest) {
  auto Refuse = [&](ULONG aResult) {
    mManager->CompleteRequest(aRequest, aResult, 0);
    return aResult;
  };
  void* lMemory = ExAllocatePoolWithTag(NonPagedPool, sizeof(SendOperation), kPoolTag);
  if (lMemory == nullptr) return Refuse(TB_RESULT_NOT_ENOUGH_MEMORY);
  SendOperation::Setup lSetup;
  lSetup.mRequest = aRequest;
  lSetup.mInput = aInput;
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  lSetup.mOwnMac = mOwnMac;
  lSetup.mOwnIp = mOwnIp;
  KeReleaseSpinLock(&mLock, lOld);
  lSetup.mEngine = mEngine;
  lSetup.mPacketList = &mPacketList;
  bool lValid = aInput.mImageBuffer != 0 && aInput.mImageSize != 0 && aInput.mStatusBlock != 0 &&
                EngineImageLayout::IsValidPacketSize(aInput.mPacketSize) && mMemory != nullptr;
  IP::IPAddress lDestination;
  std::memcpy(lDestination.mBytes, aInput.mDestinationIPAddress, 4);
  lValid = lValid && EngineDestinationMac(mArp, lDestination, lSetup.mDestinationMac) == TB_STATUS_SUCCESS;
  // The engine's memory is locked as the caller's user memory: its addresses come from user mode.
  KMemory lImage, lStatus;
  // Pages are locked before the spin lock is taken, because bringing in user memory is not
  // possible at DISPATCH_LEVEL. The short-circuit means nothing is locked for a request that has
  // already failed a check.
  lValid = lValid && mMemory->Lock(aInput.mImageBuffer, aInput.mImageSize, false, lImage);
  if (lValid && !mMemory->Lock(aInput.mStatusBlock, kStatusBlockSize, true, lStatus)) {
    mMemory->Unlock(lImage);
    lValid = false;
  }
  if (!lValid) {
    ExFreePoolWithTag(lMemory, kPoolTag);
    return Refuse(TB_RESULT_INVALID_ARGUMENT);
  }
  lSetup.mImage = lImage;
  lSetup.mStatus = static_cast<EngineSendStatus*>(lStatus.VirtualAddress());
  auto* lOperation = new (lMemory) SendOperation(lSetup);

  KeAcquireSpinLock(&mLock, &lOld);
  // Other threads can push at the same time, so the limit is tested in the same locked step that
  // uses the place.
  const bool lQueued = mWaitingCount < MAX_OPERATIONS;
  if (lQueued) {
    mWaiting[mWaitingCount++] = lOperation;
    for (Held& lHeld : mHeld) {
      if (lHeld.mOperation == nullptr) {
        // A null mOperation marks a free row. The row is filled under the lock that queues the
        // operation, so Delete finds it however soon the operation ends.
        lHeld = {lOperation, lImage, lStatus};
        break;
      }
    }
  }
  KeReleaseSpinLock(&mLock, lOld);
  if (!lQueued) {
    // The block was set up as running: it says how the request ended, so its owner can use it again.
    lOperation->SetState(SendOperation::STATE_DONE, TB_RESULT_OVERFLOW);
    mMemory->Unlock(lImage);
    mMemory->Unlock(lStatus);
    lOperation->~SendOperation();
    ExFreePoolWithTag(lMemory, kPoolTag);
    return Refuse(TB_RESULT_OVERFLOW);
  }
  return TB_STATUS_SUCCESS;
}

void DataSender::Delete(SendOperation* aOperation) {
  // The table is shared with PushRequest, which runs on the caller's thread.
  Held lFound = {};
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  for (Held& lHeld : mHeld) {
    if (lHeld.mOperation != aOperation) continue;
    lFound = lHeld;
    lHeld = {};
    break;
  }
  KeReleaseSpinLock(&mLock, lOld);
  if (lFound.mOperation != nullptr) {
    mMemory->Unlock(lFound.mImage);
    mMemory->Unlock(lFound.mStatus);
  }
  aOperation->~SendOperation();
  ExFreePoolWithTag(aOperation, kPoolTag);
}

void DataSender::StartRequest() {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  if (mRunningCount < MAX_OPERATIONS && mWaitingCount > 0) {
    SendOperation* lOperation = mWaiting[0];
    for (ULONG i = 1; i < mWaitingCount; ++i) mWaiting[i - 1] = mWaiting[i];
    --mWaitingCount;
    // Numbered when started rather than when pushed, so a refused request uses up no number.
    lOperation->SetFrameSeqId(mFrameSeqId++);
    mRunning[mRunningCount++] = lOperation;
  }
  KeReleaseSpinLock(&mLock, lOld);
  // A sole operation has nobody ahead of it and can start now. The second case also covers an
  // empty waiting queue: a lingering last operation is then ended by RunRequest.
  if (mRunningCount == 1 ||
      (mRunningCount > 0 && mRunning[mRunningCount - 1]->GetState() == SendOperation::STATE_LINGERING))
    RunRequest(SendOperation::REASON_STARTED);
}

// Running comes first, so operations that end in this pass are also completed in it.
void DataSender::Work(ULONG aReason) {
  RunRequest(aReason);
  CompleteRequest();
}

void DataSender::RunRequest(ULONG aReason) {
  for (ULONG i = 0; i < mRunningCount; ++i) {
    SendOperation* lOperation = mRunning[i];
    lOperation->Work(aReason);
    const SendOperation::State lState = lOperation->GetState();
    // An operation that is still sending holds back those behind it, so blocks do not overtake
    // each other.
    if (lState == SendOperation::STATE_SENDING || lState == SendOperation::STATE_ALL_QUEUED) break;
    // A lingering operation lets the next one run but stays in mRunning, where SendDataPacket can
    // still find its block. With none behind it, it is done.
    if (lState == SendOperation::STATE_LINGERING && i + 1 == mRunningCount)
      lOperation->SetState(SendOperation::STATE_DONE, TB_RESULT_OK);
  }
}

// Looks only at the front: if the second operation finishes first, it waits for the first. Each
// place freed is offered to the next waiting request.
void DataSender::CompleteRequest() {
  // An image whose packets are still being sent from its memory stays until they are done.
  while (mRunningCount > 0 && mRunning[0]->GetState() == SendOperation::STATE_DONE &&
         mRunning[0]->GetInFlight() == 0) {
    SendOperation* lDone = mRunning[0];
    for (ULONG i = 1; i < mRunningCount; ++i) mRunning[i - 1] = mRunning[i];
    mRunning[--mRunningCount] = nullptr;
    mManager->CompleteRequest(lDone->GetRequest(), lDone->GetResult(), 0);
    Delete(lDone);
    StartRequest();
  }
}

// Ends only running operations. One with packets in flight stays in mRunning until a later
// CompleteRequest finds them finished.
void DataSender::AbortRequests() {
  for (ULONG i = 0; i < mRunningCount; ++i) mRunning[i]->SetState(SendOperation::STATE_DONE, TB_RESULT_ABORTED);
  CompleteRequest();
}

// True means the datagram was a resend request, even if its block is no longer running. False
// leaves it to others.
bool DataSender::ProcessPacket(const UDP& aDatagram) {
  if (aDatagram.GetUDPDstPort() != mDataPort) return false;
  const UCHAR* lPayload = aDatagram.GetUDPData();
  if (aDatagram.GetUDPDataSize() < RESEND_REQUEST_SIZE || TbGetLE16(lPayload + kResendCodeOffset) != RESEND_REQUEST_CODE)
    return false;
  // Fields are little-endian: bytes 34 12 at offset 8 ask for packet 0x1234.
  SendDataPacket(TbGetLE32(lPayload + kResendBlockOffset), TbGetLE16(lPayload + kResendPacketOffset));
  return true;
}

// Offers the message to each sending operation until one recognises it as its own.
bool DataSender::ProcessPacket(const ICMP& aMessage) {
  for (ULONG i = 0; i < mRunningCount; ++i) {
    if (mRunning[i]->GetState() == SendOperation::STATE_SENDING && mRunning[i]->ProcessPacket(aMessage)) return true;
  }
  return false;
}

// The result says whether the block was found, not whether the packet went out. Once an operation
// is completed its block is unknown here.
bool DataSender::SendDataPacket(ULONG aBlockId, USHORT aPacketId) {
  for (ULONG i = 0; i < mRunningCount; ++i) {
    if (mRunning[i]->GetBlockId() == aBlockId) {
      mRunning[i]->SendDataPacket(aPacketId);
      return true;
    }
  }
  return false;
}
