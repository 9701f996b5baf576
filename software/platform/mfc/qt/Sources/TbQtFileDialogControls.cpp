/*
 * Copies the model's visible check boxes into a row under Qt's file dialog, and passes clicks
 * back.
 */
#include "TbQtFileDialogControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>

#include "MfcUserAction.h"
#include "MfcWindow.h"
#include "TbQtWidgets.h"

namespace tbqt {

void AddFileDialogControls(QFileDialog& aDialog, TbWindow& aModel) {
  auto* lLayout = qobject_cast<QGridLayout*>(aDialog.layout());
  // Without a grid layout nothing is added.
  if (lLayout == nullptr) return;
  QHBoxLayout* lRow = nullptr;
  for (auto& lChild : aModel.mChildren) {
    if (lChild->mKind != TbWindowKind::CheckBox || !lChild->IsVisible()) continue;
    if (lRow == nullptr) {
      lRow = new QHBoxLayout;
      // Made for the first check box found, below the last row and across all columns.
      lLayout->addLayout(lRow, lLayout->rowCount(), 0, 1, lLayout->columnCount());
    }
    auto* lCheck = new QCheckBox(LabelText(lChild->mText), &aDialog);
    lCheck->setObjectName(QString::number(lChild->mId));
    lCheck->setChecked(lChild->mCheck == 1);
    lCheck->setEnabled(lChild->IsEnabled());
    HWND lWindow = lChild.get();
    QObject::connect(lCheck, &QCheckBox::clicked, lCheck, [lWindow, lCheck](bool) {
      // The click may destroy the window, hence the second test. The model's state is then copied
      // back, as it may differ from Qt's; setChecked does not emit clicked.
      if (IsWindow(lWindow)) tbuser::Click(lWindow);
      if (IsWindow(lWindow)) lCheck->setChecked(lWindow->mCheck == 1);
    });
    lRow->addWidget(lCheck);
  }
  if (lRow != nullptr) lRow->addStretch();
}

}  // namespace tbqt
