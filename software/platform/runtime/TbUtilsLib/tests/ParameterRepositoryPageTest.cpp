// The property page over parameter repositories: rows, the selected parameter's value and
// range, values written on OK, and values that do not convert or do not fit refused with a
// message while the sheet stays open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "TbParameterRepositoryPage.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {

using P = TbParameterRepositoryPage;

// Covers an integer with a range, a floating-point number, a text and a read-only boolean.
// Identifiers run from 1 to 4 while the page's rows run from 0 to 3, so row 3 shows the parameter
// with identifier 4.
class TbPageRepository : public TbParameterRepository {
 public:
  TbPageRepository() : TbParameterRepository("Settings", 0) {
    AddParameter("Width", TB_PARAMETER_ULONG, LONGLONG{1}, LONGLONG{100}, 1, LONGLONG{10});
    AddParameter("Ratio", TB_PARAMETER_DOUBLE, 0.5, 2.0, 2, 1.0);
    AddParameter("Label", TB_PARAMETER_STRING, 3, TbString("first"));
    AddParameter("Fixed", TB_PARAMETER_BOOL, LONGLONG{0}, LONGLONG{1}, 4, LONGLONG{1});
    SetAttributes(ULONG{4}, TB_ATTRIBUTE_READ_ONLY);
    SetParameterDescription(ULONG{1}, "pixels");
  }
};

class ParameterRepositoryPageTest : public ::testing::Test {
 protected:
  void TearDown() override { TbUi::Reset(); }
  // Each call takes the prompts recorded since the one before, so the second refusal in the test
  // counts as 1 and not 2.
  std::vector<std::string> MessageBoxes() {
    std::vector<std::string> lTexts;
    for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
      if (lPrompt.mKind == TbPromptKind::MessageBox) lTexts.push_back(lPrompt.mText);
    }
    return lTexts;
  }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Virtual};
};

TEST_F(ParameterRepositoryPageTest, ShowsEditsAndRefuses) {
  TbPageRepository lRepository;
  P lPage(TbString("Settings page"));
  EXPECT_EQ(lPage.AddParameterRepository(nullptr), TB_RESULT_INVALID_ARGUMENT);
  ASSERT_EQ(lPage.AddParameterRepository(&lRepository), 0u);
  EXPECT_EQ(lPage.GetParameterRepositoryCount(), 1u);
  CPropertySheet lSheet("Sheet");
  lSheet.AddPage(&lPage);
  // The script has to be set before DoModal, during which its steps run on the open sheet.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), std::vector<std::string>{"Settings page"});
    TbDialogDriver lView = aSheet.Page();
    EXPECT_EQ(lView.Rows(P::IDC_PARAMETERS),
              (std::vector<std::vector<std::string>>{{"Width", "10"}, {"Ratio", "1"}, {"Label", "first"},
                                                     {"Fixed", "true"}}));
    EXPECT_FALSE(lView.IsEnabled(P::IDC_VALUE));  // nothing selected
    ASSERT_TRUE(lView.SelectRow(P::IDC_PARAMETERS, 3));
    // A row is selected now, so it is the read-only attribute that keeps the edit disabled.
    EXPECT_FALSE(lView.IsEnabled(P::IDC_VALUE));
    EXPECT_EQ(lView.Text(P::IDC_DESCRIPTION), "read only");
    ASSERT_TRUE(lView.SelectRow(P::IDC_PARAMETERS, 0));
    EXPECT_EQ(lView.Text(P::IDC_VALUE), "10");
    EXPECT_EQ(lView.Text(P::IDC_DESCRIPTION), "1 to 100: pixels");
    ASSERT_TRUE(lView.Type(P::IDC_VALUE, "abc"));
    aSheet.Ok();
    EXPECT_FALSE(aSheet.HasEnded());
    EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"Could not set Width: \"abc\" is not a number"});
    // "500" converts, unlike "abc", but lies above the maximum of 100, so this reaches the other
    // kind of refusal.
    ASSERT_TRUE(lView.Type(P::IDC_VALUE, "500"));
    aSheet.Ok();
    EXPECT_FALSE(aSheet.HasEnded());
    EXPECT_EQ(MessageBoxes().size(), 1u);
    // Corrects the refused value and leaves the row without applying: 42 must survive the visit to
    // row 2, where a second change is typed, and one OK then has to write both.
    ASSERT_TRUE(lView.Type(P::IDC_VALUE, "42"));
    ASSERT_TRUE(lView.SelectRow(P::IDC_PARAMETERS, 2));
    ASSERT_TRUE(lView.Type(P::IDC_VALUE, "second"));
    ASSERT_TRUE(lView.SelectRow(P::IDC_PARAMETERS, 0));
    EXPECT_EQ(lView.Text(P::IDC_VALUE), "42");  // the typed value is kept per row
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lSheet.DoModal(), IDOK);
  ULONG lWidth = 0;
  TbString lLabel;
  // Parameters are read by identifier here: 1 is Width, 3 is Label.
  lRepository.GetParameter(ULONG{1}, lWidth);
  lRepository.GetParameter(ULONG{3}, lLabel);
  EXPECT_EQ(lWidth, 42u);
  EXPECT_STREQ(lLabel.c_str_ascii(), "second");
}

}  // namespace
