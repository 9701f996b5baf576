// A filter adapter bound to recording sides: what it indicates up to the stack and what it
// sends down to the wire. Requests reach its control device as the object manager builds
// them; frames of peers are built with the driver library's packet views.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "FilterAdapter.h"
#include "FilterDriver.h"
#include "TbDriverControl.h"
#include "TbDriverStatus.h"
#include "ARP.h"
#include "UDP.h"

using Frame = std::vector<UCHAR>;

inline Ethernet::EthAddress Mac(UCHAR aLast, UCHAR aFirst = 0x02) { return {{aFirst, 0x00, 0x5E, 0x10, 0x20, aLast}}; }
inline IP::IPAddress Ip(UCHAR aLast) { return {{192, 168, 7, aLast}}; }

inline Frame UdpFrame(const Ethernet::EthAddress& aSrcMac, const Ethernet::EthAddress& aDstMac,
                      const IP::IPAddress& aSrcIp, const IP::IPAddress& aDstIp, USHORT aSrcPort, USHORT aDstPort,
                      const std::vector<UCHAR>& aPayload) {
  // Room for the headers (Ethernet 14, IP 20, UDP 8) and the payload, however large.
  Frame lFrame(std::max<size_t>(1600, 42 + aPayload.size()));
  UDP lDatagram(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  lDatagram.Init(aSrcMac, aDstMac, aSrcIp, aDstIp, aSrcPort, aDstPort, static_cast<ULONG>(aPayload.size()));
  std::memcpy(lDatagram.GetUDPData(), aPayload.data(), aPayload.size());
  lFrame.resize(lDatagram.GetUDPHeaderSize() + aPayload.size());
  return lFrame;
}

struct Outcome {
  NTSTATUS mReturned = 0;
  bool mCompleted = false;
  ULONG mStatus = 0;
  ULONG mInformation = 0;
  std::vector<UCHAR> mOutput;
};

class FilterRig {
 public:
  static constexpr UCHAR LOCAL = 1;
  static constexpr UCHAR DEVICE = 50;

  FilterRig() {
    mAdapter.SetUpper([this](const UCHAR* aFrame, ULONG aLength) { mUp.emplace_back(aFrame, aFrame + aLength); });
    mAdapter.SetLower([this](const UCHAR* aFrame, ULONG aLength) { mDown.emplace_back(aFrame, aFrame + aLength); });
    EXPECT_EQ(mAdapter.OnInitialize(NdisMedium802_3, vidletfilter::GetDriverObject()), NDIS_STATUS_SUCCESS);
  }

  vidletfilter::Device& GetDevice() { return *mAdapter.GetDevice(); }

  // The stack sends one unicast IP frame: the adapter's MAC and IP are learned from it.
  void Learn() {
    Frame lFrame = UdpFrame(Mac(LOCAL), Mac(DEVICE), Ip(LOCAL), Ip(DEVICE), 5000, 20200, {1, 2});
    mAdapter.OnSend(lFrame.data(), static_cast<ULONG>(lFrame.size()));
    mDown.clear();
  }

  Outcome Call(FILE_OBJECT* aFile, UCHAR aMajor, ULONG aCode = 0, const void* aInput = nullptr, ULONG aInputSize = 0,
               ULONG aOutputSize = 0, UCHAR* aDirect = nullptr) {
    auto lResult = std::make_shared<Outcome>();
    auto* lIrp = new IRP;
    lIrp->mStack.MajorFunction = aMajor;
    lIrp->mStack.FileObject = aFile;
    lIrp->mStack.Parameters.DeviceIoControl.IoControlCode = aCode;
    lIrp->mStack.Parameters.DeviceIoControl.InputBufferLength = aInputSize;
    lIrp->mStack.Parameters.DeviceIoControl.OutputBufferLength = aOutputSize;
    if (aMajor == IRP_MJ_READ) lIrp->mStack.Parameters.Read.Length = aOutputSize;
    const bool lDirect = aDirect != nullptr || IoGetMethodFromCtlCode(aCode) == METHOD_OUT_DIRECT;
    lIrp->mSystemBuffer.assign(lDirect ? aInputSize : std::max(aInputSize, aOutputSize), 0);
    if (aInputSize > 0) std::memcpy(lIrp->mSystemBuffer.data(), aInput, aInputSize);
    lIrp->AssociatedIrp.SystemBuffer = lIrp->mSystemBuffer.empty() ? nullptr : lIrp->mSystemBuffer.data();
    lIrp->UserBuffer = aDirect;
    lIrp->mOnComplete = [lResult, lDirect](IRP* aIrp) {
      lResult->mCompleted = true;
      lResult->mStatus = static_cast<ULONG>(aIrp->IoStatus.Status);
      lResult->mInformation = static_cast<ULONG>(aIrp->IoStatus.Information);
      if (!lDirect) lResult->mOutput = aIrp->mSystemBuffer;
      delete aIrp;
    };
    lResult->mReturned = GetDevice().Dispatch(lIrp);
    mOutcomes.push_back(lResult);
    return *lResult;
  }
  // The last call's outcome as it is now (a pending request completes later).
  const Outcome& Last() const { return *mOutcomes.back(); }
  std::shared_ptr<Outcome> LastShared() const { return mOutcomes.back(); }

  Outcome Control(FILE_OBJECT* aFile, ULONG aCode, const void* aInput, ULONG aInputSize, ULONG aOutputSize = 0) {
    return Call(aFile, IRP_MJ_DEVICE_CONTROL, aCode, aInput, aInputSize, aOutputSize);
  }

  // Opens and connects a handle to the device at DEVICE, MAC given.
  void OpenConnected(FILE_OBJECT* aFile, bool aMacGiven = true) {
    ASSERT_EQ(Call(aFile, IRP_MJ_CREATE).mStatus, TB_STATUS_SUCCESS);
    IoctlConnectInput lInput{};
    Ethernet::EthAddress lMac = Mac(DEVICE);
    std::memcpy(lInput.mEthAddress, lMac.mBytes, 6);
    lInput.mEthAddressState = aMacGiven ? IOCTL_CONNECT_ETH_GIVEN : IOCTL_CONNECT_ETH_UNKNOWN;
    IP::IPAddress lIp = Ip(DEVICE);
    std::memcpy(lInput.mIPAddress, lIp.mBytes, 4);
    lInput.mIPAddressState = IOCTL_CONNECT_IP_GIVEN;
    ASSERT_EQ(Control(aFile, IOCTL_CONNECT, &lInput, sizeof lInput).mStatus, TB_STATUS_SUCCESS);
  }

  vidletfilter::Adapter mAdapter;
  std::vector<Frame> mUp;
  std::vector<Frame> mDown;
  std::vector<std::shared_ptr<Outcome>> mOutcomes;
};
