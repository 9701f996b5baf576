/*
 * Checks how a device gets its identity: from command-line options at the start, and from a set-IP
 * answer that arrives later. The option tests parse argument lists into fresh settings and compare
 * the fields, or expect a refusal with a message. The set-IP tests start from one valid packet,
 * change a byte, the address or the size passed, and expect the reader to take or refuse it.
 * Addresses are held with their first number in the lowest byte, the order they have in a packet.
 */
#include <gtest/gtest.h>

#include <array>

#include "VidletSetIP.h"
#include "VidletSettings.h"

using namespace tbhardware;

namespace {

TEST(VidletSettingsTest, OptionsSetTheDevice) {
  VidletSettings lSettings;
  std::string lError;
  ASSERT_TRUE(ParseVidletOptions({"--address", "10.1.2.3", "--module", "7", "--sub", "255",
                                  "--name", "Line 4", "--no-set-ip"},
                                 lSettings, lError))
      << lError;
  EXPECT_EQ(FormatIPv4(lSettings.mAddress), "10.1.2.3");
  // The first number sits in the low byte: 10 is 0x0A, then 1, 2 and 3 upwards.
  EXPECT_EQ(lSettings.mAddress, 0x0302010Au);
  EXPECT_EQ(lSettings.mModuleID, 7);
  EXPECT_EQ(lSettings.mSubID, 255);
  EXPECT_EQ(lSettings.mName, "Line 4");
  EXPECT_FALSE(lSettings.mListenSetIP);
  // Without --mac the Ethernet address follows the device address.
  EXPECT_EQ(FormatMAC(lSettings.mMAC), "02:56:0A:01:02:03");

  VidletSettings lWithMAC;
  // Dashes and small letters are taken as well; the text form comes back with colons and capitals.
  // The address was not given, so it keeps its default, checked below.
  ASSERT_TRUE(ParseVidletOptions({"--mac", "00-11-22-aa-bb-cc"}, lWithMAC, lError));
  EXPECT_EQ(FormatMAC(lWithMAC.mMAC), "00:11:22:AA:BB:CC");
  EXPECT_EQ(FormatIPv4(lWithMAC.mAddress), "127.0.0.1");
}

TEST(VidletSettingsTest, BadOptionsAreRefusedWithAMessage) {
  // Each list has one fault: a number out of range, too few or too many parts, an empty part, a
  // missing value, a name of 33 characters, mixed separators, an unknown option or a word that is
  // no option.
  const std::vector<std::vector<std::string>> lCases = {
      {"--address", "192.168.1.300"}, {"--address", "1.2.3"},     {"--address", "1.2.3.4.5"},
      {"--address", "1..3.4"},        {"--module", "256"},         {"--sub", "-1"},
      {"--module"},                   {"--name", std::string(33, 'x')},
      {"--mac", "00:11:22:33:44"},    {"--mac", "00:11-22:33:44:55"},
      {"--colour", "red"},            {"stray"}};
  for (const auto& lArguments : lCases) {
    VidletSettings lSettings;
    std::string lError;
    EXPECT_FALSE(ParseVidletOptions(lArguments, lSettings, lError)) << lArguments[0];
    EXPECT_FALSE(lError.empty()) << lArguments[0];
  }
  VidletSettings lSettings;
  // Filled beforehand to show that --help clears it. False with an empty message means help was
  // asked for; false with a message means a bad option.
  std::string lError = "x";
  EXPECT_FALSE(ParseVidletOptions({"--help"}, lSettings, lError));
  EXPECT_TRUE(lError.empty());
}

// A 300-byte set-IP answer for MAC 00:11:22:33:44:55 giving 10.0.0.50, mask 255.255.255.0.
std::vector<UCHAR> SetIPAnswer() {
  std::vector<UCHAR> lPacket(300, 0);
  // BOOTP's fixed fields: 2 is a reply, 1 is Ethernet and 6 the length of its hardware address.
  lPacket[0] = 2;
  lPacket[1] = 1;
  lPacket[2] = 6;
  const UCHAR lMAC[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  // The transaction number at byte 4 repeats the last four bytes of the MAC, here 22 33 44 55.
  std::copy(lMAC + 2, lMAC + 6, lPacket.begin() + 4);
  const UCHAR lAddress[4] = {10, 0, 0, 50};
  std::copy(lAddress, lAddress + 4, lPacket.begin() + 16);
  std::copy(lMAC, lMAC + 6, lPacket.begin() + 28);
  // Tag 1 is the subnet mask, followed by its length 4 and the mask itself, right at the start of
  // the vendor area at byte 236.
  const UCHAR lMask[6] = {1, 4, 255, 255, 255, 0};
  std::copy(lMask, lMask + 6, lPacket.begin() + 236);
  return lPacket;
}

TEST(VidletSettingsTest, SetIPAnswersAreTakenOnlyForThisDevice) {
  const UCHAR lMAC[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::vector<UCHAR> lPacket = SetIPAnswer();
  VidletNewAddress lNew;
  ASSERT_TRUE(ReadSetIPAnswer(lPacket.data(), 300, lMAC, lNew));
  EXPECT_EQ(FormatIPv4(lNew.mAddress), "10.0.0.50");
  EXPECT_TRUE(lNew.mHasSubnetMask);
  EXPECT_EQ(FormatIPv4(lNew.mSubnetMask), "255.255.255.0");

  // Without the vendor area (the fixed BOOTP fields only) there is no mask.
  ASSERT_TRUE(ReadSetIPAnswer(lPacket.data(), 236, lMAC, lNew));
  // The buffer still holds the mask and lNew still has the flag set from the first read, so the
  // reader has to go by the size passed and clear the flag itself.
  EXPECT_FALSE(lNew.mHasSubnetMask);

  struct Case {
    const char* mWhat;
    std::size_t mOffset;
    UCHAR mValue;
    ULONG mSize;
  };
  // Each case spoils one thing. The first writes the value already there, so that just the size
  // 235 is wrong; byte 33 is the last of the MAC at 28, turned from 0x55 to 0x56.
  const Case lRefused[] = {{"shorter than the fixed fields", 0, 2, 235},
                           {"a request", 0, 1, 300},
                           {"not Ethernet", 1, 6, 300},
                           {"hardware address length 7", 2, 7, 300},
                           {"another device", 33, 0x56, 300},
                           {"no address", 16, 0, 300}};
  for (const Case& lCase : lRefused) {
    std::vector<UCHAR> lBad = SetIPAnswer();
    lBad[lCase.mOffset] = lCase.mValue;
    if (lCase.mOffset == 16) std::fill(lBad.begin() + 16, lBad.begin() + 20, 0);
    VidletNewAddress lUnchanged;
    // A marker value: a refused answer must leave the caller's address as it was.
    lUnchanged.mAddress = 0x12345678;
    EXPECT_FALSE(ReadSetIPAnswer(lBad.data(), lCase.mSize, lMAC, lUnchanged)) << lCase.mWhat;
    EXPECT_EQ(lUnchanged.mAddress, 0x12345678u) << lCase.mWhat;
  }
  // Addresses no device can be reached at alone; taken, the device would answer nobody again.
  // The answer's mask is 255.255.255.0, so 10.0.0.255 is its network's broadcast.
  const std::array<UCHAR, 4> lUnreachable[] = {
      {224, 0, 0, 1}, {239, 255, 255, 250}, {127, 0, 0, 1}, {255, 255, 255, 255}, {10, 0, 0, 255}};
  for (const auto& lAddress : lUnreachable) {
    std::vector<UCHAR> lBad = SetIPAnswer();
    std::copy(lAddress.begin(), lAddress.end(), lBad.begin() + 16);
    VidletNewAddress lUnchanged;
    EXPECT_FALSE(ReadSetIPAnswer(lBad.data(), 300, lMAC, lUnchanged)) << int(lAddress[0]) << "." << int(lAddress[3]);
  }
  // Without a mask, the host part is not known: 10.0.0.255 may be a host.
  std::vector<UCHAR> lNoMask = SetIPAnswer();
  // Passed with all 300 bytes, this packet would be refused like the last case above; cut at 236
  // the mask is gone and the address is taken.
  lNoMask[16 + 3] = 255;
  EXPECT_TRUE(ReadSetIPAnswer(lNoMask.data(), 236, lMAC, lNew));
}

}  // namespace
