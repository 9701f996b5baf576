// The medium-mode grabber through each access mode on a real network path: the pair's two
// device stand-ins each in a network namespace of its own with a MAC of its own, both behind
// one bridge in the PC's namespace, as two devices behind a switch. Over UDP, through GrabNic
// on the bridge and through the filter bound to it, every layout merges into the whole
// frame byte for byte, with grabs in flight side by side and with loss on one device. Both
// devices take the frames of one camera, which the test moves frame by frame once the grabs
// wait. Needs root (CI runs as root); skipped otherwise. Time is real: the devices' and
// drivers' own time-outs bound every wait.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstring>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FilterBinding.h"
#include "GrabNicHost.h"
#include "DataReceiver.h"
#include "GrabNicDevice.h"
#include "GrabNicLinkUp.h"
#include "KRegistryKey.h"
#include "NetworkNamespaceBridge.h"
#include "SyncContext.h"
#include "TbChannel.h"
#include "TbConfig.h"
#include "TbEngineGrabber.h"
#include "TbGrabberMedium.h"
#include "TbImageBuffer.h"
#include "TbPacketSocketPort.h"
#include "TbParameterAccess.h"
#include "TbPixelTypeID.h"
#include "TbResultEvent.h"
#include "TbStreamRecords.h"
#include "VidletImageGenerator.h"
#include "VidletPairCamera.h"
#include "VidletUnit.h"
#include "Win32Clock.h"
#include "Win32Memory.h"

namespace {

using tbhardware::VidletImageGenerator;

constexpr const char* kPCMac = "02:56:c0:a8:02:01";
constexpr const char* kDeviceAddresses[2] = {"192.168.2.20", "192.168.2.21"};
constexpr const char* kDeviceMacs[2] = {"02:56:c0:a8:02:14", "02:56:c0:a8:02:15"};
constexpr const char* kConfigMacs[2] = {"02-56-C0-A8-02-14", "02-56-C0-A8-02-15"};
constexpr UCHAR kPCMacBytes[6] = {0x02, 0x56, 0xC0, 0xA8, 0x02, 0x01};
constexpr int kBoundTries = 3000;  // 10 ms each: only keeps a broken path from hanging

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

template <class Condition>
bool Eventually(Condition aCondition) {
  for (int i = 0; i < kBoundTries && !aCondition(); ++i) {
    tbplatform::Clock::SleepFor(10 * tbplatform::kMillisecond);
  }
  return aCondition();
}

// Waits for what the devices' and the drivers' threads make true; the bound only turns a hang
// into a failure.
bool WaitFor(const std::function<bool()>& aReady) {
  return tbplatform::Clock::PollUntil(aReady, 120 * tbplatform::kSecond);
}

ULONG Register(tbhardware::VidletUnit& aUnit, ULONG aAddress) {
  ULONG lValue = 0;
  aUnit.ReadRegister(aAddress, &lValue);
  return lValue;
}

// The test's own registry file, so GrabNic starts with its defaults (host 192.168.2.1).
class ScratchRegistry {
 public:
  ScratchRegistry() : mPath(testing::TempDir() + "/medium-drv-" + std::to_string(getpid()) + ".reg") {
    std::remove(mPath.c_str());
    tbkernel::SetRegistryLocation(mPath);
  }
  ~ScratchRegistry() {
    tbkernel::SetRegistryLocation("");
    std::remove(mPath.c_str());
  }

 private:
  std::string mPath;
};

// One grab in flight: the caller's buffer (page memory, which the drivers reach with a copy
// program), event and status block.
struct PendingGrab {
  explicit PendingGrab(ULONG aSize)
      : mImage(static_cast<UCHAR*>(VirtualAlloc(nullptr, aSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))),
        mSize(aSize) {
    if (mImage != nullptr) std::memset(mImage, 0xEE, aSize);
  }
  ~PendingGrab() {
    if (mImage != nullptr) VirtualFree(mImage, 0, MEM_RELEASE);
  }
  PendingGrab(const PendingGrab&) = delete;
  PendingGrab& operator=(const PendingGrab&) = delete;
  UCHAR* mImage;
  ULONG mSize;
  TbResultEvent mEvent{true, false};
  DriverSharedMemory mStatus{};
};

class MediumModePath : public ::testing::Test {
 protected:
  // The two devices in their namespaces and the PC's bridge at aPCAddress; each device carries
  // half of a 128 x 32 image.
  void StartDevices(const std::string& aPCAddress) {
    SyncGroup::ResetAll();
    if (!NetworkNamespaceBridge::CanCreate()) GTEST_SKIP() << "needs root to create network namespaces";
    std::vector<NetworkNamespaceBridge::Device> lDevices;
    for (int i = 0; i < 2; ++i) lDevices.push_back({std::string(kDeviceAddresses[i]) + "/24", kDeviceMacs[i]});
    ASSERT_TRUE(mBridge.Create(lDevices, aPCAddress, kPCMac));
    for (int i = 0; i < 2; ++i) {
      tbhardware::VidletSettings lSettings;
      lSettings.mAddress = NetworkNamespacePair::Address(kDeviceAddresses[i]);
      ASSERT_TRUE(tbhardware::ParseMAC(kDeviceMacs[i], lSettings.mMAC));
      lSettings.mHasMAC = true;
      lSettings.mListenSetIP = false;
      lSettings.mModuleID = 1;
      ULONG lConnected = 1;
      mBridge.AsDevice(static_cast<size_t>(i), [&] {
        mUnits[i] = std::make_unique<tbhardware::VidletUnit>(lSettings);
        // Before the generator runs, so no frame of its own goes out.
        mUnits[i]->GetImageGenerator().AttachCamera(&mCamera, static_cast<UINT>(i));
        lConnected = mUnits[i]->Connect(0u);
      });
      ASSERT_EQ(lConnected, 0u);
      ASSERT_EQ(mUnits[i]->GetGrabber().SetImageSize(64, 32, 1), 0u);
    }
  }

  // The pair's configuration in aMode; the grabber connects from the PC's namespace, where its
  // sockets belong.
  void Connect(ULONG aMode) {
    for (int i = 0; i < 2; ++i) {
      mList.AddDevice();
      mList.SetAddress((std::string("[") + kDeviceAddresses[i] + "]").c_str());
      mList.SetMACAddress(kConfigMacs[i]);
      mList.SetAccessMode(aMode);
      mList.SetPacketSize(1000);
      mList.SetAnswerTimeout(1000);
      mList.SetCommandRetryCount(3);
      mList.SetFirstPacketTimeout(5000);
      mList.SetPacketTimeout(50);
      mList.SetRequestTimeout(20000);
    }
    mList.GoFirst();
    mGrabber = std::make_unique<TbGrabberMedium>();
    ULONG lConnected = 1;
    mBridge.AsPC([&] { lConnected = mGrabber->Connect(mList, 0); });
    ASSERT_EQ(lConnected, 0u) << ErrorText(*mGrabber);
  }

  // The layout on the grabber and the devices; the camera's next frame has it.
  void SetLayout(ULONG aMode, ULONG aSizeX, ULONG aSizeY) {
    ASSERT_EQ(mGrabber->SetParameter(TB_GRABBER_MEDIUM_MODE, LONGLONG{aMode}, false), 0u);
    ASSERT_EQ(mGrabber->SetParameter(TB_GRABBER_SIZE_X, aSizeX, false), 0u);
    ASSERT_EQ(mGrabber->SetParameter(TB_GRABBER_SIZE_Y, aSizeY, false), 0u);
    ASSERT_EQ(mGrabber->SaveConfig(), 0u) << ErrorText(*mGrabber);
    for (auto& lUnit : mUnits) lUnit->WriteRegister(VidletImageGenerator::REGISTER_MEDIUM_LAYOUT, aMode);
    mSize = TbGetParameterValue(*mGrabber, TB_GRABBER_IMAGE_SIZE);
  }
  void StartStream() {
    ASSERT_EQ(mGrabber->StartContinuous(mChannel, true, 0), 0u) << ErrorText(*mGrabber);
    for (auto& lUnit : mUnits) {
      ASSERT_TRUE(WaitFor([&] { return (lUnit->GetGrabber().GetTriggerWord() & TbEngineGrabber::TRIGGER_CONTINUOUS) != 0; }));
    }
  }
  void StopStream() {
    ASSERT_EQ(mGrabber->StopContinuous(mChannel), 0u) << ErrorText(*mGrabber);
    mStreaming = false;
  }
  // The camera takes a frame; back once both devices have sent it.
  void TakeFrame() {
    ULONG lSent[2];
    for (int i = 0; i < 2; ++i) lSent[i] = Register(*mUnits[i], VidletImageGenerator::REGISTER_FRAMES_SENT);
    mCamera.NextFrame();
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(WaitFor([&] { return Register(*mUnits[i], VidletImageGenerator::REGISTER_FRAMES_SENT) > lSent[i]; }))
          << "device " << i << " has not sent frame " << mCamera.GetFrame();
    }
  }
  // Back once the driver holds aCount more receive requests than it had taken in all at aBefore
  // (a driver that takes them later than the call returns would let a frame pass them).
  virtual void WaitForRequests(ULONG aBefore, ULONG aCount) {
    (void)aBefore;
    (void)aCount;
  }
  virtual ULONG RequestsTaken() { return 0; }

  // aCount grabs waiting side by side for the next aCount frames of the stream; each merges
  // into the whole frame.
  void GrabFrames(ULONG aCount) {
    std::vector<std::unique_ptr<PendingGrab>> lGrabs;
    const ULONG lTaken = RequestsTaken();
    for (ULONG i = 0; i < aCount; ++i) {
      lGrabs.push_back(std::make_unique<PendingGrab>(mSize));
      PendingGrab& lGrab = *lGrabs.back();
      ASSERT_NE(lGrab.mImage, nullptr);
      ASSERT_EQ(mGrabber->Grab(mChannel, lGrab.mImage, mSize, &lGrab.mEvent, &lGrab.mStatus, TbGrabber::FLAG_NO_WAIT,
                               nullptr),
                0u)
          << ErrorText(*mGrabber);
    }
    WaitForRequests(lTaken, 2 * aCount);
    // The stream starts once the first grabs wait, so none of its frames passes them.
    if (!mStreaming) {
      StartStream();
      mStreaming = true;
    }
    const ULONG lFirst = mCamera.GetFrame() + 1;
    for (ULONG i = 0; i < aCount; ++i) TakeFrame();
    for (ULONG i = 0; i < aCount; ++i) {
      PendingGrab& lGrab = *lGrabs[i];
      const ULONG lFrame = lFirst + i;
      ASSERT_EQ(lGrab.mEvent.WaitUntilSignaled(INFINITE), 0u) << "frame " << lFrame;
      EXPECT_EQ(lGrab.mStatus.mResult, 0u) << "frame " << lFrame;
      EXPECT_EQ(lGrab.mStatus.mImageID, lFrame);
      ULONG lFirstBad = 0;
      EXPECT_TRUE(VidletImageGenerator::CheckFrame(lGrab.mImage, mSize, lFrame, &lFirstBad))
          << "frame " << lFrame << ": first bad byte " << lFirstBad << " of " << mSize;
      mLost += lGrab.mStatus.mLostPacketCount;
    }
  }

  // Every layout, one grab at a time and three side by side, then a larger image with one
  // device losing packets: each merged image is the whole frame, as over the pair on loopback.
  // The grabs run in the PC's namespace too: a receive over UDP opens its socket when it starts.
  void MergeEveryLayout() {
    mBridge.AsPC([&] { MergeEveryLayoutHere(); });
  }
  void MergeEveryLayoutHere() {
    const struct {
      ULONG mMode;
      ULONG mSizeX, mSizeY;
    } lLayouts[] = {{TbGrabberMedium::MODE_HALF_FRAME, 128, 32},
                    {TbGrabberMedium::MODE_HALF_LINE, 128, 32},
                    {TbGrabberMedium::MODE_INTERLACED, 128, 32},
                    {TbGrabberMedium::MODE_HALF_LINE, 320, 40}};
    for (const auto& lLayout : lLayouts) {
      SCOPED_TRACE(testing::Message() << "mode " << lLayout.mMode << ", " << lLayout.mSizeX << " x " << lLayout.mSizeY);
      SetLayout(lLayout.mMode, lLayout.mSizeX, lLayout.mSizeY);
      for (int i = 0; i < 2; ++i) GrabFrames(1);
      GrabFrames(3);
      StopStream();
    }
    tbhardware::VidletImpairments lLoss;
    lLoss.mLoss = 0.01;
    lLoss.mSeed = 7;
    mUnits[1]->GetImageSender().SetImpairments(lLoss);
    for (ULONG lMode : {TbGrabberMedium::MODE_HALF_LINE, TbGrabberMedium::MODE_INTERLACED}) {
      SCOPED_TRACE(testing::Message() << "mode " << lMode << " with loss");
      SetLayout(lMode, 1024, 64);
      for (int i = 0; i < 10; ++i) GrabFrames(2);
      StopStream();
    }
    EXPECT_GT(mLost, 0u) << "the seed loses packets";
    EXPECT_EQ(mGrabber->Disconnect(), 0u);
  }

  // Half-line and Interlaced grabs into frames of the caller's image buffer, which allocates
  // them itself: the two halves' copy programs fill each frame whole.
  void GrabIntoImageBuffers() {
    mBridge.AsPC([&] {
      for (ULONG lMode : {TbGrabberMedium::MODE_HALF_LINE, TbGrabberMedium::MODE_INTERLACED}) {
        SCOPED_TRACE(testing::Message() << "mode " << lMode);
        SetLayout(lMode, 128, 32);
        TbImageBuffer lBuffer(128, 32, TbPixelTypeID::GRAYSCALE_8);
        ASSERT_EQ(lBuffer.GetBufferSize(), mSize);
        for (int i = 0; i < 2; ++i) {
          UCHAR* lFrame = nullptr;
          ULONG lSize = 0;
          ASSERT_EQ(lBuffer.LockForWrite(&lFrame, &lSize), 0u);
          TbResultEvent lEvent(true, false);
          DriverSharedMemory lStatus{};
          const ULONG lTaken = RequestsTaken();
          ASSERT_EQ(mGrabber->Grab(mChannel, lFrame, lSize, &lEvent, &lStatus, TbGrabber::FLAG_NO_WAIT, nullptr), 0u)
              << ErrorText(*mGrabber);
          WaitForRequests(lTaken, 2);
          if (!mStreaming) {
            StartStream();
            mStreaming = true;
          }
          const ULONG lImage = mCamera.GetFrame() + 1;
          TakeFrame();
          ASSERT_EQ(lEvent.WaitUntilSignaled(INFINITE), 0u) << "frame " << lImage;
          EXPECT_EQ(lStatus.mImageID, lImage);
          ULONG lFirstBad = 0;
          EXPECT_TRUE(VidletImageGenerator::CheckFrame(lFrame, mSize, lImage, &lFirstBad))
              << "frame " << lImage << ": first bad byte " << lFirstBad << " of " << mSize;
          ASSERT_EQ(lBuffer.AbortWrite(lFrame), 0u);
        }
        StopStream();
      }
    });
  }

  void TearDown() override {
    if (mGrabber != nullptr) mGrabber->Disconnect();
    mGrabber.reset();
    for (auto& lUnit : mUnits) lUnit.reset();
  }

  ScratchRegistry mRegistry;
  NetworkNamespaceBridge mBridge;
  std::unique_ptr<tbhardware::VidletUnit> mUnits[2];
  TbConfig mList;
  std::unique_ptr<TbGrabberMedium> mGrabber;
  TbChannel mChannel{0};
  ULONG mLost = 0;
  ULONG mSize = 0;
  bool mStreaming = false;
  tbhardware::VidletPairCamera mCamera;
};

// MODE_UDP: the PC's stack on the bridge carries everything.
class MediumUdpPath : public MediumModePath {
 protected:
  void SetUp() override {
    StartDevices("192.168.2.1/24");
    if (IsSkipped() || HasFatalFailure()) return;
    Connect(TbConfig::MODE_UDP);
  }
};

TEST_F(MediumUdpPath, EveryLayoutMergesWhole) { MergeEveryLayout(); }

// MODE_DRV: GrabNic owns the bridge (its own stack at 192.168.2.1; the Linux stack there is in
// another subnet and stays out of the way) and tells the two devices apart by their MACs.
class MediumGrabNicPath : public MediumModePath {
 protected:
  void SetUp() override {
    StartDevices("192.168.77.1/24");
    if (IsSkipped() || HasFatalFailure()) return;
    bool lOpened = false;
    mBridge.AsPC([&] { lOpened = mPort.Open(mBridge.PCLink()); });
    ASSERT_TRUE(lOpened);
    std::array<UCHAR, 6> lAdapterMac;
    std::memcpy(lAdapterMac.data(), kPCMacBytes, 6);
    std::string lMessage;
    ASSERT_EQ(mHost.Attach(&mPort, lAdapterMac, lMessage), TB_STATUS_SUCCESS) << lMessage;
    ASSERT_TRUE(Eventually(GrabNicAdapterLinkUp));
    Connect(TbConfig::MODE_DRV);
  }
  // GrabNic takes a read in its deferred work; the count shows it holds every read.
  ULONG RequestsTaken() override { return mHost.GetDevice()->GetReceiverStatistics().Get(DataReceiver::STAT_PUSH); }
  void WaitForRequests(ULONG aBefore, ULONG aCount) override {
    ASSERT_TRUE(WaitFor([&] { return RequestsTaken() - aBefore >= aCount; })) << "GrabNic took " << RequestsTaken() - aBefore;
  }
  void TearDown() override {
    MediumModePath::TearDown();
    mHost.Close();
    mPort.Close();
  }

  TbPacketSocketPort mPort;
  GrabNicHost mHost;
};

TEST_F(MediumGrabNicPath, EveryLayoutMergesWhole) { MergeEveryLayout(); }
TEST_F(MediumGrabNicPath, HalfLineAndInterlacedFillTheCallersImageBuffer) { GrabIntoImageBuffers(); }

// MODE_FILTER: the filter bound to the bridge; the Linux stack there (192.168.2.1) carries the
// commands.
class MediumFilterPath : public MediumModePath {
 protected:
  void SetUp() override {
    StartDevices("192.168.2.1/24");
    if (IsSkipped() || HasFatalFailure()) return;
    bool lOpened = false;
    mBridge.AsPC([&] { lOpened = mPort.Open(mBridge.PCLink()); });
    ASSERT_TRUE(lOpened);
    ASSERT_EQ(mBinding.Bind(mPort, {}), NDIS_STATUS_SUCCESS);
    Ethernet::EthAddress lLocalMac{};
    std::memcpy(lLocalMac.mBytes, kPCMacBytes, 6);
    mBinding.GetAdapter().GetDevice()->GetEngine().SetLocalMac(lLocalMac);
    Connect(TbConfig::MODE_FILTER);
  }
  void TearDown() override {
    MediumModePath::TearDown();
    mBinding.Unbind();
    mPort.Close();
  }

  TbPacketSocketPort mPort;
  vidletfilter::Binding mBinding;
};

TEST_F(MediumFilterPath, EveryLayoutMergesWhole) { MergeEveryLayout(); }
TEST_F(MediumFilterPath, HalfLineAndInterlacedFillTheCallersImageBuffer) { GrabIntoImageBuffers(); }

}  // namespace
