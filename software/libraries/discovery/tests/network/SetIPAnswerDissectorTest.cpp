// The set-IP answer read by an independent dissector: the 300 bytes go into a one-frame
// capture file as the broadcast datagram to port 68 that the finder sends, and tshark decodes
// the BOOTP fields. Skipped when tshark is not installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TbDiscoveryPackets.h"

namespace {

using Bytes = std::vector<UCHAR>;

// Overwrites two bytes in place, so aBytes must already reach past aOffset + 1. The casts drop
// everything above 16 bits; 308 (0x0134) is stored as 01 34.
void Put16(Bytes& aBytes, std::size_t aOffset, ULONG aValue) {  // network order
  aBytes[aOffset] = static_cast<UCHAR>(aValue >> 8);
  aBytes[aOffset + 1] = static_cast<UCHAR>(aValue);
}

// Appends the low byte first by shifting, so the result does not depend on the host's byte order.
// 0xA1B2C3D4 becomes D4 C3 B2 A1, from which a capture reader recognises a little-endian file.
void PutLE32(std::vector<UCHAR>& aFile, ULONG aValue) {
  for (int lByte = 0; lByte < 4; ++lByte) aFile.push_back(static_cast<UCHAR>(aValue >> (8 * lByte)));
}

// Ethernet, IPv4 and UDP around aPayload, from aSource to 255.255.255.255 port 68.
Bytes BroadcastFrame(const UCHAR aSourceMAC[6], const UCHAR aSource[4], const Bytes& aPayload) {
  // 14 bytes Ethernet, 20 IPv4 and 8 UDP. The zero fill also supplies the fields not set below,
  // such as the IP identification and the fragment offset.
  Bytes lFrame(42, 0);
  std::memset(lFrame.data(), 0xFF, 6);
  std::memcpy(lFrame.data() + 6, aSourceMAC, 6);
  Put16(lFrame, 12, 0x0800);
  // Version 4 and a header of five 32-bit words, which is 20 bytes without options.
  lFrame[14] = 0x45;
  Put16(lFrame, 16, static_cast<ULONG>(20 + 8 + aPayload.size()));
  lFrame[22] = 64;
  lFrame[23] = 17;
  std::memcpy(lFrame.data() + 26, aSource, 4);
  std::memset(lFrame.data() + 30, 0xFF, 4);
  ULONG lSum = 0;
  // Adds the ten 16-bit words of the IP header while its checksum field, bytes 24 and 25, is still
  // zero. A header field changed after this loop would make the checksum wrong.
  for (std::size_t lIndex = 14; lIndex < 34; lIndex += 2) lSum += (lFrame[lIndex] << 8) | lFrame[lIndex + 1];
  while (lSum > 0xFFFF) lSum = (lSum & 0xFFFF) + (lSum >> 16);
  Put16(lFrame, 24, ~lSum & 0xFFFF);
  Put16(lFrame, 34, 40000);
  Put16(lFrame, 36, TB_BOOTP_CLIENT_PORT);
  Put16(lFrame, 38, static_cast<ULONG>(8 + aPayload.size()));  // UDP checksum 0: none
  lFrame.insert(lFrame.end(), aPayload.begin(), aPayload.end());
  return lFrame;
}

bool WriteCapture(const std::string& aPath, const Bytes& aFrame) {
  std::vector<UCHAR> lFile;
  PutLE32(lFile, 0xA1B2C3D4);
  PutLE32(lFile, 2 | (4u << 16));  // version 2.4
  PutLE32(lFile, 0);
  PutLE32(lFile, 0);
  PutLE32(lFile, 65535);
  PutLE32(lFile, 1);  // Ethernet
  PutLE32(lFile, 1);  // seconds
  PutLE32(lFile, 0);
  // Captured length and original length are the same, which marks the frame as not cut short.
  PutLE32(lFile, static_cast<ULONG>(aFrame.size()));
  PutLE32(lFile, static_cast<ULONG>(aFrame.size()));
  lFile.insert(lFile.end(), aFrame.begin(), aFrame.end());
  FILE* lOut = std::fopen(aPath.c_str(), "wb");
  if (lOut == nullptr) return false;
  bool lWritten = std::fwrite(lFile.data(), 1, lFile.size(), lOut) == lFile.size();
  // fclose stands first so that the file is closed even after a short write, and an error while
  // flushing counts as a failure too.
  return std::fclose(lOut) == 0 && lWritten;
}

// Runs a program and gives its standard output; false when it cannot be started or fails.
bool Output(const std::vector<std::string>& aCommand, std::string& aText) {
  int lPipe[2];
  if (pipe(lPipe) != 0) return false;
  pid_t lChild = SpawnProgram(aCommand, lPipe[1], -2);
  // The parent must give up its own write end, or the read loop would never see the end of the
  // output.
  close(lPipe[1]);
  char lBuffer[512];
  ssize_t lCount;
  while ((lCount = read(lPipe[0], lBuffer, sizeof(lBuffer))) > 0) aText.append(lBuffer, lCount);
  close(lPipe[0]);
  int lStatus = 0;
  // Waiting comes after the pipe is drained, because a child with much output would block on a
  // full pipe and never exit. The check on lChild keeps a failed start from reaching waitpid,
  // where -1 means any child.
  return lChild > 0 && waitpid(lChild, &lStatus, 0) == lChild && WIFEXITED(lStatus) &&
         WEXITSTATUS(lStatus) == 0;
}

}  // namespace

TEST(SetIPAnswerDissectorTest, TsharkReadsTheBootpFields) {
  std::string lVersion;
  if (!Output({"tshark", "--version"}, lVersion)) GTEST_SKIP() << "tshark is not installed";

  const TbSetIPAnswer lAnswer{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, {192, 168, 1, 44},
                              {192, 168, 1, 1}, {192, 168, 1, 254}, true, {255, 255, 255, 0}};
  Bytes lPayload(TB_SET_IP_ANSWER_SIZE);
  TbBuildSetIPAnswer(lAnswer, lPayload.data());
  const UCHAR lHostMAC[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  char lPath[] = "/tmp/tb_set_ip_XXXXXX";
  int lFile = mkstemp(lPath);
  ASSERT_GE(lFile, 0);
  close(lFile);
  ASSERT_TRUE(WriteCapture(lPath, BroadcastFrame(lHostMAC, lAnswer.mHostAddress, lPayload)));

  std::string lFields;
  bool lDecoded = Output({"tshark", "-r", lPath, "-d", "udp.port==68,dhcp", "-T", "fields",
                          "-E", "separator=,", "-e", "dhcp.type", "-e", "dhcp.hw.type", "-e",
                          "dhcp.hw.len", "-e", "dhcp.hops", "-e", "dhcp.id", "-e", "dhcp.ip.client",
                          "-e", "dhcp.ip.your", "-e", "dhcp.ip.server", "-e", "dhcp.ip.relay",
                          "-e", "dhcp.hw.mac_addr", "-e", "udp.length"},
                         lFields);
  // Removed before the assertions, since a failing ASSERT leaves the test at once.
  unlink(lPath);
  ASSERT_TRUE(lDecoded) << lFields;
  // The transaction ID 0x22334455 is the last four bytes of the MAC in the answer, and the gateway
  // appears in the relay field. The final 308 is the UDP length: 8 header bytes plus the 300 of
  // the answer.
  EXPECT_EQ(lFields,
            "2,0x01,6,0,0x22334455,0.0.0.0,192.168.1.44,192.168.1.1,192.168.1.254,"
            "00:11:22:33:44:55,308\n");
}
