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

}  // namespace
