// The object manager as user mode meets it: names and links, the create/cleanup/close packets
// of an open, buffered and direct control requests, interfaces in registration order.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "KernelObjectManager.h"
#include "Win32DeviceNamespace.h"
#include "Win32Error.h"

namespace {

struct Journal {
  std::vector<UCHAR> mMajors;
  NTSTATUS mCreateStatus = STATUS_SUCCESS;
  ULONG_PTR mClaimed = 0;  // what a control request says it returned
};
Journal gJournal;

NTSTATUS Record(DEVICE_OBJECT*, IRP* aIrp) {
  IO_STACK_LOCATION* lStack = IoGetCurrentIrpStackLocation(aIrp);
  gJournal.mMajors.push_back(lStack->MajorFunction);
  NTSTATUS lStatus = lStack->MajorFunction == IRP_MJ_CREATE ? gJournal.mCreateStatus : STATUS_SUCCESS;
  ULONG_PTR lBytes = 0;
  if (lStack->MajorFunction == IRP_MJ_DEVICE_CONTROL) {
    const ULONG lOutput = lStack->Parameters.DeviceIoControl.OutputBufferLength;
    if (IoGetMethodFromCtlCode(lStack->Parameters.DeviceIoControl.IoControlCode) == METHOD_BUFFERED) {
      // The input is there; the driver writes over it, as far as the buffer goes.
      auto* lBuffer = static_cast<UCHAR*>(aIrp->AssociatedIrp.SystemBuffer);
      const ULONG lInput = lStack->Parameters.DeviceIoControl.InputBufferLength;
      if (lInput > 0) lBuffer[0] = static_cast<UCHAR>(lBuffer[0] + 1);
      if (lOutput > 1) std::memset(lBuffer + 1, 0xAB, lOutput - 1);
    } else if (aIrp->UserBuffer != nullptr) {
      std::memset(aIrp->UserBuffer, 0xCD, lOutput);
    }
    lBytes = gJournal.mClaimed;
    lStatus = static_cast<NTSTATUS>(0xE8010016u);  // a driver's own status with the data
    if (lBytes == 0) lStatus = STATUS_SUCCESS;
  }
  aIrp->IoStatus.Status = lStatus;
  aIrp->IoStatus.Information = lBytes;
  IoCompleteRequest(aIrp, IO_NO_INCREMENT);
  return lStatus;
}

struct Result {
  DWORD mError = 12345;
  DWORD mBytes = 0;
};

Result Control(tbplatform::DeviceFile& aFile, ULONG aCode, const void* aInput, DWORD aInputSize,
               void* aOutput, DWORD aOutputSize) {
  Result lResult;
  aFile.Control(aCode, aInput, aInputSize, aOutput, aOutputSize, [&](DWORD aError, DWORD aBytes) {
    lResult.mError = aError;
    lResult.mBytes = aBytes;
  });
  return lResult;  // the driver completes at once
}


TEST(ObjectManagerTest, OpenControlCloseThroughALink) {
  DRIVER_OBJECT lDriver;
  for (UCHAR lMajor : {IRP_MJ_CREATE, IRP_MJ_CLEANUP, IRP_MJ_CLOSE, IRP_MJ_DEVICE_CONTROL}) {
    lDriver.MajorFunction[lMajor] = Record;
  }
  DEVICE_OBJECT* lDevice = nullptr;
  ASSERT_EQ(IoCreateDevice(&lDriver, 16, "\\Device\\omTest0", FILE_DEVICE_UNKNOWN, 0, 0, &lDevice), STATUS_SUCCESS);
  DEVICE_OBJECT* lTwin = nullptr;
  EXPECT_EQ(IoCreateDevice(&lDriver, 0, "\\Device\\omTest0", FILE_DEVICE_UNKNOWN, 0, 0, &lTwin),
            STATUS_OBJECT_NAME_COLLISION);
  ASSERT_EQ(IoCreateSymbolicLink("\\DosDevices\\omTest0", "\\Device\\omTest0"), STATUS_SUCCESS);
  tbplatform::DeviceNamespace* lNamespace = tbplatform::GetDeviceNamespace();
  ASSERT_NE(lNamespace, nullptr);

  DWORD lError = 0;
  EXPECT_EQ(lNamespace->Open("\\\\.\\omMissing", 0, lError), nullptr);
  EXPECT_EQ(lError, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(lNamespace->Open("\\Device\\omTest0", 0, lError), nullptr);  // devices only by link

  gJournal = Journal();
  gJournal.mCreateStatus = STATUS_ACCESS_DENIED;
  EXPECT_EQ(lNamespace->Open("\\\\.\\omTest0", 0, lError), nullptr);
  EXPECT_EQ(lError, ERROR_ACCESS_DENIED);

  gJournal = Journal();
  {
    std::unique_ptr<tbplatform::DeviceFile> lFile = lNamespace->Open("\\\\.\\omTest0", 0, lError);
    ASSERT_NE(lFile, nullptr);
    // Buffered: the driver saw the input; its claim of 100 bytes is cut to the 8 of the output.
    UCHAR lInput[3] = {41, 0, 0};
    UCHAR lOutput[12] = {};
    gJournal.mClaimed = 100;
    Result lResult = Control(*lFile, 0x222000, lInput, sizeof(lInput), lOutput, 8);
    EXPECT_EQ(lResult.mError, 0xE8010016u);  // arrives unchanged
    EXPECT_EQ(lResult.mBytes, 8u);
    EXPECT_EQ(lOutput[0], 42);
    EXPECT_EQ(lOutput[7], 0xAB);
    EXPECT_EQ(lOutput[8], 0);
    EXPECT_EQ(lInput[0], 41);  // the caller's input is never written
    // Out-direct: the output is the caller's memory itself.
    gJournal.mClaimed = 0;
    lResult = Control(*lFile, 0x22203E, lInput, sizeof(lInput), lOutput, 4);
    EXPECT_EQ(lResult.mError, ERROR_SUCCESS);
    EXPECT_EQ(lOutput[3], 0xCD);
    EXPECT_EQ(lOutput[4], 0xAB);
  }
  EXPECT_EQ(gJournal.mMajors, (std::vector<UCHAR>{IRP_MJ_CREATE, IRP_MJ_DEVICE_CONTROL,
                                                  IRP_MJ_DEVICE_CONTROL, IRP_MJ_CLEANUP,
                                                  IRP_MJ_CLOSE}));

  // A device that goes keeps its open files working until they close; its name is gone.
  std::unique_ptr<tbplatform::DeviceFile> lOpen = lNamespace->Open("\\\\.\\omTest0", 0, lError);
  ASSERT_NE(lOpen, nullptr);
  IoDeleteDevice(lDevice);
  EXPECT_EQ(lNamespace->Open("\\\\.\\omTest0", 0, lError), nullptr);
  UCHAR lByte = 0;
  EXPECT_EQ(Control(*lOpen, 0x222000, nullptr, 0, &lByte, 1).mError, ERROR_SUCCESS);
  lOpen.reset();
}

TEST(ObjectManagerTest, InterfacesListedWhenEnabledInRegistrationOrder) {
  const GUID lClass = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
  const GUID lOther = {0x87654321, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
  DRIVER_OBJECT lDriver;  // no routines: create and close succeed, control requests fail
  std::vector<DEVICE_OBJECT*> lDevices(3);
  std::vector<std::string> lLinks(3);
  for (int lIndex = 0; lIndex < 3; ++lIndex) {
    ASSERT_EQ(IoCreateDevice(&lDriver, 0, nullptr, FILE_DEVICE_UNKNOWN, 0, 0, &lDevices[lIndex]), STATUS_SUCCESS);
    ASSERT_EQ(IoRegisterDeviceInterface(lDevices[lIndex], lIndex == 1 ? &lOther : &lClass, nullptr,
                                        &lLinks[lIndex]),
              STATUS_SUCCESS);
  }
  tbplatform::DeviceNamespace* lNamespace = tbplatform::GetDeviceNamespace();
  EXPECT_TRUE(lNamespace->ListInterfaces(lClass).empty());  // none enabled yet
  IoSetDeviceInterfaceState(lLinks[2], 1);
  IoSetDeviceInterfaceState(lLinks[0], 1);
  IoSetDeviceInterfaceState(lLinks[1], 1);
  std::vector<std::string> lPaths = lNamespace->ListInterfaces(lClass);
  ASSERT_EQ(lPaths.size(), 2u);
  EXPECT_EQ(lPaths[0].substr(4), lLinks[0].substr(4));
  EXPECT_EQ(lPaths[1].substr(4), lLinks[2].substr(4));

  DWORD lError = 0;
  std::unique_ptr<tbplatform::DeviceFile> lFile = lNamespace->Open(lPaths[1], 0, lError);
  ASSERT_NE(lFile, nullptr);
  EXPECT_EQ(Control(*lFile, 0x222000, nullptr, 0, nullptr, 0).mError, 1u);  // ERROR_INVALID_FUNCTION
  lFile.reset();
  IoSetDeviceInterfaceState(lLinks[0], 0);
  EXPECT_EQ(lNamespace->ListInterfaces(lClass).size(), 1u);
  for (DEVICE_OBJECT* lDevice : lDevices) IoDeleteDevice(lDevice);
  EXPECT_TRUE(lNamespace->ListInterfaces(lClass).empty());
}

// A driver deletes its device and then the state behind it: a packet being handed to the
// driver on another thread ends first, and a dispatch routine may delete its own device.
struct DeletingDriver {
  std::mutex mLock;
  std::condition_variable mChanged;
  bool mInside = false;
  bool mRelease = false;
  DEVICE_OBJECT* mSelf = nullptr;  // deleted by its own control request when set
};
DeletingDriver gDeleting;

NTSTATUS HoldOrDelete(DEVICE_OBJECT*, IRP* aIrp) {
  if (IoGetCurrentIrpStackLocation(aIrp)->MajorFunction == IRP_MJ_DEVICE_CONTROL) {
    if (gDeleting.mSelf != nullptr) {
      IoDeleteDevice(gDeleting.mSelf);
    } else {
      std::unique_lock<std::mutex> lHold(gDeleting.mLock);
      gDeleting.mInside = true;
      gDeleting.mChanged.notify_all();
      gDeleting.mChanged.wait(lHold, [] { return gDeleting.mRelease; });
    }
  }
  aIrp->IoStatus.Status = STATUS_SUCCESS;
  IoCompleteRequest(aIrp, IO_NO_INCREMENT);
  return STATUS_SUCCESS;
}

TEST(ObjectManagerTest, ADeleteWaitsForThePacketInsideTheDriverAndADispatchRoutineMayDeleteItsOwnDevice) {
  DRIVER_OBJECT lDriver;
  lDriver.MajorFunction[IRP_MJ_DEVICE_CONTROL] = HoldOrDelete;
  DEVICE_OBJECT* lDevice = nullptr;
  ASSERT_EQ(IoCreateDevice(&lDriver, 0, "\\Device\\omHold", FILE_DEVICE_UNKNOWN, 0, 0, &lDevice), STATUS_SUCCESS);
  ASSERT_EQ(IoCreateSymbolicLink("\\DosDevices\\omHold", "\\Device\\omHold"), STATUS_SUCCESS);
  DWORD lError = 0;
  std::unique_ptr<tbplatform::DeviceFile> lFile = tbplatform::GetDeviceNamespace()->Open("\\\\.\\omHold", 0, lError);
  ASSERT_NE(lFile, nullptr);
  std::thread lCaller([&] { Control(*lFile, 0x222000, nullptr, 0, nullptr, 0); });
  {
    std::unique_lock<std::mutex> lHold(gDeleting.mLock);
    gDeleting.mChanged.wait(lHold, [] { return gDeleting.mInside; });
  }
  std::atomic<bool> lDeleted{false};
  std::thread lDeleter([&] {
    IoDeleteDevice(lDevice);
    lDeleted = true;
  });
  EXPECT_FALSE(lDeleted.load());  // the packet is still inside
  {
    std::lock_guard<std::mutex> lHold(gDeleting.mLock);
    gDeleting.mRelease = true;
    gDeleting.mChanged.notify_all();
  }
  lCaller.join();
  lDeleter.join();
  EXPECT_TRUE(lDeleted.load());
  lFile.reset();

  ASSERT_EQ(IoCreateDevice(&lDriver, 0, "\\Device\\omSelf", FILE_DEVICE_UNKNOWN, 0, 0, &gDeleting.mSelf),
            STATUS_SUCCESS);
  ASSERT_EQ(IoCreateSymbolicLink("\\DosDevices\\omSelf", "\\Device\\omSelf"), STATUS_SUCCESS);
  lFile = tbplatform::GetDeviceNamespace()->Open("\\\\.\\omSelf", 0, lError);
  ASSERT_NE(lFile, nullptr);
  EXPECT_EQ(Control(*lFile, 0x222000, nullptr, 0, nullptr, 0).mError, ERROR_SUCCESS);
  EXPECT_EQ(tbplatform::GetDeviceNamespace()->Open("\\\\.\\omSelf", 0, lError), nullptr);
  lFile.reset();
}

}  // namespace
