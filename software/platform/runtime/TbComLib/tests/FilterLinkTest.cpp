// The MODE_FILTER link while the filter has not yet learned its adapter's addresses: the link
// asks it again until the stack's traffic has taught it, within the time a command gets with
// all its attempts, on the clock seam. The filter is bound to the in-process segment, so the
// frame that teaches it is handed to it as the stack's; the device stand-in answers on
// loopback.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "FilterBinding.h"
#include "LoopbackAddress.h"
#include "TbDriverStatus.h"
#include "TbEthernetSegment.h"
#include "TbFilterLink.h"
#include "UDP.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

namespace {

using tbplatform::Clock;
using tbplatform::ClockMode;
using tbplatform::kMillisecond;

constexpr ULONG kAnswerTimeout = 200;
constexpr ULONG kRetries = 1;

class FilterLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tbhardware::VidletSettings lDevice;
    lDevice.mAddress = TestAddress(41);
    lDevice.mListenSetIP = false;
    lDevice.mModuleID = 1;
    mUnit = std::make_unique<tbhardware::VidletUnit>(lDevice);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    ASSERT_EQ(mBinding.Bind(*mPort, {}), NDIS_STATUS_SUCCESS);
    ASSERT_EQ(mBinding.GetAdapter().GetDevice()->GetUnit(), 0u);  // the link's default adapter
    mSettings.mDeviceAddress = lDevice.mAddress;
    mSettings.mAnswerTimeout = kAnswerTimeout;
    mSettings.mRetryCount = kRetries;
  }
  void TearDown() override {
    mLink.Close();
    mBinding.Unbind();
  }

  // A datagram of the PC's stack to the device: it shows the filter the adapter's addresses.
  void Teach() {
    std::vector<UCHAR> lFrame(42 + 2);
    UDP(lFrame.data(), static_cast<ULONG>(lFrame.size()))
        .Init(Ethernet::EthAddress{{0x02, 0, 0, 0, 0, 1}}, Ethernet::EthAddress{{0x02, 0, 0, 0, 0, 2}},
              IP::IPAddress{{10, 0, 0, 1}}, IP::IPAddress{{10, 0, 0, 2}}, 5000, 20200, 2);
    mBinding.Send(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  }

  tbplatform::VirtualClockScope mClock{ClockMode::VirtualAuto};
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TbEthernetSegment mSegment;
  std::unique_ptr<TbEthernetSegment::Port> mPort = mSegment.CreatePort();
  vidletfilter::Binding mBinding;
  TbLinkSettings mSettings;
  TbErrorInterface mErrors;
  TbFilterLink mLink;
};

TEST_F(FilterLinkTest, OpensOnceTheFilterHasLearnedAndKeepsNoRecordOfTheRefusals) {
  const tbplatform::Nanoseconds lStart = Clock::Now();
  // Later than one answer time-out, within the attempts' time.
  std::thread lTeacher([&] {
    Clock::SleepFor(300 * kMillisecond);
    Teach();
  });
  const ULONG lOpened = mLink.Open(mSettings, {}, mErrors);
  lTeacher.join();
  TbErrorInfo lRecord;
  EXPECT_EQ(lOpened, 0u);
  EXPECT_TRUE(mLink.IsOpen());
  EXPECT_EQ(mErrors.GetErrorInfo(&lRecord), 0u) << lRecord.mMessage;
  EXPECT_EQ(lRecord.mSystemError, 0u);
  EXPECT_GE(Clock::Now() - lStart, 300 * kMillisecond);
}

TEST_F(FilterLinkTest, GivesUpWithTheFiltersRefusalWhenItNeverLearns) {
  const tbplatform::Nanoseconds lStart = Clock::Now();
  EXPECT_NE(mLink.Open(mSettings, {}, mErrors), 0u);
  EXPECT_FALSE(mLink.IsOpen());
  TbErrorInfo lRecord;
  EXPECT_NE(mErrors.GetErrorInfo(&lRecord), 0u);
  EXPECT_EQ(lRecord.mSystemError, TB_STATUS_NO_DEVICE);
  EXPECT_GE(Clock::Now() - lStart, (kRetries + 1) * kAnswerTimeout * kMillisecond);
}

}  // namespace
