// The filter on a Linux interface: the device program in one namespace behind a veth pair,
// the filter bound through an AF_PACKET port to the PC's end in another, whose Linux stack
// keeps its own traffic (a ping and a TCP transfer with socat) while images are grabbed
// through 1 % loss. Needs root; skipped otherwise.
#include <gtest/gtest.h>

#include "DeviceProcess.h"
#include "FilterRig.h"
#include "NetworkNamespace.h"
#include "FilterBinding.h"
#include "TbCommandHeader.h"
#include "StackTraffic.h"
#include "TbPacketSocketPort.h"
#include "Win32Clock.h"

#ifdef VIDLET_DEVICE_PROGRAM

namespace {

// The status block, then the device program's image (640 x 480, 8 bits). A buffer far larger
// than the image would leave a stall before the last packet asking for every packet up to the
// buffer's end, more than the resend list holds, and the grab would fail instead of recovering.
constexpr ULONG BUFFER_SIZE = sizeof(DriverSharedMemory) + 640 * 480;

Outcome Dispatch(vidletfilter::Device& aDevice, FILE_OBJECT* aFile, UCHAR aMajor, ULONG aCode, const void* aInput,
                 ULONG aIn, ULONG aOut, UCHAR* aDirect, std::shared_ptr<Outcome>* aKeep = nullptr) {
  auto lResult = std::make_shared<Outcome>();
  auto* lIrp = new IRP;
  lIrp->mStack.MajorFunction = aMajor;
  lIrp->mStack.FileObject = aFile;
  lIrp->mStack.Parameters.DeviceIoControl.IoControlCode = aCode;
  lIrp->mStack.Parameters.DeviceIoControl.InputBufferLength = aIn;
  lIrp->mStack.Parameters.DeviceIoControl.OutputBufferLength = aOut;
  lIrp->mSystemBuffer.assign(std::max(aIn, aOut), 0);
  if (aIn > 0) std::memcpy(lIrp->mSystemBuffer.data(), aInput, aIn);
  lIrp->AssociatedIrp.SystemBuffer = lIrp->mSystemBuffer.empty() ? nullptr : lIrp->mSystemBuffer.data();
  lIrp->UserBuffer = aDirect;
  lIrp->mOnComplete = [lResult](IRP* aIrp) {
    lResult->mStatus = static_cast<ULONG>(aIrp->IoStatus.Status);
    lResult->mInformation = static_cast<ULONG>(aIrp->IoStatus.Information);
    if (aIrp->UserBuffer == nullptr) lResult->mOutput = aIrp->mSystemBuffer;
    __atomic_store_n(&lResult->mCompleted, true, __ATOMIC_RELEASE);
    delete aIrp;
  };
  lResult->mReturned = aDevice.Dispatch(lIrp);
  if (aKeep != nullptr) *aKeep = lResult;
  return *lResult;
}

class FilterLinuxPath : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!NetworkNamespacePair::CanCreate()) GTEST_SKIP() << "needs root to create network namespaces (CI runs as root)";
    mNet = mPair.Subnet();
    ASSERT_TRUE(mPair.Create(mNet + "2/24", mNet + "1/24"));
    mDevice = std::make_unique<DeviceProcess>(
        mPair, std::vector<std::string>{"--address", mNet + "2", "--loss", "0.01", "--seed", "5", "--bandwidth",
                                        "20000000", "--no-set-ip"});
    ASSERT_NE(mDevice->NextLine().find(" at " + mNet + "2,"), std::string::npos);
    Ethernet::EthAddress lLocalMac{};
    bool lOpened = false;
    mPair.AsPC([&] {
      lOpened = mPort.Open(mPair.PCLink()) && vidletfilter::Binding::ReadInterfaceMac(mPair.PCLink(), &lLocalMac);
    });
    ASSERT_TRUE(lOpened);
    ASSERT_EQ(mBinding.Bind(mPort, {}), NDIS_STATUS_SUCCESS);
    mFilter = mBinding.GetAdapter().GetDevice();
    mFilter->GetEngine().SetLocalMac(lLocalMac);
  }
  // One ping from the PC's stack, whose reply teaches the filter the PC's address. The filter
  // reads its copy of the reply on its own thread, after ping has had the kernel's: the
  // condition, not a time, is what counts.
  bool PingTheDevice() {
    // Asking again each second: the device program may be kept waiting on a busy machine.
    if (!mPair.InPC({"ping", "-c", "1", "-w", "60", mNet + "2"})) return false;
    return tbplatform::Clock::PollUntil([&] { return mFilter->GetEngine().IsLocalIpKnown(); },
                                        120 * tbplatform::kSecond);
  }
  void TearDown() override {
    mBinding.Unbind();
    mPort.Close();
    mDevice.reset();
  }

  NetworkNamespacePair mPair;
  std::string mNet;
  std::unique_ptr<DeviceProcess> mDevice;
  TbPacketSocketPort mPort;
  vidletfilter::Binding mBinding;
  vidletfilter::Device* mFilter = nullptr;
};

TEST_F(FilterLinuxPath, GrabsThroughLossWhilePingAndTcpKeepWorking) {
  NetworkNamespacePair& lPair = mPair;
  const std::string& lNet = mNet;
  vidletfilter::Device& lFilter = *mFilter;

  // The PC's own traffic: the replies teach the filter the PC's address.
  StackTraffic lTraffic(lPair, lNet + "2");
  ASSERT_TRUE(PingTheDevice());
  ASSERT_TRUE(lTraffic.StartPing());

  FILE_OBJECT lFile;
  ASSERT_EQ(Dispatch(lFilter, &lFile, IRP_MJ_CREATE, 0, nullptr, 0, 0, nullptr).mStatus, TB_STATUS_SUCCESS);
  IoctlConnectInput lConnect{};
  lConnect.mEthAddressState = IOCTL_CONNECT_ETH_UNKNOWN;
  const ULONG lDeviceIp = NetworkNamespacePair::Address(lNet + "2");
  std::memcpy(lConnect.mIPAddress, &lDeviceIp, 4);
  lConnect.mIPAddressState = IOCTL_CONNECT_IP_GIVEN;
  ASSERT_EQ(Dispatch(lFilter, &lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_CONNECT, &lConnect, sizeof lConnect, 0, nullptr).mStatus,
            TB_STATUS_SUCCESS);

  // The transfer runs while the images come.
  ASSERT_TRUE(lTraffic.StartTransfer());

  std::vector<UCHAR> lImage(BUFFER_SIZE);
  ULONG lGrabbed = 0;
  for (int lShot = 0; lShot < 5; ++lShot) {
    IoctlReadDataInput lRead{};
    std::shared_ptr<Outcome> lGrab;
    Dispatch(lFilter, &lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_READ_DATA, &lRead, sizeof lRead, BUFFER_SIZE, lImage.data(),
             &lGrab);
    ASSERT_EQ(lGrab->mReturned, STATUS_PENDING);
    UCHAR lTrigger[4 + Hdr_Command::SIZE + 4] = {};
    Hdr_Command lHeader;
    lHeader.mType = TB_CMD_ACTION;
    lHeader.mFlags = TB_CMD_FLAGS_REQUEST;
    lHeader.mRequestID = static_cast<USHORT>(lShot + 1);
    lHeader.mLength = 4;
    lHeader.SetAction(TB_ACTION_TRIGGER);
    TbWriteCommandHeader(lHeader, lTrigger + 4);
    TbStore32(lTrigger + 4 + Hdr_Command::SIZE, 1);
    ASSERT_EQ(Dispatch(lFilter, &lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_PACKET_DATA, lTrigger, sizeof lTrigger, 0,
                       nullptr).mStatus, TB_STATUS_SUCCESS);
    // The request's own time-out (60 s) ends it; the bound only turns a hang into a failure.
    ASSERT_TRUE(tbplatform::Clock::PollUntil([&] { return __atomic_load_n(&lGrab->mCompleted, __ATOMIC_ACQUIRE); },
                                             120 * tbplatform::kSecond))
        << lShot;
    EXPECT_EQ(lGrab->mStatus, TB_STATUS_SUCCESS) << lShot;
    EXPECT_GT(lGrab->mInformation, 0u);
    std::printf("shot %d: %u bytes, %u lost packets\n", lShot, lGrab->mInformation, reinterpret_cast<const DriverSharedMemory*>(lImage.data())->mLostPacketCount);
    if (lGrab->mStatus == TB_STATUS_SUCCESS) ++lGrabbed;
  }
  EXPECT_EQ(lGrabbed, 5u);

  lTraffic.ExpectAllDelivered();
  Dispatch(lFilter, &lFile, IRP_MJ_CLOSE, 0, nullptr, 0, 0, nullptr);
}

TEST_F(FilterLinuxPath, DiscoveryFindsTheDeviceOnce) {
  ASSERT_TRUE(PingTheDevice());
  FILE_OBJECT lFile;
  ASSERT_EQ(Dispatch(*mFilter, &lFile, IRP_MJ_CREATE, 0, nullptr, 0, 0, nullptr).mStatus, TB_STATUS_SUCCESS);
  const UCHAR lRequest[] = {0x09, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  ASSERT_EQ(Dispatch(*mFilter, &lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_DETECT, lRequest, sizeof lRequest, 0, nullptr)
                .mStatus, TB_STATUS_SUCCESS);
  // The answer is a whole frame from the device; a second one never comes within the
  // queue's wait, which ends the search.
  Outcome lAnswer;
  for (int lAsk = 0; lAsk < 50 && lAnswer.mStatus != TB_STATUS_SUCCESS; ++lAsk)
    lAnswer = Dispatch(*mFilter, &lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_DETECT, nullptr, 0, 1500, nullptr);
  ASSERT_EQ(lAnswer.mStatus, TB_STATUS_SUCCESS);
  EXPECT_EQ(Dispatch(*mFilter, &lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_DETECT, nullptr, 0, 1500, nullptr).mStatus,
            TB_STATUS_TIMEOUT);
  ASSERT_GT(lAnswer.mInformation, ETH_HEADER_SIZE + 28u);
  Ethernet lFrame(lAnswer.mOutput.data(), lAnswer.mInformation, true);
  IP lPacket(lFrame);
  ASSERT_TRUE(lPacket.IsValid());
  EXPECT_EQ(lPacket.GetIPSrcAddress().AsULONG(), NetworkNamespacePair::Address(mNet + "2"));
  Dispatch(*mFilter, &lFile, IRP_MJ_CLOSE, 0, nullptr, 0, 0, nullptr);
}

}  // namespace

#endif
