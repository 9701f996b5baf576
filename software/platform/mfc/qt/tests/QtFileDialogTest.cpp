// Check boxes a program adds to its file dialog appear below Qt's file dialog, and a click on
// one reaches the program's check box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QTimer>
#include <string>

#include "Mfc.h"
#include "TbQtBackend.h"

namespace {

constexpr int kExtraCheck = 1001;

class TbCheckedFileDialog : public CFileDialog {
 public:
  TbCheckedFileDialog() : CFileDialog(FALSE, "XML", nullptr, OFN_HIDEREADONLY, "Configuration Files (*.xml)|*.xml||") {}
  bool mChecked = false;

 protected:
  BOOL OnInitDialog() override {
    CFileDialog::OnInitDialog();
    CRect lRow(0, 0, 150, 14);
    mCheck.Create("BUTTON", "Ignore connectivity information", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, lRow, this,
                  kExtraCheck);
    return TRUE;
  }
  void OnDestroy() {
    mChecked = mCheck.GetCheck() == 1;
    CFileDialog::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()

 private:
  CButton mCheck;
};

BEGIN_MESSAGE_MAP(TbCheckedFileDialog, CFileDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(QtFileDialogTest, AddedCheckBoxesAreShownAndTheirClicksReachTheModel) {
  TbQtBackend lBackend;
  TbCheckedFileDialog lDialog;
  const std::string lPath = ::testing::TempDir() + "qt-file-dialog.xml";
  bool lFound = false;
  QTimer::singleShot(0, [&] {
    auto* lFileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(lFileDialog, nullptr);
    auto* lCheck = lFileDialog->findChild<QCheckBox*>(QString::number(kExtraCheck));
    ASSERT_NE(lCheck, nullptr);
    lFound = true;
    // Qt's dialog stands alone: the model's own file dialog is not shown beside it.
    QWidget* lModel = lBackend.WidgetOf(lDialog.m_hWnd);
    EXPECT_TRUE(lModel == nullptr || !lModel->isVisible());
    EXPECT_EQ(lCheck->text(), "Ignore connectivity information");
    EXPECT_FALSE(lCheck->isChecked());
    lCheck->click();
    EXPECT_TRUE(lCheck->isChecked());
    lFileDialog->selectFile(QString::fromStdString(lPath));
    static_cast<QDialog*>(lFileDialog)->accept();  // as the dialog's own button does
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_TRUE(lFound);
  EXPECT_EQ(std::string(lDialog.GetPathName().GetString()), lPath);
  EXPECT_TRUE(lDialog.mChecked);
  TbUi::Reset();
}

// What Qt's dialog offers for the program's request: the filter as the program wrote it, and
// a new file name taken where the request allows one.
TEST(QtFileDialogTest, FiltersReadAsWrittenAndAnOpenDialogThatMayCreateTakesANewName) {
  struct Case {
    BOOL mOpen;
    DWORD mFlags;
    const char* mFilter;
    QStringList mShown;
    QFileDialog::AcceptMode mMode;
    QFileDialog::FileMode mFiles;
  };
  const Case kCases[] = {
      {FALSE, OFN_HIDEREADONLY, "Configuration Files (*.xml)|*.xml||", {"Configuration Files (*.xml)"}, QFileDialog::AcceptSave,
       QFileDialog::AnyFile},
      {TRUE, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT, "Movie files (*.avi)|*.avi|All Files (*.*)|*.*||",
       {"Movie files (*.avi)", "All Files (*.*)"}, QFileDialog::AcceptSave, QFileDialog::AnyFile},
      {TRUE, OFN_HIDEREADONLY, "Images|*.bmp;*.raw||", {"Images (*.bmp *.raw)"}, QFileDialog::AcceptOpen,
       QFileDialog::ExistingFile},
  };
  TbQtBackend lBackend;
  for (const Case& lCase : kCases) {
    CFileDialog lDialog(lCase.mOpen, "avi", nullptr, lCase.mFlags, lCase.mFilter);
    QTimer::singleShot(0, [&] {
      auto* lFileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(lFileDialog, nullptr);
      EXPECT_EQ(lFileDialog->nameFilters(), lCase.mShown) << lCase.mFilter;
      EXPECT_EQ(lFileDialog->acceptMode(), lCase.mMode) << lCase.mFilter;
      EXPECT_EQ(lFileDialog->fileMode(), lCase.mFiles) << lCase.mFilter;
      lFileDialog->reject();
    });
    EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
    TbUi::Reset();
  }
}

}  // namespace
