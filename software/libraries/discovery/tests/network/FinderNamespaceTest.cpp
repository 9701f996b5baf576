// The finder over a real network path: two simulated Vidlets (the device program) in one
// network namespace, the finder in another, joined by a veth pair. Needs root; skipped
// without it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LinkUDP.h"
#include "TbAddressText.h"
#include "TbDeviceFinder.h"
#include "TwoDeviceNetwork.h"

namespace {

using Entry = TbDeviceFinder::DeviceEntry;
using List = TbDeviceFinder::DeviceList;

// How long a search waits for further answers. The search ends as soon as both devices have
// answered (the callback stops it), so this only bounds a search on a broken or very loaded
// machine, where the devices (processes of their own) answer late.
constexpr ULONG kAnswerWait = 20000;

// Counts the devices reported; false, which ends the search on this adapter, once both are in.
// An answer that repeats a listed device is dropped before the callback, so the count only
// reaches two with two different devices, unless the duplicate rule is broken (then the list
// shows it).
bool UntilBothAnswered(const Entry&, void* aCount) {
  return ++*static_cast<int*>(aCount) < 2;
}

const Entry* ByModule(const List& aList, UCHAR aModule) {
  for (List::Iterator lEntry = aList.begin(); lEntry != aList.end(); ++lEntry) {
    if (lEntry->mModuleID == aModule) return &*lEntry;
  }
  return nullptr;
}

class FinderNamespaceTest : public TwoDeviceNetwork {};

}  // namespace

TEST_F(FinderNamespaceTest, BroadcastFindAndSetIPOverAVethPair) {
  TbAdapterID lAdapter;
  mPair.AsPC([&] {
    // The PC's only adapter (loopback is not listed) is its end of the pair.
    ASSERT_TRUE(LinkUDP::GetAdapterID(0, lAdapter));
    TbDeviceFinder lFinder;
    List lList;
    int lReported = 0;
    ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_UDP, lList, kAnswerWait, true, UntilBothAnswered,
                           &lReported),
              0u);
    ASSERT_EQ(lList.size(), 2u);  // each device once
    const Entry* lCam = ByModule(lList, 5);
    ASSERT_NE(lCam, nullptr);
    EXPECT_EQ(lCam->mAccessMode, TbDeviceFinder::MODE_UDP);
    EXPECT_EQ(lCam->mAdapterID, lAdapter);
    EXPECT_STREQ(lCam->mAddressIP.c_str_ascii(), ("[" + mNet + "2]").c_str());
    EXPECT_EQ(lCam->mAddressMAC, TbFormatDeviceMAC(mFirstMAC));
    EXPECT_EQ(lCam->mDeviceID, 255);
    EXPECT_EQ(lCam->mModuleID, 5);
    EXPECT_EQ(lCam->mSubID, 1);
    EXPECT_EQ(lCam->mVendorID, 0);
    EXPECT_EQ(lCam->mSoftVerMaj, 2);
    EXPECT_EQ(lCam->mSoftVerMin, 1);
    EXPECT_TRUE(lCam->mMulticastAddress.empty());
    EXPECT_STREQ(lCam->mName.c_str_ascii(), "Cam A");
    EXPECT_EQ(lCam->mChannelCount, 2);
    EXPECT_EQ(lCam->mTransmissionMode, 0u);
    ASSERT_NE(ByModule(lList, 6), nullptr);
    EXPECT_STREQ(ByModule(lList, 6)->mAddressIP.c_str_ascii(), ("[" + mNet + "3]").c_str());

    // The first device gets a new address by the BOOTP answer.
    ASSERT_EQ(lFinder.SetIP(TbDeviceFinder::MODE_UDP, lAdapter, lCam->mAddressMAC,
                            ("[" + mNet + "50]").c_str(), "[255.255.255.0]", ""),
              0u);
  });
  EXPECT_EQ(mFirst->NextLine(), "vidlet-device: took address " + mNet + "50\n");

  mPair.AsPC([&] {
    TbDeviceFinder lFinder;
    List lList;
    int lReported = 0;
    ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_UDP, lList, kAnswerWait, true, UntilBothAnswered,
                           &lReported),
              0u);
    ASSERT_EQ(lList.size(), 2u);
    ASSERT_NE(ByModule(lList, 5), nullptr);
    EXPECT_STREQ(ByModule(lList, 5)->mAddressIP.c_str_ascii(), ("[" + mNet + "50]").c_str());
  });
}

// Answers that come while the PC is still busy with an earlier one wait in the search's
// socket: with three more devices, five answers arrive together and none may be lost.
TEST_F(FinderNamespaceTest, AnswersThatArriveTogetherAreAllKept) {
  std::vector<std::unique_ptr<DeviceProcess>> lMore;
  for (int lLast = 4; lLast <= 6; ++lLast) {
    const std::string lAddress = mNet + std::to_string(lLast);
    ASSERT_TRUE(mPair.InDevice({"ip", "addr", "add", lAddress + "/24", "dev", mPair.DeviceLink()}));
    lMore.push_back(std::make_unique<DeviceProcess>(
        mPair, std::vector<std::string>{"--address", lAddress, "--module",
                                        std::to_string(lLast + 3), "--no-set-ip"}));
    ASSERT_NE(lMore.back()->NextLine().find(" at " + lAddress + ","), std::string::npos);
  }
  mPair.AsPC([&] {
    TbDeviceFinder lFinder;
    List lList;
    int lReported = 0;
    // The first answer is held long enough for the other four to arrive meanwhile.
    auto lSlowFirst = [](const Entry&, void* aCount) {
      int& lCount = *static_cast<int*>(aCount);
      if (lCount++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return lCount < 5;
    };
    ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_UDP, lList, kAnswerWait, true, lSlowFirst,
                           &lReported),
              0u);
    EXPECT_EQ(lList.size(), 5u);
    for (UCHAR lModule = 5; lModule <= 9; ++lModule) {
      EXPECT_NE(ByModule(lList, lModule), nullptr) << "module " << int{lModule};
    }
  });
}

// Beside its link to the devices the PC has two adapters without address (a veth pair of its
// own, up): the search skips them, without a default route (their broadcast cannot be
// routed) and with one (it would leave through the devices' link and list each device under
// every adapter).
TEST_F(FinderNamespaceTest, AdaptersWithoutAddressAreSkipped) {
  const std::string lLeft = "vdlA" + std::to_string(getpid() % 100000);
  const std::string lRight = "vdlB" + std::to_string(getpid() % 100000);
  ASSERT_TRUE(mPair.InPC({"ip", "link", "add", lLeft, "type", "veth", "peer", "name", lRight}));
  ASSERT_TRUE(mPair.InPC({"ip", "link", "set", lLeft, "up"}));
  ASSERT_TRUE(mPair.InPC({"ip", "link", "set", lRight, "up"}));
  for (bool lDefaultRoute : {false, true}) {
    if (lDefaultRoute) {
      ASSERT_TRUE(mPair.InPC({"ip", "route", "add", "default", "dev", mPair.PCLink()}));
    }
    mPair.AsPC([&] {
      TbAdapterID lAdapter;
      ULONG lCount = 0;
      while (LinkUDP::GetAdapterID(lCount, lAdapter)) ++lCount;
      ASSERT_EQ(lCount, 3u);
      TbDeviceFinder lFinder;
      List lList;
      int lReported = 0;
      ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_UDP, lList, kAnswerWait, true,
                             UntilBothAnswered, &lReported),
                0u)
          << "default route " << lDefaultRoute;
      ASSERT_EQ(lList.size(), 2u) << "default route " << lDefaultRoute;
      for (List::Iterator lEntry = lList.begin(); lEntry != lList.end(); ++lEntry) {
        ULONG lAddress = 0;
        ASSERT_TRUE(LinkUDP::GetAdapterAddress(lEntry->mAdapterID, lAddress));
        EXPECT_EQ(lAddress, NetworkNamespacePair::Address(mNet + "1"));
      }
      // A set-IP answer through an adapter without address is refused, not sent elsewhere.
      for (ULONG i = 0; LinkUDP::GetAdapterID(i, lAdapter); ++i) {
        ULONG lAddress = 0;
        if (LinkUDP::GetAdapterAddress(lAdapter, lAddress)) continue;
        EXPECT_EQ(lFinder.SetIP(TbDeviceFinder::MODE_UDP, lAdapter, lList.begin()->mAddressMAC,
                                ("[" + mNet + "60]").c_str(), "", ""),
                  TB_RESULT_NETWORK_ERROR);
      }
    });
  }
}
