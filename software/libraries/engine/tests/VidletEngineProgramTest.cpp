// vidlet-engine: its options, and as root the program on one end of a veth pair, GrabNic on
// the interface, streaming to a grabber on the other end, every image byte-exact, in turn:
// TbDevice over the Linux stack there, and TbDevice through GrabNic there, so the driver
// carries both ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GrabNicHost.h"
#include "GrabNicLinkUp.h"
#include "KRegistryKey.h"
#include "TbBuffer.h"
#include "TbBuildPath.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbDriverControl.h"
#include "TbVethNamespace.h"
#include "VidletEngineAdapter.h"
#include "VidletEngineFrames.h"
#include "VidletEngineOptions.h"
#include "Win32Clock.h"

namespace {

// Each row gives the parser one argument list and the exact error text it must produce. The size
// rule is met by 64 x 2 x 3 = 384 bytes, which is 12 times 32, and broken by 100 x 10 x 3 = 3000,
// which leaves 24.
TEST(VidletEngineOptions, OptionsAreReadAndWrongOnesNamed) {
  struct Case {
    std::vector<std::string> mArguments;
    const char* mError;  // empty: accepted
  } kCases[] = {
      {{"--interface", "eth1"}, ""},
      {{"--interface", "eth1", "--width", "64", "--height", "2", "--bytes-per-pixel", "3"}, ""},
      {{"--width", "64"}, "--interface is needed"},
      {{"--interface", "eth1", "--width", "100", "--height", "10", "--bytes-per-pixel", "3"},
       "the image size (width x height x bytes per pixel) must be a multiple of 32"},
      {{"--interface", "eth1", "--bytes-per-pixel", "5"}, "invalid value \"5\" for --bytes-per-pixel"},
      {{"--interface", "eth1", "--bandwidth", "120000001"}, "invalid value \"120000001\" for --bandwidth"},
      {{"--interface", "eth1", "--allow-host", "10.0.0"}, "invalid value \"10.0.0\" for --allow-host"},
      {{"--interface", "eth1", "--colour", "red"}, "unknown option --colour"},
      {{"--interface"}, "--interface needs a value"},
  };
  for (const Case& lCase : kCases) {
    // Options and error text are new for each row, so a value or message from one row cannot
    // decide the next. The text is compared for accepted rows too: success must leave it empty.
    VidletEngineOptions lOptions;
    std::string lError;
    const bool lAccepted = ParseVidletEngineOptions(lCase.mArguments, lOptions, lError);
    EXPECT_EQ(lAccepted, std::string(lCase.mError).empty()) << lCase.mArguments[0];
    EXPECT_EQ(lError, lCase.mError);
  }
  VidletEngineOptions lOptions;
  std::string lError;
  ASSERT_TRUE(ParseVidletEngineOptions({"--interface", "eth1", "--allow-host", "10.0.0.7", "--module", "4"},
                                       lOptions, lError));
  ASSERT_EQ(lOptions.mControlHosts.size(), 1u);
  EXPECT_EQ(lOptions.mControlHosts[0], 0x0700000Au);  // first number in the lowest byte
  EXPECT_EQ(lOptions.mModuleID, 4);
}

// The files are written b before a, so the expected order cannot come from the order of creation.
// With two frames loaded, index 2 wraps round to frame 0.
TEST(VidletEngineFrames, APatternOrTheFilesOfTheImageSizeInNameOrder) {
  const std::string lFolder = testing::TempDir() + "/vidlet-engine-frames-" + std::to_string(getpid());
  std::filesystem::create_directories(lFolder);
  std::ofstream(lFolder + "/b.raw", std::ios::binary) << std::string(64, 'b');
  std::ofstream(lFolder + "/a.raw", std::ios::binary) << std::string(64, 'a');
  // One byte short of the image size: this file is left out of the count and accounts for the
  // single warning.
  std::ofstream(lFolder + "/c.raw", std::ios::binary) << std::string(63, 'c');
  VidletEngineFrames lFrames;
  std::string lError;
  std::vector<std::string> lWarnings;
  ASSERT_TRUE(lFrames.Load(lFolder, 64, lError, lWarnings)) << lError;
  ASSERT_EQ(lFrames.GetCount(), 2u);
  EXPECT_EQ(lFrames.Get(0)[0], 'a');
  EXPECT_EQ(lFrames.Get(1)[63], 'b');
  EXPECT_EQ(lFrames.Get(2)[0], 'a');  // over and over
  EXPECT_EQ(lWarnings.size(), 1u);
  VidletEngineFrames lNone;
  // None of the files has 96 bytes, so the load as a whole fails instead of giving an empty set.
  EXPECT_FALSE(lNone.Load(lFolder, 96, lError, lWarnings));
  VidletEngineFrames lPattern;
  ASSERT_TRUE(lPattern.Load("", 96, lError, lWarnings));
  EXPECT_EQ(lPattern.Get(3)[95], VidletEngineFrames::PatternByte(3, 95));
  std::filesystem::remove_all(lFolder);
}

// Returns a std::string because the message lies in a local record that is gone when the function
// returns.
std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

// Real time: the program runs in a process of its own. The bound only keeps a broken path
// from hanging.
template <class Condition>
bool Eventually(Condition aCondition) {
  // The condition is polled about every 20 ms for at most 20 seconds. It is called repeatedly, and
  // once more after it has held, so it must be repeatable and must not consume what it checks.
  const auto lDeadline = tbplatform::Clock::DeadlineAfter(20 * tbplatform::kSecond);
  while (!aCondition() && tbplatform::Clock::Now() < lDeadline) {
    tbplatform::Clock::SleepFor(20 * tbplatform::kMillisecond);
  }
  // Asked again after the loop, so a condition that came true during the last sleep still counts.
  return aCondition();
}

// A file that cannot be opened reads as an empty string, which lets a caller poll a log that does
// not exist yet.
std::string ReadFile(const std::string& aPath) {
  std::ifstream lFile(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(lFile), std::istreambuf_iterator<char>());
}

// Each test gets its own veth pair, program process and folder, so the program starts at the first
// image every time. SetUp makes the images and waits for the program; a test then prepares the
// grabber's end and calls GrabEveryImage.
class VidletEngineNamespaceTest : public ::testing::Test {
 protected:
  static constexpr ULONG kWidth = 200, kHeight = 120, kBytes = 2;
  // 200 x 120 x 2 = 48000 bytes, 1500 times 32, so the program's size rule is met.
  static constexpr ULONG kSize = kWidth * kHeight * kBytes;

  void SetUp() override {
    // The skip leaves SetUp here, but TearDown still runs, with no program, no veth pair and an
    // empty mBase.
    if (!TbVethNamespace::CanCreate()) GTEST_SKIP() << "needs root: a network namespace and a veth pair";
    mBase = testing::TempDir() + "/vidlet-engine-" + std::to_string(getpid());
    std::filesystem::create_directories(mBase + "/images");
    for (int i = 0; i < 3; ++i) {
      std::string lImage(kSize, '\0');
      // The step i + 3 differs per image, and k / 400 adds the row number, as a row has 400 bytes.
      // Byte 401 of image 0 is 401 x 3 + 1 = 1204, kept as 180; in image 1 it is 1605, kept as 69.
      // Without the row term the bytes would repeat every 256, and data misplaced by that distance
      // would go unnoticed.
      for (ULONG k = 0; k < kSize; ++k) lImage[k] = static_cast<char>(k * (i + 3) + k / 400);
      // The names 0.raw to 2.raw sort in the order of mImages, so a frame's number is also its
      // index there.
      std::ofstream(mBase + "/images/" + std::to_string(i) + ".raw", std::ios::binary) << lImage;
      mImages.push_back(lImage);
    }
    // The program keeps GrabNic's settings in a registry of the test's own.
    setenv("VEXLOR_REGISTRY", (mBase + "/registry").c_str(), 1);
    mVeth = std::make_unique<TbVethNamespace>("10.231.47.50/24", "02:00:00:e7:2f:32");
    ASSERT_TRUE(mVeth->IsReady()) << mVeth->Failure();
    ASSERT_EQ(TbVethNamespace::Run({"ip", "link", "set", mVeth->OuterInterface(), "up"}), 0);
    mLog = mBase + "/vidlet-engine.log";
    mProgram = mVeth->StartInside({VIDLET_ENGINE_PROGRAM, "--interface", mVeth->InnerInterface(), "--address",
                                   "10.231.47.1", "--width", std::to_string(kWidth), "--height",
                                   std::to_string(kHeight), "--bytes-per-pixel", std::to_string(kBytes),
                                   "--images", mBase + "/images", "--bandwidth", "40000000"},
                                  mLog);
    ASSERT_GT(mProgram, 0);
    // The address in the log is the sign that the program is up; a grabber connecting earlier
    // would race its start.
    ASSERT_TRUE(Eventually([&] { return ReadFile(mLog).find(" at 10.231.47.1,") != std::string::npos; }))
        << ReadFile(mLog);
  }
  // The program and the driver host end before the veth pair they use is removed. The folder goes
  // last, since it holds the log and the registries. This also runs after a skipped or failed
  // SetUp.
  void TearDown() override {
    TbVethNamespace::Stop(mProgram);
    mHost.Close();
    tbkernel::SetRegistryLocation("");
    mVeth.reset();
    unsetenv("VEXLOR_REGISTRY");
    if (!mBase.empty()) std::filesystem::remove_all(mBase);
  }

  // Seven images into memory of the test's own, one trigger each.
  void GrabEveryImage(ULONG aMode) {
    // Declared outside the device's scope, so the memory outlives the device that fills it. The
    // buffers are destroyed before the memory they point to.
    std::vector<std::vector<UCHAR>> lMemory;
    std::vector<std::unique_ptr<TbSimpleBuffer>> lBuffers;
    {
      TbConfig lConfig;
      lConfig.AddDevice();
      lConfig.SetAddress("10.231.47.1");
      lConfig.SetAccessMode(aMode);
      lConfig.SetPacketSize(1024);
      TbDevice lDevice;
      ASSERT_EQ(lDevice.Connect(lConfig, 0), 0u) << ErrorText(lDevice) << ReadFile(mLog);
      TbChannel lChannel(0);
      for (ULONG lImage = 0; lImage < 7; ++lImage) {
        // Growing the outer vector moves the inner ones without moving their bytes, so pointers
        // held by earlier buffers stay valid.
        lMemory.emplace_back(kSize);
        lBuffers.push_back(std::make_unique<TbSimpleBuffer>(lMemory.back().data(), kSize, lImage));
        TbSimpleBuffer& lBuffer = *lBuffers.back();
        // The buffer is handed over before the trigger, so it is waiting when the image arrives.
        // The call does not wait; the result event below tells when the buffer is done.
        ASSERT_EQ(lDevice.Grab(lChannel, lBuffer, TbBuffer::FLAG_NO_WAIT), 0u) << ErrorText(lDevice);
        ASSERT_EQ(lDevice.Trigger(lChannel, 1), 0u) << ErrorText(lDevice);
        ASSERT_EQ(lBuffer.GetResultEvent().WaitUntilSignaled(20000), 0u) << "image " << lImage << ReadFile(mLog);
        ASSERT_EQ(lBuffer.GetSharedMemory().GetSize(), kSize) << lImage;
        // Seven images run through the three files as 0, 1, 2, 0, 1, 2, 0, so the wrap is checked
        // twice.
        EXPECT_EQ(std::string(lMemory.back().begin(), lMemory.back().end()), mImages[lImage % 3]) << "image " << lImage;
      }
      EXPECT_EQ(lDevice.Disconnect(), 0u);
    }
  }

  std::string mBase, mLog;
  std::vector<std::string> mImages;
  std::unique_ptr<TbVethNamespace> mVeth;
  pid_t mProgram = 0;
  GrabNicHost mHost;  // the PC's end, when the grabber goes through the driver
};

TEST_F(VidletEngineNamespaceTest, AGrabberOverTheLinuxStackGetsEveryImageByteExactInTurn) {
  ASSERT_EQ(TbVethNamespace::Run({"ip", "addr", "add", "10.231.47.100/24", "dev", mVeth->OuterInterface()}), 0);
  GrabEveryImage(TbConfig::MODE_UDP);
}

// GrabNic owns the PC's end too (no Linux address there), with a registry of the test's own
// beside the program's.
TEST_F(VidletEngineNamespaceTest, AGrabberThroughGrabNicGetsEveryImageByteExactInTurn) {
  // Set before the address is stored and the host is opened, so both work with this registry;
  // TearDown sets the location back.
  tbkernel::SetRegistryLocation(mBase + "/pc-registry");
  ASSERT_TRUE(SetGrabNicInterfaceAddress(mVeth->OuterInterface(), "10.231.47.100"));
  std::string lMessage;
  ASSERT_EQ(mHost.Open(mVeth->OuterInterface(), lMessage), TB_STATUS_SUCCESS) << lMessage;
  // Opening the host does not by itself mean the link is up, so the grab waits for it.
  ASSERT_TRUE(Eventually(GrabNicAdapterLinkUp));
  GrabEveryImage(TbConfig::MODE_DRV);
}

}  // namespace
