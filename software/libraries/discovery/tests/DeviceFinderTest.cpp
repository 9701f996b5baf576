/*
 * Drives TbDeviceFinder from end to end against scripted driver instances instead of real
 * adapters. A test loads answers or failure codes into a ScriptedDriver, calls Find or SetIP, and
 * then checks the list, the callback's record, the frames the driver received and the error record
 * kept by the finder. Selection goes through a process-wide chooser factory, which the test
 * replaces and must restore. Scripted answers are served again on each search, so the expected
 * list sizes depend on what earlier Find calls left in the same list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScriptedDriver.h"
#include "TbDeviceChooser.h"
#include "TbDeviceFinder.h"
#include "TbDiscoveryPackets.h"
#include "Win32Clock.h"

namespace {

using Entry = TbDeviceFinder::DeviceEntry;
using List = TbDeviceFinder::DeviceList;

// An identify answer of a device with MAC 00:0C:8D:00:00:<aLast>, module aModule.
std::vector<UCHAR> Answer(UCHAR aLast, UCHAR aModule) {
  std::vector<UCHAR> lAnswer(62, 0);
  const UCHAR lHead[] = {9, 1, 1, 0, 20, 0, 0, 0, 0, 0, 1, aModule, 0, 18, 1, 2,
                         0x00, 0x0C, 0x8D, 0x00, 0x00, aLast, 10, 0, 0, aLast};
  std::memcpy(lAnswer.data(), lHead, sizeof(lHead));
  return lAnswer;
}

// Returns the message of the finder's last error. The code goes to aCode when the caller wants it,
// and the message is copied into a string because lRecord ends with this call.
std::string Errors(const TbDeviceFinder& aFinder, ULONG* aCode = nullptr) {
  TbErrorInfo lRecord;
  ULONG lCode = aFinder.GetErrorInfo(&lRecord);
  if (aCode != nullptr) *aCode = lCode;
  return lRecord.mMessage;
}

struct Seen {
  std::vector<std::string> mMACs;
  // The count of recorded calls is never negative, so the default of -1 lets the search run on.
  int mStopAfter = -1;  // answer false on this call
};

// Stores the MAC before it compares the count, so the device on which it answers false is in the
// record too. aContext must point to a Seen.
bool Record(const Entry& aEntry, void* aContext) {
  auto* lSeen = static_cast<Seen*>(aContext);
  lSeen->mMACs.push_back(aEntry.mAddressMAC.c_str_ascii());
  return static_cast<int>(lSeen->mMACs.size()) != lSeen->mStopAfter;
}

}  // namespace

TEST(DeviceFinderTest, EntryDefaultsCopiesAndEquality) {
  Entry lEntry;
  EXPECT_EQ(lEntry.mAccessMode, TbDeviceFinder::MODE_UDP);
  EXPECT_FALSE(lEntry.mAdapterID.IsValid());
  EXPECT_EQ(lEntry.mChannelCount, 1);
  EXPECT_EQ(lEntry.mTransmissionMode, 0u);
  EXPECT_TRUE(lEntry.mName.empty());
  lEntry.mName = "cam";
  // Self-assignment must not lose the name, which an assignment that frees its own text before
  // copying would do.
  lEntry = lEntry;
  EXPECT_STREQ(lEntry.mName.c_str_ascii(), "cam");
  Entry lCopy(lEntry);
  EXPECT_EQ(lCopy, lEntry);
  lCopy.mAccessMode = TbDeviceFinder::MODE_FILTER;  // the same device through another mode
  EXPECT_NE(lCopy, lEntry);
  lCopy = lEntry;
  const UCHAR lMAC[6] = {1, 2, 3, 4, 5, 6};
  lCopy.mAdapterID = TbAdapterID(lMAC);             // or another adapter
  EXPECT_NE(lCopy, lEntry);

  List lList;
  EXPECT_TRUE(lList.empty());
  lList.push_back(lEntry);
  lList.push_back(lCopy);
  EXPECT_EQ(lList.size(), 2u);
  List::Iterator lPosition = lList.begin();
  List::Iterator lOld = lPosition++;  // postfix gives the old position
  EXPECT_EQ(*lOld, lEntry);
  EXPECT_EQ(*lPosition, lCopy);
  EXPECT_TRUE(++lPosition == lList.end());
  lList.clear();
  EXPECT_EQ(lList.size(), 0u);
}

TEST(DeviceFinderTest, DriverSearchDuplicatesCallbackAndSkippedInstance) {
  tbplatform::VirtualClockScope lClock;
  ScriptedDriver lDriver(false, 3);
  // Instance 0: device 1 answers twice, then device 2; instance 1 cannot broadcast; instance 2
  // sees device 1 too.
  lDriver[0].mAnswers = {ScriptedDriver::Frame(Answer(1, 5)), ScriptedDriver::Frame(Answer(1, 5)),
                         ScriptedDriver::Frame(Answer(2, 6)),
                         ScriptedDriver::Frame({9, 1}),  // too short: skipped
                         ScriptedDriver::Frame(Answer(3, 7))};
  // This instance has an answer ready, but its broadcast fails, so device 9 must appear neither in
  // the callback's record nor in the list, and Find must still return 0.
  lDriver[1].mFailures[IOCTL_DETECT] = TB_STATUS_LINK_DOWN;
  lDriver[1].mAnswers = {ScriptedDriver::Frame(Answer(9, 9))};
  lDriver[2].mAnswers = {ScriptedDriver::Frame(Answer(1, 5))};

  TbDeviceFinder lFinder;
  List lList;
  Seen lSeen;
  tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
  ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_DRV, lList, 200, true, Record, &lSeen), 0u);
  // Each reached instance waits the time-out once after its broadcast.
  EXPECT_GE(tbplatform::Clock::Now() - lStart, 2 * 200 * tbplatform::kMillisecond);
  // Instance 0 gives devices 1, 2 and 3, with the repeated answer of device 1 dropped. Instance 2
  // gives device 1 again, and it counts as new because the adapter is part of an entry's identity.
  const std::vector<std::string> lExpected = {"00-0C-8D-00-00-01", "00-0C-8D-00-00-02",
                                              "00-0C-8D-00-00-03", "00-0C-8D-00-00-01"};
  EXPECT_EQ(lSeen.mMACs, lExpected);
  ASSERT_EQ(lList.size(), 4u);
  List::Iterator lFirst = lList.begin();
  EXPECT_EQ(lFirst->mAccessMode, TbDeviceFinder::MODE_DRV);
  EXPECT_EQ(lFirst->mAdapterID, TbAdapterID(lDriver[0].mMAC));
  EXPECT_EQ(lFirst->mModuleID, 5);
  EXPECT_STREQ(lFirst->mAddressIP.c_str_ascii(), "[10.0.0.1]");
  List::Iterator lLast = lList.begin();
  // Three steps from the first of four entries reach the last one, the entry that came through
  // instance 2.
  for (int lStep = 0; lStep < 3; ++lStep) ++lLast;
  EXPECT_EQ(lLast->mAdapterID, TbAdapterID(lDriver[2].mMAC));
  EXPECT_EQ(lDriver[0].mFlushes, 1);
  // The driver queue is flushed even on the instance whose broadcast then fails.
  EXPECT_EQ(lDriver[1].mFlushes, 1);

  // A callback that answers false on the first device stops that instance only; the device is
  // kept and the next instance is searched.
  Seen lStopping;
  lStopping.mStopAfter = 1;
  ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_DRV, lList, 10, true, Record, &lStopping), 0u);
  // Find was told to flush, so the four old entries are gone. Device 1 through instance 0 and
  // device 1 through instance 2 remain.
  EXPECT_EQ(lList.size(), 2u);
  EXPECT_EQ(lStopping.mMACs, (std::vector<std::string>{"00-0C-8D-00-00-01", "00-0C-8D-00-00-01"}));

  // Without flush nothing is listed twice, and the same device through the filter driver is
  // another entry.
  ScriptedDriver lFilter(true, 1);
  lFilter[0].mMAC[5] = lDriver[0].mMAC[5];  // the same adapter under both drivers
  lFilter[0].mAnswers = {ScriptedDriver::Frame(Answer(1, 5))};
  ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_DRV, lList, 10, false, nullptr, nullptr), 0u);
  // The list already held device 1 for both instances; this search adds only devices 2 and 3 of
  // instance 0, so 2 + 2 = 4.
  EXPECT_EQ(lList.size(), 4u);
  ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_FILTER, lList, 10, false, nullptr, nullptr), 0u);
  // The adapter and the device match an entry that is already there, and the access mode alone
  // makes this one the fifth.
  EXPECT_EQ(lList.size(), 5u);
}

TEST(DeviceFinderTest, EmptyResultsModesAndEndingErrors) {
  tbplatform::VirtualClockScope lClock;
  TbDeviceFinder lFinder;
  List lList;
  lList.push_back(Entry());
  // No driver at all: the search ends quietly; a list that holds entries still counts.
  EXPECT_EQ(lFinder.Find(TbDeviceFinder::MODE_DRV, lList, 10, false, nullptr, nullptr), 0u);
  // With flush the old entry is removed first, so the list ends empty, and that is what turns a
  // quiet search into an error code.
  EXPECT_EQ(lFinder.Find(TbDeviceFinder::MODE_FILTER, lList, 10, true, nullptr, nullptr),
            TB_RESULT_NO_AVAILABLE_DATA);
  lList.push_back(Entry());
  EXPECT_EQ(lFinder.Find(TbDeviceFinder::MODE_TCP, lList, 10, false, nullptr, nullptr),
            TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lList.size(), 1u);
  // An unknown mode is refused too, but the flush has already happened by then, so the entry that
  // survived the call above is now gone.
  EXPECT_EQ(lFinder.Find(7, lList, 10, true, nullptr, nullptr), TB_RESULT_NOT_SUPPORTED);
  EXPECT_TRUE(lList.empty());

  // A flush that fails ends Find with the mapped code; what was found before stays.
  ScriptedDriver lDriver(true, 2);
  lDriver[0].mAnswers = {ScriptedDriver::Frame(Answer(4, 1))};
  // Instance 0 is searched first and gives device 4. The failure on instance 1 then ends Find,
  // unlike a failed broadcast, which only skips its instance.
  lDriver[1].mFailures[IOCTL_DETECT_FLUSH] = TB_STATUS_NOT_CONNECTED;
  EXPECT_EQ(lFinder.Find(TbDeviceFinder::MODE_FILTER, lList, 10, true, nullptr, nullptr),
            TB_RESULT_NOT_CONNECTED);
  EXPECT_EQ(Errors(lFinder), "DeviceIoControl failed => TB_RESULT_NOT_CONNECTED");
  EXPECT_EQ(lList.size(), 1u);
}

TEST(DeviceFinderTest, SetIPValidatesThenSendsThroughTheDriver) {
  ScriptedDriver lDriver(false, 1);
  const UCHAR lHost[4] = {192, 168, 1, 1};
  // SetIP puts the address of the sending adapter into the request as host address, so it is fixed
  // here for the byte comparison below.
  std::memcpy(lDriver[0].mIP, lHost, 4);
  const TbAdapterID lAdapter(lDriver[0].mMAC);
  TbDeviceFinder lFinder;

  struct Case {
    ULONG mMode;
    const char* mMAC;
    const char* mIP;
    const char* mMask;
    const char* mGateway;
    const char* mError;  // null: sent
  };
  // An empty mask or gateway means not given and passes. The rows with several bad texts fix the
  // order of the checks: mask and gateway are judged before MAC and IP, and only the first
  // complaint is reported.
  const Case lCases[] = {
      {0, "00:11:22:33:44:55", "[192.168.1.44]", "", "", nullptr},
      {0, "00-11-22-33-44-55", "[192.168.1.44]", "", "", nullptr},
      {0, "00-11-22-33-44-55", "[192.168.1.44]", "[255.255.255.0]", "[192.168.1.254]", nullptr},
      {0, "00.11.22.33.44.55", "[192.168.1.44]", "", "",
       "MAC address should be in the form AA:BB:CC:DD:EE:FF or AA-BB-CC-DD-EE-FF!"},
      {0, "00:11:22:33:44:55", "[192.168.1.300]", "", "",
       "IP address should be in the form [aaa.bbb.ccc.ddd]!"},
      {0, "00:11:22:33:44:55", "192.168.1.10", "", "",
       "IP address should be in the form [aaa.bbb.ccc.ddd]!"},
      {0, "bad", "bad", "[255.255.256.0]", "bad",
       "Subnet mask should be in the form [aaa.bbb.ccc.ddd]!"},  // checked first
      {0, "bad", "bad", "", "192.168.1.254",
       "Gateway should be in the form [aaa.bbb.ccc.ddd]!"},
      {TbDeviceFinder::MODE_TCP, "00:11:22:33:44:55", "[192.168.1.44]", "", "",
       "Specified device mode is not available!"},
  };
  for (const Case& lCase : lCases) {
    ULONG lResult = lFinder.SetIP(lCase.mMode, lAdapter, lCase.mMAC, lCase.mIP, lCase.mMask,
                                  lCase.mGateway);
    if (lCase.mError == nullptr) {
      EXPECT_EQ(lResult, 0u) << lCase.mMAC;
    } else {
      EXPECT_EQ(lResult, TB_RESULT_INVALID_ARGUMENT) << lCase.mError;
      EXPECT_EQ(Errors(lFinder), lCase.mError);
    }
  }
  // The three that passed went out as BOOTP requests through the driver; the two MAC forms
  // give the same bytes.
  ASSERT_EQ(lDriver[0].mBootp.size(), 3u);
  // Rows that fail validation never reach the driver, so indexes 0 to 2 belong to the first three
  // rows of the table.
  EXPECT_EQ(lDriver[0].mBootp[0], lDriver[0].mBootp[1]);
  UCHAR lExpected[TB_SET_IP_ANSWER_SIZE];
  TbBuildSetIPAnswer(TbSetIPAnswer{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, {192, 168, 1, 44},
                                   {192, 168, 1, 1}, {}, false, {}},
                     lExpected);
  EXPECT_EQ(lDriver[0].mBootp[0], std::vector<UCHAR>(lExpected, lExpected + sizeof(lExpected)));
  const std::vector<UCHAR>& lWithMask = lDriver[0].mBootp[2];
  EXPECT_EQ(lWithMask[24], 192);
  EXPECT_EQ(lWithMask[27], 254);
  EXPECT_EQ(lWithMask[236], 1);
  EXPECT_EQ(lWithMask[241], 0);

  // Link failures come back with their own codes.
  lDriver[0].mFailures[IOCTL_BOOTP] = TB_STATUS_LINK_DOWN;
  EXPECT_EQ(lFinder.SetIP(0, lAdapter, "00:11:22:33:44:55", "[10.0.0.2]", "", ""),
            TB_RESULT_NETWORK_LINK_DOWN);
  // No scripted instance has this MAC, so the call fails while looking up the adapter and not on
  // the link failure that is still set.
  const UCHAR lOther[6] = {2, 0, 0, 0, 0, 9};
  EXPECT_EQ(lFinder.SetIP(0, TbAdapterID(lOther), "00:11:22:33:44:55", "[10.0.0.2]", "", ""),
            TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(Errors(lFinder), "Adapter ID does not exist");
}

namespace {

// Stands in for the dialog: DoModal returns a fixed answer at once and the selected entry is named
// "picked". The title is written through a pointer to the test's string, which must outlive the
// chooser, so that it can be checked after the chooser is gone.
class ScriptedChooser : public TbDeviceChooser {
 public:
  ScriptedChooser(int aAnswer, std::string* aTitle) : mAnswer(aAnswer), mTitle(aTitle) {
    mEntry.mName = "picked";
  }
  void SetTitle(const char* aTitle) override { *mTitle = aTitle; }
  int DoModal() override { return mAnswer; }
  const Entry& GetSelectedEntry() const override { return mEntry; }

 private:
  int mAnswer;
  std::string* mTitle;
  Entry mEntry;
};

}  // namespace

TEST(DeviceFinderTest, SelectDeviceThroughTheChooser) {
  TbDeviceFinder lFinder;
  Entry lEntry;
  lEntry.mName = "mine";
  // A factory that makes no chooser (the dialog itself would search this host's adapters).
  TbDeviceChooserFactory lNone = TbSetDeviceChooserFactory([](void*) { return nullptr; });
  EXPECT_EQ(lFinder.SelectDevice(lEntry, nullptr, nullptr), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(Errors(lFinder), "No device was found!");
  // The setter returns the factory it replaces, so passing lNone back restores the state from
  // before this test.
  TbSetDeviceChooserFactory(lNone);

  std::string lTitle = "(none)";
  int lAnswer = 2;  // cancelled
  void* lParent = nullptr;
  // The lambda captures by reference, so a later change to lAnswer decides what the next chooser
  // returns. The captured locals must live for as long as this factory is installed.
  TbDeviceChooserFactory lPrevious = TbSetDeviceChooserFactory([&](void* aParent) {
    lParent = aParent;
    return std::make_unique<ScriptedChooser>(lAnswer, &lTitle);
  });
  // The address of lAnswer serves only as a recognisable parent pointer, which the factory must
  // receive unchanged.
  EXPECT_EQ(lFinder.SelectDevice(lEntry, &lAnswer, nullptr), TB_RESULT_NOT_FOUND);
  EXPECT_STREQ(lEntry.mName.c_str_ascii(), "mine");
  // A null title means SetTitle is not called, so the marker text stays.
  EXPECT_EQ(lTitle, "(none)");
  EXPECT_EQ(lParent, &lAnswer);

  lAnswer = TB_CHOOSER_IDOK;
  EXPECT_EQ(lFinder.SelectDevice(lEntry, nullptr, "Pick one"), 0u);
  EXPECT_STREQ(lEntry.mName.c_str_ascii(), "picked");
  EXPECT_EQ(lTitle, "Pick one");
  ULONG lCode = 99;
  Errors(lFinder, &lCode);
  // A successful selection also clears the error left by the cancelled one; the 99 shows that the
  // code was really written.
  EXPECT_EQ(lCode, 0u);
  TbSetDeviceChooserFactory(lPrevious);

  TbString lName("kept");
  EXPECT_EQ(lFinder.GetName("00-11-22-33-44-55", lName), TB_RESULT_NOT_SUPPORTED);
  // The unsupported call must leave the caller's string alone.
  EXPECT_STREQ(lName.c_str_ascii(), "kept");
  EXPECT_EQ(lFinder.SetName("00-11-22-33-44-55", "x"), TB_RESULT_NOT_SUPPORTED);
}
