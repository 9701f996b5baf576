/*
 * Serves numbered memory buffers, each with a status area, by two routes that share the same maps
 * under mLock. User requests map and release buffers through device control codes. Kernel callers
 * first fetch an interface pointer with an internal control request, then call its operations
 * directly to allocate, lock and unlock. Load sets up the interface object and the dispatch table
 * before it creates the device and its link. The getters let a caller look at the buffers and the
 * recorded unlocks.
 */
#include "KHighMemoryDriver.h"

#include <cstdint>
#include <cstring>

#include "KernelObjectManager.h"
#include "TbHighMemoryControl.h"

namespace {
// aIndex counts 32-bit words, so index 2 reads bytes 8 to 11. The copy makes no demand on the
// alignment of aRecord.
ULONG Word(const void* aRecord, ULONG aIndex) {
  ULONG lValue;
  std::memcpy(&lValue, static_cast<const UCHAR*>(aRecord) + 4 * aIndex, 4);
  return lValue;
}
}  // namespace

NTSTATUS KHighMemoryDriver::Load() {
  static const HighMemoryOperations sOperations = {Release, Allocate, Lock, UnlockBuffer};
  mObject.mOperations = &sOperations;
  mObject.mDriver = this;
  mDriverObject.MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = Dispatch;
  for (UCHAR lMajor : {IRP_MJ_CREATE, IRP_MJ_CLEANUP, IRP_MJ_CLOSE, IRP_MJ_DEVICE_CONTROL}) {
    mDriverObject.MajorFunction[lMajor] = DispatchUser;
  }
  mDriverObject.DriverContext = this;
  NTSTATUS lStatus =
      IoCreateDevice(&mDriverObject, 0, HIGH_MEMORY_DEVICE_NAME, FILE_DEVICE_UNKNOWN, 0, FALSE, &mDevice);
  if (NT_SUCCESS(lStatus)) lStatus = IoCreateSymbolicLink(TB_HIGH_MEMORY_LINK_NAME, HIGH_MEMORY_DEVICE_NAME);
  // Unload copes with a half-finished start: it does nothing without a device, and removes the
  // device when only the link failed.
  if (!NT_SUCCESS(lStatus)) Unload();
  return lStatus;
}

void KHighMemoryDriver::Unload() {
  if (mDevice != nullptr) {
    IoDeleteSymbolicLink(TB_HIGH_MEMORY_LINK_NAME);
    IoDeleteDevice(mDevice);
  }
  mDevice = nullptr;
}

NTSTATUS KHighMemoryDriver::DispatchUser(DEVICE_OBJECT* aDevice, IRP* aIrp) {
  auto* lDriver = static_cast<KHighMemoryDriver*>(aDevice->DriverObject->DriverContext);
  NTSTATUS lStatus = STATUS_SUCCESS;
  // Cleared before the control runs, because a successful map sets it to the size of its output.
  // Create, cleanup and close need no work and succeed with 0.
  aIrp->IoStatus.Information = 0;
  if (aIrp->mStack.MajorFunction == IRP_MJ_DEVICE_CONTROL) lStatus = lDriver->UserControl(aIrp);
  aIrp->IoStatus.Status = lStatus;
  IoCompleteRequest(aIrp, IO_NO_INCREMENT);
  return lStatus;
}

NTSTATUS KHighMemoryDriver::UserControl(IRP* aIrp) {
  const auto& lParameters = aIrp->mStack.Parameters.DeviceIoControl;
  HighMemoryBufferInput lInput{};
  if (lParameters.InputBufferLength < sizeof(lInput)) return STATUS_INVALID_PARAMETER;
  // Copied out first because input and output share SystemBuffer, and the map answer overwrites
  // it.
  std::memcpy(&lInput, aIrp->AssociatedIrp.SystemBuffer, sizeof(lInput));
  std::lock_guard<std::mutex> lHold(mLock);
  switch (lParameters.IoControlCode) {
    case IOCTL_HIGH_MEMORY_MAP: {
      if (lParameters.OutputBufferLength < sizeof(HighMemoryMapOutput) || lInput.mSize == 0) {
        return STATUS_INVALID_PARAMETER;
      }
      std::vector<UCHAR>& lBuffer = mBuffers[lInput.mIndex];
      // A buffer only grows here. After a map of 4096 bytes, one of 1000 returns the same address
      // with the contents kept, while one of 8192 zeroes the whole buffer and may move it.
      if (lBuffer.size() < lInput.mSize) lBuffer.assign(lInput.mSize, 0);
      mStatusAreas[lInput.mIndex].resize(HIGH_MEMORY_STATUS_AREA, 0);
      const HighMemoryMapOutput lOutput{reinterpret_cast<ULONGLONG>(lBuffer.data())};
      std::memcpy(aIrp->AssociatedIrp.SystemBuffer, &lOutput, sizeof(lOutput));
      aIrp->IoStatus.Information = sizeof(lOutput);
      return STATUS_SUCCESS;
    }
    case IOCTL_HIGH_MEMORY_RELEASE:
      if (mBuffers.erase(lInput.mIndex) == 0) return STATUS_INVALID_PARAMETER;
      mStatusAreas.erase(lInput.mIndex);
      return STATUS_SUCCESS;
    default:
      return STATUS_INVALID_DEVICE_REQUEST;
  }
}

NTSTATUS KHighMemoryDriver::Dispatch(DEVICE_OBJECT* aDevice, IRP* aIrp) {
  auto* lDriver = static_cast<KHighMemoryDriver*>(aDevice->DriverObject->DriverContext);
  NTSTATUS lStatus = STATUS_INVALID_DEVICE_REQUEST;
  aIrp->IoStatus.Information = 0;
  if (aIrp->mStack.Parameters.DeviceIoControl.IoControlCode == HIGH_MEMORY_GET_INTERFACE) {
    // The cast to the base matters: the operations receive this pointer and cast it back to Object
    // to find the driver.
    aIrp->IoStatus.Information = reinterpret_cast<ULONG_PTR>(static_cast<HighMemoryInterface*>(&lDriver->mObject));
    lStatus = STATUS_SUCCESS;
  }
  aIrp->IoStatus.Status = lStatus;
  IoCompleteRequest(aIrp, IO_NO_INCREMENT);
  return lStatus;
}

NTSTATUS KHighMemoryDriver::Release(HighMemoryInterface* aInterface) {
  ++static_cast<Object*>(aInterface)->mDriver->mReleases;
  return STATUS_SUCCESS;
}

// The request holds the index in word 0 and the size in word 2. Unlike a user map, this always
// sets the buffer to exactly that size and zeroes it and its status area.
NTSTATUS KHighMemoryDriver::Allocate(HighMemoryInterface* aInterface, const void* aRequest, void* aResult) {
  KHighMemoryDriver& lDriver = *static_cast<Object*>(aInterface)->mDriver;
  std::lock_guard<std::mutex> lHold(lDriver.mLock);
  const ULONG lIndex = Word(aRequest, 0);
  lDriver.mBuffers[lIndex].assign(Word(aRequest, 2), 0);
  lDriver.mStatusAreas[lIndex].assign(HIGH_MEMORY_STATUS_AREA, 0);
  std::memset(aResult, 0, 16);
  return STATUS_SUCCESS;
}

// Writes the buffer's address at the start of aInformation and a copy of the status area from byte
// 16. The address points into the driver's own vector, so a later allocation or release of that
// index ends its validity.
NTSTATUS KHighMemoryDriver::Lock(HighMemoryInterface* aInterface, const void* aRequest, void* aInformation) {
  KHighMemoryDriver& lDriver = *static_cast<Object*>(aInterface)->mDriver;
  std::lock_guard<std::mutex> lHold(lDriver.mLock);
  auto lFound = lDriver.mBuffers.find(Word(aRequest, 0));
  if (lFound == lDriver.mBuffers.end()) return STATUS_INVALID_DEVICE_REQUEST;
  auto* lInformation = static_cast<UCHAR*>(aInformation);
  UCHAR* lAddress = lFound->second.data();
  std::memcpy(lInformation, &lAddress, sizeof(lAddress));
  std::memcpy(lInformation + 16, lDriver.mStatusAreas[lFound->first].data(), HIGH_MEMORY_STATUS_AREA);
  return STATUS_SUCCESS;
}

// Words 1 to 3 are kept as the latest unlock of this index, replacing an earlier one. The status
// area follows the four words, at byte 16, and the next Lock hands it back.
NTSTATUS KHighMemoryDriver::UnlockBuffer(HighMemoryInterface* aInterface, const void* aRequest) {
  KHighMemoryDriver& lDriver = *static_cast<Object*>(aInterface)->mDriver;
  std::lock_guard<std::mutex> lHold(lDriver.mLock);
  const ULONG lIndex = Word(aRequest, 0);
  if (lDriver.mBuffers.count(lIndex) == 0) return STATUS_INVALID_DEVICE_REQUEST;
  lDriver.mUnlocks[lIndex] = {Word(aRequest, 1), Word(aRequest, 2), Word(aRequest, 3)};
  std::memcpy(lDriver.mStatusAreas[lIndex].data(), static_cast<const UCHAR*>(aRequest) + 16, HIGH_MEMORY_STATUS_AREA);
  return STATUS_SUCCESS;
}

size_t KHighMemoryDriver::GetBufferCount() {
  std::lock_guard<std::mutex> lHold(mLock);
  return mBuffers.size();
}

std::vector<UCHAR> KHighMemoryDriver::GetBuffer(ULONG aIndex) {
  std::lock_guard<std::mutex> lHold(mLock);
  return mBuffers[aIndex];
}

std::map<ULONG, KHighMemoryDriver::Unlocked> KHighMemoryDriver::GetUnlocks() {
  std::lock_guard<std::mutex> lHold(mLock);
  return mUnlocks;
}
