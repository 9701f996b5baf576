// Connections of the grabber driver: capacity, sharing by four handles, counted references
// across Clean, ports and groups of a connect, and the membership reports and leave.
#include <gtest/gtest.h>

#include <vector>

#include "ContextList.h"
#include "FakePacketEngine.h"
#include "KernelIrql.h"
#include "TbDriverStatus.h"

namespace {

class RecordingFilter : public MulticastFilter {
 public:
  ULONG AddMulticastGroup(USHORT aGroup) override {
    mAdded.push_back(aGroup);
    return mSlotsLeft-- > 0 ? 2 + static_cast<ULONG>(mAdded.size()) - 1 : NO_SLOT;
  }
  void RemoveMulticastGroup(ULONG aSlot) override { mRemoved.push_back(aSlot); }
  std::vector<USHORT> mAdded;
  std::vector<ULONG> mRemoved;
  int mSlotsLeft = 14;
};

class NoManager : public RequestManager {
 public:
  void CompleteRequest(PVOID, ULONG, ULONG) override {}
};

class ContextListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mList.Init(&mFilter, &mEngine, &mManager);
    mList.SetLocalAddresses(kLocalMac, kLocalIp);
  }
  FILE_OBJECT* File(ULONG i) { return &mFiles.at(i); }

  static constexpr Ethernet::EthAddress kLocalMac{{0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01}};
  static constexpr IP::IPAddress kLocalIp{{192, 168, 2, 1}};
  std::vector<FILE_OBJECT> mFiles = std::vector<FILE_OBJECT>(16);
  RecordingFilter mFilter;
  FakePacketEngine mEngine;
  NoManager mManager;
  ContextList mList;
};

TEST_F(ContextListTest, CreationStopsAtMaxConnectionAndLeavesTheListAsItWas) {
  ContextListParameters lParameters;
  lParameters.mMaxConnection = 3;
  EXPECT_TRUE(mList.LoadParameters(lParameters));
  for (ULONG i = 0; i < 3; ++i) ASSERT_EQ(mList.CreateContext(File(i)), TB_STATUS_SUCCESS);
  ULONG lBlocks = tbkernel::PoolBlocksOutstanding(Context::POOL_TAG);
  EXPECT_EQ(mList.CreateContext(File(3)), TB_STATUS_NO_MORE_CONTEXT);
  EXPECT_EQ(mList.GetCount(), 3u);
  EXPECT_EQ(tbkernel::PoolBlocksOutstanding(Context::POOL_TAG), lBlocks);
  EXPECT_FALSE(mList.FindContext(File(3)));
  for (ULONG i = 0; i < 3; ++i) EXPECT_EQ(mList.FindContext(File(i)).Get(), mList.GetContext(i).Get());
}

TEST_F(ContextListTest, FailedAllocationsReportNoMemory) {
  tbkernel::PoolFailNext(1);  // the vector
  EXPECT_EQ(mList.CreateContext(File(0)), TB_STATUS_NOT_ENOUGH_MEMORY);
  ASSERT_EQ(mList.CreateContext(File(0)), TB_STATUS_SUCCESS);
  ULONG lBlocks = tbkernel::PoolBlocksOutstanding(Context::POOL_TAG);
  ULONG lFifos = tbkernel::PoolBlocksOutstanding(Fifo::POOL_TAG);
  for (ULONG lFailing = 1; lFailing <= 3; ++lFailing) {  // the context, its answer queue, an interrupt queue
    tbkernel::PoolFailNext(lFailing);
    EXPECT_EQ(mList.CreateContext(File(1)), TB_STATUS_NOT_ENOUGH_MEMORY) << lFailing;
    tbkernel::PoolFailNext(0);
  }
  EXPECT_EQ(mList.GetCount(), 1u);
  EXPECT_EQ(tbkernel::PoolBlocksOutstanding(Context::POOL_TAG), lBlocks);
  EXPECT_EQ(tbkernel::PoolBlocksOutstanding(Fifo::POOL_TAG), lFifos);
}

TEST_F(ContextListTest, FourHandlesShareAConnectionAndTheFifthIsRefused) {
  ASSERT_EQ(mList.CreateContext(File(0)), TB_STATUS_SUCCESS);
  ContextPtr lContext = mList.FindContext(File(0));
  ASSERT_TRUE(lContext);
  for (ULONG i = 1; i < 4; ++i) EXPECT_EQ(lContext->Connect(File(i)), TB_STATUS_SUCCESS);
  EXPECT_EQ(lContext->Connect(File(4)), TB_STATUS_NO_MORE_CONTEXT);
  EXPECT_FALSE(lContext->CompareFileObject(File(4)));
  EXPECT_EQ(lContext->GetUseCount(), 5);  // four handles and this reference

  // An interrupt reaches every user; each reads its own copy.
  const UCHAR lInterrupt[6] = {1, 2, 3, 4, 5, 6};
  {
    tbkernel::DispatchLevelScope lDispatch;  // as the receive pass pushes
    EXPECT_TRUE(lContext->IrqFifoPush(lInterrupt, sizeof(lInterrupt)));
  }
  for (ULONG i = 0; i < 4; ++i) {
    UCHAR lOut[16];
    ULONG lLength = sizeof(lOut);
    EXPECT_EQ(lContext->IrqFifoPop(File(i), lOut, &lLength), TB_STATUS_SUCCESS);
    EXPECT_EQ(lLength, 6u);
  }
  ULONG lLength = 16;
  UCHAR lOut[16];
  EXPECT_EQ(lContext->IrqFifoPop(File(9), lOut, &lLength), 0xE8010000u);

  lContext->Disconnect(File(2));
  EXPECT_EQ(lContext->Connect(File(4)), TB_STATUS_SUCCESS);
  EXPECT_TRUE(lContext->CompareFileObject(File(4)));
}

TEST_F(ContextListTest, AReferencedContextSurvivesCleanUntilItsReferenceGoes) {
  ASSERT_EQ(mList.CreateContext(File(0)), TB_STATUS_SUCCESS);
  ASSERT_EQ(mList.CreateContext(File(1)), TB_STATUS_SUCCESS);
  ContextPtr lHeld = mList.FindContext(File(0));
  lHeld->Disconnect(File(0));
  mList.FindContext(File(1))->Disconnect(File(1));
  ContextPtr lCopy = lHeld;
  lHeld.Reset();
  mList.Clean();
  ASSERT_EQ(mList.GetCount(), 1u);
  EXPECT_EQ(mList.GetContext(0).Get(), lCopy.Get());
  lCopy.Reset();
  mList.Clean();
  EXPECT_EQ(mList.GetCount(), 0u);
}

TEST_F(ContextListTest, ConnectChoosesTheResendPortBaseAndTheGroup) {
  ASSERT_EQ(mList.CreateContext(File(0)), TB_STATUS_SUCCESS);
  ContextPtr lContext = mList.FindContext(File(0));
  EXPECT_EQ(lContext->Connect(true, 0, false), TB_STATUS_SUCCESS);
  EXPECT_EQ(lContext->GetSourcePort(), 7);
  EXPECT_EQ(lContext->GetMulticastGroup(), 0);
  EXPECT_TRUE(lContext->IsPointToPoint());
  EXPECT_EQ(lContext->Connect(false, 5000, true), TB_STATUS_SUCCESS);
  EXPECT_EQ(lContext->GetSourcePort(), 5000);
  EXPECT_EQ(lContext->GetMulticastGroup(), 5000);
  EXPECT_FALSE(lContext->IsPointToPoint());
  EXPECT_EQ(lContext->GetRetryEngine().mLocalMac, kLocalMac);
}

TEST_F(ContextListTest, MembershipReportsRunOutAndTheLeaveGoesWithTheContext) {
  ASSERT_EQ(mList.CreateContext(File(0)), TB_STATUS_SUCCESS);
  {
    ContextPtr lContext = mList.FindContext(File(0));
    lContext->Connect(false, 0x0102, true);
    lContext->SetMulticastResendCount(2);
    EXPECT_TRUE(lContext->GetMulticastResend());
    EXPECT_TRUE(lContext->GetMulticastResend());
    EXPECT_FALSE(lContext->GetMulticastResend());
    ASSERT_EQ(mFilter.mAdded.size(), 1u);  // registered once
    EXPECT_EQ(mFilter.mAdded[0], 0x0102);
    EXPECT_EQ(lContext->GetMulticastRegistration(), 2u);
    EXPECT_TRUE(mList.FindFirstMulticastContext());
    lContext->Disconnect(File(0));
  }
  mList.Clean();
  ASSERT_EQ(mFilter.mRemoved.size(), 1u);
  EXPECT_EQ(mFilter.mRemoved[0], 2u);
  ASSERT_EQ(mEngine.mFrames.size(), 1u);
  const std::vector<UCHAR>& lLeave = mEngine.mFrames[0];
  ASSERT_GE(lLeave.size(), 46u);
  EXPECT_EQ(lLeave[0], 0x01);
  EXPECT_EQ(lLeave[5], 0x02);       // to 01:00:5E:00:00:02
  EXPECT_EQ(lLeave[30], 224);       // 224.0.0.2
  EXPECT_EQ(lLeave[33], 2);
  EXPECT_EQ(lLeave[38], 0x17);      // leave, after the 4-byte router alert option
  EXPECT_EQ(lLeave[44], 0x02);      // group 224.64.2.1
  EXPECT_EQ(lLeave[45], 0x01);
}

TEST_F(ContextListTest, WithoutAFreeSlotNoReportIsCounted) {
  mFilter.mSlotsLeft = 0;
  ASSERT_EQ(mList.CreateContext(File(0)), TB_STATUS_SUCCESS);
  ContextPtr lContext = mList.FindContext(File(0));
  lContext->Connect(false, 7, true);
  lContext->SetMulticastResendCount(2);
  EXPECT_FALSE(lContext->GetMulticastResend());
  EXPECT_EQ(lContext->GetMulticastResendCount(), 2u);
  EXPECT_EQ(lContext->GetMulticastRegistration(), MulticastFilter::NO_SLOT);
}

TEST_F(ContextListTest, LookupsFindByAddressOnlyConnectedDevices) {
  ASSERT_EQ(mList.CreateContext(File(0)), TB_STATUS_SUCCESS);
  ASSERT_EQ(mList.CreateContext(File(1)), TB_STATUS_SUCCESS);
  const Ethernet::EthAddress lMac{{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}};
  const IP::IPAddress lIp{{192, 168, 2, 16}};
  ContextPtr lSecond = mList.FindContext(File(1));
  lSecond->SetDeviceEthAddress(lMac);
  lSecond->SetDeviceIPAddress(lIp);
  EXPECT_FALSE(mList.FindContext(lMac));  // not connected yet
  lSecond->Connect(false, 0, false);
  EXPECT_EQ(mList.FindContext(lMac).Get(), lSecond.Get());
  EXPECT_EQ(mList.FindContext(lIp).Get(), lSecond.Get());
  EXPECT_EQ(lSecond->GetRetryEngine().mDeviceIp, lIp);

  ContextPtr lFirst = mList.FindContext(File(0));
  EXPECT_FALSE(mList.FindContext());
  lFirst->SetTakesMacFromBootp(true);
  lFirst->Connect(true, 0, false);
  EXPECT_EQ(mList.FindContext().Get(), lFirst.Get());
  EXPECT_EQ(mList.FindPointToPointContext().Get(), lFirst.Get());
  lFirst->SetFastSerialMode(true);
  EXPECT_TRUE(mList.IsFastSerialModeEnabled());
}

}  // namespace
