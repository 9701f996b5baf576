// The device as a program: started with its options, answering on loopback, ended by SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TbEngineProtocol.h"
#include "UdpPeer.h"
#include "VidletSettings.h"

namespace {

TEST(VidletProgramTest, StartsWithItsOptionsAndEndsOnSigterm) {
  ULONG lPid = static_cast<ULONG>(getpid());
  std::string lAddress = "127." + std::to_string(lPid & 0xFF) + "." +
                         std::to_string((lPid >> 8) & 0xFF) + ".20";
  int lPipe[2];
  ASSERT_EQ(pipe2(lPipe, O_CLOEXEC), 0);
  pid_t lChild = SpawnProgram({VIDLET_DEVICE_PROGRAM, "--address", lAddress, "--module", "12",
                               "--sub", "2", "--name", "Press 1", "--no-set-ip"},
                              lPipe[1]);
  ASSERT_GT(lChild, 0);
  close(lPipe[1]);

  // The first line says the ports are bound.
  FILE* lOutput = fdopen(lPipe[0], "r");
  char lLine[256] = {};
  ASSERT_NE(std::fgets(lLine, sizeof(lLine), lOutput), nullptr);
  ULONG lDevice = 0;
  ASSERT_TRUE(tbhardware::ParseIPv4(lAddress, lDevice));
  UCHAR lMAC[6];
  tbhardware::DefaultMAC(lDevice, lMAC);
  EXPECT_EQ(std::string(lLine), "vidlet-device: " + tbhardware::FormatMAC(lMAC) + " at " +
                                    lAddress + ", module 12, sub-module 2, ports 20200-20202\n");

  UdpPeer lPeer;
  ASSERT_TRUE(lPeer.Send({0x09, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, lDevice,
                         TB_ENGINE_CMD_PORT));
  UdpAnswer lAnswer;
  ASSERT_TRUE(lPeer.Receive(lAnswer));
  ASSERT_EQ(lAnswer.mData.size(), 62u);
  EXPECT_EQ(lAnswer.mData[11], 12);
  EXPECT_EQ(lAnswer.mData[12], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&lAnswer.mData[30])), "Press 1");

  ASSERT_EQ(kill(lChild, SIGTERM), 0);
  int lStatus = 0;
  ASSERT_EQ(waitpid(lChild, &lStatus, 0), lChild);
  EXPECT_TRUE(WIFEXITED(lStatus));
  EXPECT_EQ(WEXITSTATUS(lStatus), 0);
  std::fclose(lOutput);
}

TEST(VidletProgramTest, RefusesABadAddressWithAMessage) {
  int lPipe[2];
  ASSERT_EQ(pipe2(lPipe, O_CLOEXEC), 0);
  int lNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t lChild =
      SpawnProgram({VIDLET_DEVICE_PROGRAM, "--address", "192.168.1.300"}, lNull, lPipe[1]);
  close(lNull);
  ASSERT_GT(lChild, 0);
  close(lPipe[1]);
  FILE* lErrors = fdopen(lPipe[0], "r");
  char lLine[256] = {};
  ASSERT_NE(std::fgets(lLine, sizeof(lLine), lErrors), nullptr);
  EXPECT_EQ(std::string(lLine),
            "vidlet-device: --address should be in the form a.b.c.d, each number up to 255: "
            "192.168.1.300\n");
  int lStatus = 0;
  ASSERT_EQ(waitpid(lChild, &lStatus, 0), lChild);
  EXPECT_EQ(WEXITSTATUS(lStatus), 2);
  std::fclose(lErrors);
}

// The program carries the camera models: --camera list names them.
TEST(VidletProgramTest, ListsItsCameraModels) {
  int lPipe[2];
  ASSERT_EQ(pipe2(lPipe, O_CLOEXEC), 0);
  pid_t lChild = SpawnProgram({VIDLET_DEVICE_PROGRAM, "--camera", "list"}, lPipe[1], -1);
  ASSERT_GT(lChild, 0);
  close(lPipe[1]);
  FILE* lOutput = fdopen(lPipe[0], "r");
  std::vector<std::string> lNames;
  char lLine[256] = {};
  while (std::fgets(lLine, sizeof(lLine), lOutput) != nullptr) lNames.emplace_back(lLine);
  int lStatus = 0;
  ASSERT_EQ(waitpid(lChild, &lStatus, 0), lChild);
  EXPECT_EQ(WEXITSTATUS(lStatus), 0);
  EXPECT_NE(std::find(lNames.begin(), lNames.end(), "JAI CV-A33CL\n"), lNames.end());
  std::fclose(lOutput);
}

}  // namespace
