// The device finder against the device over a real network path: the PC's finder in one
// network namespace, device programs in the other. Needs root.
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>

#include <cstring>

#include "DeviceProcess.h"
#include "TbAddressText.h"
#include "TbDeviceFinder.h"
#include "Win32Clock.h"

namespace {

// The Ethernet address of interface aName, read in the calling thread's namespace.
bool InterfaceMAC(const std::string& aName, UCHAR aMAC[6]) {
  ifaddrs* lList = nullptr;
  if (getifaddrs(&lList) != 0) return false;
  bool lFound = false;
  for (ifaddrs* lEntry = lList; lEntry != nullptr; lEntry = lEntry->ifa_next) {
    // getifaddrs gives an interface one entry per address, and some entries have no address at
    // all. Only the AF_PACKET entry carries the Ethernet address.
    if (lEntry->ifa_addr == nullptr || lEntry->ifa_addr->sa_family != AF_PACKET) continue;
    if (aName != lEntry->ifa_name) continue;
    sockaddr_ll lLink;
    std::memcpy(&lLink, lEntry->ifa_addr, sizeof(lLink));
    std::memcpy(aMAC, lLink.sll_addr, 6);
    lFound = true;
  }
  // The list must be freed once it was obtained, so the loop records its result in lFound instead
  // of returning from inside.
  freeifaddrs(lList);
  return lFound;
}

// Returns null when no entry has the module number, and the last one when several do. The pointer
// leads into aList, so do not use it after a later Find has filled that list again.
const TbDeviceFinder::DeviceEntry* FindModule(const TbDeviceFinder::DeviceList& aList,
                                              UCHAR aModule) {
  const TbDeviceFinder::DeviceEntry* lFound = nullptr;
  for (auto lAt = aList.begin(); lAt != aList.end(); ++lAt) {
    if (lAt->mModuleID == aModule) lFound = &*lAt;
  }
  return lFound;
}

class VidletFinderTest : public TwoDeviceNetwork {};

TEST_F(VidletFinderTest, FindListsEachDeviceOnceAndSetIPMovesOne) {
  const std::string& lNet = mNet;

  const UCHAR* lFirstMAC = mFirstMAC;
  const TbString lFirstText = TbFormatDeviceMAC(lFirstMAC);

  // The finder and InterfaceMAC must run in here, because the PC's end of the veth pair is visible
  // only in the PC's namespace. A failing ASSERT leaves just this lambda, not the test.
  mPair.AsPC([&] {
    // Every search waits one time-out after the last answer: the virtual clock skips it.
    tbplatform::VirtualClockScope lClock;
    UCHAR lPCMAC[6];
    ASSERT_TRUE(InterfaceMAC(mPair.PCLink(), lPCMAC));
    const TbAdapterID lAdapter(lPCMAC);
    TbDeviceFinder lFinder;
    TbDeviceFinder::DeviceList lList;
    ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_UDP, lList, 500, true, nullptr, nullptr), 0u);
    ASSERT_EQ(lList.size(), 2u);
    const TbDeviceFinder::DeviceEntry* lEntry = FindModule(lList, 5);
    ASSERT_NE(lEntry, nullptr);
    EXPECT_EQ(lEntry->mAccessMode, TbDeviceFinder::MODE_UDP);
    EXPECT_TRUE(lEntry->mAdapterID == lAdapter);
    EXPECT_EQ(std::string(lEntry->mAddressIP.c_str_ascii()), "[" + lNet + "2]");
    EXPECT_EQ(std::string(lEntry->mAddressMAC.c_str_ascii()), lFirstText.c_str_ascii());
    EXPECT_EQ(lEntry->mDeviceID, 255);
    EXPECT_EQ(lEntry->mSubID, 1);
    EXPECT_EQ(lEntry->mVendorID, 0);
    EXPECT_EQ(lEntry->mSoftVerMaj, 2);
    EXPECT_EQ(lEntry->mSoftVerMin, 1);
    EXPECT_TRUE(lEntry->mMulticastAddress.empty());
    EXPECT_EQ(std::string(lEntry->mName.c_str_ascii()), "Cam A");
    EXPECT_EQ(lEntry->mChannelCount, 2);
    EXPECT_EQ(lEntry->mTransmissionMode, 0u);
    ASSERT_NE(FindModule(lList, 6), nullptr);
    EXPECT_EQ(std::string(FindModule(lList, 6)->mAddressIP.c_str_ascii()), "[" + lNet + "3]");

    // Searching again without flushing finds the same devices: none is listed twice.
    ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_UDP, lList, 500, false, nullptr, nullptr), 0u);
    EXPECT_EQ(lList.size(), 2u);

    // The device is addressed by its Ethernet address, which stays the same while the IP address
    // goes from .2 to .50. The first device is the one to move: the fixture starts the second with
    // --no-set-ip.
    ASSERT_EQ(lFinder.SetIP(TbDeviceFinder::MODE_UDP, lAdapter, lFirstText,
                            TbString(("[" + lNet + "50]").c_str()), TbString("[255.255.255.0]"),
                            TbString("")),
              0u);
  });
  // Waits for the device program to report the new address before the second search starts;
  // searching earlier could still meet the old one. This stands between the two virtual clock
  // scopes, outside both.
  ASSERT_EQ(mFirst->NextLine(), "vidlet-device: took address " + lNet + "50\n");

  mPair.AsPC([&] {
    tbplatform::VirtualClockScope lClock;
    // A new finder and an empty list keep results of the first search out of this one. Two entries
    // again mean that the moved device is not listed under both its old and its new address.
    TbDeviceFinder lFinder;
    TbDeviceFinder::DeviceList lList;
    ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_UDP, lList, 500, true, nullptr, nullptr), 0u);
    ASSERT_EQ(lList.size(), 2u);
    ASSERT_NE(FindModule(lList, 5), nullptr);
    EXPECT_EQ(std::string(FindModule(lList, 5)->mAddressIP.c_str_ascii()), "[" + lNet + "50]");
  });
}

}  // namespace
