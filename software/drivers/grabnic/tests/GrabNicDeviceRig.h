// A GrabNic device as the system brings it up: the driver object, one adapter (the controller
// model on a wire port), plug-and-play start, stop and removal, handles opened and controlled
// through the user-mode door, and a registry of the test's own. Time is virtual unless a test
// says otherwise.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GrabNicDriver.h"
#include "KEventLog.h"
#include "KRegistryKey.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"
#include "TbNic8254x.h"
#include "TbWirePort.h"
#include "Win32DeviceIo.h"
#include "Win32DeviceNamespace.h"
#include "Win32Error.h"
#include "Win32Handle.h"

// The test's own registry file, for the life of the object.
class TestRegistry {
 public:
  TestRegistry() {
    mPath = testing::TempDir() + "/grabnic-registry-" + std::to_string(getpid()) + ".reg";
    std::remove(mPath.c_str());
    tbkernel::SetRegistryLocation(mPath);
  }
  ~TestRegistry() {
    tbkernel::SetRegistryLocation("");
    std::remove(mPath.c_str());
  }
  TestRegistry(const TestRegistry&) = delete;
  TestRegistry& operator=(const TestRegistry&) = delete;

  // A value of the adapter's parameter key.
  static void Set(const Ethernet::EthAddress& aAdapter, const char* aName, ULONG aValue) {
    KRegistryKey lKey(GrabNicParameterKey(aAdapter), true);
    lKey.WriteValue(aName, aValue);
  }
  static void Set(const Ethernet::EthAddress& aAdapter, const char* aName, const std::string& aValue) {
    KRegistryKey lKey(GrabNicParameterKey(aAdapter), true);
    lKey.WriteValue(aName, aValue);
  }

 private:
  std::string mPath;
};

class GrabNicDeviceRig {
 public:
  static constexpr std::array<UCHAR, 6> kAdapterMac = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01};
  static Ethernet::EthAddress AdapterMac() {
    Ethernet::EthAddress lMac;
    std::memcpy(lMac.mBytes, kAdapterMac.data(), 6);
    return lMac;
  }

  // aDriverOf: another adapter of the driver that rig loaded (the driver loads once).
  explicit GrabNicDeviceRig(TbWirePort* aPort, const std::array<UCHAR, 6>& aMac = kAdapterMac,
                            GrabNicDeviceRig* aDriverOf = nullptr)
      : mNic(mMemory, 0x100E, aMac), mDriverRig(aDriverOf != nullptr ? aDriverOf : this) {
    mNic.AttachPort(aPort);
    mResources.mFunction = &mNic;
    mResources.mMemory = &mMemory;
    if (mDriverRig == this) {
      EXPECT_EQ(mDriver.DriverEntry(&mDriverObject), STATUS_SUCCESS);
    }
  }
  ~GrabNicDeviceRig() {
    CloseAll();
    if (mDevice != nullptr) {
      if (mDevice->GetState() != KPnpDevice::State::REMOVED) Pnp(IRP_MN_REMOVE_DEVICE);
      mDriverRig->mDriver.DeleteDevice(mDevice);
    }
    mNic.AttachPort(nullptr);
  }
  GrabNicDeviceRig(const GrabNicDeviceRig&) = delete;
  GrabNicDeviceRig& operator=(const GrabNicDeviceRig&) = delete;

  NTSTATUS Add() { return mDriverRig->mDriver.AddDevice(&mLower, mResources, &mDevice); }
  NTSTATUS Pnp(UCHAR aMinor) {
    IRP lIrp;
    lIrp.mStack.MajorFunction = IRP_MJ_PNP;
    lIrp.mStack.MinorFunction = aMinor;
    lIrp.mStack.DeviceObject = mDevice->GetDeviceObject();
    return mDriverRig->mDriverObject.MajorFunction[IRP_MJ_PNP](mDevice->GetDeviceObject(), &lIrp);
  }
  // Adds and starts; the device must come up.
  void Start() {
    ASSERT_EQ(Add(), STATUS_SUCCESS);
    ASSERT_EQ(Pnp(IRP_MN_START_DEVICE), STATUS_SUCCESS);
  }

  // A handle through the device interface, as the grabber library opens it.
  HANDLE Open() {
    std::vector<std::string> lPaths =
        tbplatform::GetDeviceNamespace()->ListInterfaces(GUID_GRABNIC_DEVICE_INTERFACE);
    if (lPaths.empty()) return INVALID_HANDLE_VALUE;
    HANDLE lHandle = CreateFile(lPaths.back().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    if (lHandle != INVALID_HANDLE_VALUE) mHandles.push_back(lHandle);
    return lHandle;
  }
  void CloseHandleOf(HANDLE aHandle) {
    for (auto lAt = mHandles.begin(); lAt != mHandles.end(); ++lAt) {
      if (*lAt == aHandle) {
        mHandles.erase(lAt);
        break;
      }
    }
    CloseHandle(aHandle);
  }
  void CloseAll() {
    for (HANDLE lHandle : mHandles) CloseHandle(lHandle);
    mHandles.clear();
  }

  // IOCTL_CONNECT; the driver status (TB_STATUS_SUCCESS or the error) and the shared flag.
  ULONG Connect(HANDLE aHandle, const IoctlConnectInput& aInput, ULONG* aShared = nullptr) {
    IoctlConnectOutput lOutput{0xFFFFFFFF};
    DWORD lBytes = 0;
    BOOL lOk = DeviceIoControl(aHandle, IOCTL_CONNECT, const_cast<IoctlConnectInput*>(&aInput), sizeof(aInput),
                               &lOutput, sizeof(lOutput), &lBytes, nullptr);
    if (aShared != nullptr) *aShared = lOutput.mShared;
    return lOk ? TB_STATUS_SUCCESS : GetLastError();
  }
  static IoctlConnectInput ConnectRecord(UCHAR aEthState, UCHAR aIpState, const Ethernet::EthAddress& aMac = {},
                                         const IP::IPAddress& aIp = {}, USHORT aGroup = 0) {
    IoctlConnectInput lInput{};
    std::memcpy(lInput.mEthAddress, aMac.mBytes, 6);
    lInput.mEthAddressState = aEthState;
    std::memcpy(lInput.mIPAddress, aIp.mBytes, 4);
    lInput.mIPAddressState = aIpState;
    lInput.mMulticastGroup = aGroup;
    lInput.mJoinGroup = 1;
    return lInput;
  }

  // Lets every DPC and timer that is due run (the receive passes the wire caused).
  static void Settle() { KeFlushQueuedDpcs(); }

  KPhysicalMemory mMemory;
  TbNic8254x mNic;
  GrabNicResources mResources;
  KLowerDevice mLower;
  DRIVER_OBJECT mDriverObject;
  GrabNicDriver mDriver;
  GrabNicDevice* mDevice = nullptr;
  std::vector<HANDLE> mHandles;
  GrabNicDeviceRig* mDriverRig;
};
