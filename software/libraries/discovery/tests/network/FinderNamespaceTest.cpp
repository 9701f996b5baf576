// The finder over a real network path: simulated Vidlets (the device program) in one network
// namespace, the finder in another, joined by a veth pair. Needs root; skipped without it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LinkUDP.h"
#include "NetworkNamespace.h"
#include "TbDeviceFinder.h"

namespace {

using Entry = TbDeviceFinder::DeviceEntry;
using List = TbDeviceFinder::DeviceList;

const std::string kNet = "10.77.0.";

// One device program in the device namespace, ended with SIGTERM.
class Device {
 public:
  Device(NetworkNamespacePair& aPair, std::vector<std::string> aOptions) {
    int lPipe[2];
    if (pipe(lPipe) != 0) return;
    aOptions.insert(aOptions.begin(), VIDLET_DEVICE_PROGRAM);
    mChild = NetworkNamespacePair::Spawn(aPair.DeviceCommand(aOptions), lPipe[1]);
    close(lPipe[1]);
    mOutput = fdopen(lPipe[0], "r");
  }
  ~Device() {
    if (mChild > 0) {
      kill(mChild, SIGTERM);
      waitpid(mChild, nullptr, 0);
    }
    if (mOutput != nullptr) std::fclose(mOutput);
  }
  // The program's next line; empty when it ended or said nothing for a long while.
  std::string NextLine() {
    pollfd lPoll = {mOutput != nullptr ? fileno(mOutput) : -1, POLLIN, 0};
    char lLine[256] = {};
    if (poll(&lPoll, 1, 10000) != 1 || std::fgets(lLine, sizeof(lLine), mOutput) == nullptr) return "";
    return lLine;
  }

 private:
  pid_t mChild = -1;
  FILE* mOutput = nullptr;
};

const Entry* ByModule(const List& aList, UCHAR aModule) {
  for (List::Iterator lEntry = aList.begin(); lEntry != aList.end(); ++lEntry) {
    if (lEntry->mModuleID == aModule) return &*lEntry;
  }
  return nullptr;
}

}  // namespace

TEST(FinderNamespaceTest, BroadcastFindAndSetIPOverAVethPair) {
  if (!NetworkNamespacePair::CanCreate()) {
    GTEST_SKIP() << "needs root to create network namespaces (CI runs as root)";
  }
  NetworkNamespacePair lPair;
  ASSERT_TRUE(lPair.Create(kNet + "2/24", kNet + "1/24"));
  ASSERT_TRUE(lPair.InDevice({"ip", "addr", "add", kNet + "3/24", "dev", lPair.DeviceLink()}));
  Device lFirst(lPair, {"--address", kNet + "2", "--module", "5", "--sub", "2", "--name",
                        "Cam A", "--mac", "02:56:0A:4D:00:02", "--assign-address"});
  ASSERT_NE(lFirst.NextLine().find(" at " + kNet + "2,"), std::string::npos);
  Device lSecond(lPair, {"--address", kNet + "3", "--module", "6", "--mac", "02:56:0A:4D:00:03",
                         "--no-set-ip"});
  ASSERT_NE(lSecond.NextLine().find(" at " + kNet + "3,"), std::string::npos);

  TbAdapterID lAdapter;
  lPair.AsPC([&] {
    // The PC's only adapter (loopback is not listed) is its end of the pair.
    ASSERT_TRUE(LinkUDP::GetAdapterID(0, lAdapter));
    TbDeviceFinder lFinder;
    List lList;
    ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_UDP, lList, 500, true, nullptr, nullptr), 0u);
    ASSERT_EQ(lList.size(), 2u);  // each device once
    const Entry* lCam = ByModule(lList, 5);
    ASSERT_NE(lCam, nullptr);
    EXPECT_EQ(lCam->mAccessMode, TbDeviceFinder::MODE_UDP);
    EXPECT_EQ(lCam->mAdapterID, lAdapter);
    EXPECT_STREQ(lCam->mAddressIP.c_str_ascii(), ("[" + kNet + "2]").c_str());
    EXPECT_STREQ(lCam->mAddressMAC.c_str_ascii(), "02-56-0A-4D-00-02");
    EXPECT_EQ(lCam->mDeviceID, 255);
    EXPECT_EQ(lCam->mModuleID, 5);
    EXPECT_EQ(lCam->mSubID, 2);
    EXPECT_EQ(lCam->mVendorID, 0);
    EXPECT_EQ(lCam->mSoftVerMaj, 2);
    EXPECT_EQ(lCam->mSoftVerMin, 1);
    EXPECT_TRUE(lCam->mMulticastAddress.empty());
    EXPECT_STREQ(lCam->mName.c_str_ascii(), "Cam A");
    EXPECT_EQ(lCam->mChannelCount, 2);
    EXPECT_EQ(lCam->mTransmissionMode, 0u);
    ASSERT_NE(ByModule(lList, 6), nullptr);
    EXPECT_STREQ(ByModule(lList, 6)->mAddressIP.c_str_ascii(), ("[" + kNet + "3]").c_str());

    // The first device gets a new address by the BOOTP answer.
    ASSERT_EQ(lFinder.SetIP(TbDeviceFinder::MODE_UDP, lAdapter, lCam->mAddressMAC,
                            ("[" + kNet + "50]").c_str(), "[255.255.255.0]", ""),
              0u);
  });
  EXPECT_EQ(lFirst.NextLine(), "vidlet-device: took address " + kNet + "50\n");

  lPair.AsPC([&] {
    TbDeviceFinder lFinder;
    List lList;
    ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_UDP, lList, 500, true, nullptr, nullptr), 0u);
    ASSERT_EQ(lList.size(), 2u);
    ASSERT_NE(ByModule(lList, 5), nullptr);
    EXPECT_STREQ(ByModule(lList, 5)->mAddressIP.c_str_ascii(), ("[" + kNet + "50]").c_str());
  });
}
