// The device as a program: started with its options, answering on loopback, ended by SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TbBuildPath.h"
#include "TbEngineProtocol.h"
#include "TbStreamRecords.h"
#include "UdpPeer.h"
#include "VidletSettings.h"

namespace {

// A device program on a loopback address of this test process, ended by SIGTERM.
class ProgramOnLoopback {
 public:
  // The address is built from the low two bytes of the process id, so test processes with
  // different low bytes run their devices side by side. Process 4660 (0x1234) with aHost 22 gives
  // 127.52.18.22.
  explicit ProgramOnLoopback(int aHost) {
    const ULONG lPid = static_cast<ULONG>(getpid());
    mText = "127." + std::to_string(lPid & 0xFF) + "." + std::to_string((lPid >> 8) & 0xFF) +
            "." + std::to_string(aHost);
    tbhardware::ParseIPv4(mText, mAddress);
    int lPipe[2];
    // On failure mChild stays -1 and mOutput null, so Started() answers false and the destructor
    // has nothing to end or close.
    if (pipe2(lPipe, O_CLOEXEC) != 0) return;
    mChild = SpawnProgram({VIDLET_DEVICE_PROGRAM, "--address", mText, "--no-set-ip"}, lPipe[1]);
    // The test's own copy of the write end has to go: while it is open, a device that exits
    // without a word would leave fgets in Started() waiting for an end of file that cannot come.
    close(lPipe[1]);
    mOutput = fdopen(lPipe[0], "r");
  }
  ~ProgramOnLoopback() {
    if (mChild > 0) Stop();
    if (mOutput != nullptr) std::fclose(mOutput);
  }
  // Blocks until the device prints a line or closes its output, and uses that line up. Call it
  // before sending anything, since the line is what tells that the device is ready.
  bool Started() {
    char lLine[256] = {};
    return mOutput != nullptr && std::fgets(lLine, sizeof(lLine), mOutput) != nullptr;
  }
  // SIGTERM; the exit status, -1 when the program did not exit by itself.
  int Stop() {
    kill(mChild, SIGTERM);
    int lStatus = 0;
    waitpid(mChild, &lStatus, 0);
    // Marks the child as reaped, so the destructor does not stop it again. A kill with -1 would
    // signal every process this user may signal.
    mChild = -1;
    return WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
  }
  ULONG GetAddress() const { return mAddress; }

 private:
  std::string mText;
  ULONG mAddress = 0;
  pid_t mChild = -1;
  FILE* mOutput = nullptr;
};

// Writes one register, then reads it back; 0xFFFFFFFF when an answer is missing.
ULONG WriteAndRead(UdpPeer& aPeer, ULONG aDevice, ULONG aAddress, ULONG aValue) {
  // Both packets carry the register address in little-endian order from byte 6, and the write
  // carries its value from byte 10: 0x0C goes out as 0C 00 00 00.
  std::vector<UCHAR> lWrite = {TB_CMD_REGISTER_WRITE, 1, 0x55, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  TbPutLE32(lWrite.data() + 6, aAddress);
  TbPutLE32(lWrite.data() + 10, aValue);
  std::vector<UCHAR> lRead = {TB_CMD_REGISTER_READ, 1, 0x56, 0, 4, 0, 0, 0, 0, 0};
  TbPutLE32(lRead.data() + 6, aAddress);
  UdpAnswer lAnswer;
  // The write's answer is received first and then overwritten; left in the socket, it would be
  // taken for the read's. Its result is not looked at, so a refused write shows in the value read
  // back. A good read answer is 14 bytes: 10 of header and the 4 of the value.
  if (!aPeer.Send(lWrite, aDevice, TB_ENGINE_CMD_PORT) || !aPeer.Receive(lAnswer) ||
      !aPeer.Send(lRead, aDevice, TB_ENGINE_CMD_PORT) || !aPeer.Receive(lAnswer) ||
      lAnswer.mData.size() != 14) {
    return 0xFFFFFFFF;
  }
  return TbGetLE32(lAnswer.mData.data() + 10);
}

TEST(VidletProgramTest, ImageSizeRegisterTakesOnlySizesTheDeviceCanHold) {
  ProgramOnLoopback lProgram(22);
  ASSERT_TRUE(lProgram.Started());
  UdpPeer lPeer;
  const ULONG lDevice = lProgram.GetAddress();
  // 1 GiB, a size that wraps any product and zero: the last size taken stays. A camera's
  // size that is no multiple of 32 is taken.
  EXPECT_EQ(WriteAndRead(lPeer, lDevice, 0x0C, 0x40000000), 640u * 480u);
  // These writes build on each other: a refused one is expected to read back the size left by the
  // last accepted one, so their order matters.
  EXPECT_EQ(WriteAndRead(lPeer, lDevice, 0x0C, 0xFFFFFFE0), 640u * 480u);
  EXPECT_EQ(WriteAndRead(lPeer, lDevice, 0x0C, 0), 640u * 480u);
  // 656 * 493 is 323408, which is 10106.5 times 32.
  EXPECT_EQ(WriteAndRead(lPeer, lDevice, 0x0C, 656u * 493u), 656u * 493u);
  EXPECT_EQ(WriteAndRead(lPeer, lDevice, 0x0C, 0x1000), 0x1000u);
  EXPECT_EQ(WriteAndRead(lPeer, lDevice, 0x0C, 0x10000000), 0x1000u);

  // One image of the size taken, whole, to the data socket that triggered it.
  UdpPeer lData;
  // Word 1 at byte 10 asks for one image. It is sent from lData because the stream comes back to
  // the socket that sent the trigger, which keeps it apart from the command answers on lPeer.
  ASSERT_TRUE(lData.Send({0x09, 0x01, 0x03, 0x00, 0x04, 0x00, 0x1c, 0x00, 0x00, 0x00, 0x01, 0x00,
                          0x00, 0x00},
                         lDevice, TB_ENGINE_DATA_PORT));
  ULONG lImageBytes = 0;
  // Adds up the payload lengths until the packet flagged as last. A lost last packet ends the test
  // through the failed Receive, a lost earlier one through a sum below 0x1000.
  for (;;) {
    UdpAnswer lPacket;
    ASSERT_TRUE(lData.Receive(lPacket));
    Hdr_Data lHeader;
    ASSERT_TRUE(TbReadDataHeader(lPacket.mData.data(), static_cast<ULONG>(lPacket.mData.size()),
                                 lHeader));
    // The last packet's length counts the image trailer too, so it is taken off once; a last
    // packet with nothing but the trailer adds 0.
    if ((lHeader.mFlags & FLAG_DATA_LAST) != 0) {
      lImageBytes += lHeader.mLength - IMAGE_TRAILER_SIZE;
      break;
    }
    lImageBytes += lHeader.mLength;
  }
  EXPECT_EQ(lImageBytes, 0x1000u);
  // The largest size it holds is taken; a stop while its frame is being made still ends it.
  EXPECT_EQ(WriteAndRead(lPeer, lDevice, 0x0C, 64u << 20), 64u << 20);
  // 64 MiB is 67108864 bytes; 32 more is already refused and the former size stays.
  EXPECT_EQ(WriteAndRead(lPeer, lDevice, 0x0C, (64u << 20) + 32), 64u << 20);
  // Stopped here and not left to the destructor, so that the exit status is checked: 0 is a normal
  // end, while -1 would mean a signal killed the program.
  EXPECT_EQ(lProgram.Stop(), 0);
}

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
  // Waiting for this line keeps the request below from being sent before the port is bound, when a
  // UDP packet would simply be lost.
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
  // The answer holds the module at byte 11, the sub-module at byte 12 and the name as
  // zero-terminated text from byte 30.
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
  // Standard output goes to the null device and the pipe is passed as the third argument, so the
  // message read below did not come by way of standard output.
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
  // The loop below reads to the end of file, which comes once no write end is open, this one
  // included.
  close(lPipe[1]);
  FILE* lOutput = fdopen(lPipe[0], "r");
  std::vector<std::string> lNames;
  char lLine[256] = {};
  while (std::fgets(lLine, sizeof(lLine), lOutput) != nullptr) lNames.emplace_back(lLine);
  // Waits after the whole list is read: a child blocked on a full pipe would not exit, and both
  // sides would wait for each other.
  int lStatus = 0;
  ASSERT_EQ(waitpid(lChild, &lStatus, 0), lChild);
  EXPECT_EQ(WEXITSTATUS(lStatus), 0);
  // fgets keeps the line end, so the names are compared with it.
  EXPECT_NE(std::find(lNames.begin(), lNames.end(), "JAI CV-A33CL\n"), lNames.end());
  EXPECT_NE(std::find(lNames.begin(), lNames.end(), "Photonfocus MV-D1024\n"), lNames.end());
  std::fclose(lOutput);
}

}  // namespace
