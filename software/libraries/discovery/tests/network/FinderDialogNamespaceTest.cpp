// The device finder dialog and the address probe over a real network path: two simulated
// Vidlets (the device program) in one namespace, the PC in another with two adapters on their
// link, so each device answers through two paths. Needs root; skipped without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FinderTree.h"
#include "LinkUDP.h"
#include "MfcDriver.h"
#include "MfcUserAction.h"
#include "PostWatch.h"
#include "TbAddressProbe.h"
#include "TbAddressText.h"
#include "TbDeviceFinderDlg.h"
#include "TbDiscoveryResources.h"
#include "TwoDeviceNetwork.h"

namespace {

// Long enough for a device program to answer on a loaded machine: a search reads answers on
// each adapter until none has come for this long.
constexpr ULONG kSearchTime = 2500;

class FinderDialogNamespaceTest : public TwoDeviceNetwork {
 protected:
  void SetUp() override {
    TwoDeviceNetwork::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The PC's second adapter: another veth pair onto the devices' side, reached there by a
    // host route. Answers to it come from addresses the PC routes through its first adapter,
    // so the PC accepts answers on any adapter (no reverse-path filter).
    const std::string lTag = std::to_string(getpid() % 100000);
    mSecondPC = "vdlQ" + lTag;
    const std::string lSecondDevice = "vdlE" + lTag;
    ASSERT_TRUE(RunProgram(
        {"ip", "link", "add", lSecondDevice, "type", "veth", "peer", "name", mSecondPC}));
    ASSERT_TRUE(RunProgram({"ip", "link", "set", lSecondDevice, "netns", "vdl-dev-" + lTag}));
    ASSERT_TRUE(RunProgram({"ip", "link", "set", mSecondPC, "netns", "vdl-pc-" + lTag}));
    ASSERT_TRUE(mPair.InPC({"ip", "addr", "add", mNet + "101/24", "dev", mSecondPC}));
    ASSERT_TRUE(mPair.InPC({"ip", "link", "set", mSecondPC, "up"}));
    ASSERT_TRUE(mPair.InDevice({"ip", "link", "set", lSecondDevice, "up"}));
    ASSERT_TRUE(mPair.InDevice({"ip", "route", "add", mNet + "101/32", "dev", lSecondDevice}));
    for (const std::string& lLink : {std::string("all"), mSecondPC, mPair.PCLink()}) {
      ASSERT_TRUE(mPair.InPC({"sysctl", "-q", "-w", "net.ipv4.conf." + lLink + ".rp_filter=0"}));
    }
    TbUi::SetBackend(&mWatch);
  }
  void TearDown() override {
    TbUi::Reset();
    TbUi::SetBackend(nullptr);
    TwoDeviceNetwork::TearDown();
  }

  void AwaitSearch(TbDeviceFinderDlg& aDialog) {
    EXPECT_TRUE(mWatch.PumpUntil([&] { return !aDialog.IsSearching(); })) << "the search never ended";
  }
  static HTREEITEM RootNamed(TbDeviceFinderDlg& aDialog, const std::string& aText) {
    for (HTREEITEM lRoot = aDialog.mTree.GetRootItem(); lRoot != nullptr;
         lRoot = aDialog.mTree.GetNextSiblingItem(lRoot)) {
      if (std::string(aDialog.mTree.GetItemText(lRoot)) == aText) return lRoot;
    }
    return nullptr;
  }
  std::string mSecondPC;
  PostWatch mWatch;
};

}  // namespace

TEST_F(FinderDialogNamespaceTest, BothDevicesOncePerPathHidingAndSetIPThenSearchAgain) {
  std::string lSecondMAC;
  mPair.AsPC([&] {
    TbAdapterID lFirstAdapter;
    TbAdapterID lSecondAdapter;
    ASSERT_TRUE(LinkUDP::GetAdapterID(0, lFirstAdapter));
    ASSERT_TRUE(LinkUDP::GetAdapterID(1, lSecondAdapter));
    const std::string lPath1 = std::string("  Windows Network Stack on adapter ") + lFirstAdapter.GetIdentifier().c_str_ascii();
    const std::string lPath2 = std::string("  Windows Network Stack on adapter ") + lSecondAdapter.GetIdentifier().c_str_ascii();
    const std::string lCam = "Cam A [" + mNet + "2]";

    TbDeviceFinderDlg lDialog;
    lDialog.mTimeout = kSearchTime;
    TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
      AwaitSearch(lDialog);
      // Each device once per path: the answers through the two adapters are two paths.
      ASSERT_EQ(lDialog.GetFound().size(), 4u);
      std::vector<std::string> lLines = TreeLines(lDialog);
      ASSERT_EQ(lLines.size(), 6u);
      ASSERT_NE(RootNamed(lDialog, lCam), nullptr);
      const TbDeviceFinder::DeviceEntry* lOther = nullptr;
      for (const TbDeviceFinder::DeviceEntry& lEntry : lDialog.GetFound()) {
        if (lEntry.mModuleID == 6) lOther = &lEntry;
      }
      ASSERT_NE(lOther, nullptr);
      lSecondMAC = lOther->mAddressMAC.c_str_ascii();
      const std::string lOtherRoot = lSecondMAC + " [" + mNet + "3]";
      for (const std::string& lRoot : {lCam, lOtherRoot}) {
        auto lAt = std::find(lLines.begin(), lLines.end(), lRoot);
        ASSERT_NE(lAt, lLines.end()) << lRoot;
        ASSERT_LE(lAt + 3, lLines.end());
        std::vector<std::string> lPaths = {lAt[1], lAt[2]};
        std::sort(lPaths.begin(), lPaths.end());
        std::vector<std::string> lExpected = {lPath1, lPath2};
        std::sort(lExpected.begin(), lExpected.end());
        EXPECT_EQ(lPaths, lExpected) << lRoot;
      }

      // Hidden, the second device stays hidden through a new search.
      TbUi::Script().AnswerMenu(ID_DEVICE_HIDE);
      ASSERT_TRUE(aDialog.ContextMenu(IDC_FINDER_TREE, LabelCentre(lDialog, RootNamed(lDialog, lOtherRoot))));
      AwaitSearch(lDialog);
      EXPECT_EQ(RootNamed(lDialog, lOtherRoot), nullptr);
      EXPECT_TRUE(aDialog.Click(IDC_FINDER_REFRESH));
      AwaitSearch(lDialog);
      ASSERT_EQ(TreeLines(lDialog).size(), 3u);
      EXPECT_EQ(RootNamed(lDialog, lOtherRoot), nullptr);

      // Cam A's path through the first adapter gets a new address; the search that follows
      // finds it there and selects that path again.
      HTREEITEM lRoot = RootNamed(lDialog, lCam);
      ASSERT_NE(lRoot, nullptr);
      HTREEITEM lPath = lDialog.mTree.GetChildItem(lRoot);
      if ("  " + std::string(lDialog.mTree.GetItemText(lPath)) != lPath1) lPath = lDialog.mTree.GetNextSiblingItem(lPath);
      ASSERT_TRUE(aDialog.SelectTreeItem(IDC_FINDER_TREE, lPath));
      TbUi::Script().AnswerMenu(ID_DEVICE_SET_IP);
      TbUi::Script().OnDialog([&](TbDialogDriver& aSetIP) {
        EXPECT_EQ(aSetIP.Text(IDC_SETIP_ADDRESS), mNet + "2");
        BYTE lFields[4] = {};
        TbReadIPText(("[" + mNet + "50]").c_str(), lFields);
        EXPECT_TRUE(aSetIP.SetAddress(IDC_SETIP_ADDRESS, lFields[0], lFields[1], lFields[2], lFields[3]));
        EXPECT_TRUE(aSetIP.Ok());
        EXPECT_TRUE(aSetIP.HasEnded());
      });
      ASSERT_TRUE(aDialog.ContextMenu(IDC_FINDER_TREE, LabelCentre(lDialog, lPath)));
      EXPECT_TRUE(lDialog.IsSearching());
      AwaitSearch(lDialog);
      const std::string lMoved = "Cam A [" + mNet + "50]";
      ASSERT_NE(RootNamed(lDialog, lMoved), nullptr) << ::testing::PrintToString(TreeLines(lDialog));
      HTREEITEM lSelected = lDialog.mTree.GetSelectedItem();
      ASSERT_NE(lSelected, nullptr);
      EXPECT_EQ(lDialog.mTree.GetParentItem(lSelected), RootNamed(lDialog, lMoved));
      EXPECT_EQ("  " + std::string(lDialog.mTree.GetItemText(lSelected)), lPath1);
      EXPECT_TRUE(aDialog.Ok());
    });
    EXPECT_EQ(lDialog.DoModal(), IDOK);
    EXPECT_STREQ(lDialog.GetSelection().mAddressIP.c_str_ascii(), ("[" + mNet + "50]").c_str());
    EXPECT_EQ(lDialog.GetSelection().mAdapterID, lFirstAdapter);
  });
  EXPECT_EQ(mFirst->NextLine(), "vidlet-device: took address " + mNet + "50\n");
}

// The probe that guards address proposals: a held address answers, a free one stays silent.
TEST_F(FinderDialogNamespaceTest, AddressProbeHearsTheHostsThatHoldAnAddress) {
  mPair.AsPC([&] {
    TbAdapterID lAdapter;
    ASSERT_TRUE(LinkUDP::GetAdapterID(0, lAdapter));
    UCHAR lDevice[4] = {};
    UCHAR lFree[4] = {};
    ASSERT_TRUE(TbReadIPText(("[" + mNet + "2]").c_str(), lDevice));
    ASSERT_TRUE(TbReadIPText(("[" + mNet + "254]").c_str(), lFree));
    EXPECT_EQ(TbProbeAddress(lAdapter, lDevice, 2000), TbProbeResult::Answered);
    EXPECT_EQ(TbProbeAddress(lAdapter, lFree, 300), TbProbeResult::Silent);
    EXPECT_STREQ(TbProposeUnusedAddress(lAdapter, lFree, 254).c_str_ascii(), ("[" + mNet + "254]").c_str());
    EXPECT_TRUE(TbProposeUnusedAddress(lAdapter, lDevice, 2).empty());
    EXPECT_EQ(TbProbeAddress(TbAdapterID(), lFree, 300), TbProbeResult::Unknown);
  });
  // A gateway appears at .254: nothing is proposed there any more.
  ASSERT_TRUE(mPair.InDevice({"ip", "addr", "add", mNet + "254/24", "dev", mPair.DeviceLink()}));
  mPair.AsPC([&] {
    TbAdapterID lAdapter;
    ASSERT_TRUE(LinkUDP::GetAdapterID(0, lAdapter));
    UCHAR lNetwork[4] = {};
    ASSERT_TRUE(TbReadIPText(("[" + mNet + "0]").c_str(), lNetwork));
    EXPECT_TRUE(TbProposeUnusedAddress(lAdapter, lNetwork, 254).empty());
  });
}
