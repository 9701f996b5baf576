// The Diagnostic page in the main sheet against the device stand-in: refused while the buffer
// is not set up or a channel grabs, a run started and stopped from its button, the counters
// shown, the lists and the report, and a run stopped by leaving the page; runs under seeded
// packet loss and with whole images dropped on the device.
#include "DiagnosticExpectations.h"
#include "DiagnosticReportFixture.h"
#include "TbChannel.h"
#include "TbDiagnosticPage.h"
#include "TbImageBuffer.h"
#include "TrabonDiagnosticResources.h"
#include "TrabonResources.h"
#include "TrabonStatusMessage.h"
#include "TrabonTestSupport.h"
#include "VidletUnit.h"

namespace {

// The first test waits for 40 evaluated images, the cases under loss for five times as many, 200.
// The patience is the bound handed to WaitForEvaluated, so a run that stalls fails its ASSERT
// instead of waiting without end.
constexpr ULONG kImages = 40;
constexpr ULONG kPatience = 120000;

class DiagnosticPageTest : public TrabonTest {};

TEST_F(DiagnosticPageTest, ARunFromTheButtonIsShownListedAndSaved) {
  // Declared ahead of the unit and the program, so the real clock stays in force until both are
  // destroyed.
  tbplatform::VirtualClockScope lRealTime(tbplatform::ClockMode::Real);
  WriteSetting("ShowOotionsOnStartup", 0);
  tbhardware::VidletSettings lSettings;
  lSettings.mAddress = TrabonTestAddress(75);
  lSettings.mListenSetIP = false;
  lSettings.mModuleID = 1;
  // The unit lives outside the block that holds the program. The program is destroyed at the end
  // of that block, and the device is disconnected after it.
  tbhardware::VidletUnit lUnit(lSettings);
  ASSERT_EQ(lUnit.Connect(0u), 0u);
  // The image size has to agree with the 128 x 64 given to SetCapacity below, because the
  // diagnosis grabs into buffers sized from that image buffer.
  ASSERT_EQ(lUnit.GetGrabber().SetImageSize(128, 64, 1), 0u);
  lUnit.GetImageSender().SetBandwidth(4 * 1024 * 1024);
  const std::string lReportPath = mFolder + "report.txt";
  {
    TbTestApp lApp(mFolder);
    lApp.GetConfig().AddDevice();
    lApp.GetConfig().SetName("Diagnosis");
    lApp.GetConfig().SetAddress(("[" + tbhardware::FormatIPv4(lSettings.mAddress) + "]").c_str());
    lApp.GetConfig().SetAccessMode(TbConfig::MODE_UDP);
    lApp.GetConfig().SetAnswerTimeout(1000);
    lApp.GetConfig().SetRequestTimeout(5000);
    lApp.GetConfig().SetFirstPacketTimeout(5000);
    // This only queues the script; it runs inside InitInstance once the sheet opens. A failed
    // ASSERT in here leaves the lambda, not the test body, so the statements after InitInstance
    // are still reached.
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      TbGrabber& lGrabber = *lApp.GetGrabber();
      ASSERT_EQ(lGrabber.Connect(lApp.GetConfig(), 0), 0u);
      auto* lPage = dynamic_cast<TbDiagnosticPage*>(lApp.mPropertySheet.GetPage(2));
      ASSERT_NE(lPage, nullptr);

      // No buffer yet: the sheet goes back to the Device page. (Leaving the Device page, whose
      // entry names no camera, says so first.)
      EXPECT_TRUE(aSheet.SelectPage(1));
      // The answer is ignored because the page is refused; the message and the active page tell.
      // Starting from page 1 matters: ending on page 0 then shows that the sheet was sent to the
      // Device page and did not just stay where it was.
      aSheet.SelectPage(2);
      // Taking the texts here also empties the list, which lets the next check compare against
      // exactly one message.
      const std::vector<std::string> lTexts = MessageBoxTexts();
      ASSERT_FALSE(lTexts.empty());
      EXPECT_EQ(lTexts.back(), "Please set-up the buffer by testing the acquisition first!");
      EXPECT_EQ(aSheet.ActivePage(), 0);

      TbImageBuffer& lBuffer = lApp.GetImageBuffer(TbChannel(0));
      // With the capacity set, the missing buffer can no longer be the ground for a refusal, so
      // the next one must come from the grabbing channel.
      ASSERT_EQ(lBuffer.SetCapacity(128, 64, 0x10001), 0u);
      // A channel that grabs refuses the page too.
      ASSERT_EQ(lGrabber.StartGrabbing(TbChannel(0), lBuffer, 0), 0u);
      aSheet.SelectPage(2);
      EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{
                                       "You must stop any display or acquisition before using the diagnotic tool!"}));
      EXPECT_EQ(aSheet.ActivePage(), 0);
      // The channel has to stop before page 2 is chosen again, or that choice would be refused as
      // well.
      ASSERT_EQ(lGrabber.StopGrabbing(TbChannel(0)), 0u);

      ASSERT_TRUE(aSheet.SelectPage(2));
      TbDialogDriver lDriver = aSheet.Page();
      EXPECT_EQ(lDriver.Text(IDC_DIAG_START), "Start");
      EXPECT_FALSE(lDriver.IsEnabled(IDC_DIAG_SAVE));
      EXPECT_FALSE(lDriver.IsEnabled(IDC_DIAG_SHOW_ERRORS));

      ASSERT_TRUE(lDriver.Click(IDC_DIAG_START));
      EXPECT_EQ(lDriver.Text(IDC_DIAG_START), "Stop");
      EXPECT_TRUE(TbUi::HasTimer(lPage->m_hWnd, TbDiagnosticPage::kDisplayTimer));
      DiagnosticThread* lThread = lPage->GetThread();
      ASSERT_NE(lThread, nullptr);
      // Small images get more buffers than the queue of one, plus the four grab slots.
      EXPECT_EQ(lThread->GetBufferCount(), TbDiagnosticPage::BufferCount(1, 128 * 64) + 4);
      // A queue of one with 1 MiB images gets 5 buffers (see SmallImagesGetMoreBuffers), and the
      // four grab slots make 9. More than 9 therefore shows that the 8192-byte images here got
      // extra ones.
      EXPECT_GT(lThread->GetBufferCount(), 9u);
      ASSERT_TRUE(lThread->WaitForEvaluated(kImages, kPatience));
      // The same button stops the run. The checks right after it hold without waiting, so the
      // click must not return before the thread has ended and the timer is removed.
      ASSERT_TRUE(lDriver.Click(IDC_DIAG_START));
      EXPECT_EQ(lDriver.Text(IDC_DIAG_START), "Start");
      EXPECT_FALSE(lThread->IsRunning());
      EXPECT_FALSE(TbUi::HasTimer(lPage->m_hWnd, TbDiagnosticPage::kDisplayTimer));

      // The display shows what the run counted (the timer's message, sent once more).
      lPage->SendMessage(WM_TIMER, TbDiagnosticPage::kDisplayTimer, 0);
      // Works on a copy, taken under the statistics lock and compared with the fields once the
      // lock is released again. It is taken after the stop, so the numbers no longer move between
      // the copy and the checks.
      DiagnosticStatistics lStatistics;
      {
        TbGateLock lLock(lThread->mStatisticsLock);
        lStatistics = lThread->mStatistics;
      }
      EXPECT_GE(lStatistics.mGood.mCount, kImages);
      // The field arrays and Get share one index order. A counter added to DiagnosticCounters
      // needs its control at the same position in both arrays, or this loop compares the wrong
      // pair.
      for (int i = 0; i < DiagnosticCounters::COUNT; ++i) {
        EXPECT_EQ(lDriver.Text(kDiagnosticGoodFields[i]), std::to_string(lStatistics.mGood.Get(i))) << i;
        EXPECT_EQ(lDriver.Text(kDiagnosticBadFields[i]), std::to_string(lStatistics.mBad.Get(i))) << i;
      }
      EXPECT_EQ(lDriver.Text(IDC_DIAG_ERROR_TYPES), std::to_string(lStatistics.mErrorCounts.size()));
      EXPECT_EQ(lDriver.Text(IDC_DIAG_MISSED_IDS), std::to_string(lStatistics.mMissedIDs.size()));

      // The lists, each in the list dialog.
      TbUi::Script().OnDialog([](TbDialogDriver& aList) {
        EXPECT_EQ(aList.Caption(), "Info");
        EXPECT_EQ(aList.Columns(IDC_DIAG_INFO_LIST), (std::vector<std::string>{"Error type", "Count"}));
        aList.Ok();
      });
      // The dialog runs inside this click, so its handler has to be queued first and has to end
      // the list itself. Only the columns are checked, since a run without loss may have no rows
      // to show.
      ASSERT_TRUE(lDriver.Click(IDC_DIAG_SHOW_ERRORS));
      TbUi::Script().OnDialog([](TbDialogDriver& aList) {
        EXPECT_EQ(aList.Columns(IDC_DIAG_INFO_LIST), (std::vector<std::string>{"Missed Image ID"}));
        aList.Ok();
      });
      ASSERT_TRUE(lDriver.Click(IDC_DIAG_SHOW_MISSED));

      // The report holds what the run counted; a file that cannot be made is reported.
      TbUi::Script().AnswerFile(lReportPath);
      ASSERT_TRUE(lDriver.Click(IDC_DIAG_SAVE));
      const std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
      ASSERT_FALSE(lPrompts.empty());
      EXPECT_EQ(lPrompts.back().mFilter, "Text Files (*.txt)|*.txt|All files (*.*)|*.*||");
      EXPECT_EQ(ReadFile(lReportPath), DiagnosticReport(lStatistics));
      // The folder "missing" is never made, so creating the file in it fails and the page has to
      // report that.
      TbUi::Script().AnswerFile(mFolder + "missing/report.txt");
      ASSERT_TRUE(lDriver.Click(IDC_DIAG_SAVE));
      EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"Could not create file!"}));

      // A second run starts from zero; leaving the page stops it.
      ASSERT_TRUE(lDriver.Click(IDC_DIAG_START));
      // lThread was fetched during the first run and is used again below; this check proves that
      // it still points to the page's thread.
      EXPECT_EQ(lPage->GetThread(), lThread) << "the thread object and its buffers stay";
      EXPECT_TRUE(lThread->IsRunning());
      ASSERT_TRUE(aSheet.SelectPage(0));
      EXPECT_FALSE(lThread->IsRunning());
      // After the stop no buffer may remain with the grabber or the evaluation: the free ones must
      // add up to the full count again.
      EXPECT_EQ(lThread->GetFreeCount(), lThread->GetBufferCount());
      ASSERT_TRUE(aSheet.SelectPage(2));
      EXPECT_EQ(aSheet.Page().Text(IDC_DIAG_START), "Start");
      aSheet.MenuCommand(ID_APP_EXIT);
    });
    lApp.InitInstance();
  }
  lUnit.Disconnect();
}

// One run per case from the page's button: the fields show what the run counted, the lists
// hold its error types and missed IDs, the report is its text. Loss makes exact counts
// impossible, so each case checks what must hold.
TEST_F(DiagnosticPageTest, RunsUnderLossAndDroppedImagesAreShownListedAndSaved) {
  tbplatform::VirtualClockScope lRealTime(tbplatform::ClockMode::Real);
  WriteSetting("ShowOotionsOnStartup", 0);
  tbhardware::VidletSettings lSettings;
  lSettings.mAddress = TrabonTestAddress(76);
  lSettings.mListenSetIP = false;
  lSettings.mModuleID = 1;
  tbhardware::VidletUnit lUnit(lSettings);
  ASSERT_EQ(lUnit.Connect(0u), 0u);
  ASSERT_EQ(lUnit.GetGrabber().SetImageSize(128, 64, 1), 0u);
  lUnit.GetImageSender().SetBandwidth(4 * 1024 * 1024);
  // mLoss is the chance that a single packet is lost, mDrop the chance that the device leaves out
  // a whole image.
  struct Case {
    double mLoss;
    double mDrop;
  };
  // Loss and dropping are not combined in one case, so the checks below can tell lost packets from
  // missing images.
  const Case kCases[] = {{0.01, 0.0}, {0.05, 0.0}, {0.0, 0.1}};
  const std::string lReportPath = mFolder + "report.txt";
  {
    TbTestApp lApp(mFolder);
    lApp.GetConfig().AddDevice();
    lApp.GetConfig().SetName("Diagnosis");
    lApp.GetConfig().SetAddress(("[" + tbhardware::FormatIPv4(lSettings.mAddress) + "]").c_str());
    lApp.GetConfig().SetAccessMode(TbConfig::MODE_UDP);
    lApp.GetConfig().SetAnswerTimeout(1000);
    lApp.GetConfig().SetRequestTimeout(5000);
    lApp.GetConfig().SetFirstPacketTimeout(5000);
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      ASSERT_EQ(lApp.GetGrabber()->Connect(lApp.GetConfig(), 0), 0u);
      ASSERT_EQ(lApp.GetImageBuffer(TbChannel(0)).SetCapacity(128, 64, 0x10001), 0u);
      auto* lPage = dynamic_cast<TbDiagnosticPage*>(lApp.mPropertySheet.GetPage(2));
      ASSERT_NE(lPage, nullptr);
      EXPECT_TRUE(aSheet.SelectPage(1));
      ASSERT_TRUE(aSheet.SelectPage(2));
      TbDialogDriver lDriver = aSheet.Page();
      for (const Case& lCase : kCases) {
        SCOPED_TRACE("loss " + std::to_string(lCase.mLoss) + ", drop " + std::to_string(lCase.mDrop));
        // Both settings are written for each case before its run starts, so the third case also
        // clears the loss of the second. The fixed seed 7 keeps the random choices the same from
        // one test run to the next.
        tbhardware::VidletImpairments lImpairments;
        lImpairments.mLoss = lCase.mLoss;
        lImpairments.mSeed = 7;
        lUnit.GetImageSender().SetImpairments(lImpairments);
        lUnit.GetImageDrop().Set(lCase.mDrop, 7);

        ASSERT_TRUE(lDriver.Click(IDC_DIAG_START));
        DiagnosticThread* lThread = lPage->GetThread();
        ASSERT_NE(lThread, nullptr);
        ASSERT_TRUE(lThread->WaitForEvaluated(kImages * 5, kPatience));
        ASSERT_TRUE(lDriver.Click(IDC_DIAG_START));
        ASSERT_FALSE(lThread->IsRunning());
        lPage->SendMessage(WM_TIMER, TbDiagnosticPage::kDisplayTimer, 0);
        DiagnosticStatistics lStatistics;
        {
          TbGateLock lLock(lThread->mStatisticsLock);
          lStatistics = lThread->mStatistics;
        }
        const ULONG lImages = lStatistics.mGood.mCount + lStatistics.mBad.mCount;
        // Good and bad images count together here, because under loss some of the 200 awaited
        // images may end up bad.
        EXPECT_GE(lImages, kImages * 5);
        for (int i = 0; i < DiagnosticCounters::COUNT; ++i) {
          EXPECT_EQ(lDriver.Text(kDiagnosticGoodFields[i]), std::to_string(lStatistics.mGood.Get(i))) << i;
          EXPECT_EQ(lDriver.Text(kDiagnosticBadFields[i]), std::to_string(lStatistics.mBad.Get(i))) << i;
        }
        EXPECT_EQ(lDriver.Text(IDC_DIAG_ERROR_TYPES), std::to_string(lStatistics.mErrorCounts.size()));
        EXPECT_EQ(lDriver.Text(IDC_DIAG_MISSED_IDS), std::to_string(lStatistics.mMissedIDs.size()));
        // The test pattern carries no status flags, lost or not.
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(lStatistics.mGood.Get(i) + lStatistics.mBad.Get(i), 0u) << i;
        if (lCase.mLoss > 0.0) {
          const ULONG lLost = lStatistics.mGood.mLostPacketCount + lStatistics.mBad.mLostPacketCount;
          // Nine packets an image at a 1 % chance give about 18 lost in 200 images, while the
          // bound asks for more than 2; at 5 % it is about 90 against 10. The wide margin keeps
          // chance from failing the test.
          EXPECT_GT(lLost, lImages * lCase.mLoss) << "each of an image's nine packets is lost by the chance";
          EXPECT_GT(lStatistics.mGood.mExpectedResendCount, 0u);
          EXPECT_GT(lStatistics.mGood.mCount, lImages / 2) << "resends make most images whole";
        } else {
          EXPECT_EQ(lStatistics.mBad.mCount, 0u) << "an image left out whole spoils no other";
          // Compares with the device's own record of what it left out. For 200 images the helper
          // wants at least 200 / 20 = 10 dropped IDs within the gaps and allows at most 200 / 10 =
          // 20 other missing ones.
          ExpectDroppedAmongMissed(lStatistics, lUnit.GetImageDrop().GetDroppedIDs());
        }

        // The lists hold what the run counted.
        std::vector<std::vector<std::string>> lErrorRows;
        // The map runs in ascending order of the codes, and the list must show its rows in that
        // same order, with the message text in place of the code.
        for (const auto& [lCode, lCount] : lStatistics.mErrorCounts) {
          lErrorRows.push_back({TrabonStatusMessage(lCode), std::to_string(lCount)});
        }
        // Capturing the rows by reference works because the dialog opens and ends within the click
        // below, while lErrorRows still exists.
        TbUi::Script().OnDialog([&](TbDialogDriver& aList) {
          EXPECT_EQ(aList.Rows(IDC_DIAG_INFO_LIST), lErrorRows);
          aList.Ok();
        });
        ASSERT_TRUE(lDriver.Click(IDC_DIAG_SHOW_ERRORS));
        std::vector<std::vector<std::string>> lMissedRows;
        for (ULONG lId : lStatistics.mMissedIDs) lMissedRows.push_back({std::to_string(lId)});
        TbUi::Script().OnDialog([&](TbDialogDriver& aList) {
          EXPECT_EQ(aList.Rows(IDC_DIAG_INFO_LIST), lMissedRows);
          aList.Ok();
        });
        ASSERT_TRUE(lDriver.Click(IDC_DIAG_SHOW_MISSED));

        TbUi::Script().AnswerFile(lReportPath);
        ASSERT_TRUE(lDriver.Click(IDC_DIAG_SAVE));
        // Drops the prompts of this save, so they do not pile up over the cases.
        TbUi::TakePrompts();
        // The cases share one path, so the second and third save must replace the file; text left
        // from an earlier case would break the exact comparison.
        const std::string lReport = ReadFile(lReportPath);
        EXPECT_EQ(lReport, DiagnosticReport(lStatistics));
        if (lCase.mDrop > 0.0) {
          // Builds the block by hand, apart from DiagnosticReport: the heading, one tab-indented
          // line for each ID and an empty line. IDs 12 and 13 would give two such lines between
          // the heading and the empty one.
          std::string lListed = "Missed Image IDs:\n";
          for (ULONG lId : lStatistics.mMissedIDs) lListed += "\t" + std::to_string(lId) + "\n";
          EXPECT_NE(lReport.find(lListed + "\n"), std::string::npos);
        }
      }
      aSheet.MenuCommand(ID_APP_EXIT);
    });
    lApp.InitInstance();
  }
  lUnit.Disconnect();
}

}  // namespace
