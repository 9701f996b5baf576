#include <gtest/gtest.h>

#include <vector>

#include "TbAddressProbe.h"

// Which ARP packets tell that a host holds the probed address (sender address, bytes 14 to 17).
TEST(AddressProbeTest, ArpPacketsThatClaimTheAddress) {
  const UCHAR kProbed[4] = {10, 0, 0, 254};
  const std::vector<UCHAR> kReply = {0, 1, 8, 0, 6, 4, 0, 2, 2, 0, 0, 0, 0, 1, 10, 0, 0, 254,
                                     0, 0x1B, 0x21, 0, 0, 1, 0, 0, 0, 0};
  struct Case {
    const char* mWhat;
    size_t mAt;     // byte to change (or the length to cut to, with mCut)
    UCHAR mValue;
    bool mCut;
    bool mClaims;
  };
  const Case kCases[] = {
      {"a reply from the address", 0, 0, false, true},
      {"a request from it (another host claims it)", 7, 1, false, true},
      {"another operation", 7, 3, false, false},
      {"a reply from another address", 17, 253, false, false},
      {"not Ethernet", 1, 6, false, false},
      {"not IPv4", 2, 0x86, false, false},
      {"other address sizes", 5, 16, false, false},
      {"cut short", 27, 0, true, false},
  };
  for (const Case& lCase : kCases) {
    std::vector<UCHAR> lPacket = kReply;
    if (lCase.mCut) {
      lPacket.resize(lCase.mAt);
    } else if (lCase.mAt != 0) {
      lPacket[lCase.mAt] = lCase.mValue;
    }
    EXPECT_EQ(TbArpClaimsAddress(lPacket.data(), lPacket.size(), kProbed), lCase.mClaims) << lCase.mWhat;
  }
  EXPECT_FALSE(TbArpClaimsAddress(nullptr, 28, kProbed));
}
