// The device's life: start with its configuration and start-up event, every start failure
// undone step by step, stop and removal, the registry reaching the managers, power and
// system control passed down, and the one-shot poll timer.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "GrabNicDeviceRig.h"
#include "KernelPool.h"
#include "TbEthernetSegment.h"
#include "TbNic8254xRegisters.h"

namespace {

using namespace nic8254x;

// Copies the matching records in the order the log holds them, so a caller can compare a whole
// sequence of events as well as count them.
std::vector<KEventLogRecord> EventsWith(ULONG aMessage) {
  std::vector<KEventLogRecord> lFound;
  for (const KEventLogRecord& lRecord : tbkernel::ReadEventLog()) {
    if (lRecord.mMessageId == aMessage) lFound.push_back(lRecord);
  }
  return lFound;
}

// Asks the namespace anew at each call and accepts any listed path, so the answer speaks for this
// rig's device as long as no other adapter is registered in the process.
bool InterfaceListed() {
  return !tbplatform::GetDeviceNamespace()->ListInterfaces(GUID_GRABNIC_DEVICE_INTERFACE).empty();
}

// The order of the members matters: the port comes from the segment and the rig holds the port's
// raw pointer, so the rig must be built last and destroyed first. The virtual clock stands before
// them all, so it is in force for the rig's whole life.
class GrabNicDeviceTest : public ::testing::Test {
 protected:
  // The log outlives a single test, and several tests demand exactly one record of a kind, so each
  // must begin with an empty one.
  void SetUp() override { tbkernel::ClearEventLog(); }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Virtual};
  TestRegistry mRegistry;
  TbEthernetSegment mSegment;
  std::unique_ptr<TbEthernetSegment::Port> mPort = mSegment.CreatePort();
  GrabNicDeviceRig mRig{mPort.get()};
};

TEST_F(GrabNicDeviceTest, AStartedDeviceIsConfiguredAnnouncedAndListed) {
  mRig.Start();
  GrabNicDevice& lDevice = *mRig.mDevice;
  EXPECT_EQ(mRig.mDriver.GetDeviceCount(), 1u);
  EXPECT_EQ(lDevice.GetState(), KPnpDevice::State::STARTED);
  EXPECT_TRUE(InterfaceListed());
  UCHAR lLatency = 0;
  // Offset 13 of the PCI configuration space is the latency timer. It is read from the controller
  // model, which shows what the start really wrote.
  mRig.mNic.ReadConfig(13, &lLatency, 1);
  EXPECT_EQ(lLatency, 128);
  EXPECT_EQ(mRig.mNic.PeekRegister(TCTL), 0x010400FAu);
  EXPECT_EQ(mRig.mNic.PeekRegister(0x2C00), 512u);        // small packets below 512 bytes
  // The mask is 0x92 plus bit 0x10000, the small-packet cause. With IntOnSmallPackets at 0 a later
  // test expects 0x92 alone.
  EXPECT_EQ(mRig.mNic.PeekRegister(IMS), 0x10092u);       // with the small-packet cause
  EXPECT_EQ(mRig.mNic.PeekRegister(RDTR), 1024u);
  EXPECT_TRUE(lDevice.GetCard().IsConnected());
  EXPECT_EQ(lDevice.GetAdapterMac(), GrabNicDeviceRig::AdapterMac());
  IP::IPAddress lHost;
  ASSERT_TRUE(lDevice.GetHostAddress(lHost));
  EXPECT_EQ(lHost, (IP::IPAddress{{192, 168, 2, 1}}));
  // The ARP manager keeps its own copy of the parameters, so this checks that the host address got
  // that far and not just into the device.
  EXPECT_EQ(lDevice.GetArpManager().GetParametersInUse().mOwnIp, lHost);

  auto lStarted = EventsWith(GrabNicDevice::MESSAGE_STARTED);
  ASSERT_EQ(lStarted.size(), 1u);
  EXPECT_EQ(static_cast<ULONG>(lStarted[0].mFinalStatus), TB_STATUS_SUCCESS);
  ASSERT_EQ(lStarted[0].mStrings.size(), 1u);
  EXPECT_EQ(lStarted[0].mStrings[0], "");
  EXPECT_EQ(tbkernel::ReadEventLog().size(), 1u);  // defaults: no parameter event
}

TEST_F(GrabNicDeviceTest, StopAndRemovalEndTheWorkAndFreeTheRings) {
  std::size_t lRegions = mRig.mMemory.RegionCount();
  mRig.Start();
  EXPECT_GT(mRig.mMemory.RegionCount(), lRegions);
  EXPECT_EQ(mRig.Pnp(IRP_MN_STOP_DEVICE), STATUS_SUCCESS);
  EXPECT_FALSE(InterfaceListed());
  EXPECT_FALSE(mRig.mDevice->GetCard().IsConnected());
  EXPECT_FALSE(mRig.mDevice->GetRegisterWindow().IsValid());
  // Read from the model, since the device's own register window is no longer valid here.
  EXPECT_EQ(mRig.mNic.PeekRegister(IMS), 0u);
  // Taken after the stop, so passes made while the device ran do not count. The 100 ms that follow
  // span ten of the default 10 ms periods, enough for a timer still armed to show itself.
  ULONG lPolls = mRig.mDevice->GetPollPasses();
  tbplatform::Clock::Advance(100 * tbplatform::kMillisecond);
  GrabNicDeviceRig::Settle();
  EXPECT_EQ(mRig.mDevice->GetPollPasses(), lPolls);  // the timer is gone with the start
  EXPECT_EQ(mRig.Pnp(IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
  EXPECT_EQ(mRig.mDevice->GetState(), KPnpDevice::State::REMOVED);
}

// One way to make a start fail. The arrangement runs on a fresh rig before the device is added;
// the status is a ULONG because the cases mix NTSTATUS values with the driver's own codes.
struct StartFailure {
  const char* mTitle;
  std::function<void(GrabNicDeviceRig&)> mArrange;
  ULONG mStatus;
};
// GoogleTest finds this by argument lookup and prints the title in its messages; without it the
// parameter would appear as raw bytes.
void PrintTo(const StartFailure& aCase, std::ostream* aOut) { *aOut << aCase.mTitle; }

class GrabNicStartFailureTest : public GrabNicDeviceTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(GrabNicStartFailureTest, AFailedStepUndoesWhatWasSetUp) {
  const StartFailure& lCase = GetParam();
  std::size_t lRegions = mRig.mMemory.RegionCount();
  lCase.mArrange(mRig);
  // Adding the device must still succeed: the failure belongs to the start request, and the checks
  // below need a device object to look at.
  ASSERT_EQ(mRig.Add(), STATUS_SUCCESS);
  EXPECT_EQ(static_cast<ULONG>(mRig.Pnp(IRP_MN_START_DEVICE)), lCase.mStatus);
  // The failure setting is shared by the whole process, so it is cleared before anything else
  // allocates, whether or not the start used it up.
  tbkernel::PoolFailNext(0);
  GrabNicDevice& lDevice = *mRig.mDevice;
  EXPECT_NE(lDevice.GetState(), KPnpDevice::State::STARTED);
  EXPECT_FALSE(InterfaceListed());
  EXPECT_TRUE(EventsWith(GrabNicDevice::MESSAGE_STARTED).empty());
  EXPECT_FALSE(lDevice.GetCard().IsConnected());
  EXPECT_FALSE(lDevice.GetRegisterWindow().IsValid());
  EXPECT_EQ(mRig.mNic.PeekRegister(IMS), 0u);  // adapter interrupts off
  // The receive ring's memory is given back (the transmit descriptors stay with the ring).
  EXPECT_LE(mRig.mMemory.RegionCount(), lRegions + 1);
}

// The titles also become the last part of the test names, so each must be unique and made of
// letters and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(
    Steps, GrabNicStartFailureTest,
    ::testing::Values(
        StartFailure{"NoDmaMemory", [](GrabNicDeviceRig& r) { r.mResources.mMemory = nullptr; },
                     static_cast<ULONG>(STATUS_INSUFFICIENT_RESOURCES)},
        StartFailure{"NoRegisterWindow", [](GrabNicDeviceRig& r) { r.mResources.mHasRegisters = false; },
                     static_cast<ULONG>(STATUS_INSUFFICIENT_RESOURCES)},
        StartFailure{"NoMemoryForTheDiscoveryQueue", [](GrabNicDeviceRig&) { tbkernel::PoolFailNext(1); },
                     TB_STATUS_NOT_ENOUGH_MEMORY},
        StartFailure{"NoRingMemory", [](GrabNicDeviceRig& r) { r.mMemory.SetAllocationLimit(3); },
                     TB_STATUS_NOT_ENOUGH_MEMORY},
        StartFailure{"NoInterrupt", [](GrabNicDeviceRig& r) { r.mResources.mHasInterrupt = false; },
                     static_cast<ULONG>(STATUS_INSUFFICIENT_RESOURCES)}),
    [](const ::testing::TestParamInfo<StartFailure>& aInfo) { return std::string(aInfo.param.mTitle); });

TEST_F(GrabNicDeviceTest, RegistryValuesReachTheDeviceAndWrongGroupsAreLoggedOnce) {
  const Ethernet::EthAddress lMac = GrabNicDeviceRig::AdapterMac();
  // Wrong values are replaced and do not stop the start: 5000 receive buffers come out as 1024 and
  // a transmit size of 1 as 1024, while the valid receive size of 2048 is kept. The two wrong ring
  // values share one event.
  TestRegistry::Set(lMac, "RxBufferQty", ULONG{5000});
  TestRegistry::Set(lMac, "RxBufferSize", ULONG{2048});
  TestRegistry::Set(lMac, "TxBufferSize", ULONG{1});
  // The range is upside down, 40 to 30, so neither value is used. The pool begins at host number
  // 16 in the network of the configured address, which gives 10.0.0.16.
  TestRegistry::Set(lMac, "DHCPFirst", ULONG{40});
  TestRegistry::Set(lMac, "DHCPLast", ULONG{30});
  TestRegistry::Set(lMac, "IntOnSmallPackets", ULONG{0});
  TestRegistry::Set(lMac, "Address", std::string("10.0.0.1"));
  TestRegistry::Set(lMac, "DHCPEnabled", ULONG{1});
  {
    KRegistryKey lTable(GrabNicParameterKey(lMac) + "\\Table", true);
    // The good entry must survive its bad neighbour: this address is served from the table
    // although the next line makes the table worth an event.
    lTable.WriteValue("00-0a-1b-2c-3d-4e", std::string("10.0.0.20"));
    lTable.WriteValue("not-a-mac", std::string("10.0.0.21"));
  }
  mRig.Start();
  GrabNicDevice& lDevice = *mRig.mDevice;
  EXPECT_EQ(lDevice.GetRing().GetParameters().mRxBufferQty, 1024u);
  EXPECT_EQ(lDevice.GetRing().GetParameters().mRxBufferSize, 2048u);
  EXPECT_EQ(lDevice.GetRing().GetParameters().mTxBufferSize, 1024u);
  EXPECT_EQ(lDevice.GetNameServer().GetFirstAddress(), (IP::IPAddress{{10, 0, 0, 16}}));
  EXPECT_EQ(lDevice.GetNameServer().GetAddressFromPhyAddress(Ethernet::EthAddress{{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}}),
            (IP::IPAddress{{10, 0, 0, 20}}));
  EXPECT_EQ(mRig.mNic.PeekRegister(0x2C00), 0u);
  EXPECT_EQ(mRig.mNic.PeekRegister(IMS), 0x92u);

  std::vector<std::string> lGroups;
  for (const KEventLogRecord& lRecord : EventsWith(GrabNicDevice::MESSAGE_INVALID_PARAMETER)) {
    EXPECT_EQ(static_cast<ULONG>(lRecord.mFinalStatus), TB_STATUS_INVALID_PARAMETER);
    // Using at() turns a record without strings into a test failure instead of an undefined read.
    lGroups.push_back(lRecord.mStrings.at(0));
  }
  // The comparison fixes the order of the groups as well as their number, one event for each.
  EXPECT_EQ(lGroups, (std::vector<std::string>{"name server parameters", "ring parameters", "DHCP table"}));
  EXPECT_EQ(EventsWith(GrabNicDevice::MESSAGE_STARTED).size(), 1u);
}

TEST_F(GrabNicDeviceTest, PowerAndSystemControlGoToTheLowerDevice) {
  std::vector<UCHAR> lSeen;
  // The handler completes each request itself, as the bottom of a device stack must, and notes its
  // major function. It is put in place before the start, so it is there for everything the device
  // passes down.
  mRig.mLower = KLowerDevice([&](IRP* aIrp) {
    lSeen.push_back(aIrp->mStack.MajorFunction);
    aIrp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(aIrp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
  });
  mRig.Start();
  // The counter belongs to the process, so the test compares the difference. Of the two requests
  // sent, the power one alone may raise it.
  ULONG lStarted = tbkernel::PowerIrpsStarted();
  for (UCHAR lMajor : {IRP_MJ_POWER, IRP_MJ_SYSTEM_CONTROL}) {
    IRP lIrp;
    lIrp.mStack.MajorFunction = lMajor;
    // The request enters through the driver object's dispatch table, the way the system would
    // deliver it, so the table entries are tested too.
    EXPECT_EQ(mRig.mDriverObject.MajorFunction[lMajor](mRig.mDevice->GetDeviceObject(), &lIrp), STATUS_SUCCESS);
  }
  // An exact match also demands that the start itself left no entry in the list.
  EXPECT_EQ(lSeen, (std::vector<UCHAR>{IRP_MJ_POWER, IRP_MJ_SYSTEM_CONTROL}));
  EXPECT_EQ(tbkernel::PowerIrpsStarted(), lStarted + 1);
}

TEST_F(GrabNicDeviceTest, TheFirstTimerExpiryOnlyArmsTheNextAndFastSerialModeShortensThePeriod) {
  TestRegistry::Set(GrabNicDeviceRig::AdapterMac(), "PollingDelay", ULONG{20});
  mRig.Start();
  GrabNicDevice& lDevice = *mRig.mDevice;
  tbplatform::Clock::Advance(20 * tbplatform::kMillisecond);
  // Advancing the clock makes the timer due; settling lets the queued work finish, so the counters
  // are read after it and not during it.
  GrabNicDeviceRig::Settle();
  EXPECT_TRUE(lDevice.IsFirstPollDone());
  EXPECT_EQ(lDevice.GetPollPasses(), 0u);
  tbplatform::Clock::Advance(20 * tbplatform::kMillisecond);
  GrabNicDeviceRig::Settle();
  // At 20 ms the first expiry merely armed the timer, so the pass at 40 ms is the first to count.
  EXPECT_EQ(lDevice.GetPollPasses(), 1u);
  EXPECT_EQ(lDevice.GetPollPeriodMs(), 20u);

  // Fast serial mode on one connection shortens the poll only without small-packet interrupts.
  HANDLE lHandle = mRig.Open();
  ASSERT_NE(lHandle, INVALID_HANDLE_VALUE);
  // Context 0 belongs to the handle just opened, which is why a failed open has to end the test
  // before this line.
  lDevice.GetContextList().GetContext(0)->SetFastSerialMode(true);
  EXPECT_EQ(lDevice.GetPollPeriodMs(), 20u);  // IntOnSmallPackets is on
}

TEST_F(GrabNicDeviceTest, WithoutSmallPacketInterruptsFastSerialModePollsEveryMillisecond) {
  TestRegistry::Set(GrabNicDeviceRig::AdapterMac(), "IntOnSmallPackets", ULONG{0});
  mRig.Start();
  GrabNicDevice& lDevice = *mRig.mDevice;
  HANDLE lHandle = mRig.Open();
  ASSERT_NE(lHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(lDevice.GetPollPeriodMs(), 10u);
  lDevice.GetContextList().GetContext(0)->SetFastSerialMode(true);
  EXPECT_EQ(lDevice.GetPollPeriodMs(), 1u);
  // The first expiry and the first pass keep the configured delay; each pass then re-arms
  // the timer for a millisecond.
  for (int i = 0; i < 2; ++i) {
    tbplatform::Clock::Advance(10 * tbplatform::kMillisecond);
    GrabNicDeviceRig::Settle();
  }
  // Two periods of 10 ms give one pass, because the first expiry does no polling.
  EXPECT_EQ(lDevice.GetPollPasses(), 1u);
  // Time moves one millisecond at a step, with the work settled in between, because each pass has
  // to arm the timer for the next. Five steps added to the earlier pass make six.
  for (int i = 0; i < 5; ++i) {
    tbplatform::Clock::Advance(1 * tbplatform::kMillisecond);
    GrabNicDeviceRig::Settle();
  }
  EXPECT_EQ(lDevice.GetPollPasses(), 6u);
}

}  // namespace

namespace {

TEST_F(GrabNicDeviceTest, HandlesBeyondMaxConnectionAreRefusedAndARequestWithoutContextIsLogged) {
  TestRegistry::Set(GrabNicDeviceRig::AdapterMac(), "MaxConnection", ULONG{2});
  mRig.Start();
  // The handles stay open on purpose: both places must be taken when the third open asks.
  EXPECT_NE(mRig.Open(), INVALID_HANDLE_VALUE);
  EXPECT_NE(mRig.Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(mRig.Open(), INVALID_HANDLE_VALUE);
  // The last error has to be read straight after the refused open, before another call can replace
  // it.
  EXPECT_EQ(GetLastError(), TB_STATUS_NO_MORE_CONTEXT);

  // This file object never went through an open, so the device has no context for it. Sending the
  // cleanup directly is the way to reach that branch.
  FILE_OBJECT lStranger;
  IRP lIrp;
  lIrp.mStack.MajorFunction = IRP_MJ_CLEANUP;
  lIrp.mStack.FileObject = &lStranger;
  EXPECT_EQ(static_cast<ULONG>(mRig.mDriverObject.MajorFunction[IRP_MJ_CLEANUP](mRig.mDevice->GetDeviceObject(), &lIrp)),
            TB_STATUS_INTERNAL_ERROR);
  auto lErrors = EventsWith(GrabNicDevice::MESSAGE_INTERNAL_ERROR);
  ASSERT_EQ(lErrors.size(), 1u);
  EXPECT_EQ(lErrors[0].mStrings.at(0), "GrabNicDevice::CleanUp");
  EXPECT_EQ(static_cast<ULONG>(lErrors[0].mFinalStatus), TB_STATUS_INTERNAL_ERROR);
}

}  // namespace

namespace {

TEST_F(GrabNicDeviceTest, TheServiceRoutineClaimsOnlyItsCausesAndLeavesTheWorkToTheQueue) {
  mRig.Start();
  GrabNicDevice& lDevice = *mRig.mDevice;
  // Work left over from the start is finished first; otherwise a pending cause could make the call
  // below claim an interrupt.
  GrabNicDeviceRig::Settle();
  // Nothing pending: not this adapter's interrupt, and the mask is back at once.
  EXPECT_FALSE(lDevice.ProcessInterrupt());
  EXPECT_EQ(mRig.mNic.PeekRegister(IMS), 0x10092u);

  // A cause the adapter raises is claimed; its work runs through the DPC and the pass that
  // follows enables the interrupts again.
  ULONG lClaimed = lDevice.GetCard().ClaimedCount();
  // Writing the cause-set register raises the interrupt in the model. The claim is expected before
  // any settling, which shows that the service routine runs within this write and the rest comes
  // later.
  mRig.mNic.WriteRegister(ICS, GrabNicDevice::CAUSE_TXQE);
  EXPECT_EQ(lDevice.GetCard().ClaimedCount(), lClaimed + 1);
  GrabNicDeviceRig::Settle();
  EXPECT_EQ(mRig.mNic.PeekRegister(IMS), 0x10092u);
  EXPECT_EQ(mRig.mNic.PeekRegister(ICR), 0u);
}

}  // namespace
