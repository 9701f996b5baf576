// The device program streams test-pattern images to whoever triggers.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "ChildProcess.h"
#include "TbEngineProtocol.h"
#include "TbStreamRecords.h"
#include "UdpPeer.h"
#include "VidletImageGenerator.h"
#include "VidletSettings.h"

namespace {

TEST(VidletStreamProgramTest, TriggeredImagesArriveAsTheTestPattern) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  const std::string lAddress = "127." + std::to_string(lPid & 0xFF) + "." +
                               std::to_string((lPid >> 8) & 0xFF) + ".21";
  int lPipe[2];
  ASSERT_EQ(pipe2(lPipe, O_CLOEXEC), 0);
  const pid_t lChild = SpawnProgram(
      {VIDLET_DEVICE_PROGRAM, "--address", lAddress, "--no-set-ip", "--image", "64x16x1"},
      lPipe[1]);
  ASSERT_GT(lChild, 0);
  close(lPipe[1]);
  FILE* lOutput = fdopen(lPipe[0], "r");
  char lLine[256] = {};
  ASSERT_NE(std::fgets(lLine, sizeof(lLine), lOutput), nullptr);  // the ports are bound
  ULONG lDevice = 0;
  ASSERT_TRUE(tbhardware::ParseIPv4(lAddress, lDevice));

  UdpPeer lPeer;
  // Trigger two images from this socket: the blocks come back to it.
  ASSERT_TRUE(lPeer.Send({0x09, 0x01, 0x05, 0x00, 0x04, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x02, 0x00,
                          0x00, 0x00},
                         lDevice, TB_ENGINE_DATA_PORT));
  for (ULONG lBlock = 0; lBlock < 2; ++lBlock) {
    UdpAnswer lPacket;
    ASSERT_TRUE(lPeer.Receive(lPacket));
    EXPECT_EQ(lPacket.mFromPort, TB_ENGINE_DATA_PORT);
    ASSERT_EQ(lPacket.mData.size(), HDR_DATA_SIZE + 1024 + IMAGE_TRAILER_SIZE);
    Hdr_Data lHeader;
    ASSERT_TRUE(TbReadDataHeader(lPacket.mData.data(), static_cast<ULONG>(lPacket.mData.size()),
                                 lHeader));
    EXPECT_EQ(lHeader.mType, HDR_DATA_TYPE_TRAILER);
    EXPECT_NE(lHeader.mFlags & FLAG_DATA_LAST, 0);
    EXPECT_EQ(lHeader.mBlockID, lBlock);
    EXPECT_TRUE(tbhardware::VidletImageGenerator::CheckFrame(lPacket.mData.data() + HDR_DATA_SIZE,
                                                             1024, lBlock, nullptr));
  }

  ASSERT_EQ(kill(lChild, SIGTERM), 0);
  int lStatus = 0;
  ASSERT_EQ(waitpid(lChild, &lStatus, 0), lChild);
  EXPECT_TRUE(WIFEXITED(lStatus));
  EXPECT_EQ(WEXITSTATUS(lStatus), 0);
  std::fclose(lOutput);
}

}  // namespace
