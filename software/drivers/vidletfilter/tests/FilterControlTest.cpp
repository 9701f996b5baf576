// The control device: which requests it serves and how it checks their lengths, the status a
// finished receive request completes with, the control devices' unit numbers, and what
// DEVICE_INFO reports before and after the adapter's address is learned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterDriver.h"
#include "FilterRig.h"
#include "FilterStatus.h"
#include "TbDriverRequests.h"
#include "TbResultCodes.h"

namespace {

TEST(FilterStatusTest, ResultCodesMapToTheFilterStatuses) {
  struct Case {
    ULONG mResult;
    ULONG mStatus;
    ULONG mInformation;
  };
  const Case lCases[] = {
      {TB_RESULT_OK, TB_STATUS_SUCCESS, 4096},
      {TB_RESULT_ABORTED, TB_STATUS_ABORTED, 0},
      {TB_RESULT_DEVICE_ERROR, TB_STATUS_MISSING_PACKETS, 0},
      {TB_RESULT_INTERNAL_ERROR, TB_STATUS_INTERNAL_ERROR, 0},
      {TB_RESULT_OVERFLOW, TB_STATUS_NO_MORE_CONTEXT, 0},
      {TB_RESULT_TIMEOUT, TB_STATUS_TIMEOUT, 0},
      {TB_RESULT_STATE_ERROR, TB_STATUS_UNEXPECTED_ERROR, 0},
      {37, TB_STATUS_UNEXPECTED_ERROR, 0},
      {38, TB_STATUS_UNEXPECTED_ERROR, 0},
  };
  for (const Case& lCase : lCases) {
    vidletfilter::RequestOutcome lOutcome = vidletfilter::StatusFromResult(lCase.mResult, 4096);
    EXPECT_EQ(lOutcome.mStatus, lCase.mStatus) << lCase.mResult;
    EXPECT_EQ(lOutcome.mInformation, lCase.mInformation) << lCase.mResult;
  }
}

TEST(FilterUnitTest, UnitsCountUpAndStartAgainOnlyWhenNoAdapterIsLeft) {
  ASSERT_EQ(vidletfilter::Adapter::GetCount(), 0u);
  std::vector<std::unique_ptr<vidletfilter::Adapter>> lAdapters;
  for (ULONG lUnit = 0; lUnit < 3; ++lUnit) {
    lAdapters.push_back(std::make_unique<vidletfilter::Adapter>());
    ASSERT_EQ(lAdapters.back()->OnInitialize(NdisMedium802_3, vidletfilter::GetDriverObject()), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(lAdapters.back()->GetDevice()->GetUnit(), lUnit);
  }
  // A halted adapter's number is not given again while others are bound.
  lAdapters.erase(lAdapters.begin() + 1);
  lAdapters.push_back(std::make_unique<vidletfilter::Adapter>());
  ASSERT_EQ(lAdapters.back()->OnInitialize(NdisMedium802_3, vidletfilter::GetDriverObject()), NDIS_STATUS_SUCCESS);
  EXPECT_EQ(lAdapters.back()->GetDevice()->GetUnit(), 3u);

  // Ten numbers between two moments without adapters.
  for (ULONG lUnit = 4; lUnit < vidletfilter::Adapter::MAX_UNITS; ++lUnit) {
    lAdapters.push_back(std::make_unique<vidletfilter::Adapter>());
    ASSERT_EQ(lAdapters.back()->OnInitialize(NdisMedium802_3, vidletfilter::GetDriverObject()), NDIS_STATUS_SUCCESS);
  }
  vidletfilter::Adapter lEleventh;
  EXPECT_EQ(lEleventh.OnInitialize(NdisMedium802_3, vidletfilter::GetDriverObject()), TB_STATUS_NO_MORE_CONTEXT);
  vidletfilter::Adapter lWan;
  EXPECT_EQ(lWan.OnInitialize(NdisMediumWan, vidletfilter::GetDriverObject()), TB_STATUS_NOT_IMPLEMENTED);
  EXPECT_EQ(lWan.GetDevice(), nullptr);
  lAdapters.clear();
}

// The driver's trace ring exists once the driver is loaded, in shared memory under its names,
// and each control device's coming and going is traced in it.
TEST(FilterDiagToolTest, TheDriversRingTracesEveryControlDevice) {
  const DiagTool& lTool = vidletfilter::GetDiagTool();
  EXPECT_STREQ(lTool.GetBlock().mNames[0], "VidletFilter");
  EXPECT_STREQ(lTool.GetBlock().mNames[2], "DiagTool");
  const ULONG lBefore = lTool.GetIndex();
  {
    vidletfilter::Adapter lAdapter;
    ASSERT_EQ(lAdapter.OnInitialize(NdisMedium802_3, vidletfilter::GetDriverObject()), NDIS_STATUS_SUCCESS);
  }
  const std::string lRing(reinterpret_cast<const char*>(lTool.GetBlock().mRing) + lBefore,
                          lTool.GetIndex() - lBefore);
  EXPECT_NE(lRing.find("Device::Device-This=["), std::string::npos);
  EXPECT_NE(lRing.find("Device::~Device-This=["), std::string::npos);
}

// The ring's bytes written since aFrom, across its end.
std::string RingSince(const DiagTool& aTool, ULONG aFrom) {
  std::string lText;
  for (ULONG i = aFrom; i != aTool.GetIndex(); i = (i + 1) % DiagTool::RING_SIZE)
    lText.push_back(static_cast<char>(aTool.GetBlock().mRing[i]));
  return lText;
}

// Each adapter operation and each request of a control device leaves its class, operation
// and outcome in the ring, whole entry after whole entry.
TEST(FilterDiagToolTest, AdapterOperationsAndRequestsAreTracedWithTheirOutcome) {
  const DiagTool& lTool = vidletfilter::GetDiagTool();
  const ULONG lBefore = lTool.GetIndex();
  {
    vidletfilter::Adapter lWan;
    EXPECT_EQ(lWan.OnInitialize(NdisMediumWan, vidletfilter::GetDriverObject()), TB_STATUS_NOT_IMPLEMENTED);
  }
  {
    FilterRig lRig;
    lRig.Learn();
    FILE_OBJECT lFile;
    ASSERT_EQ(lRig.Call(&lFile, IRP_MJ_CREATE).mStatus, TB_STATUS_SUCCESS);
    UCHAR lShort[14] = {};
    EXPECT_EQ(lRig.Control(&lFile, IOCTL_CONNECT, lShort, sizeof lShort).mStatus, TB_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(lRig.Control(&lFile, IOCTL_RESET_RING, nullptr, 0).mStatus, TB_STATUS_NOT_IMPLEMENTED);
    lRig.Call(&lFile, IRP_MJ_CLOSE);
  }
  const std::string lRing = RingSince(lTool, lBefore);
  std::vector<std::string> lEntries;
  for (size_t lAt = 0; lAt < lRing.size();) {
    const size_t lEnd = lRing.find('\0', lAt);
    if (lEnd == std::string::npos) break;
    lEntries.push_back(lRing.substr(lAt, lEnd - lAt));
    lAt = lEnd + 1;
  }
  const std::vector<std::string> kExpected = {
      "Adapter::OnInitialize-TB_STATUS_NOT_IMPLEMENTED", "Adapter::OnInitialize-NDIS_STATUS_SUCCESS",
      "Device::Create-TB_STATUS_SUCCESS", "Device::DeviceControl-TB_STATUS_INVALID_ARGUMENT",
      "Device::DeviceControl-TB_STATUS_NOT_IMPLEMENTED", "Device::Close-TB_STATUS_SUCCESS",
      "Adapter::OnHalt-Completed"};
  size_t lFound = 0;
  for (const std::string& lEntry : lEntries) {
    if (lFound < kExpected.size() && lEntry == kExpected[lFound]) ++lFound;
  }
  EXPECT_EQ(lFound, kExpected.size()) << "missing " << (lFound < kExpected.size() ? kExpected[lFound] : "");
}

TEST(FilterUnitTest, AllAdaptersGoneNumbersStartAtZero) {
  {
    vidletfilter::Adapter lFirst;
    ASSERT_EQ(lFirst.OnInitialize(NdisMedium802_3, vidletfilter::GetDriverObject()), NDIS_STATUS_SUCCESS);
  }
  vidletfilter::Adapter lAgain;
  ASSERT_EQ(lAgain.OnInitialize(NdisMedium802_3, vidletfilter::GetDriverObject()), NDIS_STATUS_SUCCESS);
  EXPECT_EQ(lAgain.GetDevice()->GetUnit(), 0u);
}

TEST(FilterControlTest, RequestsTheFilterDoesNotServeAreNotImplemented) {
  FilterRig lRig;
  lRig.Learn();
  FILE_OBJECT lFile;
  ASSERT_EQ(lRig.Call(&lFile, IRP_MJ_CREATE).mStatus, TB_STATUS_SUCCESS);
  UCHAR lInput[300] = {};
  for (const TbControlRequest& lRequest : TB_CONTROL_REQUESTS) {
    if (lRequest.mFilter) continue;
    Outcome lOutcome = lRig.Control(&lFile, lRequest.mCode, lInput, sizeof lInput, 64);
    EXPECT_TRUE(lOutcome.mCompleted) << lRequest.mName;
    EXPECT_EQ(lOutcome.mStatus, TB_STATUS_NOT_IMPLEMENTED) << lRequest.mName;
  }
  EXPECT_EQ(lRig.Control(&lFile, TbControlCode(0x8FF), lInput, 4).mStatus, TB_STATUS_NOT_IMPLEMENTED);
  EXPECT_EQ(lRig.Call(&lFile, IRP_MJ_WRITE).mStatus, TB_STATUS_SUCCESS);
}

TEST(FilterControlTest, ShortOrOversizedInputsAreRefusedAtOnce) {
  FilterRig lRig;
  lRig.Learn();
  FILE_OBJECT lFile;
  lRig.OpenConnected(&lFile);
  UCHAR lInput[1600] = {};
  struct Case {
    ULONG mCode;
    ULONG mInput;
    ULONG mOutput;
  };
  const Case lCases[] = {
      {IOCTL_CONNECT, 19, 0},        {IOCTL_CONNECT, 21, 0},       {IOCTL_DETECT, 0, 0},
      {IOCTL_SET_TIMEOUT, 15, 0},    {IOCTL_READ_DATA3, 287, 0},   {IOCTL_PACKET_DATA, 4, 0},
      // 42 header bytes in a 1500-byte transmit buffer leave room for 1458 bytes of data.
      {IOCTL_PACKET_DATA, 4 + 1459, 0}, {IOCTL_READ_DATA2, 19, 0}, {IOCTL_DEVICE_INFO, 0, 31},
      {IOCTL_RECEIVER_ABORT, 15, 0},
  };
  for (const Case& lCase : lCases) {
    Outcome lOutcome = lRig.Control(&lFile, lCase.mCode, lInput, lCase.mInput, lCase.mOutput);
    EXPECT_TRUE(lOutcome.mCompleted) << std::hex << lCase.mCode << " " << lCase.mInput;
    EXPECT_EQ(lOutcome.mStatus, TB_STATUS_INVALID_ARGUMENT) << std::hex << lCase.mCode << " " << std::dec << lCase.mInput;
  }
  EXPECT_TRUE(lRig.mDown.empty());

  // Reads too short for any image are refused before they pend; 0 succeeds at once.
  UCHAR lImage[128];
  for (ULONG lLength : {1u, 64u, 127u}) {
    Outcome lOutcome = lRig.Call(&lFile, IRP_MJ_READ, 0, nullptr, 0, lLength, lImage);
    EXPECT_TRUE(lOutcome.mCompleted) << lLength;
    EXPECT_EQ(lOutcome.mStatus, TB_STATUS_INVALID_ARGUMENT) << lLength;
  }
  // The same for the read request's form.
  const IoctlReadDataInput lRecord{};
  for (ULONG lLength : {1u, 127u}) {
    Outcome lOutcome = lRig.Call(&lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_READ_DATA, &lRecord, sizeof lRecord, lLength, lImage);
    EXPECT_TRUE(lOutcome.mCompleted) << lLength;
    EXPECT_NE(lOutcome.mReturned, STATUS_PENDING) << lLength;
    EXPECT_EQ(lOutcome.mStatus, TB_STATUS_INVALID_ARGUMENT) << lLength;
  }
  // Both forms write the status block in place: a buffer not aligned for it is refused too.
  alignas(8) UCHAR lWide[256];
  for (ULONG lOffset : {1u, 2u, 3u}) {
    Outcome lRead = lRig.Call(&lFile, IRP_MJ_READ, 0, nullptr, 0, 200, lWide + lOffset);
    EXPECT_TRUE(lRead.mCompleted) << lOffset;
    EXPECT_EQ(lRead.mStatus, TB_STATUS_INVALID_ARGUMENT) << lOffset;
    Outcome lControl =
        lRig.Call(&lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_READ_DATA, &lRecord, sizeof lRecord, 200, lWide + lOffset);
    EXPECT_TRUE(lControl.mCompleted) << lOffset;
    EXPECT_NE(lControl.mReturned, STATUS_PENDING) << lOffset;
    EXPECT_EQ(lControl.mStatus, TB_STATUS_INVALID_ARGUMENT) << lOffset;
  }
  EXPECT_EQ(lRig.Call(&lFile, IRP_MJ_READ, 0, nullptr, 0, 0, lImage).mStatus, TB_STATUS_SUCCESS);
  Outcome lPending = lRig.Call(&lFile, IRP_MJ_READ, 0, nullptr, 0, 128, lImage);
  EXPECT_EQ(lPending.mReturned, STATUS_PENDING);
  EXPECT_FALSE(lPending.mCompleted);
  EXPECT_EQ(lRig.Call(&lFile, IRP_MJ_CLOSE).mStatus, TB_STATUS_SUCCESS);
  EXPECT_TRUE(lRig.Last().mCompleted);
  EXPECT_EQ(lRig.mOutcomes[lRig.mOutcomes.size() - 2]->mStatus, TB_STATUS_ABORTED);
}

// The time-out words: their special values, the limit, and negative words that are none of
// the special values, which would otherwise stand for some 49 days.
TEST(FilterControlTest, TimeOutWordsOutsideTheirRangeAreRefused) {
  FilterRig lRig;
  lRig.Learn();
  FILE_OBJECT lFile;
  lRig.OpenConnected(&lFile);
  struct Case {
    LONG mFirstPacket;
    LONG mRequest;
    ULONG mStatus;
  };
  const Case kCases[] = {
      {-1, -1, TB_STATUS_SUCCESS},        {-2, -3, TB_STATUS_SUCCESS},
      {-4, -4, TB_STATUS_SUCCESS},        {0, 600000000, TB_STATUS_SUCCESS},
      {600000001, -1, TB_STATUS_INVALID_ARGUMENT}, {-1, 600000001, TB_STATUS_INVALID_ARGUMENT},
      {-5, -1, TB_STATUS_INVALID_ARGUMENT},        {-1, -5, TB_STATUS_INVALID_ARGUMENT},
      {-1, static_cast<LONG>(0x80000000u), TB_STATUS_INVALID_ARGUMENT},
  };
  for (const Case& lCase : kCases) {
    IoctlSetTimeoutInput lInput{-1, lCase.mFirstPacket, -1, lCase.mRequest, -1};
    Outcome lOutcome = lRig.Control(&lFile, IOCTL_SET_TIMEOUT, &lInput, sizeof lInput, 0);
    EXPECT_EQ(lOutcome.mStatus, lCase.mStatus) << lCase.mFirstPacket << " " << lCase.mRequest;
  }
}

TEST(FilterControlTest, DeviceInfoReportsTheLearnedMacAndNoGroupAddress) {
  FilterRig lRig;
  FILE_OBJECT lFile;
  // Before anything was seen the adapter's address is unknown and no handle can be opened.
  EXPECT_EQ(lRig.Call(&lFile, IRP_MJ_CREATE).mStatus, TB_STATUS_NO_DEVICE);
  Outcome lBefore = lRig.Control(&lFile, IOCTL_DEVICE_INFO, nullptr, 0, 32);
  ASSERT_EQ(lBefore.mStatus, TB_STATUS_SUCCESS);
  EXPECT_EQ(lBefore.mInformation, 32u);
  std::vector<UCHAR> lUnknown(8, 0xFF);
  lUnknown.resize(32, 0);
  EXPECT_EQ(std::vector<UCHAR>(lBefore.mOutput.begin(), lBefore.mOutput.begin() + 32), lUnknown);

  // An IPv6 group frame and a broadcast arriving first teach nothing.
  const Ethernet::EthAddress lGroup = {{0x33, 0x33, 0x00, 0x00, 0x00, 0x01}};
  const Ethernet::EthAddress lBroadcast = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  for (const Ethernet::EthAddress& lDestination : {lGroup, lBroadcast}) {
    Frame lFrame = UdpFrame(Mac(9), lDestination, Ip(9), Ip(255), 100, 200, {1});
    lRig.mAdapter.OnReceive(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  }
  EXPECT_FALSE(lRig.GetDevice().GetEngine().IsLocalMacKnown());
  Frame lUnicast = UdpFrame(Mac(9), Mac(FilterRig::LOCAL), Ip(9), Ip(FilterRig::LOCAL), 100, 200, {1});
  lRig.mAdapter.OnReceive(lUnicast.data(), static_cast<ULONG>(lUnicast.size()));
  EXPECT_EQ(lRig.mUp.size(), 3u);  // all of them went up

  Outcome lAfter = lRig.Control(&lFile, IOCTL_DEVICE_INFO, nullptr, 0, 40);
  ASSERT_EQ(lAfter.mStatus, TB_STATUS_SUCCESS);
  EXPECT_EQ(lAfter.mInformation, 32u);
  const Ethernet::EthAddress lLocal = Mac(FilterRig::LOCAL);
  EXPECT_EQ(std::memcmp(lAfter.mOutput.data(), lLocal.mBytes, 6), 0);
  EXPECT_EQ(lAfter.mOutput[6], 0xFF);
  EXPECT_EQ(lAfter.mOutput[7], 0xFF);
  // The IP was learned from the same unicast frame: handles open now.
  EXPECT_EQ(lRig.Call(&lFile, IRP_MJ_CREATE).mStatus, TB_STATUS_SUCCESS);
}

}  // namespace
