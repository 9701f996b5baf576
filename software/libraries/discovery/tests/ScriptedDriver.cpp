/*
 * Plays a kernel driver whose answers a test scripts per instance. The constructor creates one
 * device per instance and publishes its name; a control request then reaches Dispatch, which finds
 * the instance through the device extension and lets Control answer it under the driver's lock.
 * Nearly every request completes at once through Finish; PEND_CODE is kept in the instance until
 * CompletePending or the destructor completes it. Tests share the instance records with the
 * dispatch path, so changes made while requests may run need the same lock.
 */
#include "ScriptedDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "KernelObjectManager.h"
#include "TbDriverRecords.h"

namespace {

// Kept in each device's extension as the way back from a bare DEVICE_OBJECT to its script. It
// holds a raw pointer, so the ScriptedDriver must stay at one address while its devices exist.
struct Extension {
  ScriptedDriver* mDriver;
  int mIndex;
};

// Fills in the result before completing, because the request may no longer be touched after
// IoCompleteRequest. For the same reason it returns its own argument instead of reading the status
// back.
NTSTATUS Finish(IRP* aIrp, NTSTATUS aStatus, ULONG_PTR aBytes) {
  aIrp->IoStatus.Status = aStatus;
  aIrp->IoStatus.Information = aBytes;
  IoCompleteRequest(aIrp, IO_NO_INCREMENT);
  return aStatus;
}

}  // namespace

struct ScriptedDispatch {
  static NTSTATUS Dispatch(DEVICE_OBJECT* aDevice, IRP* aIrp);
  static NTSTATUS Control(ScriptedDriver::Instance& aInstance, IRP* aIrp);
};

ScriptedDriver::ScriptedDriver(bool aFilter, int aInstances)
    : mFilter(aFilter), mDriver(std::make_unique<DRIVER_OBJECT>()),
      mInstances(static_cast<std::size_t>(aInstances)) {
  mDriver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = &ScriptedDispatch::Dispatch;
  for (int lIndex = 0; lIndex < aInstances; ++lIndex) {
    char lName[64];
    std::snprintf(lName, sizeof(lName),
                  aFilter ? TB_FILTER_DEVICE_NAME_FORMAT : TB_GRABNIC_DEVICE_NAME_FORMAT, lIndex);
    DEVICE_OBJECT* lDevice = nullptr;
    IoCreateDevice(mDriver.get(), sizeof(Extension), lName, FILE_DEVICE_UNKNOWN, 0, 0, &lDevice);
    *static_cast<Extension*>(lDevice->DeviceExtension) = Extension{this, lIndex};
    mDevices.push_back(lDevice);
    std::string lLink;
    // Filter devices get a fixed link name made from the index; for grabber devices the system
    // makes the link name, and the interface must be enabled before it can be found.
    if (aFilter) {
      char lLinkName[64];
      std::snprintf(lLinkName, sizeof(lLinkName), TB_FILTER_LINK_NAME_FORMAT, lIndex);
      IoCreateSymbolicLink(lLinkName, lName);
      lLink = lLinkName;
    } else {
      IoRegisterDeviceInterface(lDevice, &GUID_GRABNIC_DEVICE_INTERFACE, nullptr, &lLink);
      IoSetDeviceInterfaceState(lLink, 1);
    }
    mLinks.push_back(lLink);
    mInstances[lIndex].mMAC[0] = 0x00;
    mInstances[lIndex].mMAC[1] = 0x1B;
    // Keeps addresses apart within a driver and between the two kinds: instance 1 ends in 0x11 for
    // the grabber and 0x91 for the filter.
    mInstances[lIndex].mMAC[5] = static_cast<UCHAR>(0x10 + lIndex + (aFilter ? 0x80 : 0));
  }
}

ScriptedDriver::~ScriptedDriver() {
  for (std::size_t lIndex = 0; lIndex < mDevices.size(); ++lIndex) {
    if (mFilter) IoDeleteSymbolicLink(mLinks[lIndex].c_str());
    IoDeleteDevice(mDevices[lIndex]);
  }
  // A request still held is completed as cancelled with no bytes, so that its sender does not wait
  // on.
  for (Instance& lInstance : mInstances) {
    if (lInstance.mPending != nullptr) Finish(lInstance.mPending, STATUS_CANCELLED, 0);
  }
}

bool ScriptedDriver::CompletePending(int aIndex, ULONG aStatus, ULONG aBytes) {
  IRP* lIrp = nullptr;
  {
    std::lock_guard<std::mutex> lHold(mLock);
    // Taking the request out under the lock means only one call can complete it; another call
    // finds null and returns false. The completion itself runs after the lock is released.
    std::swap(lIrp, mInstances[aIndex].mPending);
  }
  if (lIrp == nullptr) return false;
  // Direct output: the caller's memory itself.
  ULONG lRoom = IoGetCurrentIrpStackLocation(lIrp)->Parameters.DeviceIoControl.OutputBufferLength;
  // Both the fill and the reported count are cut to the caller's room: 20 bytes asked with room
  // for 16 gives 16.
  if (lIrp->UserBuffer != nullptr) std::memset(lIrp->UserBuffer, 0x5A, std::min(aBytes, lRoom));
  Finish(lIrp, static_cast<NTSTATUS>(aStatus), std::min(aBytes, lRoom));
  return true;
}

std::vector<UCHAR> ScriptedDriver::Frame(const std::vector<UCHAR>& aPayload) {
  // Sized once and filled: GCC 12 at -O2 misreads an insert after the 42-byte head as out of
  // bounds.
  std::vector<UCHAR> lFrame(42 + aPayload.size(), 0);
  std::copy(aPayload.begin(), aPayload.end(), lFrame.begin() + 42);
  return lFrame;
}

NTSTATUS ScriptedDispatch::Dispatch(DEVICE_OBJECT* aDevice, IRP* aIrp) {
  auto* lExtension = static_cast<Extension*>(aDevice->DeviceExtension);
  ScriptedDriver& lDriver = *lExtension->mDriver;
  // Held until Control returns, so requests to all instances of this driver run one at a time.
  std::unique_lock<std::mutex> lHold(lDriver.mLock);
  return Control(lDriver.mInstances[lExtension->mIndex], aIrp);
}

NTSTATUS ScriptedDispatch::Control(ScriptedDriver::Instance& aInstance, IRP* aIrp) {
  IO_STACK_LOCATION* lStack = IoGetCurrentIrpStackLocation(aIrp);
  const ULONG lCode = lStack->Parameters.DeviceIoControl.IoControlCode;
  const ULONG lInput = lStack->Parameters.DeviceIoControl.InputBufferLength;
  const ULONG lOutput = lStack->Parameters.DeviceIoControl.OutputBufferLength;
  auto* lBuffer = static_cast<UCHAR*>(aIrp->AssociatedIrp.SystemBuffer);
  auto lFailure = aInstance.mFailures.find(lCode);
  // Checked before the switch, so a scripted failure has no side effects: a failed detect neither
  // counts nor queues answers, and a failed PEND_CODE is not held.
  if (lFailure != aInstance.mFailures.end()) {
    return Finish(aIrp, static_cast<NTSTATUS>(lFailure->second), 0);
  }
  switch (lCode) {
    case IOCTL_DEVICE_INFO: {
      if (lOutput < IOCTL_DEVICE_INFO_SHORT_OUTPUT) {
        return Finish(aIrp, static_cast<NTSTATUS>(TB_STATUS_INVALID_ARGUMENT), 0);
      }
      IoctlDeviceInfoOutput lInfo{};
      std::memcpy(lInfo.mEthAddress, aInstance.mMAC, 6);
      lInfo.mLinkUp = 1;
      std::memcpy(lInfo.mHostIPAddress, aInstance.mIP, 4);
      std::memcpy(lInfo.mSubnetMask, aInstance.mMask, 4);
      std::memset(lBuffer, 0, lOutput);
      // Only two lengths are reported: the full record if it fits, else the short form, even when
      // the room lies between them. The rest of the output stays zero.
      ULONG lBytes = lOutput >= sizeof(lInfo) ? sizeof(lInfo) : IOCTL_DEVICE_INFO_SHORT_OUTPUT;
      std::memcpy(lBuffer, &lInfo, lBytes);
      return Finish(aIrp, static_cast<NTSTATUS>(TB_STATUS_SUCCESS), lBytes);
    }
    case IOCTL_DETECT_FLUSH:
      ++aInstance.mFlushes;
      aInstance.mQueue.clear();
      return Finish(aIrp, static_cast<NTSTATUS>(TB_STATUS_SUCCESS), 0);
    case IOCTL_DETECT:
      if (lOutput == 0) {  // the broadcast: the devices answer
        ++aInstance.mDetects;
        // Copies the script, so each broadcast yields the same answers again, and replaces frames
        // left unread from the last one.
        aInstance.mQueue.assign(aInstance.mAnswers.begin(), aInstance.mAnswers.end());
        return Finish(aIrp, static_cast<NTSTATUS>(TB_STATUS_SUCCESS), 0);
      }
      // An empty queue reports the time-out at once, without any waiting.
      if (aInstance.mQueue.empty()) return Finish(aIrp, static_cast<NTSTATUS>(TB_STATUS_TIMEOUT), 0);
      {
        std::vector<UCHAR> lFrame = std::move(aInstance.mQueue.front());
        aInstance.mQueue.pop_front();
        // The frame has left the queue by now, so whatever exceeds the caller's buffer is lost,
        // not kept for the next read.
        ULONG lBytes = std::min<ULONG>(static_cast<ULONG>(lFrame.size()), lOutput);
        std::memcpy(lBuffer, lFrame.data(), lBytes);
        return Finish(aIrp, static_cast<NTSTATUS>(TB_STATUS_SUCCESS), lBytes);
      }
    case IOCTL_BOOTP:
      aInstance.mBootp.emplace_back(lBuffer, lBuffer + lInput);
      return Finish(aIrp, static_cast<NTSTATUS>(TB_STATUS_SUCCESS), 0);
    case ScriptedDriver::PEND_CODE:
      // Marking the request pending goes together with returning STATUS_PENDING; it must not be
      // completed on this path.
      IoMarkIrpPending(aIrp);
      aInstance.mPending = aIrp;
      return STATUS_PENDING;
    default:
      return Finish(aIrp, static_cast<NTSTATUS>(TB_STATUS_INVALID_ARGUMENT), 0);
  }
}
