/*
 * Checks how LinkDrv finds and opens driver instances, passes requests to them and turns driver
 * statuses into result codes and texts. ScriptedDriver supplies the instances while it exists, so
 * the first test, which creates none, sees a system without drivers. Requests either finish inside
 * IoControl, where a failure throws or returns false as the caller chose, or stay pending and
 * report later through a TbResultEvent. Grabber and filter drivers are looked up separately, and
 * instances are reached by index or by adapter MAC.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LinkDrv.h"
#include "ScriptedDriver.h"
#include "TbDeviceFinder.h"
#include "TbDriverRecords.h"
#include "TbErrorInfo.h"
#include "TbResultEvent.h"
#include "Thrown.h"
#include "Win32Error.h"
#include "Win32SetupApi.h"

TEST(LinkDrvTest, WithoutDriversNothingOpens) {
  LinkDrv lLink;
  TbErrorInfo lError = Thrown([&] { lLink.Open(0u); });
  EXPECT_EQ(lError.mCode, TB_RESULT_DRIVER_ERROR);
  EXPECT_STREQ(lError.mMessage, "Cannot connect to the driver");
  EXPECT_EQ(lError.mSystemError, ERROR_NO_MORE_ITEMS);  // the enumeration found no interface
  lError = Thrown([&] { lLink.OpenFilter(0u); });
  EXPECT_EQ(lError.mCode, TB_RESULT_DRIVER_ERROR);
  // The result code is the same as for Open, but the system error differs: here the device could
  // not be found, while Open ran out of enumerated interfaces.
  EXPECT_EQ(lError.mSystemError, ERROR_FILE_NOT_FOUND);
  TbAdapterID lAdapter;
  EXPECT_FALSE(LinkDrv::GetAdapterID(0, false, lAdapter));
  EXPECT_FALSE(LinkDrv::GetAdapterID(0, true, lAdapter));
  EXPECT_FALSE(TbAdapterID::GetIdentifier(TbDeviceFinder::MODE_DRV, 0, lAdapter));
  // The failed lookups above gave no adapter, so lAdapter is still the invalid default. Opening by
  // adapter reports a bad argument, not a driver error, when nothing matches.
  lError = Thrown([&] { lLink.Open(lAdapter); });
  EXPECT_EQ(lError.mCode, TB_RESULT_INVALID_ARGUMENT);
  EXPECT_STREQ(lError.mMessage, "Adapter ID does not exist");
}

TEST(LinkDrvTest, StatusMappingCaseByCase) {
  struct Case {
    ULONG mStatus;
    ULONG mCode;
    const char* mText;
  };
  // Each row holds the raw status, the result code and the text that follows the "DeviceIoControl
  // failed => " prefix. Several statuses share code 32, so for those without a text of their own
  // the raw status cannot be told from the message.
  const Case lCases[] = {
      {0xE8010000u, 27, "TB_RESULT_OVERFLOW"},
      {0xE8010001u, 4, "TB_RESULT_BUFFER_TOO_SMALL"},
      {0xE8010002u, 32, "Driver reported lost data"},
      {0xE8010003u, 13, "TB_RESULT_DEVICE_RESET"},
      {0xE8010004u, 17, "TB_RESULT_INTERNAL_ERROR"},
      {0xE8010005u, 18, "TB_RESULT_INVALID_ARGUMENT"},
      {0xE8010006u, 24, "TB_RESULT_NOT_ENOUGH_MEMORY"},
      {0xE8010007u, 32, "TB_RESULT_UNEXPECTED_ERROR"},
      {0xE8010008u, 30, "TB_RESULT_TIMEOUT"},
      {0xE8010009u, 32, "TB_RESULT_UNEXPECTED_ERROR"},
      {0xE801000Au, 1, "TB_RESULT_ABORTED"},
      {0xE801000Bu, 19, "Driver reported device already in use"},
      {0xE801000Cu, 18, "TB_RESULT_INVALID_ARGUMENT"},
      {0xE801000Du, 20, "Driver reported no device is available"},
      {0xE801000Eu, 21, "Driver reported no context is available"},
      {0xE801000Fu, 21, "Driver reported no IP address is available"},
      {0xE8010010u, 23, "TB_RESULT_NOT_CONNECTED"},
      {0xE8010011u, 32, "TB_RESULT_UNEXPECTED_ERROR"},
      {0xE8010012u, 32, "TB_RESULT_UNEXPECTED_ERROR"},
      {0xE8010013u, 32, "TB_RESULT_UNEXPECTED_ERROR"},
      {0xE8010014u, 37, "TB_RESULT_IMAGE_ERROR"},
      {0xE8010015u, 38, "TB_RESULT_CORRUPTED_IMAGE"},
      {0xE8010016u, 40, "No link detected on Ethernet adapter!"},
      {0xE8010017u, 32, "TB_RESULT_UNEXPECTED_ERROR"},
      {0xC0000022u, 32, "TB_RESULT_UNEXPECTED_ERROR"},  // reaches user mode as error 5
  };
  ScriptedDriver lDriver(false, 1);
  LinkDrv lLink;
  lLink.Open(0u);
  for (const Case& lCase : lCases) {
    // The scripted failure is replaced on every pass, so one open link can run through the whole
    // table.
    lDriver[0].mFailures[IOCTL_PACKET] = lCase.mStatus;
    UCHAR lAnswer[16];
    // The 99 shows that a failed request sets the byte count to 0 and does not leave the caller's
    // old value.
    ULONG lBytes = 99;
    TbErrorInfo lError = Thrown([&] {
      lLink.IoControl(IOCTL_PACKET, "x", 1, lAnswer, sizeof(lAnswer), &lBytes, nullptr, 0, true);
    });
    EXPECT_EQ(lError.mCode, lCase.mCode) << std::hex << lCase.mStatus;
    EXPECT_EQ(std::string(lError.mMessage), std::string("DeviceIoControl failed => ") + lCase.mText)
        << std::hex << lCase.mStatus;
    EXPECT_EQ(lBytes, 0u);
    // Without throwing: false, nothing else.
    EXPECT_FALSE(lLink.IoControl(IOCTL_PACKET, "x", 1, lAnswer, sizeof(lAnswer), &lBytes, nullptr,
                                 0, false));
  }
  // The system's own errors and the success status translate through the same table.
  TbString lText;
  // This is the plain system error that the last row of the table ends up as, given here to the
  // translation directly.
  EXPECT_EQ(LinkDrv::TranslateDriverStatus(ERROR_ACCESS_DENIED, lText), 32u);
  EXPECT_STREQ(lText.c_str_ascii(), "TB_RESULT_UNEXPECTED_ERROR");
  // The text is cleared so that the check below sees what this call wrote and not what the
  // previous one left.
  lText = "";
  EXPECT_EQ(LinkDrv::TranslateDriverStatus(TB_STATUS_SUCCESS, lText), 0u);
  EXPECT_STREQ(lText.c_str_ascii(), "TB_RESULT_OK");
}

TEST(LinkDrvTest, InstancesByIndexAndByAdapter) {
  ScriptedDriver lFilter(true, 4);
  for (int lIndex = 0; lIndex < 4; ++lIndex) {
    const UCHAR lIP[4] = {10, 0, static_cast<UCHAR>(lIndex), 1};
    const UCHAR lMask[4] = {255, 255, 255, 0};
    std::memcpy(lFilter[lIndex].mIP, lIP, 4);
    std::memcpy(lFilter[lIndex].mMask, lMask, 4);
  }
  // Instance 3 is the control device "\\.\nLoop3".
  LinkDrv lLink;
  lLink.OpenFilter(3u);
  UCHAR lInfo[32] = {};
  ULONG lBytes = 0;
  ASSERT_TRUE(lLink.IoControl(IOCTL_DEVICE_INFO, nullptr, 0, lInfo, sizeof(lInfo), &lBytes, nullptr, 0, true));
  EXPECT_EQ(lBytes, 32u);
  EXPECT_EQ(std::memcmp(lInfo, lFilter[3].mMAC, 6), 0);
  // A short output gets the MAC only; a buffer too small for it fails.
  UCHAR lShort[10];
  ASSERT_TRUE(lLink.IoControl(IOCTL_DEVICE_INFO, nullptr, 0, lShort, sizeof(lShort), &lBytes, nullptr, 0, true));
  // Ten bytes cannot hold the full 32-byte record but do hold the 6-byte MAC, so 6 is returned.
  // Five bytes cannot hold even that, and the request fails.
  EXPECT_EQ(lBytes, 6u);
  EXPECT_FALSE(lLink.IoControl(IOCTL_DEVICE_INFO, nullptr, 0, lShort, 5, &lBytes, nullptr, 0, false));

  TbAdapterID lAdapter;
  ASSERT_TRUE(LinkDrv::GetAdapterID(2, true, lAdapter));
  EXPECT_EQ(lAdapter, TbAdapterID(lFilter[2].mMAC));
  // Four instances have the indexes 0 to 3, so 4 is the first one past the end. A caller can
  // therefore count up until the lookup returns false.
  EXPECT_FALSE(LinkDrv::GetAdapterID(4, true, lAdapter));
  EXPECT_FALSE(LinkDrv::GetAdapterID(0, false, lAdapter));  // no grabber driver here
  ASSERT_TRUE(TbAdapterID::GetIdentifier(TbDeviceFinder::MODE_FILTER, 1, lAdapter));
  EXPECT_EQ(lAdapter, TbAdapterID(lFilter[1].mMAC));

  ULONG lInstance = 99;
  // The lookup must find the index from the MAC alone and replace the 99.
  ASSERT_TRUE(LinkDrv::FindAdapterIndex(TbAdapterID(lFilter[2].mMAC), true, lInstance));
  EXPECT_EQ(lInstance, 2u);
  ULONG lIP = 0;
  ULONG lMask = 0;
  ASSERT_TRUE(LinkDrv::GetAdapterAddress(TbAdapterID(lFilter[1].mMAC), true, lIP, lMask));
  // The address is compared as bytes in memory because the ULONG keeps the octets in network
  // order; comparing it as a number would depend on the host's byte order.
  EXPECT_EQ(std::memcmp(&lIP, lFilter[1].mIP, 4), 0);
  EXPECT_EQ(std::memcmp(&lMask, lFilter[1].mMask, 4), 0);
  const UCHAR lOther[6] = {2, 2, 2, 2, 2, 2};
  EXPECT_FALSE(LinkDrv::FindAdapterIndex(TbAdapterID(lOther), true, lInstance));

  LinkDrv lByAdapter;
  lByAdapter.OpenFilter(TbAdapterID(lFilter[1].mMAC));
  ASSERT_TRUE(lByAdapter.IoControl(IOCTL_DEVICE_INFO, nullptr, 0, lInfo, sizeof(lInfo), &lBytes, nullptr, 0, true));
  EXPECT_EQ(std::memcmp(lInfo, lFilter[1].mMAC, 6), 0);
  // The link is already open on instance 1 here, and an unknown adapter must still be refused.
  TbErrorInfo lError = Thrown([&] { lByAdapter.OpenFilter(TbAdapterID(lOther)); });
  EXPECT_EQ(lError.mCode, TB_RESULT_INVALID_ARGUMENT);
  EXPECT_STREQ(lError.mMessage, "Adapter ID does not exist");
}

TEST(LinkDrvTest, PendingRequestCompletesThroughTheEvent) {
  ScriptedDriver lDriver(false, 2);
  LinkDrv lLink;
  // Opening by the MAC of instance 1 is why the completions below name instance 1.
  lLink.Open(TbAdapterID(lDriver[1].mMAC));
  TbResultEvent lEvent(true, false);
  UCHAR lImage[64] = {};
  IoctlReadDataInput lInput{};
  ULONG lBytes = 77;
  // True here means accepted, not finished. The driver fills lImage only on completion, so the
  // buffers and the event must stay alive until then.
  EXPECT_TRUE(lLink.IoControl(ScriptedDriver::PEND_CODE, &lInput, sizeof(lInput), lImage,
                              sizeof(lImage), &lBytes, &lEvent, 7, true));
  // A wait of 0 only polls: the event is not signalled yet and its result still says pending.
  EXPECT_EQ(lEvent.WaitUntilSignaled(0), TB_RESULT_TIMEOUT);
  EXPECT_EQ(lEvent.GetResult(), TB_RESULT_OPERATION_PENDING);

  ASSERT_TRUE(lDriver.CompletePending(1, TB_STATUS_SUCCESS, 40));
  EXPECT_EQ(lEvent.WaitUntilSignaled(5000), TB_RESULT_OK);
  // The completion reports 40 bytes, so index 39 is the last one filled and index 40 must keep its
  // zero.
  EXPECT_EQ(lImage[39], 0x5A);
  EXPECT_EQ(lImage[40], 0);

  // A pended request that ends with a driver status hands that status on unchanged.
  lEvent.Reset();
  // The same event and buffers serve a second request, which is why the outcome of the first had
  // to be reset.
  EXPECT_TRUE(lLink.IoControl(ScriptedDriver::PEND_CODE, &lInput, sizeof(lInput), lImage,
                              sizeof(lImage), &lBytes, &lEvent, 0, true));
  ASSERT_TRUE(lDriver.CompletePending(1, TB_STATUS_MISSING_PACKETS, 0));
  EXPECT_EQ(lEvent.WaitUntilSignaled(5000), TB_RESULT_DRIVER_ERROR);
  TbErrorInfo lRecord;
  lEvent.GetErrorInfo(&lRecord);
  // The event gives the general driver error as its result, and the exact status is found only in
  // the error record. This differs from a request that fails at once, where IoControl translates
  // the status itself.
  EXPECT_EQ(lRecord.mSystemError, TB_STATUS_MISSING_PACKETS);
}
