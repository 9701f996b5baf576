// The adapter's registry parameters: defaults, clamping and the groups reported, as a table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <variant>

#include "GrabNicDeviceRig.h"
#include "GrabNicParameters.h"
#include "KRegistryKey.h"

namespace {

const Ethernet::EthAddress kAdapter{{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}};

struct Value {
  std::string mName;
  // The type held decides how the value is written: a ULONG as a number, a string as text.
  std::variant<ULONG, std::string> mData;
};

struct Case {
  // Also serves as the name of the generated test, so it has to be unique and made of letters,
  // digits or underscores.
  const char* mTitle;
  std::vector<Value> mValues;  // written to the adapter's key; none: the key does not exist
  // The groups expected in the report, compared with their order and without repeats.
  std::vector<std::string> mReported;
  std::function<void(const GrabNicParameters&)> mCheck;
};
// GoogleTest finds this by the argument's type and uses it to name the case in failure messages,
// instead of dumping the bytes of the struct.
void PrintTo(const Case& aCase, std::ostream* aOut) { *aOut << aCase.mTitle; }

class GrabNicParametersTest : public ::testing::TestWithParam<Case> {
 protected:
  // GoogleTest builds a new fixture for each case, so this object lives for one case only.
  TestRegistry mRegistry;
};

// Runs once, outside the table, and therefore must not call GetParam().
TEST_F(GrabNicParametersTest, TheKeyIsNamedAfterTheAdapterInUpperCase) {
  EXPECT_EQ(GrabNicParameterKey(Ethernet::EthAddress{{0x00, 0x0a, 0x1b, 0xfc, 0x3d, 0x4e}}),
            "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\GrabNic\\Parameters\\00-0A-1B-FC-3D-4E");
}

TEST_P(GrabNicParametersTest, GroupsAreReadClampedAndReported) {
  const Case& lCase = GetParam();
  const std::string lKey = GrabNicParameterKey(kAdapter);
  if (!lCase.mValues.empty()) {
    for (const Value& lValue : lCase.mValues) {
      std::string lName = lValue.mName;
      std::string lPath = lKey;
      // rfind with position 0 tests for a prefix. The 6 characters removed are the word and its
      // backslash, so "Table\\00-0a-1b-2c-3d-4E" is written as 00-0a-1b-2c-3d-4E in the Table
      // subkey.
      if (lName.rfind("Table\\", 0) == 0) {
        lPath += "\\Table";
        lName = lName.substr(6);
      }
      KRegistryKey lWrite(lPath, true);
      ASSERT_TRUE(lWrite.IsOpen());
      if (std::holds_alternative<ULONG>(lValue.mData)) {
        lWrite.WriteValue(lName.c_str(), std::get<ULONG>(lValue.mData));
      } else {
        lWrite.WriteValue(lName.c_str(), std::get<std::string>(lValue.mData));
      }
    }
  }
  std::vector<std::string> lReported;
  GrabNicParameters lParameters = LoadGrabNicParameters(kAdapter, lReported);
  EXPECT_EQ(lReported, lCase.mReported);
  // An ASSERT inside mCheck leaves only the lambda, so nothing that depends on it may follow here.
  lCase.mCheck(lParameters);
}

// At namespace scope, so the lambdas in the table can use it without a capture.
const IP::IPAddress kDefaultAddress{{192, 168, 2, 1}};

INSTANTIATE_TEST_SUITE_P(
    Cases, GrabNicParametersTest,
    ::testing::Values(
        Case{"NoKey", {}, {},
             [](const GrabNicParameters& p) {
               // With no key at all, each group keeps its defaults and nothing is reported: a
               // missing value is not a wrong one.
               EXPECT_EQ(p.mArp.mRetryDelayMs, 1000u);
               EXPECT_EQ(p.mArp.mRetryMax, 8u);
               EXPECT_EQ(p.mContexts.mAnswerFifoSize, 8192u);
               EXPECT_EQ(p.mContexts.mMaxConnection, 64u);
               EXPECT_EQ(p.mContexts.mRequestTimeoutMs, 60000u);
               EXPECT_EQ(p.mNameServer.mAddress, kDefaultAddress);
               EXPECT_EQ(p.mNameServer.mNetMask, (IP::IPAddress{{255, 255, 255, 0}}));
               EXPECT_EQ(p.mNameServer.mFirst, 16u);
               EXPECT_EQ(p.mNameServer.mLast, 31u);
               EXPECT_EQ(p.mRing.mRxBufferQty, 256u);
               EXPECT_EQ(p.mRing.mTxBufferSize, 4096u);
               EXPECT_EQ(p.mUdp.mRxTimeoutMs, 1000u);
               EXPECT_EQ(p.mGeneral.mPollingDelayMs, 10u);
               EXPECT_EQ(p.mGeneral.mDetectQueueSize, 16384u);
               EXPECT_TRUE(p.mGeneral.mDeviceSharing);
               EXPECT_TRUE(p.mGeneral.mIntOnSmallPackets);
               EXPECT_FALSE(p.mGeneral.mDhcpClientEnabled);
               EXPECT_EQ(p.mGeneral.mSmallPacketsSize, 512u);
               EXPECT_TRUE(p.mTable.empty());
             }},
        Case{"RingQuantityAboveItsMaximum",
             {{"RxBufferQty", ULONG{5000}}, {"RxBufferSize", ULONG{2048}}, {"TxBufferSize", ULONG{100}}},
             {GROUP_RING},
             [](const GrabNicParameters& p) {
               // 5000 is cut to the maximum of 1024 and the transmit size of 100 is raised to the
               // minimum of 1024. Two wrong values in one group still give a single report.
               EXPECT_EQ(p.mRing.mRxBufferQty, 1024u);
               EXPECT_EQ(p.mRing.mRxBufferSize, 2048u);  // still read after the wrong one
               EXPECT_EQ(p.mRing.mTxBufferSize, 1024u);
             }},
        Case{"PoolBoundsCrossed", {{"DHCPFirst", ULONG{40}}, {"DHCPLast", ULONG{30}}}, {GROUP_NAME_SERVER},
             [](const GrabNicParameters& p) {
               // 40 and 30 may each be in range, but the first lies above the last. Neither is
               // adjusted to the other; both return to their defaults, so the pool is never left
               // empty or half changed.
               EXPECT_EQ(p.mNameServer.mFirst, 16u);
               EXPECT_EQ(p.mNameServer.mLast, 31u);
             }},
        Case{"ThreeNumberAddress", {{"Address", std::string("10.1.2")}, {"NetMask", std::string("255.255.0.0")}},
             {GROUP_NAME_SERVER},
             [](const GrabNicParameters& p) {
               // An address needs four numbers. The wrong one falls back to its default, while the
               // mask beside it is still taken.
               EXPECT_EQ(p.mNameServer.mAddress, kDefaultAddress);
               EXPECT_EQ(p.mNameServer.mNetMask, (IP::IPAddress{{255, 255, 0, 0}}));
             }},
        Case{"FlagsAreOnWhenNonZeroAndNeverReported",
             {{"DeviceSharing", ULONG{0}}, {"IntOnSmallPackets", ULONG{0}}, {"DhcpClientEnabled", ULONG{7}}},
             {},
             [](const GrabNicParameters& p) {
               EXPECT_FALSE(p.mGeneral.mDeviceSharing);
               EXPECT_FALSE(p.mGeneral.mIntOnSmallPackets);
               // 7 counts as on like any other non-zero value, so a flag has no range to leave and
               // no report to cause.
               EXPECT_TRUE(p.mGeneral.mDhcpClientEnabled);
             }},
        Case{"SeveralGroupsReportedInTheirOrder",
             {{"ARPRetryMax", ULONG{1}},
              {"MaxConnection", ULONG{0}},
              {"UDPRxTimeout", ULONG{0}},
              {"PollingDelay", ULONG{40000}},
              {"SmallPacketsSize", ULONG{0}},
              {"Enable SSE Prefetch", ULONG{9}}},
             {GROUP_ARP, GROUP_CONTEXTS, GROUP_UDP, GROUP_GENERAL},
             [](const GrabNicParameters& p) {
               // Low values rise to their minimum, 1 to 2 here and 0 to 1 below; high ones drop to
               // their maximum, 40000 to 30000 and 9 to 7. Six wrong values give four reports
               // because three of them belong to the general group.
               EXPECT_EQ(p.mArp.mRetryMax, 2u);
               EXPECT_EQ(p.mContexts.mMaxConnection, 1u);
               EXPECT_EQ(p.mUdp.mRxTimeoutMs, 1u);
               EXPECT_EQ(p.mGeneral.mPollingDelayMs, 30000u);
               EXPECT_EQ(p.mGeneral.mSmallPacketsSize, 1u);
               EXPECT_EQ(p.mGeneral.mSsePrefetch, 7u);
             }},
        Case{"TableReadOnlyWithTheAddressTableOn",
             {{"DHCPEnabled", ULONG{1}}, {"Table\\00-0a-1b-2c-3d-4E", std::string("192.168.2.20")}},
             {},
             [](const GrabNicParameters& p) {
               // ASSERT ends the check when the table is empty, before mTable[0] is read. Name and
               // address are kept as the text found, with the mixed case of the name unchanged.
               ASSERT_EQ(p.mTable.size(), 1u);
               EXPECT_EQ(p.mTable[0].first, "00-0a-1b-2c-3d-4E");
               EXPECT_EQ(p.mTable[0].second, "192.168.2.20");
             }},
        Case{"TableIgnoredWithTheAddressTableOff",
             {{"Table\\00-0a-1b-2c-3d-4E", std::string("192.168.2.20")}},
             {},
             [](const GrabNicParameters& p) { EXPECT_TRUE(p.mTable.empty()); }}),
    [](const ::testing::TestParamInfo<Case>& aInfo) { return std::string(aInfo.param.mTitle); });

}  // namespace
