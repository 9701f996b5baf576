// Shared by the dialog tests: a fixture that searches inside a network namespace of its own (so
// the stack mode's broadcasts reach no real network), runs the clock virtually, and waits for a
// dialog's search by delivering the messages the finder thread posts as they come.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "MfcUserAction.h"
#include "FinderTree.h"
#include "PostWatch.h"
#include "ScriptedDriver.h"
#include "TbAddressProbe.h"
#include "TbAddressText.h"
#include "TbDeviceFinderDlg.h"
#include "TbDiscoveryResources.h"
#include "TbIdentifyAnswerLayout.h"
#include "Win32Clock.h"

// One identify answer as a driver hands it over.
inline std::vector<UCHAR> DeviceAnswer(UCHAR aLast, UCHAR aModule, const UCHAR aIP[4], const char* aName = "",
                                       UCHAR aTransmission = 0, UCHAR aVendor = 18) {
  std::vector<UCHAR> lAnswer(TbIdentifyField::SIZE, 0);
  lAnswer[TbIdentifyField::TYPE] = TbIdentifyField::TYPE_ACTION;
  lAnswer[TbIdentifyField::REQUEST_ID] = 1;
  lAnswer[TbIdentifyField::LENGTH] = 20;
  lAnswer[TbIdentifyField::DEVICE_ID] = 1;
  lAnswer[TbIdentifyField::MODULE_ID] = aModule;
  lAnswer[TbIdentifyField::SUB_ID] = 2;
  lAnswer[TbIdentifyField::VENDOR_ID] = aVendor;
  lAnswer[TbIdentifyField::VERSION_MINOR] = 7;
  lAnswer[TbIdentifyField::VERSION_MAJOR] = 3;
  const UCHAR lMAC[6] = {0x00, 0x0C, 0x8D, 0x00, 0x00, aLast};
  std::memcpy(&lAnswer[TbIdentifyField::ETHERNET], lMAC, 6);
  std::memcpy(&lAnswer[TbIdentifyField::IP], aIP, 4);
  lAnswer[TbIdentifyField::TRANSMISSION] = aTransmission;
  std::memcpy(&lAnswer[TbIdentifyField::NAME], aName, std::strlen(aName));
  return ScriptedDriver::Frame(lAnswer);
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to search in a network namespace of its own";
    static const bool sPrivate = unshare(CLONE_NEWNET) == 0;
    ASSERT_TRUE(sPrivate);
    TbUi::SetBackend(&mWatch);
    mPreviousProbe = TbSetAddressProbe([this](const TbAdapterID&, const UCHAR aIP[4]) {
      mProbed.push_back(std::string(TbFormatIPAddress(aIP).c_str_ascii()));
      return mProbeAnswer;
    });
  }
  void TearDown() override {
    TbUi::Reset();
    TbUi::SetBackend(nullptr);
    TbSetAddressProbe(mPreviousProbe);
  }

  // Waits for the dialog's search to be shown.
  void AwaitSearch(TbDeviceFinderDlg& aDialog) {
    EXPECT_TRUE(mWatch.PumpUntil([&] { return !aDialog.IsSearching(); })) << "the search never ended";
  }

  static HTREEITEM Root(TbDeviceFinderDlg& aDialog, int aIndex) {
    HTREEITEM lItem = aDialog.mTree.GetRootItem();
    while (lItem != nullptr && aIndex-- > 0) lItem = aDialog.mTree.GetNextSiblingItem(lItem);
    return lItem;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  PostWatch mWatch;
  TbAddressProbe mPreviousProbe;
  TbProbeResult mProbeAnswer = TbProbeResult::Silent;
  std::vector<std::string> mProbed;
};
