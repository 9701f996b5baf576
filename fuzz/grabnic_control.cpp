// GrabNic's control requests from a handle: any code, input and output of any size, in runs,
// on a started adapter (a connected handle when the first byte is odd). Addresses the records
// carry are moved into memory of this process's own, as a caller's are its own; requests that
// pend end when the handle closes. Every request completes, and none writes beyond its output.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzScratchFile.h"
#include "GrabNicDriver.h"
#include "KRegistryKey.h"
#include "KernelTimer.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"
#include "TbDriverRequests.h"
#include "TbEthernetSegment.h"
#include "TbNic8254x.h"
#include "Win32Clock.h"
#include "Win32DeviceIo.h"
#include "Win32DeviceNamespace.h"
#include "Win32Error.h"
#include "Win32Handle.h"
#include "Win32Overlapped.h"

namespace {

constexpr std::size_t kArena = 1 << 20;  // where the records' user addresses point
constexpr UCHAR kGuard = 0xA5;

// One started adapter on a wire of its own, for the whole run.
struct Adapter {
  Adapter() : mNic(mMemory, 0x100E, {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01}) {
    // Requests that wait for an answer time out as soon as nothing else runs.
    tbplatform::Clock::SetAutoGrace(tbplatform::kMillisecond);
    tbkernel::SetRegistryLocation(FuzzScratchPath(1));
    mNic.AttachPort(mPort.get());
    mResources.mFunction = &mNic;
    mResources.mMemory = &mMemory;
    if (mDriver.DriverEntry(&mDriverObject) != STATUS_SUCCESS) std::abort();
    if (mDriver.AddDevice(&mLower, mResources, &mDevice) != STATUS_SUCCESS) std::abort();
    IRP lIrp;
    lIrp.mStack.MajorFunction = IRP_MJ_PNP;
    lIrp.mStack.MinorFunction = IRP_MN_START_DEVICE;
    lIrp.mStack.DeviceObject = mDevice->GetDeviceObject();
    if (mDriverObject.MajorFunction[IRP_MJ_PNP](mDevice->GetDeviceObject(), &lIrp) != STATUS_SUCCESS) std::abort();
    mArena = static_cast<UCHAR*>(
        mmap(nullptr, kArena, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
    if (mArena == MAP_FAILED) std::abort();
  }
  HANDLE Open() {
    const std::vector<std::string> lPaths =
        tbplatform::GetDeviceNamespace()->ListInterfaces(GUID_GRABNIC_DEVICE_INTERFACE);
    if (lPaths.empty()) std::abort();
    return CreateFile(lPaths.back().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  // A user address inside the arena for aValue (0 stays 0), and a size that keeps it inside.
  void Place(UCHAR* aRecord, std::size_t aAddressAt, std::size_t aSizeAt, std::size_t aLength) {
    if (aAddressAt + 4 > aLength) return;
    ULONG lValue = 0;
    std::memcpy(&lValue, aRecord + aAddressAt, 4);
    if (lValue == 0) return;
    const ULONG lOffset = lValue % (kArena - 64);
    const auto lAddress = static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mArena) + lOffset);
    std::memcpy(aRecord + aAddressAt, &lAddress, 4);
    if (aSizeAt + 4 > aLength) return;
    ULONG lSize = 0;
    std::memcpy(&lSize, aRecord + aSizeAt, 4);
    lSize %= kArena - lOffset + 1;
    std::memcpy(aRecord + aSizeAt, &lSize, 4);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  TbEthernetSegment mSegment;
  std::unique_ptr<TbEthernetSegment::Port> mPort = mSegment.CreatePort();
  KPhysicalMemory mMemory;
  TbNic8254x mNic;
  GrabNicResources mResources;
  KLowerDevice mLower;
  DRIVER_OBJECT mDriverObject;
  GrabNicDriver mDriver;
  GrabNicDevice* mDevice = nullptr;
  UCHAR* mArena = nullptr;
};

struct Call {
  std::vector<UCHAR> mOutput;
  OVERLAPPED mOverlapped{};
  ULONG mOutputLength = 0;
};

ULONG Take(const std::uint8_t*& aAt, const std::uint8_t* aEnd, std::size_t aBytes) {
  ULONG lValue = 0;
  for (std::size_t i = 0; i < aBytes && aAt < aEnd; ++i) lValue |= static_cast<ULONG>(*aAt++) << (8 * i);
  return lValue;
}

}  // namespace

// [mode] then requests of [code index] [input length] [output length, 2 bytes] [input].
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static Adapter* sAdapter = new Adapter;
  if (aSize == 0) return 0;
  HANDLE lHandle = sAdapter->Open();
  if (lHandle == INVALID_HANDLE_VALUE) std::abort();
  if ((aData[0] & 1) != 0) {
    IoctlConnectInput lConnect{};
    const UCHAR lMac[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    std::memcpy(lConnect.mEthAddress, lMac, 6);
    lConnect.mEthAddressState = IOCTL_CONNECT_ETH_GIVEN;
    const UCHAR lIp[4] = {192, 168, 2, 20};
    std::memcpy(lConnect.mIPAddress, lIp, 4);
    lConnect.mIPAddressState = IOCTL_CONNECT_IP_GIVEN;
    IoctlConnectOutput lOutput{};
    DWORD lBytes = 0;
    DeviceIoControl(lHandle, IOCTL_CONNECT, &lConnect, sizeof(lConnect), &lOutput, sizeof(lOutput), &lBytes, nullptr);
    DeviceIoControl(lHandle, IOCTL_RESET_ACK, nullptr, 0, nullptr, 0, &lBytes, nullptr);
  }
  const std::uint8_t* lAt = aData + 1;
  const std::uint8_t* const lEnd = aData + aSize;
  std::vector<std::unique_ptr<Call>> lCalls;
  constexpr std::size_t kCodes = sizeof(TB_CONTROL_REQUESTS) / sizeof(TB_CONTROL_REQUESTS[0]);
  while (lAt + 4 <= lEnd && lCalls.size() < 16) {
    const ULONG lPick = Take(lAt, lEnd, 1);
    const ULONG lCode = lPick < kCodes ? TB_CONTROL_REQUESTS[lPick].mCode : TbControlCode(0x800 + lPick);
    std::size_t lInputLength = Take(lAt, lEnd, 1) * 2;
    auto lCall = std::make_unique<Call>();
    lCall->mOutputLength = Take(lAt, lEnd, 2) % 20000;
    lInputLength = std::min<std::size_t>(lInputLength, static_cast<std::size_t>(lEnd - lAt));
    std::vector<UCHAR> lInput(lAt, lAt + lInputLength);
    lAt += lInputLength;
    if (lCode == IOCTL_READ_DATA2 || lCode == IOCTL_READ_DATA3) {
      sAdapter->Place(lInput.data(), 4, 16, lInput.size());  // the status block: no size of its own
      sAdapter->Place(lInput.data(), 8, 12, lInput.size());
    } else if (lCode == IOCTL_ENGINE_PACKET_RECEIVE || lCode == IOCTL_ENGINE_PACKET_SEND) {
      sAdapter->Place(lInput.data(), 0, 4, lInput.size());
    } else if (lCode == IOCTL_ENGINE_SEND_DATA) {
      sAdapter->Place(lInput.data(), 0, 4, lInput.size());
      sAdapter->Place(lInput.data(), 8, 1 << 30, lInput.size());
    }
    // The guard behind the output shows a write past it.
    lCall->mOutput.assign(lCall->mOutputLength + 16, kGuard);
    DWORD lBytes = 0;
    DeviceIoControl(lHandle, lCode, lInput.empty() ? nullptr : lInput.data(), static_cast<DWORD>(lInput.size()),
                    lCall->mOutputLength == 0 ? nullptr : lCall->mOutput.data(), lCall->mOutputLength, &lBytes,
                    &lCall->mOverlapped);
    KeFlushQueuedDpcs();
    lCalls.push_back(std::move(lCall));
  }
  // Closing the handle ends whatever still pends on it.
  CloseHandle(lHandle);
  KeFlushQueuedDpcs();
  for (const auto& lCall : lCalls) {
    if (!HasOverlappedIoCompleted(&lCall->mOverlapped)) std::abort();
    for (std::size_t i = lCall->mOutputLength; i < lCall->mOutput.size(); ++i) {
      if (lCall->mOutput[i] != kGuard) std::abort();
    }
  }
  return 0;
}
