/*
 * Keeps the devices, links and interfaces that drivers register, and carries requests from open
 * files to the drivers. Opening a path follows a link to a device, starting driver services when
 * nothing is found, and sends a create packet; the resulting KernelFile sends control packets and,
 * when destroyed, cleanup and close. Packets pass through Dispatch and are deleted by their
 * completion callbacks. The manager's lock guards its tables and is released before a driver is
 * called, so a driver can call back in. Device records are shared, so one can outlive its removal
 * from the tables.
 */
#include "KernelObjectManager.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "KDriverService.h"
#include "KernelIrql.h"
#include "Win32DeviceNamespace.h"
#include "Win32Error.h"

namespace {

// A device and what it owns; kept alive by the manager and by every open file.
struct DeviceRecord {
  // Drivers know the device by the address of this member, and FindLocked turns that address back
  // into the record. The record must therefore stay in place once created.
  DEVICE_OBJECT mObject;
  // The driver's DeviceExtension points into this storage, so it must not be resized after Create.
  std::vector<UCHAR> mExtension;
  std::string mName;
  // The packets of open files being handed to the driver right now: a driver that deletes
  // its device (and then the state behind it) waits for them, so none of them is still
  // inside the driver when that state goes.
  std::mutex mUseLock;
  std::condition_variable mIdle;
  int mInUse = 0;
};

// The devices this thread is handing a packet to (a dispatch routine may delete its own).
thread_local std::vector<const DeviceRecord*> tInside;

// Marks a packet as inside the driver for the length of a scope, both in the device's count and in
// this thread's list. Scopes nest when a dispatch routine sends a packet of its own, so the list
// works as a stack and one device can appear in it several times. It must end on the thread that
// began it.
class DeviceUse {
 public:
  explicit DeviceUse(DeviceRecord& aDevice) : mDevice(aDevice) {
    std::lock_guard<std::mutex> lHold(mDevice.mUseLock);
    ++mDevice.mInUse;
    tInside.push_back(&mDevice);
  }
  ~DeviceUse() {
    tInside.pop_back();
    std::lock_guard<std::mutex> lHold(mDevice.mUseLock);
    if (--mDevice.mInUse == 0) mDevice.mIdle.notify_all();
  }
  DeviceUse(const DeviceUse&) = delete;
  DeviceUse& operator=(const DeviceUse&) = delete;

  // Waits until only this thread's own packets are inside the driver.
  static void Drain(DeviceRecord& aDevice) {
    // A device deleted from its own dispatch routine still has that packet counted here, and the
    // packet cannot leave before the deletion returns. The thread's own entries are therefore
    // allowed to remain. The list is thread-local and needs no lock.
    const auto lOwn = static_cast<int>(std::count(tInside.begin(), tInside.end(), &aDevice));
    std::unique_lock<std::mutex> lHold(aDevice.mUseLock);
    aDevice.mIdle.wait(lHold, [&] { return aDevice.mInUse <= lOwn; });
  }

 private:
  DeviceRecord& mDevice;
};

struct InterfaceRecord {
  GUID mClass;
  std::string mLink;  // "\??\..."
  bool mEnabled = false;
  // Holds the device until Delete removes the interface, and is what Delete compares to find the
  // interfaces of a device.
  std::shared_ptr<DeviceRecord> mDevice;
};

std::string DosName(const std::string& aLink) {
  for (const char* lPrefix : {"\\DosDevices\\", "\\??\\", "\\\\.\\", "\\\\?\\"}) {
    std::size_t lLength = std::strlen(lPrefix);
    if (aLink.compare(0, lLength, lPrefix) == 0) return "\\??\\" + aLink.substr(lLength);
  }
  return std::string();
}

// Waits for one packet that may pend; gives its final status.
class PacketWait {
 public:
  void Done(NTSTATUS aStatus, ULONG_PTR aInformation) {
    std::lock_guard<std::mutex> lHold(mLock);
    mStatus = aStatus;
    mInformation = aInformation;
    // The flag makes the order irrelevant: a packet completed before Wait is called lets it return
    // at once.
    mDone = true;
    mCondition.notify_all();
  }
  NTSTATUS Wait() {
    std::unique_lock<std::mutex> lHold(mLock);
    mCondition.wait(lHold, [this] { return mDone; });
    return mStatus;
  }
  // Meaningful only after Wait has returned; before that it gives the initial zero.
  ULONG_PTR Information() {
    std::lock_guard<std::mutex> lHold(mLock);
    return mInformation;
  }

 private:
  std::mutex mLock;
  std::condition_variable mCondition;
  bool mDone = false;
  NTSTATUS mStatus = STATUS_SUCCESS;
  ULONG_PTR mInformation = 0;
};

// Hands a packet to its driver. A routine that neither completes nor pends its packet has
// its returned status applied here.
void Dispatch(DEVICE_OBJECT* aDevice, IRP* aIrp) {
  PDRIVER_DISPATCH lRoutine = nullptr;
  UCHAR lMajor = aIrp->mStack.MajorFunction;
  if (aDevice->DriverObject != nullptr) lRoutine = aDevice->DriverObject->MajorFunction[lMajor];
  if (lRoutine == nullptr) {
    // Create, cleanup and close succeed for drivers that do not serve them.
    bool lQuiet = lMajor == IRP_MJ_CREATE || lMajor == IRP_MJ_CLEANUP || lMajor == IRP_MJ_CLOSE;
    aIrp->IoStatus.Status = lQuiet ? STATUS_SUCCESS : STATUS_INVALID_DEVICE_REQUEST;
    aIrp->IoStatus.Information = 0;
    IoCompleteRequest(aIrp, IO_NO_INCREMENT);
    return;
  }
  // The flag lives outside the packet because the completion callback may delete it; reading the
  // packet's own flag after the routine returns could touch freed memory.
  auto lCompleted = std::make_shared<bool>(false);
  // Wraps the sender's callback, so completion sets the flag first and then runs the original,
  // whether it happens inside the routine or later on another thread.
  aIrp->mOnComplete = [lCompleted, lInner = std::move(aIrp->mOnComplete)](IRP* aPacket) {
    *lCompleted = true;
    lInner(aPacket);
  };
  NTSTATUS lStatus = lRoutine(aDevice, aIrp);
  // In both cases the packet may already be gone, so nothing below this line may run for it.
  if (lStatus == STATUS_PENDING || *lCompleted) return;
  // An installed assert handler may return. The packet is then completed with the routine's
  // status, so a sender waiting for it is not left blocked.
  tbkernel::Assert(false, "dispatch routine returned without completing or pending its request");
  aIrp->IoStatus.Status = lStatus;
  IoCompleteRequest(aIrp, IO_NO_INCREMENT);
}

// Sends a packet without caller buffers (create, cleanup, close) and waits for it.
NTSTATUS SendSimple(const std::shared_ptr<DeviceRecord>& aDevice, FILE_OBJECT* aFile,
                    UCHAR aMajor) {
  auto* lIrp = new IRP;
  lIrp->mStack.MajorFunction = aMajor;
  lIrp->mStack.DeviceObject = &aDevice->mObject;
  lIrp->mStack.FileObject = aFile;
  // Shared between this function and the callback, because the completing thread may still be
  // inside Done when the waiting thread wakes and returns.
  auto lWait = std::make_shared<PacketWait>();
  lIrp->mOnComplete = [lWait](IRP* aIrp) {
    lWait->Done(aIrp->IoStatus.Status, aIrp->IoStatus.Information);
    delete aIrp;
  };
  {
    // Counts the time inside the dispatch routine alone. The scope closes before the wait, so a
    // packet that was left pending is no longer counted.
    DeviceUse lUse(*aDevice);
    Dispatch(&aDevice->mObject, lIrp);
  }
  return lWait->Wait();
}

// An open file as user mode sees it. It shares the device record, so the record stays valid even
// if the driver deletes the device while the file is open.
class KernelFile : public tbplatform::DeviceFile {
 public:
  KernelFile(std::shared_ptr<DeviceRecord> aDevice, std::unique_ptr<FILE_OBJECT> aFile)
      : mDevice(std::move(aDevice)), mFile(std::move(aFile)) {}

  ~KernelFile() override {
    // Both packets point at mFile, so they are sent and waited for before the members are
    // destroyed. Cleanup must come before close, and a driver that pends either one holds up the
    // destructor.
    SendSimple(mDevice, mFile.get(), IRP_MJ_CLEANUP);
    SendSimple(mDevice, mFile.get(), IRP_MJ_CLOSE);
  }

  // Starts a control request without waiting for it. aDone receives the Win32 error and byte
  // count, either on this thread before the call returns or later from wherever the driver
  // completes the packet.
  void Control(DWORD aCode, const void* aInput, DWORD aInputSize, void* aOutput,
               DWORD aOutputSize, Completion aDone) override {
    auto* lIrp = new IRP;
    IO_STACK_LOCATION& lStack = lIrp->mStack;
    lStack.MajorFunction = IRP_MJ_DEVICE_CONTROL;
    lStack.DeviceObject = &mDevice->mObject;
    lStack.FileObject = mFile.get();
    lStack.Parameters.DeviceIoControl.IoControlCode = aCode;
    // A null buffer counts as empty whatever size was passed, so the copies below never read
    // through a null pointer.
    lStack.Parameters.DeviceIoControl.InputBufferLength = aInput != nullptr ? aInputSize : 0;
    lStack.Parameters.DeviceIoControl.OutputBufferLength = aOutput != nullptr ? aOutputSize : 0;
    const DWORD lInputSize = lStack.Parameters.DeviceIoControl.InputBufferLength;
    const DWORD lOutputSize = lStack.Parameters.DeviceIoControl.OutputBufferLength;
    switch (IoGetMethodFromCtlCode(aCode)) {
      case METHOD_BUFFERED:
        // Input and output share one buffer, sized for the larger. With 16 bytes in and 64 out it
        // holds 64: the input, then 48 zero bytes. IoCompleteRequest copies the result back
        // because mCopyOut is set.
        lIrp->mSystemBuffer.assign(std::max(lInputSize, lOutputSize), 0);
        if (lInputSize > 0) std::memcpy(lIrp->mSystemBuffer.data(), aInput, lInputSize);
        lIrp->mUserOutput = aOutput;
        lIrp->mUserOutputLength = lOutputSize;
        lIrp->mCopyOut = true;
        break;
      case METHOD_IN_DIRECT:
      case METHOD_OUT_DIRECT:
        // Only the input is copied here. The driver writes output through the caller's own
        // address, so there is nothing to copy back at completion.
        lIrp->mSystemBuffer.assign(lInputSize, 0);
        if (lInputSize > 0) std::memcpy(lIrp->mSystemBuffer.data(), aInput, lInputSize);
        lIrp->UserBuffer = aOutput;
        break;
      default:
        // Neither buffer is copied: the driver works on the caller's pointers, which must stay
        // valid until the request completes.
        lStack.Parameters.DeviceIoControl.Type3InputBuffer = const_cast<void*>(aInput);
        lIrp->UserBuffer = aOutput;
        break;
    }
    lIrp->AssociatedIrp.SystemBuffer = lIrp->mSystemBuffer.empty() ? nullptr : lIrp->mSystemBuffer.data();
    lIrp->mOnComplete = [aDone = std::move(aDone)](IRP* aIrp) {
      // The results are taken out before the packet is deleted, and the packet is gone before
      // aDone runs, so the callback never depends on it.
      const DWORD lError = tbkernel::StatusToWin32Error(aIrp->IoStatus.Status);
      const DWORD lBytes = static_cast<DWORD>(aIrp->IoStatus.Information);
      delete aIrp;
      aDone(lError, lBytes);
    };
    DeviceUse lUse(*mDevice);
    Dispatch(&mDevice->mObject, lIrp);
  }

 private:
  std::shared_ptr<DeviceRecord> mDevice;
  std::unique_ptr<FILE_OBJECT> mFile;
};

// The tables behind the Io functions and the user-mode device namespace. A link leads to a device
// name, and a device name leads to a record. Helpers ending in Locked, and NextUnnamed, expect
// mLock to be held.
class ObjectManager : public tbplatform::DeviceNamespace {
 public:
  static ObjectManager& Instance() {
    // Never destroyed: drivers and open files may outlive static destruction order.
    static ObjectManager* sManager = [] {
      auto* lManager = new ObjectManager;
      // Runs inside the initialiser of a function static, so the namespace is set once even when
      // several threads arrive together.
      tbplatform::SetDeviceNamespace(lManager);
      return lManager;
    }();
    return *sManager;
  }

  NTSTATUS Create(DRIVER_OBJECT* aDriver, ULONG aExtensionSize, const char* aName,
                  ULONG aType, DEVICE_OBJECT** aDevice) {
    std::lock_guard<std::mutex> lHold(mLock);
    auto lRecord = std::make_shared<DeviceRecord>();
    lRecord->mName = aName != nullptr ? aName : NextUnnamed();
    // Checked before anything is stored, so a collision leaves the existing device untouched.
    if (mDevices.count(lRecord->mName) != 0) return STATUS_OBJECT_NAME_COLLISION;
    lRecord->mExtension.assign(aExtensionSize, 0);
    lRecord->mObject.DriverObject = aDriver;
    lRecord->mObject.DeviceType = aType;
    lRecord->mObject.DeviceExtension = aExtensionSize > 0 ? lRecord->mExtension.data() : nullptr;
    mDevices[lRecord->mName] = lRecord;
    *aDevice = &lRecord->mObject;
    return STATUS_SUCCESS;
  }

  void Delete(DEVICE_OBJECT* aDevice) {
    // This reference keeps the record alive after it leaves the tables and until the drain below
    // has finished.
    std::shared_ptr<DeviceRecord> lRecord;
    {
      std::lock_guard<std::mutex> lHold(mLock);
      lRecord = FindLocked(aDevice);
      if (lRecord == nullptr) return;
      // The name, links and interfaces go before the drain, so a new open can no longer find the
      // device.
      mDevices.erase(lRecord->mName);
      for (auto lLink = mLinks.begin(); lLink != mLinks.end();) {
        // Links are matched by device name, which also removes those made for interfaces. erase
        // returns the next position, so the loop must not advance again.
        lLink = lLink->second == lRecord->mName ? mLinks.erase(lLink) : std::next(lLink);
      }
      mInterfaces.erase(std::remove_if(mInterfaces.begin(), mInterfaces.end(),
                                       [&](const InterfaceRecord& aInterface) {
                                         return aInterface.mDevice == lRecord;
                                       }),
                        mInterfaces.end());
    }
    // Waits without mLock, because a driver routine still running may need the manager before it
    // can return.
    DeviceUse::Drain(*lRecord);
  }

  NTSTATUS Link(const char* aLink, const char* aDevice) {
    std::string lLink = DosName(aLink != nullptr ? aLink : "");
    if (lLink.empty() || aDevice == nullptr) return STATUS_OBJECT_NAME_INVALID;
    std::lock_guard<std::mutex> lHold(mLock);
    if (mLinks.count(lLink) != 0) return STATUS_OBJECT_NAME_COLLISION;
    // The device need not exist yet, since its name is looked up at each open. An existing link is
    // refused, not replaced.
    mLinks[lLink] = aDevice;
    return STATUS_SUCCESS;
  }

  NTSTATUS Unlink(const char* aLink) {
    std::lock_guard<std::mutex> lHold(mLock);
    return mLinks.erase(DosName(aLink != nullptr ? aLink : "")) == 1 ? STATUS_SUCCESS
                                                                     : STATUS_OBJECT_NAME_NOT_FOUND;
  }

  NTSTATUS Register(DEVICE_OBJECT* aDevice, const GUID* aClass, const char* aReference,
                    std::string* aLinkName) {
    if (aClass == nullptr || aLinkName == nullptr) return STATUS_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lHold(mLock);
    std::shared_ptr<DeviceRecord> lRecord = FindLocked(aDevice);
    if (lRecord == nullptr) return STATUS_NO_SUCH_DEVICE;
    char lLink[160];
    // The counter keeps links distinct even when one device registers the same class twice. A
    // reference string, if given, follows after a backslash.
    std::snprintf(lLink, sizeof(lLink),
                  "\\??\\TbDevice#%u#{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}%s%s",
                  mNextInterface++, aClass->Data1, aClass->Data2, aClass->Data3,
                  aClass->Data4[0], aClass->Data4[1], aClass->Data4[2], aClass->Data4[3],
                  aClass->Data4[4], aClass->Data4[5], aClass->Data4[6], aClass->Data4[7],
                  aReference != nullptr ? "\\" : "", aReference != nullptr ? aReference : "");
    // A new interface starts disabled, so ListInterfaces leaves it out until SetState enables it.
    mInterfaces.push_back(InterfaceRecord{*aClass, lLink, false, lRecord});
    // The interface path is an ordinary link too, so Open needs no separate lookup for it.
    mLinks[lLink] = lRecord->mName;
    *aLinkName = lLink;
    return STATUS_SUCCESS;
  }

  NTSTATUS SetState(const std::string& aLink, bool aEnable) {
    std::lock_guard<std::mutex> lHold(mLock);
    for (InterfaceRecord& lInterface : mInterfaces) {
      // Matches the exact text that Register returned; other spellings of the same link are not
      // converted here.
      if (lInterface.mLink != aLink) continue;
      lInterface.mEnabled = aEnable;
      return STATUS_SUCCESS;
    }
    return STATUS_OBJECT_NAME_NOT_FOUND;
  }

  std::unique_ptr<tbplatform::DeviceFile> Open(const std::string& aPath, DWORD /*aAccess*/,
                                               DWORD& aError) override {
    std::shared_ptr<DeviceRecord> lDevice = Resolve(aPath);
    if (lDevice == nullptr) {
      // A driver serving the name that is not running yet starts now, from its bindings.
      const NTSTATUS lStarted = tbkernel::StartDriverServices(&aPath, nullptr);
      // The second lookup decides, not the start status: if the device is there now, the open goes
      // on even when some service failed to start.
      lDevice = Resolve(aPath);
      if (lDevice == nullptr) {
        // When the start succeeded but nothing serves the name, the caller sees a missing file;
        // otherwise it sees the reason for the failed start.
        aError = NT_SUCCESS(lStarted) ? ERROR_FILE_NOT_FOUND : tbkernel::StatusToWin32Error(lStarted);
        return nullptr;
      }
    }
    auto lFile = std::make_unique<FILE_OBJECT>();
    lFile->DeviceObject = &lDevice->mObject;
    NTSTATUS lStatus = SendSimple(lDevice, lFile.get(), IRP_MJ_CREATE);
    // The driver can refuse the open. No KernelFile exists yet, so the file object is dropped
    // without cleanup or close packets.
    if (!NT_SUCCESS(lStatus)) {
      aError = tbkernel::StatusToWin32Error(lStatus);
      return nullptr;
    }
    return std::make_unique<KernelFile>(std::move(lDevice), std::move(lFile));
  }

  std::vector<std::string> ListInterfaces(const GUID& aClass) override {
    // Must come before the lock: starting drivers create devices and register interfaces, which
    // take the same mutex.
    tbkernel::StartDriverServices(nullptr, &aClass);
    std::lock_guard<std::mutex> lHold(mLock);
    std::vector<std::string> lPaths;
    for (const InterfaceRecord& lInterface : mInterfaces) {
      if (lInterface.mEnabled && lInterface.mClass == aClass) {
        lPaths.push_back("\\\\?\\" + lInterface.mLink.substr(4));
      }
    }
    return lPaths;
  }

 private:
  std::string NextUnnamed() {
    char lName[32];
    // The first unnamed device becomes "\Device\00000000". The counter goes up each time, so a
    // deleted device's number is not taken again until it wraps.
    std::snprintf(lName, sizeof(lName), "\\Device\\%08X", mNextUnnamed++);
    return lName;
  }

 public:
  // A driver opens another by its device name; the file keeps the device until closed.
  NTSTATUS OpenByName(const char* aName, FILE_OBJECT** aFile, DEVICE_OBJECT** aDevice) {
    std::shared_ptr<DeviceRecord> lRecord;
    {
      std::lock_guard<std::mutex> lHold(mLock);
      // Looks up the device name itself; links are not followed here, unlike in Open.
      auto lFound = mDevices.find(aName != nullptr ? aName : "");
      if (lFound == mDevices.end()) return STATUS_OBJECT_NAME_NOT_FOUND;
      // The copied reference keeps the device alive through the create packet, which is sent after
      // the lock is released.
      lRecord = lFound->second;
    }
    auto lFile = std::make_unique<FILE_OBJECT>();
    lFile->DeviceObject = &lRecord->mObject;
    NTSTATUS lStatus = SendSimple(lRecord, lFile.get(), IRP_MJ_CREATE);
    if (!NT_SUCCESS(lStatus)) return lStatus;
    *aDevice = &lRecord->mObject;
    *aFile = lFile.get();
    std::lock_guard<std::mutex> lHold(mLock);
    mKernelFiles[lFile.get()] = {lRecord, std::move(lFile)};
    return STATUS_SUCCESS;
  }
  void CloseKernelFile(FILE_OBJECT* aFile) {
    KernelOpen lOpen;
    {
      std::lock_guard<std::mutex> lHold(mLock);
      auto lFound = mKernelFiles.find(aFile);
      if (lFound == mKernelFiles.end()) return;
      // Ownership moves to a local so that the packets go out without mLock, while the device and
      // file stay alive until close has finished.
      lOpen = std::move(lFound->second);
      mKernelFiles.erase(lFound);
    }
    SendSimple(lOpen.mDevice, aFile, IRP_MJ_CLEANUP);
    SendSimple(lOpen.mDevice, aFile, IRP_MJ_CLOSE);
  }

 private:

  std::shared_ptr<DeviceRecord> FindLocked(DEVICE_OBJECT* aDevice) {
    for (auto& [lName, lRecord] : mDevices) {
      if (&lRecord->mObject == aDevice) return lRecord;
    }
    return nullptr;
  }

  std::shared_ptr<DeviceRecord> Resolve(const std::string& aPath) {
    std::lock_guard<std::mutex> lHold(mLock);
    return ResolveLocked(aPath);
  }

  // User mode names only links; a link names a device.
  std::shared_ptr<DeviceRecord> ResolveLocked(const std::string& aPath) {
    std::string lLink = DosName(aPath);
    auto lFound = mLinks.find(lLink);
    if (lLink.empty() || lFound == mLinks.end()) return nullptr;
    auto lDevice = mDevices.find(lFound->second);
    // A link may name a device that was never created, so a found link can still resolve to
    // nothing.
    return lDevice == mDevices.end() ? nullptr : lDevice->second;
  }

  std::mutex mLock;
  std::map<std::string, std::shared_ptr<DeviceRecord>> mDevices;
  struct KernelOpen {
    std::shared_ptr<DeviceRecord> mDevice;
    std::unique_ptr<FILE_OBJECT> mFile;
  };
  std::map<FILE_OBJECT*, KernelOpen> mKernelFiles;
  std::map<std::string, std::string> mLinks;  // "\??\name" -> device name
  // ListInterfaces returns its paths in this same order.
  std::vector<InterfaceRecord> mInterfaces;   // in registration order
  ULONG mNextInterface = 0;
  ULONG mNextUnnamed = 0;
};

}  // namespace

NTSTATUS IoCreateDevice(DRIVER_OBJECT* aDriver, ULONG aExtensionSize, const char* aName,
                        ULONG aDeviceType, ULONG /*aCharacteristics*/, BOOLEAN /*aExclusive*/,
                        DEVICE_OBJECT** aDevice) {
  tbkernel::AssertIrqlIs(PASSIVE_LEVEL, "IoCreateDevice at PASSIVE_LEVEL");
  if (aDevice == nullptr) return STATUS_INVALID_PARAMETER;
  return ObjectManager::Instance().Create(aDriver, aExtensionSize, aName, aDeviceType, aDevice);
}

void IoDeleteDevice(DEVICE_OBJECT* aDevice) { ObjectManager::Instance().Delete(aDevice); }

NTSTATUS IoCreateSymbolicLink(const char* aLinkName, const char* aDeviceName) {
  return ObjectManager::Instance().Link(aLinkName, aDeviceName);
}

NTSTATUS IoDeleteSymbolicLink(const char* aLinkName) {
  return ObjectManager::Instance().Unlink(aLinkName);
}

NTSTATUS IoRegisterDeviceInterface(DEVICE_OBJECT* aDevice, const GUID* aClass,
                                   const char* aReference, std::string* aLinkName) {
  return ObjectManager::Instance().Register(aDevice, aClass, aReference, aLinkName);
}

NTSTATUS IoSetDeviceInterfaceState(const std::string& aLinkName, BOOLEAN aEnable) {
  return ObjectManager::Instance().SetState(aLinkName, aEnable != 0);
}

namespace tbkernel {

// Forces the manager into being, which registers the device namespace before any driver has
// created a device.
void InstallObjectManager() { ObjectManager::Instance(); }

DWORD StatusToWin32Error(NTSTATUS aStatus) {
  // NT_SUCCESS accepts any status that is not negative, so informational ones also become
  // ERROR_SUCCESS.
  if (NT_SUCCESS(aStatus)) return ERROR_SUCCESS;
  const ULONG lStatus = static_cast<ULONG>(aStatus);
  // Tested before the switch, so 0xE0001234 reaches the caller as that same number and a driver
  // can report its own error codes.
  if ((lStatus & 0x20000000u) != 0) return lStatus;  // customer statuses pass unchanged
  switch (aStatus) {
    case STATUS_INVALID_DEVICE_REQUEST:
      return 1;  // ERROR_INVALID_FUNCTION
    case STATUS_NO_SUCH_DEVICE:
    case STATUS_OBJECT_NAME_NOT_FOUND:
      return ERROR_FILE_NOT_FOUND;
    case STATUS_ACCESS_DENIED:
      return ERROR_ACCESS_DENIED;
    case STATUS_INVALID_PARAMETER:
      return ERROR_INVALID_PARAMETER;
    case STATUS_BUFFER_TOO_SMALL:
      return ERROR_INSUFFICIENT_BUFFER;
    case STATUS_INSUFFICIENT_RESOURCES:
      return 1450;  // ERROR_NO_SYSTEM_RESOURCES
    case STATUS_CANCELLED:
      return 995;  // ERROR_OPERATION_ABORTED
    default:
      // A failure without its own entry loses its detail here; add a case above when callers must
      // tell it apart.
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace tbkernel

NTSTATUS IoGetDeviceObjectPointer(const char* aName, FILE_OBJECT** aFile, DEVICE_OBJECT** aDevice) {
  return ObjectManager::Instance().OpenByName(aName, aFile, aDevice);
}

void ObDereferenceObject(FILE_OBJECT* aFile) { ObjectManager::Instance().CloseKernelFile(aFile); }

NTSTATUS IoCallInternalDeviceControl(DEVICE_OBJECT* aDevice, FILE_OBJECT* aFile, ULONG aCode,
                                     ULONG_PTR* aInformation) {
  // The packet carries a control code and no buffers, so the answer comes back in the status and
  // the information value alone.
  auto* lIrp = new IRP;
  lIrp->mStack.MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
  lIrp->mStack.DeviceObject = aDevice;
  lIrp->mStack.FileObject = aFile;
  lIrp->mStack.Parameters.DeviceIoControl.IoControlCode = aCode;
  auto lWait = std::make_shared<PacketWait>();
  lIrp->mOnComplete = [lWait](IRP* aIrp) {
    lWait->Done(aIrp->IoStatus.Status, aIrp->IoStatus.Information);
    delete aIrp;
  };
  Dispatch(aDevice, lIrp);
  // Blocks until the packet completes, even when the driver pends it. The results are read from
  // lWait because the callback has deleted the packet by then.
  NTSTATUS lStatus = lWait->Wait();
  if (aInformation != nullptr) *aInformation = lWait->Information();
  return lStatus;
}
