/*
 * Checks the conversions between text and address bytes, the adapter identity built on them, and
 * the root path lookup. The first tests call the bracketed IPv4 and the MAC readers and formatters
 * directly, then the throwing functions that turn a numeric text or a host name into octets or a
 * socket address. The last test changes a process-wide environment variable and puts it back, so
 * it must not overlap other code that reads that variable.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "TbAdapterID.h"
#include "TbAddressText.h"
#include "TbErrorInfo.h"
#include "TbRootPath.h"

namespace {

// Runs aCall on aText and returns the code of the TbErrorInfo it throws, or 0 when it returns
// normally. aMessage is written only on a throw, so after a normal return it still holds the text
// of an earlier call.
ULONG ThrownCode(void (*aCall)(const char*, UCHAR*), const char* aText, std::string& aMessage) {
  UCHAR lOctets[4];
  try {
    aCall(aText, lOctets);
  } catch (const TbErrorInfo& aError) {
    aMessage = aError.mMessage;
    return aError.mCode;
  }
  return 0;
}

}  // namespace

TEST(AddressTextTest, IPTexts) {
  struct Case {
    const char* mText;
    bool mValid;
    UCHAR mOctets[4];
  };
  const Case lCases[] = {
      {"[10.0.0.1]", true, {10, 0, 0, 1}},
      {"[192.168.1.255", true, {192, 168, 1, 255}},  // the closing bracket is not required
      {"[0.0.0.0]", true, {0, 0, 0, 0}},
      {"[192.168.1.300]", false, {}},                // never taken modulo 256
      {"[192.168.1.256]", false, {}},
      {"[10.0.0]", false, {}},
      {"192.168.1.10", false, {}},                   // no bracket
      {"[10..0.1]", false, {}},
      {"[10.0.0.-1]", false, {}},
      {"[99999999999.0.0.1]", false, {}},
      {"[", false, {}},
      {"", false, {}},
  };
  for (const Case& lCase : lCases) {
    UCHAR lOctets[4] = {7, 7, 7, 7};
    EXPECT_EQ(TbReadIPText(lCase.mText, lOctets), lCase.mValid) << lCase.mText;
    if (lCase.mValid) {
      EXPECT_EQ(std::memcmp(lOctets, lCase.mOctets, 4), 0) << lCase.mText;
    } else {
      EXPECT_EQ(lOctets[0], 7) << lCase.mText;  // untouched on failure
    }
  }
  EXPECT_FALSE(TbReadIPText(nullptr, nullptr));
  const UCHAR lOctets[4] = {192, 168, 0, 7};
  EXPECT_STREQ(TbFormatIPAddress(lOctets).c_str_ascii(), "[192.168.0.7]");
}

TEST(AddressTextTest, MACTexts) {
  const UCHAR lExpected[6] = {0x00, 0x11, 0x22, 0xAB, 0xcd, 0xEF};
  for (const char* lText : {"00:11:22:AB:CD:EF", "00-11-22-ab-cd-ef"}) {
    UCHAR lMAC[6] = {};
    ASSERT_TRUE(TbReadMACText(lText, lMAC)) << lText;
    EXPECT_EQ(std::memcmp(lMAC, lExpected, 6), 0) << lText;
  }
  // Accepted texts use colons or hyphens but not both, with two hex digits for each of six bytes;
  // each text here breaks one of these rules.
  for (const char* lText : {"00.11.22.33.44.55", "00:11-22:33:44:55", "00:11:22:33:44", "0:11:22:33:44:55",
                            "00:11:22:33:44:5G", ""}) {
    UCHAR lMAC[6];
    EXPECT_FALSE(TbReadMACText(lText, lMAC)) << lText;
  }
  EXPECT_STREQ(TbFormatDeviceMAC(lExpected).c_str_ascii(), "00-11-22-AB-CD-EF");
  EXPECT_STREQ(TbFormatAdapterMAC(lExpected).c_str_ascii(), "00:11:22:AB:CD:EF");
}

TEST(AddressTextTest, ResolveAndFill) {
  std::string lMessage;
  EXPECT_EQ(ThrownCode(ParseNumericAddress, "[10.0.0]", lMessage), TB_RESULT_BAD_ADDRESS);
  EXPECT_EQ(lMessage, "Invalid numerical IP address");
  EXPECT_EQ(ThrownCode(ResolveAddress, "[10.0.0.300]", lMessage), TB_RESULT_BAD_ADDRESS);
  EXPECT_EQ(ThrownCode(ResolveAddress, "no-such-host.invalid", lMessage), TB_RESULT_BAD_ADDRESS);
  EXPECT_EQ(lMessage, "Cannot resolve name to address");

  UCHAR lOctets[4] = {};
  ResolveAddress("localhost", lOctets);
  // Only the first octet is compared, because the whole 127 block is loopback.
  EXPECT_EQ(lOctets[0], 127);

  sockaddr_in lAddress;
  FillSocketAddress("[10.0.0.1]", 20200, lAddress);
  EXPECT_EQ(lAddress.sin_family, AF_INET);
  EXPECT_EQ(ntohs(lAddress.sin_port), 20200);
  EXPECT_EQ(ntohl(lAddress.sin_addr.s_addr), 0x0A000001u);
}

TEST(AdapterIDTest, IdentityIsTheSixBytes) {
  TbAdapterID lDefault;
  EXPECT_FALSE(lDefault.IsValid());
  EXPECT_STREQ(lDefault.GetIdentifier().c_str_ascii(), "FF:FF:FF:FF:FF:FF");

  const UCHAR lBytes[6] = {0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
  TbAdapterID lAdapter(lBytes);
  EXPECT_TRUE(lAdapter.IsValid());
  EXPECT_STREQ(lAdapter.GetIdentifier().c_str_ascii(), "00:0A:0B:0C:0D:0E");
  EXPECT_NE(lAdapter, lDefault);

  // Restored from its own text, or from the hyphen form: the same adapter.
  TbAdapterID lRestored(TbString("00:0A:0B:0C:0D:0E"));
  EXPECT_EQ(lRestored, lAdapter);
  EXPECT_TRUE(lRestored.IsValid());
  EXPECT_EQ(TbAdapterID(TbString("00-0a-0b-0c-0d-0e")), lAdapter);
  TbAdapterID lNonsense(TbString("adapter one"));
  EXPECT_EQ(lNonsense, lDefault);
  EXPECT_FALSE(lNonsense.IsValid());

  TbAdapterID lCopy(lDefault);
  lCopy = lAdapter;
  EXPECT_EQ(lCopy, lAdapter);
  EXPECT_TRUE(lCopy.IsValid());
  EXPECT_EQ(lCopy.GetIdentifier(), lAdapter.GetIdentifier());
  lCopy = lCopy;
  EXPECT_EQ(lCopy, lAdapter);

  // The last bytes are 0x0E and 0xF0, 14 and 240. Compared as signed char, 0xF0 would be -16 and
  // the order would turn round.
  const UCHAR lHigher[6] = {0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0xF0};
  EXPECT_TRUE(lAdapter < TbAdapterID(lHigher));  // unsigned byte order
  EXPECT_FALSE(TbAdapterID(lHigher) < lAdapter);
}

TEST(RootPathTest, LengthsAndUnset) {
  const char* lSaved = std::getenv("VEXLOR_ROOT");
  // The value is copied because the pointer from getenv may no longer be valid after setenv.
  std::string lKeep = lSaved != nullptr ? lSaved : "";
  setenv("VEXLOR_ROOT", "0123456789", 1);
  char lBuffer[16];
  std::memset(lBuffer, 'x', sizeof(lBuffer));
  // Ten characters and the closing NUL need 11 bytes, so 10 is one short and must leave the buffer
  // as it was.
  EXPECT_EQ(TbGetRootPath(lBuffer, 10), TB_RESULT_BUFFER_TOO_SMALL);
  EXPECT_EQ(lBuffer[0], 'x');
  EXPECT_EQ(TbGetRootPath(lBuffer, 11), TB_RESULT_OK);
  EXPECT_STREQ(lBuffer, "0123456789");
  unsetenv("VEXLOR_ROOT");
  EXPECT_EQ(TbGetRootPath(lBuffer, 16), TB_RESULT_NOT_FOUND);
  // If the variable was unset at the start, the unsetenv above has already restored that state.
  if (lSaved != nullptr) setenv("VEXLOR_ROOT", lKeep.c_str(), 1);
}
