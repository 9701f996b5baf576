// Requests that pend: reads into the caller's memory, receiver aborts and resets. The dispatch
// routine checks and queues them; their deferred step runs inside the controller, where the
// receivers take them, and they complete from there.
#include <cstdint>
#include <cstring>

#include "GrabNicDevice.h"
#include "KUserMemory.h"
#include "TbStreamRecords.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"

namespace {

// The plain receive form keeps the status block in the first bytes of the caller's buffer.
constexpr ULONG kPlainReadMinimum = DRIVER_SHARED_MEMORY_SIZE;

// The receiver writes the status block in place, so the buffer must be aligned for it.
ULONG ReadBufferStatus(const void* aBuffer, ULONG aLength) {
  // A length of zero does not come this far: both callers settle it beforehand as a request
  // without data.
  if (aLength < kPlainReadMinimum) return TB_STATUS_INVALID_ARGUMENT;
  const auto lAddress = reinterpret_cast<std::uintptr_t>(aBuffer);
  // The remainder is the distance from the last aligned address. With an alignment of 8, an
  // address ending in hexadecimal 14 leaves 4 and is refused, while one ending in 18 leaves 0 and
  // passes.
  return lAddress % alignof(DriverSharedMemory) != 0 ? TB_STATUS_INVALID_ARGUMENT : TB_STATUS_SUCCESS;
}

// The connection is tested first, so a handle that is not connected is told that even if a device
// reset is also noted. Reads, writes and the read controls share this order.
ULONG ConnectedForRead(const Context& aContext) {
  if (!aContext.IsConnected()) return TB_STATUS_NOT_CONNECTED;
  if (aContext.IsDeviceReset()) return TB_STATUS_DEVICE_RESET;
  return TB_STATUS_SUCCESS;
}

}  // namespace

// Status and byte count must be in place before IoCompleteRequest, because the IRP no longer
// belongs to the driver after that call.
void GrabNicDevice::CompleteIrp(IRP* aIrp, ULONG aStatus, ULONG aBytes, CCHAR aBoost) {
  aIrp->IoStatus.Status = static_cast<NTSTATUS>(aStatus);
  aIrp->IoStatus.Information = aBytes;
  IoCompleteRequest(aIrp, aBoost);
}

// The IRP is marked pending before it is handed over, because StartIrp may complete it before the
// call returns. For the same reason the IRP is not touched afterwards, and the answer is
// STATUS_PENDING even when the deferred step refuses the request.
NTSTATUS GrabNicDevice::Pend(IRP* aIrp) {
  IoMarkIrpPending(aIrp);
  CallFromPassiveAndWait(WORK_START_IRP, aIrp);
  return STATUS_PENDING;
}

NTSTATUS GrabNicDevice::Read(IRP* aIrp) {
  mTracer.SetPoint(TRACE_READ);
  ContextPtr lContext = FindConnection(aIrp->mStack.FileObject, "GrabNicDevice::Read");
  TraceStep(TRACE_READ, STEP_CONNECTION);
  ULONG lStatus = lContext ? ConnectedForRead(*lContext.Get()) : TB_STATUS_INTERNAL_ERROR;
  const ULONG lLength = aIrp->mStack.Parameters.Read.Length;
  if (lStatus == TB_STATUS_SUCCESS && lLength != 0) lStatus = ReadBufferStatus(aIrp->UserBuffer, lLength);
  // A read of zero bytes does not pend. It completes at once with the connection's status, so it
  // succeeds only on a connected handle whose device has not been reset.
  if (lStatus != TB_STATUS_SUCCESS || lLength == 0) {
    CompleteIrp(aIrp, lStatus, 0, IO_NO_INCREMENT);
    TraceStep(TRACE_READ, STEP_COMPLETED);
    return static_cast<NTSTATUS>(lStatus);
  }
  SendPendingMembershipReports(*lContext.Get());
  TraceStep(TRACE_READ, STEP_PENDED);
  return Pend(aIrp);
}

// Does not pend and sends nothing. On a good connection a write of zero bytes succeeds and one
// with data is answered as not implemented; otherwise the connection's status is returned.
NTSTATUS GrabNicDevice::Write(IRP* aIrp) {
  mTracer.SetPoint(TRACE_WRITE);
  ContextPtr lContext = FindConnection(aIrp->mStack.FileObject, "GrabNicDevice::Write");
  TraceStep(TRACE_WRITE, STEP_CONNECTION);
  ULONG lStatus = lContext ? ConnectedForRead(*lContext.Get()) : TB_STATUS_INTERNAL_ERROR;
  NTSTATUS lResult = static_cast<NTSTATUS>(lStatus);
  if (lStatus == TB_STATUS_SUCCESS)
    lResult = aIrp->mStack.Parameters.Write.Length == 0 ? STATUS_SUCCESS
                                                        : static_cast<NTSTATUS>(TB_STATUS_NOT_IMPLEMENTED);
  aIrp->IoStatus.Status = lResult;
  aIrp->IoStatus.Information = 0;
  IoCompleteRequest(aIrp, IO_NO_INCREMENT);
  return lResult;
}

ULONG GrabNicDevice::IoctlReadData(ControlCall& aCall) {
  ContextPtr lContext;
  ULONG lStatus = ReadConnection(aCall, "GrabNicDevice::IoctlReadData", lContext);
  // As with a plain read, no room for output means that only the connection's status is returned.
  if (lStatus != TB_STATUS_SUCCESS || aCall.mOutputLength == 0) return lStatus;
  // Refused here, before pending: the receiver would take the status block out of fewer bytes.
  if (aCall.mIrp->UserBuffer == nullptr) return TB_STATUS_INVALID_ARGUMENT;
  lStatus = ReadBufferStatus(aCall.mIrp->UserBuffer, aCall.mOutputLength);
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  SendPendingMembershipReports(*lContext.Get());
  return static_cast<ULONG>(Pend(aCall.mIrp));
}

// Common entry check of the read controls. Sizes come first, so that callers may copy their record
// out of the buffer afterwards. aContext can be set even when the status is a failure, as for a
// handle that is not connected, so callers must go by the status.
ULONG GrabNicDevice::ReadConnection(ControlCall& aCall, const char* aOperation, ContextPtr& aContext) {
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  aContext = FindConnection(aCall.mFile, aOperation);
  if (!aContext) return TB_STATUS_INTERNAL_ERROR;
  return ConnectedForRead(*aContext.Get());
}

ULONG GrabNicDevice::IoctlReadDataLocked(ControlCall& aCall) {
  mTracer.SetPoint(TRACE_IOCTL_READ_DATA_LOCKED);
  ContextPtr lContext;
  ULONG lStatus = ReadConnection(aCall, "GrabNicDevice::IoctlReadData2", lContext);
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  // Both forms begin with channel, status block, image memory and its size. The addresses
  // come from user mode: they are probed as the caller's writable memory before anything pends.
  // They stay locked with the request: the receiver writes through the locks, never through
  // the caller's addresses, so memory the caller unmaps meanwhile cannot fault here.
  IoctlReadDataInput lRecord;
  std::memcpy(&lRecord, aCall.mBuffer, sizeof(lRecord));
  KMemory lImage = tbkernel::ProbeAndLockUserAddress(lRecord.mBuffer, lRecord.mBufferSize, true);
  if (!lImage.IsValid()) return TB_STATUS_INVALID_ARGUMENT;
  KMemory lStatusBlock;
  // The status block is optional. Without an address lStatusBlock stays empty but still takes its
  // place in mLocked, so the list has two entries in either case.
  if (lRecord.mStatusBlock != 0) {
    lStatusBlock = tbkernel::ProbeAndLockUserAddress(lRecord.mStatusBlock, DRIVER_SHARED_MEMORY_SIZE, true);
    if (!lStatusBlock.IsValid()) return TB_STATUS_INVALID_ARGUMENT;
  }
  // The order is a contract with StartLockedReceive, which takes the image from index 0 and the
  // status block from index 1.
  aCall.mIrp->mLocked = {lImage, lStatusBlock};
  TraceStep(TRACE_IOCTL_READ_DATA_LOCKED, STEP_CONNECTION);
  SendPendingMembershipReports(*lContext.Get());
  return static_cast<ULONG>(Pend(aCall.mIrp));
}

ULONG GrabNicDevice::IoctlReadToHighMem(ControlCall& aCall) {
  mTracer.SetPoint(TRACE_IOCTL_READ_TO_HIGH_MEM);
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  if (!mParameters.mGeneral.mHighMemoryEnabled) return TB_STATUS_NOT_CONNECTED;
  ContextPtr lContext;
  ULONG lStatus = ReadConnection(aCall, "GrabNicDevice::IoctlReadToHighMem", lContext);
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  IoctlReadToHighMemInput lRecord;
  std::memcpy(&lRecord, aCall.mBuffer, sizeof(lRecord));
  // The last step that can refuse the request here. It sets up the sequence from the first to the
  // last buffer; the buffers themselves are handed out one at a time, the first from StartIrp and
  // the following ones from CompleteRequest. The manager belongs to the device, not to the handle.
  lStatus = mHighMemory.StartRequest(lRecord.mBufferSize, lRecord.mFirstBuffer, lRecord.mLastBuffer);
  TraceStep(TRACE_IOCTL_READ_TO_HIGH_MEM, STEP_CONNECTION);
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  SendPendingMembershipReports(*lContext.Get());
  return static_cast<ULONG>(Pend(aCall.mIrp));
}

// Locks the current buffer and queues it on the request's channel. On success the buffer stays
// locked until CompleteRequest unlocks it at the end of the receive. On failure the IRP is left
// alone, and completing it is up to the caller.
ULONG GrabNicDevice::HandHighMemoryBuffer(IRP* aIrp) {
  ULONG lStatus = mHighMemory.LockCurrentBuffer();
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  // Looked up again for each buffer, since the handle may have lost its connection while the
  // previous one was being filled.
  ContextPtr lContext = mContexts.FindContext(aIrp->mStack.FileObject);
  ULONG lResult = ChannelList::RESULT_NO_MEMORY;
  if (lContext) {
    IoctlReadToHighMemInput lRecord;
    std::memcpy(&lRecord, aIrp->AssociatedIrp.SystemBuffer, sizeof(lRecord));
    lResult = lContext->GetChannels().PushRequest(lRecord.mChannel, mHighMemory.GetBufferSharedMemory(),
                                                  mHighMemory.GetBufferSystemAddress(), mHighMemory.GetBufferSize(),
                                                  aIrp, true);
  }
  if (lResult == ChannelList::RESULT_DONE) return TB_STATUS_SUCCESS;
  mHighMemory.StopRequest();
  // Tested before lResult, which still holds its starting value when there was no context and
  // would wrongly report a lack of memory.
  if (!lContext) return TB_STATUS_INTERNAL_ERROR;
  return lResult == ChannelList::RESULT_NO_MEMORY ? TB_STATUS_NOT_ENOUGH_MEMORY : TB_STATUS_INVALID_ARGUMENT;
}

// Queues a receive into the caller's own buffer. The dispatch routine answers STATUS_PENDING
// whatever happens here, so a failure can reach the caller only by completing the IRP, which each
// failing path does.
void GrabNicDevice::StartReceive(IRP* aIrp, ULONG aChannel, UCHAR* aBuffer, ULONG aLength) {
  mTracer.SetPoint(TRACE_START_RECEIVE);
  ContextPtr lContext = mContexts.FindContext(aIrp->mStack.FileObject);
  if (!lContext) {
    CompleteIrp(aIrp, TB_STATUS_INTERNAL_ERROR, 0, IO_NO_INCREMENT);
    TraceStep(TRACE_START_RECEIVE, STEP_COMPLETED);
    return;
  }
  TraceStep(TRACE_START_RECEIVE, STEP_CONNECTION);
  ULONG lResult = lContext->GetChannels().PushRequest(aChannel, aBuffer, aLength, aIrp);
  // Only two refusals are told apart: no memory is reported as such, and any other result counts
  // as a bad argument. Once the push is done the IRP belongs to the receiver and is not touched
  // here again.
  if (lResult != ChannelList::RESULT_DONE) {
    CompleteIrp(aIrp, lResult == ChannelList::RESULT_NO_MEMORY ? TB_STATUS_NOT_ENOUGH_MEMORY : TB_STATUS_INVALID_ARGUMENT,
                0, IO_NO_INCREMENT);
    TraceStep(TRACE_START_RECEIVE, STEP_COMPLETED);
    return;
  }
  TraceStep(TRACE_START_RECEIVE, STEP_PENDED);
  StartRxRequest();
}

// Works like StartReceive, but for the form whose image and status block are separate and were
// locked when the request came in. The receiver is given the addresses from those locks, not the
// ones in the record.
void GrabNicDevice::StartLockedReceive(IRP* aIrp, const IoctlReadData3Input& aRecord, bool aWithSetting) {
  mTracer.SetPoint(TRACE_START_LOCKED_RECEIVE);
  ContextPtr lContext = mContexts.FindContext(aIrp->mStack.FileObject);
  if (!lContext) {
    CompleteIrp(aIrp, TB_STATUS_INTERNAL_ERROR, 0, IO_NO_INCREMENT);
    TraceStep(TRACE_START_LOCKED_RECEIVE, STEP_COMPLETED);
    return;
  }
  TraceStep(TRACE_START_LOCKED_RECEIVE, STEP_CONNECTION);
  // The locks taken when the request came: image first, then the status block.
  if (aIrp->mLocked.size() != 2) {
    CompleteIrp(aIrp, TB_STATUS_INTERNAL_ERROR, 0, IO_NO_INCREMENT);
    return;
  }
  auto* lStatus = static_cast<DriverSharedMemory*>(aIrp->mLocked[1].VirtualAddress());
  auto* lImage = static_cast<UCHAR*>(aIrp->mLocked[0].VirtualAddress());
  ChannelList& lChannels = lContext->GetChannels();
  ULONG lResult;
  // The two forms share their leading fields and differ in how the receive is configured. The
  // longer one passes its setting, while the shorter one is copied back into its own record type
  // to get at its flags, where any nonzero value counts as true.
  if (aWithSetting) {
    lResult = lChannels.PushRequest(aRecord.mChannel, lStatus, lImage, aRecord.mBufferSize, aIrp, aRecord.mSetting);
  } else {
    IoctlReadDataInput lPlain;
    std::memcpy(&lPlain, &aRecord, sizeof(lPlain));
    lResult = lChannels.PushRequest(aRecord.mChannel, lStatus, lImage, aRecord.mBufferSize, aIrp, lPlain.mFlags != 0);
  }
  if (lResult != ChannelList::RESULT_DONE) {
    CompleteIrp(aIrp, lResult == ChannelList::RESULT_NO_MEMORY ? TB_STATUS_NOT_ENOUGH_MEMORY : TB_STATUS_INVALID_ARGUMENT,
                0, IO_NO_INCREMENT);
    TraceStep(TRACE_START_LOCKED_RECEIVE, STEP_COMPLETED);
    return;
  }
  TraceStep(TRACE_START_LOCKED_RECEIVE, STEP_PENDED);
  StartRxRequest();
}

// Deferred step of the requests that went through Pend. Each branch must complete the IRP or pass
// it to a receiver, or the caller would wait for ever. The copies below do not check lengths,
// because the control handlers had SizesFit do that before pending.
void GrabNicDevice::StartIrp(IRP* aIrp) {
  mTracer.SetPoint(TRACE_START_IRP);
  IO_STACK_LOCATION& lStack = aIrp->mStack;
  if (lStack.MajorFunction == IRP_MJ_READ) {
    // A plain read names no channel, so it goes to channel 0.
    StartReceive(aIrp, 0, static_cast<UCHAR*>(aIrp->UserBuffer), lStack.Parameters.Read.Length);
    return;
  }
  const auto* lInput = static_cast<const UCHAR*>(aIrp->AssociatedIrp.SystemBuffer);
  switch (lStack.Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_READ_DATA: {
      IoctlReadDataInput lRecord;
      std::memcpy(&lRecord, lInput, sizeof(lRecord));
      StartReceive(aIrp, lRecord.mChannel, static_cast<UCHAR*>(aIrp->UserBuffer),
                   lStack.Parameters.DeviceIoControl.OutputBufferLength);
      return;
    }
    case IOCTL_READ_DATA2:
    case IOCTL_READ_DATA3: {
      // Starts zeroed because the shorter form fills only the front of the record. Copying the
      // full size for that form would read past the input that was checked for it.
      IoctlReadData3Input lRecord{};
      std::memcpy(&lRecord, lInput,
                  lStack.Parameters.DeviceIoControl.IoControlCode == IOCTL_READ_DATA3 ? sizeof(IoctlReadData3Input)
                                                                                      : sizeof(IoctlReadDataInput));
      StartLockedReceive(aIrp, lRecord, lStack.Parameters.DeviceIoControl.IoControlCode == IOCTL_READ_DATA3);
      return;
    }
    case IOCTL_READ_TO_HIGH_MEM: {
      // Only the first buffer is handed out here. CompleteRequest supplies the others as each
      // receive ends, all under this same IRP.
      ULONG lStatus = HandHighMemoryBuffer(aIrp);
      if (lStatus == TB_STATUS_SUCCESS) {
        StartRxRequest();
      } else {
        CompleteIrp(aIrp, lStatus, 0, IO_NO_INCREMENT);
      }
      return;
    }
    case IOCTL_RECEIVER_ABORT: {
      IoctlChannelInput lRecord;
      std::memcpy(&lRecord, lInput, sizeof(lRecord));
      ContextPtr lContext = mContexts.FindContext(lStack.FileObject);
      // A missing connection and an unknown channel both end as a null channel and so give the
      // same invalid argument status.
      ChannelContext* lChannel = lContext ? lContext->GetChannels().Find(lRecord.mChannel) : nullptr;
      // Acts on the receives waiting on the channel. The abort request is a separate IRP and is
      // completed on its own just below.
      if (lChannel != nullptr) lChannel->AbordPendingRequest();
      CompleteIrp(aIrp, lChannel != nullptr ? TB_STATUS_SUCCESS : TB_STATUS_INVALID_ARGUMENT, 0, IO_NO_INCREMENT);
      return;
    }
    case IOCTL_ENGINE_ABORT: {
      SenderContextPtr lEngine = mEngines.FindContext(lStack.FileObject);
      // An engine that has gone since the request was queued has nothing left to abort, so the
      // request still succeeds.
      if (lEngine) lEngine->GetSender().AbortRequests();
      CompleteIrp(aIrp, TB_STATUS_SUCCESS, 0, IO_NO_INCREMENT);
      return;
    }
    default:
      // The resets: nothing is left to do once the queue reaches them.
      CompleteIrp(aIrp, TB_STATUS_SUCCESS, 0, IO_NO_INCREMENT);
      return;
  }
}
