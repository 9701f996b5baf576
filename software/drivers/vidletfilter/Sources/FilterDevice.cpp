#include "FilterDevice.h"

#include <cstdint>
#include <cstdio>

#include "FilterDriver.h"
#include "FilterStatus.h"
#include "KUserMemory.h"
#include "KernelObjectManager.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"

namespace vidletfilter {

namespace {

NTSTATUS Complete(IRP* aIrp, ULONG aStatus, ULONG_PTR aInformation = 0) {
  aIrp->IoStatus.Status = static_cast<NTSTATUS>(aStatus);
  aIrp->IoStatus.Information = aInformation;
  IoCompleteRequest(aIrp, IO_NO_INCREMENT);
  return static_cast<NTSTATUS>(aStatus);
}

// The plain read form's status block is written in place at the buffer's start.
bool AlignedForStatus(const void* aBuffer) {
  return reinterpret_cast<std::uintptr_t>(aBuffer) % alignof(DriverSharedMemory) == 0;
}

}  // namespace

Device::Device(ULONG aUnit, PacketEngine* aPacketEngine) : mUnit(aUnit), mEngine(aPacketEngine, this) {
  GetDiagTool().AddTrace("Device::Device", this);
  KeInitializeTimer(&mTimer);
  KeInitializeDpc(&mTimerDpc, VerifyTimeoutLink, this);
}

Device::~Device() {
  GetDiagTool().AddTrace("Device::~Device", this);
  if (mDeviceObject != nullptr) {
    // The object outlives this device while files of it are open: their requests find no
    // device behind it from now on, and the ones being handed over end first.
    mDeviceObject->DeviceExtension = nullptr;
    IoDeleteSymbolicLink(mLinkName);
    IoDeleteDevice(mDeviceObject);
  }
  if (mTimerStarted) {
    KeCancelTimer(&mTimer);
    KeFlushQueuedDpcs();  // no pass runs once the engine starts to go
  }
  // A request still pending when the adapter is halted must not be left hanging.
  mEngine.AbortAll();
}

NTSTATUS Device::Register(DRIVER_OBJECT* aDriver) {
  ULONG lStatus = mEngine.Init();
  if (lStatus != TB_STATUS_SUCCESS) return static_cast<NTSTATUS>(lStatus);
  char lDeviceName[32];
  std::snprintf(lDeviceName, sizeof lDeviceName, TB_FILTER_DEVICE_NAME_FORMAT, static_cast<int>(mUnit));
  std::snprintf(mLinkName, sizeof mLinkName, TB_FILTER_LINK_NAME_FORMAT, static_cast<int>(mUnit));
  NTSTATUS lCreated = IoCreateDevice(aDriver, 0, lDeviceName, FILE_DEVICE_UNKNOWN, 0, FALSE, &mDeviceObject);
  if (!NT_SUCCESS(lCreated)) {
    mDeviceObject = nullptr;
    return lCreated;
  }
  mDeviceObject->DeviceExtension = this;
  NTSTATUS lLinked = IoCreateSymbolicLink(mLinkName, lDeviceName);
  if (!NT_SUCCESS(lLinked)) {
    IoDeleteDevice(mDeviceObject);
    mDeviceObject = nullptr;
    return lLinked;
  }
  LARGE_INTEGER lDue;
  lDue.QuadPart = tbkernel::RelativeMs(TIMER_PERIOD_MS);
  KeSetTimerEx(&mTimer, lDue, TIMER_PERIOD_MS, &mTimerDpc);
  mTimerStarted = true;
  return lLinked;
}

void Device::VerifyTimeoutLink(PKDPC, PVOID aContext, PVOID, PVOID) {
  static_cast<Device*>(aContext)->mEngine.VerifyTimeout();
}

NTSTATUS Device::Dispatch(IRP* aIrp) {
  // The request may be gone once handled: its kind is taken first.
  const char* lOperation = "Dispatch";
  switch (aIrp->mStack.MajorFunction) {
    case IRP_MJ_CREATE: lOperation = "Create"; break;
    case IRP_MJ_CLOSE: lOperation = "Close"; break;
    case IRP_MJ_CLEANUP: lOperation = "CleanUp"; break;
    case IRP_MJ_READ: lOperation = "Read"; break;
    case IRP_MJ_WRITE: lOperation = "Write"; break;
    case IRP_MJ_DEVICE_CONTROL: lOperation = "DeviceControl"; break;
    default: break;
  }
  const NTSTATUS lStatus = DispatchMajor(aIrp);
  GetDiagTool().AddTrace("Device", lOperation, StatusText(static_cast<ULONG>(lStatus)));
  return lStatus;
}

NTSTATUS Device::DispatchMajor(IRP* aIrp) {
  FILE_OBJECT* lFile = aIrp->mStack.FileObject;
  switch (aIrp->mStack.MajorFunction) {
    case IRP_MJ_CREATE: return Complete(aIrp, mEngine.Create(lFile));
    case IRP_MJ_CLOSE: return Complete(aIrp, mEngine.Close(lFile));
    case IRP_MJ_CLEANUP: return Complete(aIrp, mEngine.CleanUp(lFile));
    case IRP_MJ_READ: return Read(aIrp);
    case IRP_MJ_WRITE:
      return Complete(aIrp, aIrp->mStack.Parameters.Write.Length == 0 ? TB_STATUS_SUCCESS : TB_STATUS_NOT_IMPLEMENTED);
    case IRP_MJ_DEVICE_CONTROL: return DeviceControl(aIrp);
    default: return Complete(aIrp, static_cast<ULONG>(STATUS_INVALID_DEVICE_REQUEST));
  }
}

NTSTATUS Device::Pend(IRP* aIrp, ULONG aStatus) {
  // A handle without connection: nobody took the request. A refused push has completed it.
  if (aStatus == TB_STATUS_NOT_CONNECTED) return Complete(aIrp, aStatus);
  if (aStatus != TB_STATUS_SUCCESS) return static_cast<NTSTATUS>(aStatus);
  return STATUS_PENDING;
}

NTSTATUS Device::Read(IRP* aIrp) {
  const ULONG lLength = aIrp->mStack.Parameters.Read.Length;
  if (lLength == 0) return Complete(aIrp, TB_STATUS_SUCCESS);
  if (lLength < READ_MINIMUM || !AlignedForStatus(aIrp->UserBuffer)) return Complete(aIrp, TB_STATUS_INVALID_ARGUMENT);
  IoMarkIrpPending(aIrp);
  return Pend(aIrp, mEngine.ReceiveData(aIrp->mStack.FileObject, 0, static_cast<UCHAR*>(aIrp->UserBuffer), lLength,
                                        aIrp));
}

NTSTATUS Device::ReadLocked(IRP* aIrp, bool aWithSetting) {
  const ULONG lIn = aIrp->mStack.Parameters.DeviceIoControl.InputBufferLength;
  if (lIn < (aWithSetting ? sizeof(IoctlReadData3Input) : sizeof(IoctlReadDataInput)))
    return Complete(aIrp, TB_STATUS_INVALID_ARGUMENT);
  // Both forms begin with channel, status block, image memory and its size; the flag word of
  // the shorter form lies where the longer one's setting begins.
  IoctlReadData3Input lRecord{};
  std::memcpy(&lRecord, aIrp->AssociatedIrp.SystemBuffer,
              aWithSetting ? sizeof(IoctlReadData3Input) : sizeof(IoctlReadDataInput));
  ULONG lFlags = 0;
  std::memcpy(&lFlags, static_cast<const UCHAR*>(aIrp->AssociatedIrp.SystemBuffer) + 16, 4);
  // The addresses come from user mode: the caller's writable memory, or the request is refused
  // before it pends. No status block: the receiver keeps one of its own.
  // The locks stay on the request until it completes: the driver writes through them, so a
  // caller that unmaps its memory meanwhile loses only that memory.
  DriverSharedMemory* lStatus = nullptr;
  KMemory lBlock;
  if (lRecord.mStatusBlock != 0) {
    lBlock = tbkernel::ProbeAndLockUserAddress(lRecord.mStatusBlock, DRIVER_SHARED_MEMORY_SIZE, true);
    if (!lBlock.IsValid()) return Complete(aIrp, TB_STATUS_INVALID_ARGUMENT);
    lStatus = static_cast<DriverSharedMemory*>(lBlock.VirtualAddress());
  }
  const KMemory lImage = tbkernel::ProbeAndLockUserAddress(lRecord.mBuffer, lRecord.mBufferSize, true);
  if (!lImage.IsValid()) return Complete(aIrp, TB_STATUS_INVALID_ARGUMENT);
  auto* lBuffer = static_cast<UCHAR*>(lImage.VirtualAddress());
  aIrp->mLocked = {lImage};
  if (lBlock.IsValid()) aIrp->mLocked.push_back(lBlock);
  FILE_OBJECT* lFile = aIrp->mStack.FileObject;
  IoMarkIrpPending(aIrp);
  return Pend(aIrp, aWithSetting ? mEngine.ReceiveData(lFile, lRecord.mChannel, lStatus, lBuffer, lRecord.mBufferSize,
                                                       aIrp, lRecord.mSetting)
                                 : mEngine.ReceiveData(lFile, lRecord.mChannel, lStatus, lBuffer, lRecord.mBufferSize,
                                                       aIrp, lFlags != 0));
}

NTSTATUS Device::DeviceControl(IRP* aIrp) {
  FILE_OBJECT* lFile = aIrp->mStack.FileObject;
  const ULONG lCode = aIrp->mStack.Parameters.DeviceIoControl.IoControlCode;
  const ULONG lIn = aIrp->mStack.Parameters.DeviceIoControl.InputBufferLength;
  const ULONG lOut = aIrp->mStack.Parameters.DeviceIoControl.OutputBufferLength;
  auto* lSystem = static_cast<UCHAR*>(aIrp->AssociatedIrp.SystemBuffer);
  ULONG lWord = 0;
  if (lIn >= 4) std::memcpy(&lWord, lSystem, 4);

  switch (lCode) {
    case IOCTL_RESET_DRIVER: return Complete(aIrp, mEngine.ResetDriver());
    case IOCTL_CONNECT: {
      if (lIn != sizeof(IoctlConnectInput)) return Complete(aIrp, TB_STATUS_INVALID_ARGUMENT);
      IoctlConnectInput lInput;
      std::memcpy(&lInput, lSystem, sizeof lInput);
      return Complete(aIrp, mEngine.Connect(lFile, lInput));
    }
    case IOCTL_DETECT: {
      if (lIn == 0 && lOut == 0) return Complete(aIrp, TB_STATUS_INVALID_ARGUMENT);
      ULONG lStatus = TB_STATUS_SUCCESS;
      ULONG lBytes = 0;
      if (lIn > 0) lStatus = mEngine.SendDetectPacket(lFile, lSystem, lIn);
      if (lOut > 0) lStatus = mEngine.ReceiveDetectPacket(lFile, lSystem, lOut, &lBytes);
      return Complete(aIrp, lStatus, lBytes);
    }
    case IOCTL_DETECT_FLUSH: return Complete(aIrp, mEngine.FlushDetectQueue());
    case IOCTL_SET_TIMEOUT: {
      if (lIn < 16) return Complete(aIrp, TB_STATUS_INVALID_ARGUMENT);
      IoctlSetTimeoutInput lInput{};
      std::memcpy(&lInput, lSystem, lIn < sizeof lInput ? lIn : sizeof lInput);
      return Complete(aIrp, mEngine.SetTimeout(lFile, lInput));
    }
    case IOCTL_PACKET_DATA:
      if (lIn <= 4 || lIn - 4 > PACKET_DATA_LIMIT) return Complete(aIrp, TB_STATUS_INVALID_ARGUMENT);
      return Complete(aIrp, mEngine.SendDataPacket(lFile, lWord, lSystem + 4, lIn - 4));
    case IOCTL_READ_DATA:
      if (lIn < sizeof(IoctlReadDataInput)) return Complete(aIrp, TB_STATUS_INVALID_ARGUMENT);
      if (lOut == 0) return Complete(aIrp, TB_STATUS_SUCCESS);
      // The status block takes the first 128 bytes: a shorter buffer is refused before it pends.
      if (lOut < READ_MINIMUM || !AlignedForStatus(aIrp->UserBuffer)) return Complete(aIrp, TB_STATUS_INVALID_ARGUMENT);
      IoMarkIrpPending(aIrp);
      return Pend(aIrp, mEngine.ReceiveData(lFile, lWord, static_cast<UCHAR*>(aIrp->UserBuffer), lOut, aIrp));
    case IOCTL_OUTPUT_CHANNEL: return Complete(aIrp, TB_STATUS_SUCCESS);
    case IOCTL_DEVICE_INFO: {
      if (lOut < DEVICE_INFO_SIZE) return Complete(aIrp, TB_STATUS_INVALID_ARGUMENT);
      const Ethernet::EthAddress lMac = mEngine.GetLocalMac();
      std::memset(lSystem, 0, DEVICE_INFO_SIZE);
      std::memcpy(lSystem, lMac.mBytes, 6);
      lSystem[6] = 0xFF;
      lSystem[7] = 0xFF;
      return Complete(aIrp, TB_STATUS_SUCCESS, DEVICE_INFO_SIZE);
    }
    case IOCTL_RECEIVER_ABORT:
      if (lIn < 16) return Complete(aIrp, TB_STATUS_INVALID_ARGUMENT);
      return Complete(aIrp, mEngine.AbortRequests(lFile, lWord));
    case IOCTL_READ_DATA2:
    case IOCTL_READ_DATA3: return ReadLocked(aIrp, lCode == IOCTL_READ_DATA3);
    default: return Complete(aIrp, TB_STATUS_NOT_IMPLEMENTED);
  }
}

void Device::CompleteRequest(PVOID aRequestToken, ULONG aResult, ULONG aByteCount) {
  auto* lIrp = static_cast<IRP*>(aRequestToken);
  const RequestOutcome lOutcome = StatusFromResult(aResult, aByteCount);
  Complete(lIrp, lOutcome.mStatus, lOutcome.mInformation);
}

}  // namespace vidletfilter
