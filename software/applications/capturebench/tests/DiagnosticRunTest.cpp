// The Diagnostic page as a user reaches it from scripts/run: Capture Bench starts on a
// configuration naming the device stand-in and its camera and opens connected; the page asks
// for the image buffer that the Acquisition page sets up, and runs once that page was shown.
#include "TbDiagnosticPage.h"
#include "TbImageBuffer.h"
#include "TrabonDiagnosticResources.h"
#include "TrabonRoadSupport.h"

namespace {

class DiagnosticRunTest : public tbroad::TrabonRoadTest {};

TEST_F(DiagnosticRunTest, OnTheRunScriptsStartThePageAsksForTheBufferThenDiagnoses) {
  // The run script's configuration, on this test's device.
  const std::string lFile = WriteFile("trabon.xml",
                                      "<?xml version=\"1.0\"?>\n<Capture_Bench>\n  <DeviceList current=\"0\">\n"
                                      "    <Device>\n      <AccessMode>1</AccessMode>\n      <Address>" +
                                          mAddress +
                                          "</Address>\n      <Name>Line 4</Name>\n"
                                          "      <DeviceType>Jai CV A33CL</DeviceType>\n    </Device>\n"
                                          "  </DeviceList>\n  <camera name=\"Line 4\" type=\"Jai CV A33CL\"/>\n"
                                          "</Capture_Bench>\n");
  mUnit->GetImageSender().SetBandwidth(16 * 1024 * 1024);
  {
    TbTestApp lApp(mFolder);
    AfxSetCommandLine({lFile});
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      ASSERT_TRUE(lApp.HasCamera()) << "the program opens connected";
      MessageBoxTexts();
      // Straight from the Device page: the page says what to do and the sheet stays there.
      aSheet.SelectPage(2);
      EXPECT_EQ(MessageBoxTexts(),
                (std::vector<std::string>{"Please set-up the buffer by testing the acquisition first!"}));
      EXPECT_EQ(aSheet.ActivePage(), 0);

      // The Acquisition page sets up the buffer; then the page runs.
      ASSERT_TRUE(aSheet.SelectPage(1));
      ASSERT_TRUE(aSheet.SelectPage(2));
      TbDialogDriver lPage = aSheet.Page();
      auto* lDiagnostic = dynamic_cast<TbDiagnosticPage*>(lApp.mPropertySheet.GetPage(2));
      ASSERT_NE(lDiagnostic, nullptr);
      ASSERT_TRUE(lPage.Click(IDC_DIAG_START));
      ASSERT_NE(lDiagnostic->GetThread(), nullptr);
      // The camera's image (656 x 493 for this model), as the Acquisition page sized the buffer.
      EXPECT_EQ(lDiagnostic->GetThread()->GetBufferSize(), lApp.GetImageBuffer(TbChannel(0)).GetBufferSize());
      EXPECT_EQ(lDiagnostic->GetThread()->GetBufferSize(), 656u * 493u);
      ASSERT_TRUE(lDiagnostic->GetThread()->WaitForEvaluated(20, kPatienceMs));
      ASSERT_TRUE(lPage.Click(IDC_DIAG_START));
      lDiagnostic->SendMessage(WM_TIMER, TbDiagnosticPage::kDisplayTimer, 0);
      const ULONG lGood = std::stoul(lPage.Text(kDiagnosticGoodFields[0]));
      const ULONG lBad = std::stoul(lPage.Text(kDiagnosticBadFields[0]));
      EXPECT_GE(lGood + lBad, 20u);
      EXPECT_GT(lGood, 0u);
      aSheet.MenuCommand(ID_APP_EXIT);
    });
    lApp.InitInstance();
  }
  AfxSetCommandLine({});
}

}  // namespace
