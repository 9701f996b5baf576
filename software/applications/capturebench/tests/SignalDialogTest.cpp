// The pulse generator dialog against the device stand-in's four generators: the values shown,
// each slider and the periodic box written at once, the trigger mode kept, and the closing
// notice to the window that owns the dialog.
#include <memory>

#include "TbConfig.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbSignalDialog.h"
#include "TrabonDiagnosticResources.h"
#include "TrabonTestSupport.h"
#include "VidletUnit.h"

namespace {

// Opens the pulse generator dialog on a grabber, moves its controls through a TbDialogDriver and
// reads the generators back from the device to see what was written. Host is the owning window:
// closing the dialog sends it a command, and its handler destroys and deletes the dialog. The unit
// is connected before the grabber, and the host window is created before the dialog it owns. One
// test does without a device and an owner, and another checks the number formatting alone.
constexpr UINT kHostTemplate = 7990;

const TbResourceRegistration sHost(AfxGetAppModuleState(),
                                   TbDialogTemplate{kHostTemplate, "Host", CSize(100, 40), {}});

// Stands for the page that opens the dialog: it deletes the dialog on the closing notice.
class Host : public CDialog {
 public:
  Host() : CDialog(kHostTemplate) {}
  TbSignalDialog* mDialog = nullptr;
  int mNotices = 0;

 protected:
  void OnSignalsClosed() {
    ++mNotices;
    // The window goes before the object, while the derived class is still whole and can handle its
    // own destruction. The null pointer then tells the test that the handler ran to its end.
    mDialog->DestroyWindow();
    delete mDialog;
    mDialog = nullptr;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Host, CDialog)
  ON_COMMAND(ID_SIGNAL_DIALOG_CLOSED, OnSignalsClosed)
END_MESSAGE_MAP()

struct Generator {
  USHORT mDelay = 0;
  USHORT mWidth = 0;
  // One less than the number of 30 ns units: 0 means 30 ns and 255 means 256 * 30 = 7680 ns. The
  // slider shows the number of units, 1 to 256.
  UCHAR mGranularity = 0;
  bool mPeriodic = false;
  UCHAR mTrigger = 0;
};

class SignalDialogTest : public TrabonTest {
 protected:
  // Asks the device and not the dialog, so a test sees what was really written. ASSERT cannot be
  // used in a function that returns a value, so a failed read is recorded and the test goes on.
  Generator Read(TbDevice& aDevice, USHORT aIndex) {
    Generator lValues;
    EXPECT_EQ(aDevice.GetPulseGenerator(aIndex, &lValues.mDelay, &lValues.mWidth, &lValues.mGranularity,
                                        &lValues.mPeriodic, &lValues.mTrigger),
              0u);
    return lValues;
  }
};

TEST(ThousandsTest, GroupsOfThreeDigitsAreSeparatedByCommas) {
  const std::pair<ULONGLONG, const char*> lCases[] = {{0, "0"},          {30, "30"},
                                                      {999, "999"},      {1000, "1,000"},
                                                      {7680, "7,680"},   {1000000, "1,000,000"},
                                                      {1234567, "1,234,567"}, {65535ull * 7680, "503,308,800"}};
  for (const auto& [lValue, lText] : lCases) EXPECT_EQ(TbSignalDialog::FormatThousands(lValue), lText);
  EXPECT_EQ(TbSignalDialog::UnitNanoseconds(0), 30u);
  EXPECT_EQ(TbSignalDialog::UnitNanoseconds(255), 7680u);
}

TEST_F(SignalDialogTest, EveryChangeGoesToTheDeviceAndClosingNotifiesTheOwner) {
  tbplatform::VirtualClockScope lRealTime(tbplatform::ClockMode::Real);
  tbhardware::VidletSettings lSettings;
  lSettings.mAddress = TrabonTestAddress(73);
  lSettings.mListenSetIP = false;
  lSettings.mModuleID = 1;
  tbhardware::VidletUnit lUnit(lSettings);
  ASSERT_EQ(lUnit.Connect(0u), 0u);
  TbConfig lConfig;
  lConfig.AddDevice();
  lConfig.SetAddress(("[" + tbhardware::FormatIPv4(lSettings.mAddress) + "]").c_str());
  lConfig.SetAccessMode(TbConfig::MODE_UDP);
  lConfig.SetAnswerTimeout(1000);
  TbGrabber lGrabber;
  ASSERT_EQ(lGrabber.Connect(lConfig, TbDevice::FLAG_COMMAND_ONLY), 0u);
  TbDevice& lDevice = lGrabber.GetDevice();
  // A delay of 0 that the slider cannot show, the largest time base and a trigger mode that
  // every write must keep.
  ASSERT_EQ(lDevice.SetPulseGenerator(1, 0, 10, 255, false, 3), 0u);

  Host lHost;
  ASSERT_TRUE(lHost.Create(kHostTemplate));
  lHost.mDialog = new TbSignalDialog(nullptr, &lHost, &lGrabber);
  ASSERT_TRUE(lHost.mDialog->Open());
  TbDialogDriver lDialog(*lHost.mDialog);
  EXPECT_TRUE(lDialog.IsVisible(IDC_SIGNAL_DELAY));
  EXPECT_EQ(lDialog.Items(IDC_SIGNAL_GENERATOR),
            (std::vector<std::string>{"Pulse Generator #0", "Pulse Generator #1", "Pulse Generator #2",
                                      "Pulse Generator #3"}));
  EXPECT_EQ(lDialog.Selection(IDC_SIGNAL_GENERATOR), 0);

  ASSERT_TRUE(lDialog.Select(IDC_SIGNAL_GENERATOR, 1));
  // The slider's range starts at 1, so a stored delay of 0 puts it at 1 while the text still gives
  // 0. The width text is 10 * 7680 = 76,800 ns.
  EXPECT_EQ(lDialog.Position(IDC_SIGNAL_DELAY), 1);
  EXPECT_EQ(lDialog.Range(IDC_SIGNAL_DELAY), std::make_pair(1, 65535));
  EXPECT_EQ(lDialog.Position(IDC_SIGNAL_WIDTH), 10);
  EXPECT_EQ(lDialog.Position(IDC_SIGNAL_GRANULARITY), 256);
  EXPECT_EQ(lDialog.Range(IDC_SIGNAL_GRANULARITY), std::make_pair(1, 256));
  EXPECT_EQ(lDialog.Text(IDC_SIGNAL_DELAY_TEXT), "0 nanoseconds");
  EXPECT_EQ(lDialog.Text(IDC_SIGNAL_WIDTH_TEXT), "76,800 nanoseconds");
  EXPECT_EQ(lDialog.Text(IDC_SIGNAL_GRANULARITY_TEXT), "Number of PCI clock cycles (30 ns) = 7,680 ns");

  // Releasing a slider writes every value: the delay the slider shows, 1, goes to the device.
  ASSERT_TRUE(lDialog.Slide(IDC_SIGNAL_WIDTH, 11));
  Generator lValues = Read(lDevice, 1);
  EXPECT_EQ(lValues.mDelay, 1);
  EXPECT_EQ(lValues.mWidth, 11);
  EXPECT_EQ(lValues.mTrigger, 3);

  ASSERT_TRUE(lDialog.Slide(IDC_SIGNAL_DELAY, 65535));
  EXPECT_EQ(Read(lDevice, 1).mDelay, 65535);
  EXPECT_EQ(lDialog.Text(IDC_SIGNAL_DELAY_TEXT), "503,308,800 nanoseconds");

  ASSERT_TRUE(lDialog.Slide(IDC_SIGNAL_GRANULARITY, 1));
  lValues = Read(lDevice, 1);
  EXPECT_EQ(lValues.mGranularity, 0);
  EXPECT_EQ(lDialog.Text(IDC_SIGNAL_GRANULARITY_TEXT), "Number of PCI clock cycles (30 ns) = 30 ns");
  // The delay slider did not move, but its text follows the new unit: 65535 * 30 = 1,966,050.
  EXPECT_EQ(lDialog.Text(IDC_SIGNAL_DELAY_TEXT), "1,966,050 nanoseconds");

  ASSERT_TRUE(lDialog.Click(IDC_SIGNAL_PERIODIC));
  lValues = Read(lDevice, 1);
  EXPECT_TRUE(lValues.mPeriodic);
  // Ticking the box must leave the delay and the trigger mode as they were.
  EXPECT_EQ(lValues.mDelay, 65535);
  EXPECT_EQ(lValues.mTrigger, 3);
  // The other generators are untouched.
  EXPECT_FALSE(Read(lDevice, 0).mPeriodic);

  // Closing makes the host delete the dialog, so lDialog must not be used after this line.
  ASSERT_TRUE(lDialog.Close());
  EXPECT_EQ(lHost.mNotices, 1);
  EXPECT_EQ(lHost.mDialog, nullptr);
  lHost.DestroyWindow();
  // The grabber disconnects before the unit it talks to.
  lGrabber.Disconnect();
  lUnit.Disconnect();
}

TEST_F(SignalDialogTest, ADeviceWithoutGeneratorsGivesAnEmptyListAndNothingIsWritten) {
  TbGrabber lGrabber;  // not connected: no pulse generators
  // The dialog can live on the stack because it has no owner whose handler would delete it. The
  // grabber is declared first and so outlives it.
  TbSignalDialog lSignals(nullptr, nullptr, &lGrabber);
  ASSERT_TRUE(lSignals.Open());
  TbDialogDriver lDialog(lSignals);
  EXPECT_TRUE(lDialog.Items(IDC_SIGNAL_GENERATOR).empty());
  EXPECT_EQ(lDialog.Selection(IDC_SIGNAL_GENERATOR), -1);
  // The controls still take input with no generator selected; the delay text stays empty instead
  // of showing a time.
  EXPECT_TRUE(lDialog.Slide(IDC_SIGNAL_DELAY, 5));
  EXPECT_TRUE(lDialog.Click(IDC_SIGNAL_PERIODIC));
  EXPECT_EQ(lDialog.Text(IDC_SIGNAL_DELAY_TEXT), "");
  // Without an owner to notify, closing takes the window down.
  EXPECT_TRUE(lDialog.Close());
  EXPECT_FALSE(lDialog.IsOpen());
}

}  // namespace
