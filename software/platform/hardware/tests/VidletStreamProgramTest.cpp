// The device program streams test-pattern images to whoever triggers.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TbBuildPath.h"
#include "TbEngineProtocol.h"
#include "TbStreamRecords.h"
#include "UdpPeer.h"
#include "VidletImageDrop.h"
#include "VidletImageGenerator.h"
#include "VidletSettings.h"

namespace {

// The device program on an address of this test's own, with aOptions after the usual ones.
class DeviceProgram {
 public:
  DeviceProgram(const char* aLastByte, const std::vector<std::string>& aOptions) {
    const ULONG lPid = static_cast<ULONG>(getpid());
    mAddressText = "127." + std::to_string(lPid & 0xFF) + "." + std::to_string((lPid >> 8) & 0xFF) + "." + aLastByte;
    std::vector<std::string> lArguments = {VIDLET_DEVICE_PROGRAM, "--address", mAddressText, "--no-set-ip"};
    lArguments.insert(lArguments.end(), aOptions.begin(), aOptions.end());
    int lPipe[2];
    if (pipe2(lPipe, O_CLOEXEC) != 0) return;
    mChild = SpawnProgram(lArguments, lPipe[1]);
    close(lPipe[1]);
    mOutput = fdopen(lPipe[0], "r");
    tbhardware::ParseIPv4(mAddressText, mAddress);
  }
  ~DeviceProgram() {
    if (mChild > 0) {
      kill(mChild, SIGTERM);
      waitpid(mChild, nullptr, 0);
    }
    if (mOutput != nullptr) std::fclose(mOutput);
  }
  // Waits for the line that says the ports are bound.
  bool Started() {
    char lLine[256] = {};
    return mChild > 0 && mOutput != nullptr && std::fgets(lLine, sizeof(lLine), mOutput) != nullptr;
  }
  // Ends the program; whether it ended cleanly.
  bool Stop() {
    int lStatus = 0;
    const bool lStopped = kill(mChild, SIGTERM) == 0 && waitpid(mChild, &lStatus, 0) == mChild;
    mChild = -1;
    return lStopped && WIFEXITED(lStatus) && WEXITSTATUS(lStatus) == 0;
  }
  ULONG Address() const { return mAddress; }

 private:
  std::string mAddressText;
  ULONG mAddress = 0;
  pid_t mChild = -1;
  FILE* mOutput = nullptr;
};

// Triggers aCount images of 1024 bytes from aPeer's socket; the block IDs of those that arrive,
// each checked against the pattern.
std::vector<ULONG> TriggerImages(UdpPeer& aPeer, ULONG aDevice, UCHAR aCount, ULONG aExpected) {
  std::vector<ULONG> lBlocks;
  EXPECT_TRUE(aPeer.Send({0x09, 0x01, 0x05, 0x00, 0x04, 0x00, 0x1C, 0x00, 0x00, 0x00, aCount, 0x00, 0x00, 0x00},
                         aDevice, TB_ENGINE_DATA_PORT));
  for (ULONG i = 0; i < aExpected; ++i) {
    UdpAnswer lPacket;
    if (!aPeer.Receive(lPacket)) {
      ADD_FAILURE() << "image " << i << " did not arrive";
      break;
    }
    EXPECT_EQ(lPacket.mFromPort, TB_ENGINE_DATA_PORT);
    EXPECT_EQ(lPacket.mData.size(), HDR_DATA_SIZE + 1024 + IMAGE_TRAILER_SIZE);
    Hdr_Data lHeader;
    if (!TbReadDataHeader(lPacket.mData.data(), static_cast<ULONG>(lPacket.mData.size()), lHeader) ||
        lPacket.mData.size() < HDR_DATA_SIZE + 1024) {
      ADD_FAILURE() << "not a data packet";
      break;
    }
    EXPECT_EQ(lHeader.mType, HDR_DATA_TYPE_TRAILER);
    EXPECT_NE(lHeader.mFlags & FLAG_DATA_LAST, 0);
    EXPECT_TRUE(tbhardware::VidletImageGenerator::CheckFrame(lPacket.mData.data() + HDR_DATA_SIZE, 1024,
                                                             lHeader.mBlockID, nullptr));
    lBlocks.push_back(lHeader.mBlockID);
  }
  return lBlocks;
}

TEST(VidletStreamProgramTest, TriggeredImagesArriveAsTheTestPattern) {
  DeviceProgram lProgram("21", {"--image", "64x16x1"});
  ASSERT_TRUE(lProgram.Started());
  UdpPeer lPeer;
  // Two images triggered from this socket come back to it.
  EXPECT_EQ(TriggerImages(lPeer, lProgram.Address(), 2, 2), (std::vector<ULONG>{0, 1}));
  EXPECT_TRUE(lProgram.Stop());
}

// Images left out by the seeded drop take their IDs: the ones that arrive are those the same
// seed keeps, each whole, and the gaps are the IDs it left out.
TEST(VidletStreamProgramTest, DroppedImagesLeaveGapsInTheImageIDs) {
  DeviceProgram lProgram("22", {"--image", "64x16x1", "--drop-image", "0.3", "--seed", "5"});
  ASSERT_TRUE(lProgram.Started());
  constexpr UCHAR kImages = 40;
  tbhardware::VidletImageDrop lSame;
  lSame.Set(0.3, 5);
  std::vector<ULONG> lKept;
  for (ULONG lId = 0; lId < kImages; ++lId) {
    if (!lSame.Drops(lId)) lKept.push_back(lId);
  }
  ASSERT_GT(lSame.GetCount(), 0u) << "the seed leaves some image out";
  ASSERT_FALSE(lKept.empty());
  UdpPeer lPeer;
  EXPECT_EQ(TriggerImages(lPeer, lProgram.Address(), kImages, static_cast<ULONG>(lKept.size())), lKept);
  EXPECT_TRUE(lProgram.Stop());
}

}  // namespace
