// A started GrabNic adapter on the in-process wire with a peer port standing in for hosts and
// devices, the addresses they use, and a request the receivers complete as the driver does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GrabNicDeviceRig.h"
#include "SyncContext.h"
#include "TbEthernetSegment.h"
#include "WireFrames.h"

namespace {

const Ethernet::EthAddress kHostMac{{0x02, 0x00, 0x00, 0x00, 0x00, 0x09}};
const IP::IPAddress kHostIp{{192, 168, 2, 100}};
const Ethernet::EthAddress kDeviceMac{{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}};
const IP::IPAddress kDeviceIp{{192, 168, 2, 20}};
const IP::IPAddress kAdapterIp{{192, 168, 2, 1}};

// The file objects the driver saw created, in order (the test's way to name a handle's user).
std::vector<FILE_OBJECT*> gCreated;
PDRIVER_DISPATCH gDriverDispatch = nullptr;
NTSTATUS RecordingCreate(DEVICE_OBJECT* aDevice, IRP* aIrp) {
  gCreated.push_back(aIrp->mStack.FileObject);
  return gDriverDispatch(aDevice, aIrp);
}

// A request the receivers complete, as the driver completes it.
struct TestIrp {
  TestIrp() {
    mIrp.mOnComplete = [this](IRP* aIrp) {
      mDone = true;
      mStatus = static_cast<ULONG>(aIrp->IoStatus.Status);
      mBytes = static_cast<ULONG>(aIrp->IoStatus.Information);
    };
  }
  IRP mIrp;
  bool mDone = false;
  ULONG mStatus = 0;
  ULONG mBytes = 0;
};

class GrabNicPeerFixture : public ::testing::Test {
 protected:
  explicit GrabNicPeerFixture(tbplatform::ClockMode aMode = tbplatform::ClockMode::Virtual) : mClock(aMode) {}

  void SetUp() override {
    SyncGroup::ResetAll();
    gCreated.clear();
    mRig.Start();
    ASSERT_NE(mRig.mDevice, nullptr);
    gDriverDispatch = mRig.mDriverObject.MajorFunction[IRP_MJ_CREATE];
    mRig.mDriverObject.MajorFunction[IRP_MJ_CREATE] = RecordingCreate;
    Settle();
    mPeer.Take();
  }
  void TearDown() override { SyncGroup::ResetAll(); }

  GrabNicDevice& Device() { return *mRig.mDevice; }
  void Send(const Frame& aFrame) {
    mPeer.Send(aFrame);
    Settle();
  }
  static void Settle() { GrabNicDeviceRig::Settle(); }
  HANDLE OpenConnected(const IoctlConnectInput& aInput, ULONG* aShared = nullptr) {
    HANDLE lHandle = mRig.Open();
    EXPECT_NE(lHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(mRig.Connect(lHandle, aInput, aShared), TB_STATUS_SUCCESS);
    return lHandle;
  }
  ContextPtr DeviceContext() { return Device().GetContextList().FindContext(kDeviceMac); }
  // The UDP datagrams among aFrames, parsed.
  static std::vector<Frame> Udp(const std::vector<Frame>& aFrames, USHORT aDestinationPort) {
    std::vector<Frame> lFound;
    for (Frame lFrame : aFrames) {
      UDP lView(IP(Ethernet(lFrame.data(), static_cast<ULONG>(lFrame.size()), true)));
      if (lView.IsValid() && lView.GetUDPDstPort() == aDestinationPort) lFound.push_back(lFrame);
    }
    return lFound;
  }

  tbplatform::VirtualClockScope mClock;
  TestRegistry mRegistry;
  TbEthernetSegment mSegment;
  std::unique_ptr<TbEthernetSegment::Port> mAdapterPort = mSegment.CreatePort();
  PeerPort mPeer{mSegment};
  GrabNicDeviceRig mRig{mAdapterPort.get()};
};

}  // namespace
