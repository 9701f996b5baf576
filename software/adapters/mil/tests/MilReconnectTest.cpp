// A device lost during continuous acquisition: the acquisition thread resets the connection
// and says so on standard output, trying again after a failed reconnection; a device stopped
// and started again mid-stream is streamed from again.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "MILDriver.h"
#include "MilHookRecorder.h"
#include "MilTestSupport.h"
#include "TbMilTable.h"

namespace tbmiltest {
namespace {

constexpr LONG RESET_DESTINATION = 9;

// Standard output into a file while it lives, readable as it grows.
class StandardOutputFile {
 public:
  explicit StandardOutputFile(const std::filesystem::path& aPath) : mPath(aPath) {
    std::fflush(stdout);
    mSaved = dup(STDOUT_FILENO);
    const int lFile = open(aPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(lFile, STDOUT_FILENO);
    close(lFile);
  }
  ~StandardOutputFile() { Restore(); }
  StandardOutputFile(const StandardOutputFile&) = delete;
  StandardOutputFile& operator=(const StandardOutputFile&) = delete;

  std::string Text() const {
    std::ifstream lFile(mPath);
    std::ostringstream lText;
    lText << lFile.rdbuf();
    return lText.str();
  }
  void Restore() {
    if (mSaved < 0) return;
    std::fflush(stdout);
    dup2(mSaved, STDOUT_FILENO);
    close(mSaved);
    mSaved = -1;
  }

 private:
  std::filesystem::path mPath;
  int mSaved = -1;
};

size_t CountOf(const std::string& aText, const std::string& aPart) {
  size_t lCount = 0;
  for (size_t lAt = aText.find(aPart); lAt != std::string::npos; lAt = aText.find(aPart, lAt + aPart.size())) ++lCount;
  return lCount;
}

class MilReconnectTest : public MilTest {
 protected:
  void SetUp() override {
    mFirstPacketTimeout = 300;
    mBufferCount = 16;
    MilTest::SetUp();
    WriteConfig();
    mID = Alloc();
    ASSERT_NE(mID, 0) << ::testing::PrintToString(Boxes());
    mDriver = tbmil::FindDigitizer(mID);
    tbmilhost::CreateBuffer(RESET_DESTINATION, mDriver->GetImageBuffer().GetBufferSize());
    mHooks.Install(mID);
  }
  void TearDown() override {
    mDriver.reset();
    MilTest::TearDown();
  }

  void StreamAcrossADeviceRestart(bool aPowerCycled);

  LONG mID = 0;
  std::shared_ptr<tbmil::MILDriver> mDriver;
  HookRecorder mHooks;
};

// The connection ends under the stream (here the grabber is disconnected at a frame, on the
// acquisition thread). The reconnection cannot succeed on loopback, where the device refuses
// the address the connect assigns it; each reset must try it again all the same instead of
// failing at the disconnect of a connection that is gone.
TEST_F(MilReconnectTest, EveryResetTriesToConnectAgain) {
  std::atomic<bool> lDisconnected{false};
  mHooks.mOnHook = [&](LONG aType) {
    if (aType == 5 && mHooks.Count(5) >= 3 && !lDisconnected.exchange(true)) mDriver->GetGrabber().Disconnect();
  };
  StandardOutputFile lOutput(mFolder / "stdout.txt");
  TbMdigGrabContinuous(mID, RESET_DESTINATION);
  const bool lTwoResets = tbplatform::Clock::PollUntil(
      [&] { return CountOf(lOutput.Text(), "Clearing the queue buffers\n") >= 2; }, 120 * tbplatform::kSecond);
  TbMdigHalt(mID);
  lOutput.Restore();
  ASSERT_TRUE(lTwoResets);
  EXPECT_TRUE(lDisconnected);
  const std::string lReset =
      "Device Reset Required!\nDisconnecting from Vidlet.\nConnecting to Vidlet.\n"
      "ERROR: Could not reset the Vidlet!\nClearing the queue buffers\n";
  const std::string lText = lOutput.Text();
  EXPECT_EQ(lText.substr(0, 2 * lReset.size()), lReset + lReset);
  EXPECT_EQ(mHooks.Count(3), 1u);
  EXPECT_EQ(TbMdigInquire(mID, 4128, nullptr), 0);
}

// The device stops mid-stream and starts again on its address: the grabs waiting meanwhile
// fail and count as bad, each restarts the stream, and once the device answers again the
// stream goes on into the program's buffer. With aPowerCycled a new device takes the address,
// with none of the old one's settings, so the restart must set the stream up again.
void MilReconnectTest::StreamAcrossADeviceRestart(bool aPowerCycled) {
  const TbPerfMonitor& lProcessing = mDriver->GetProcessingThread()->GetPerformanceMonitor();
  TbMdigGrabContinuous(mID, RESET_DESTINATION);
  mHooks.WaitFor(5, 3);
  ASSERT_EQ(mUnit->Disconnect(), 0u);
  EXPECT_TRUE(tbplatform::Clock::PollUntil([&] { return lProcessing.GetBadImageCount() >= 2; }, 120 * tbplatform::kSecond));
  if (aPowerCycled) {
    mUnit.reset();
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    mUnit->GetSerialBridge().SetPeer(1, &mPeer);
  }
  ASSERT_EQ(mUnit->Connect(0u), 0u);
  const size_t lFrames = mHooks.Count(5);
  const size_t lPuts = tbmilhost::PutCount(RESET_DESTINATION);
  mHooks.WaitFor(5, lFrames + 5);
  EXPECT_TRUE(
      tbplatform::Clock::PollUntil([&] { return tbmilhost::PutCount(RESET_DESTINATION) > lPuts; }, 120 * tbplatform::kSecond));
  EXPECT_EQ(mHooks.Count(4), 1u) << "one stream, restarted";
  TbMdigHalt(mID);
  EXPECT_EQ(mHooks.Count(3), 1u);
  EXPECT_EQ(TbMdigInquire(mID, 4128, nullptr), 0);
}

TEST_F(MilReconnectTest, ADeviceStoppedAndStartedAgainIsStreamedFromAgain) { StreamAcrossADeviceRestart(false); }

TEST_F(MilReconnectTest, ANewDeviceOnTheAddressIsStreamedFrom) { StreamAcrossADeviceRestart(true); }

}  // namespace
}  // namespace tbmiltest
