/*
 * Shows the model's list boxes, report lists and trees in Qt item widgets and passes the user's
 * actions back. MakeList creates the widget, WireList connects its signals to tbuser calls, and
 * RefreshList copies the model's state into it; all three choose by the window's kind, which must
 * stay the same for a widget. Lists use the model's note of the last row change when the row
 * counts agree with it, and otherwise compare every row. Trees are matched by node, as each item
 * carries the address of its node.
 */
#include "TbQtLists.h"

#include <QHeaderView>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

#include "MfcControls.h"
#include "MfcUserAction.h"
#include "MfcWindow.h"
#include "TbQtText.h"

namespace tbqt {
namespace {

// ---- List boxes ----------------------------------------------------------------------------

void RefreshListBox(TbWindow& aWindow, QListWidget* aList) {
  const int lCount = static_cast<int>(aWindow.mItems.size());
  const int lRow = aWindow.mRowChanged;
  // The noted change is applied alone only if the counts differ by exactly one in its direction,
  // for example 5 items shown, 6 in the model and row 2 inserted. In other cases the full
  // comparison below runs.
  if (aWindow.mRowChange == TbRowChange::Inserted && aList->count() + 1 == lCount && lRow >= 0 && lRow < lCount) {
    aList->insertItem(lRow, FromModel(aWindow.mItems[static_cast<size_t>(lRow)].mText));
  } else if (aWindow.mRowChange == TbRowChange::Removed && aList->count() == lCount + 1 && lRow >= 0 && lRow <= lCount) {
    // takeItem hands the item over to the caller, so it must be deleted here. The row may equal
    // lCount: removing the last of 6 rows gives row 5 with 5 left.
    delete aList->takeItem(lRow);
  } else {
    while (aList->count() > lCount) delete aList->takeItem(aList->count() - 1);
    for (int lIndex = 0; lIndex < lCount; ++lIndex) {
      const QString lText = FromModel(aWindow.mItems[static_cast<size_t>(lIndex)].mText);
      if (lIndex < aList->count()) {
        // An equal text is not set again, which spares the view an update for a row that did not
        // change.
        if (aList->item(lIndex)->text() != lText) aList->item(lIndex)->setText(lText);
      } else {
        aList->addItem(lText);
      }
    }
  }
  // Comes after the row changes, which can move Qt's current row by themselves. Setting it raises
  // currentRowChanged, which the handler in WireList ignores while its refreshing flag is set.
  if (aList->currentRow() != aWindow.mSelection) aList->setCurrentRow(aWindow.mSelection);
}

// ---- Report lists ----------------------------------------------------------------------------

void ShowRow(const TbListRow& aRow, QTreeWidgetItem* aItem) {
  for (size_t lColumn = 0; lColumn < aRow.mTexts.size(); ++lColumn) {
    const QString lText = FromModel(aRow.mTexts[lColumn]);
    if (aItem->text(static_cast<int>(lColumn)) != lText) aItem->setText(static_cast<int>(lColumn), lText);
  }
  const bool lSelected = (aRow.mState & LVIS_SELECTED) != 0;
  // Has an effect only on an item that is already in a tree; for new items the selection is set
  // again after insertion.
  if (aItem->isSelected() != lSelected) aItem->setSelected(lSelected);
}

// Brings headings and widths in line first, then the rows. A single inserted, removed or changed
// row is handled alone and ends the method; otherwise surplus rows are cut from the end, existing
// ones compared and missing ones added.
void RefreshListView(TbWindow& aWindow, QTreeWidget* aList) {
  // One column is kept even when the model has none, so that rows still have a place; its heading
  // is then blanked below.
  const int lColumns = std::max<int>(1, static_cast<int>(aWindow.mColumns.size()));
  QStringList lHeadings;
  for (const TbListColumn& lColumn : aWindow.mColumns) lHeadings << FromModel(lColumn.mText);
  if (aList->columnCount() != lColumns) aList->setColumnCount(lColumns);
  QTreeWidgetItem* lHeader = aList->headerItem();
  if (lHeadings.isEmpty() && !lHeader->text(0).isEmpty()) lHeader->setText(0, QString());
  bool lFitting = false;
  for (int lIndex = 0; lIndex < lHeadings.size(); ++lIndex) {
    if (lHeader->text(lIndex) != lHeadings[lIndex]) lHeader->setText(lIndex, lHeadings[lIndex]);
    const TbListColumn& lColumn = aWindow.mColumns[static_cast<size_t>(lIndex)];
    lFitting = lFitting || lColumn.mFitsContent;
    if (!lColumn.mFitsContent && aList->columnWidth(lIndex) != lColumn.mWidth) aList->setColumnWidth(lIndex, lColumn.mWidth);
  }
  // Columns without a width of their own fit their texts, once the changes of this turn of
  // the event loop are in.
  if (lFitting && !aList->property("tbFitPending").toBool()) {
    // The flag lives on the widget, so several refreshes in one turn of the event loop schedule a
    // single fit.
    aList->setProperty("tbFitPending", true);
    TbWindow* lWindow = &aWindow;
    // With aList as context the call is dropped if the widget is destroyed first. The model window
    // can go on its own, hence the IsWindow test before it is used.
    QTimer::singleShot(0, aList, [lWindow, aList] {
      // Cleared before the early return, so the flag never outlasts the call it stands for.
      aList->setProperty("tbFitPending", false);
      if (!IsWindow(lWindow)) return;
      for (size_t lIndex = 0; lIndex < lWindow->mColumns.size(); ++lIndex) {
        if (!lWindow->mColumns[lIndex].mFitsContent) continue;
        aList->resizeColumnToContents(static_cast<int>(lIndex));
        // Leaves 8 pixels beyond the fitted width.
        aList->setColumnWidth(static_cast<int>(lIndex), aList->columnWidth(static_cast<int>(lIndex)) + 8);
      }
    });
  }
  const int lCount = static_cast<int>(aWindow.mRows.size());
  const int lRow = aWindow.mRowChanged;
  const int lShown = aList->topLevelItemCount();
  if (aWindow.mRowChange == TbRowChange::Inserted && lShown + 1 == lCount && lRow >= 0 && lRow < lCount) {
    auto* lItem = new QTreeWidgetItem();
    ShowRow(aWindow.mRows[static_cast<size_t>(lRow)], lItem);
    aList->insertTopLevelItem(lRow, lItem);
    // ShowRow ran before the item was in the tree, where selecting has no effect, so the selection
    // is applied now.
    lItem->setSelected((aWindow.mRows[static_cast<size_t>(lRow)].mState & LVIS_SELECTED) != 0);
    return;
  }
  if (aWindow.mRowChange == TbRowChange::Removed && lShown == lCount + 1 && lRow >= 0 && lRow <= lCount) {
    // Taken items belong to the caller, as in the list box.
    delete aList->takeTopLevelItem(lRow);
    return;
  }
  if (aWindow.mRowChange == TbRowChange::Changed && lShown == lCount && lRow >= 0 && lRow < lCount) {
    ShowRow(aWindow.mRows[static_cast<size_t>(lRow)], aList->topLevelItem(lRow));
    return;
  }
  while (aList->topLevelItemCount() > lCount) delete aList->takeTopLevelItem(aList->topLevelItemCount() - 1);
  // New items are gathered and added in one call, so the view handles one insertion instead of one
  // per row.
  QList<QTreeWidgetItem*> lAdded;
  for (int lIndex = 0; lIndex < lCount; ++lIndex) {
    if (lIndex < aList->topLevelItemCount()) {
      ShowRow(aWindow.mRows[static_cast<size_t>(lIndex)], aList->topLevelItem(lIndex));
    } else {
      auto* lItem = new QTreeWidgetItem();
      for (size_t lColumn = 0; lColumn < aWindow.mRows[static_cast<size_t>(lIndex)].mTexts.size(); ++lColumn) {
        lItem->setText(static_cast<int>(lColumn), FromModel(aWindow.mRows[static_cast<size_t>(lIndex)].mTexts[lColumn]));
      }
      lAdded << lItem;
    }
  }
  if (!lAdded.isEmpty()) {
    const int lFirst = aList->topLevelItemCount();
    aList->addTopLevelItems(lAdded);
    // Only the added rows still need their selection: with 3 rows shown before and 5 in the model,
    // these are rows 3 and 4.
    for (int lIndex = lFirst; lIndex < lCount; ++lIndex) {
      aList->topLevelItem(lIndex)->setSelected((aWindow.mRows[static_cast<size_t>(lIndex)].mState & LVIS_SELECTED) != 0);
    }
  }
}

// ---- Trees -------------------------------------------------------------------------------------

TbTreeNode* NodeOf(QTreeWidgetItem* aItem) {
  // The address sits in the user data of column 0, where SyncTree puts it; an item without it
  // gives null. SyncTree only compares the result and does not follow it, as the node may already
  // be gone.
  return aItem == nullptr ? nullptr : reinterpret_cast<TbTreeNode*>(aItem->data(0, Qt::UserRole).value<quintptr>());
}

// Brings the items under aParent (the tree itself when null) in line with aNode's children:
// items whose node is still there stay, only what changed is touched.
void SyncTree(QTreeWidget* aTree, QTreeWidgetItem* aParent, const TbTreeNode& aNode, const TbTreeNode* aSelection) {
  // These four helpers hide whether the items hang under another item or directly under the tree,
  // so the matching below is written once.
  auto lCount = [&] { return aParent != nullptr ? aParent->childCount() : aTree->topLevelItemCount(); };
  auto lAt = [&](int aIndex) { return aParent != nullptr ? aParent->child(aIndex) : aTree->topLevelItem(aIndex); };
  auto lTake = [&](int aIndex) { return aParent != nullptr ? aParent->takeChild(aIndex) : aTree->takeTopLevelItem(aIndex); };
  auto lInsert = [&](int aIndex, QTreeWidgetItem* aItem) {
    if (aParent != nullptr) {
      aParent->insertChild(aIndex, aItem);
    } else {
      aTree->insertTopLevelItem(aIndex, aItem);
    }
  };
  int lIndex = 0;
  for (const auto& lChild : aNode.mChildren) {
    // Items of nodes that are gone before this one go.
    while (lIndex < lCount() && NodeOf(lAt(lIndex)) != lChild.get()) {
      // An item whose node comes later in the list is kept. With items A, C and children A, B, C,
      // the item C stops the loop at B, and a new item for B goes in before it. A node moved
      // forward gets a new item, and its old one is removed with the leftovers at the end.
      bool lLater = false;
      for (const auto& lOther : aNode.mChildren) lLater = lLater || NodeOf(lAt(lIndex)) == lOther.get();
      if (lLater) break;
      delete lTake(lIndex);
    }
    QTreeWidgetItem* lItem = lIndex < lCount() && NodeOf(lAt(lIndex)) == lChild.get() ? lAt(lIndex) : nullptr;
    if (lItem == nullptr) {
      lItem = new QTreeWidgetItem();
      lItem->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(lChild.get())));
      // Inserted before its state is set, because expanding an item and making it current work
      // only inside a tree.
      lInsert(lIndex, lItem);
    }
    const QString lText = FromModel(lChild->mText);
    if (lItem->text(0) != lText) lItem->setText(0, lText);
    QFont lFont = lItem->font(0);
    if (lFont.bold() != ((lChild->mState & TVIS_BOLD) != 0)) {
      lFont.setBold((lChild->mState & TVIS_BOLD) != 0);
      lItem->setFont(0, lFont);
    }
    // Children come first, so that an item is expanded with its final contents.
    SyncTree(aTree, lItem, *lChild, aSelection);
    const bool lExpanded = (lChild->mState & TVIS_EXPANDED) != 0;
    if (lItem->isExpanded() != lExpanded) lItem->setExpanded(lExpanded);
    if (lChild.get() == aSelection && aTree->currentItem() != lItem) aTree->setCurrentItem(lItem);
    ++lIndex;
  }
  while (lCount() > lIndex) delete lTake(lCount() - 1);
}

}  // namespace

// The parent owns the new widget. Kinds other than list box and list view get a tree.
QWidget* MakeList(TbWindow& aWindow, QWidget* aParent) {
  switch (aWindow.mKind) {
    case TbWindowKind::ListBox:
      return new QListWidget(aParent);
    case TbWindowKind::ListView: {
      auto* lList = new QTreeWidget(aParent);
      lList->setRootIsDecorated(false);
      // Lets the view take one row's height for all rows instead of measuring each, which matters
      // for long lists.
      lList->setUniformRowHeights(true);
      // With this policy Qt emits customContextMenuRequested, which WireList connects.
      lList->setContextMenuPolicy(Qt::CustomContextMenu);
      lList->headerItem()->setText(0, QString());  // no column yet: no heading
      return lList;
    }
    default: {
      auto* lTree = new QTreeWidget(aParent);
      lTree->setHeaderHidden(true);
      lTree->setContextMenuPolicy(Qt::CustomContextMenu);
      return lTree;
    }
  }
}

// The casts are unchecked: aWidget must come from MakeList for a window of the same kind.
void RefreshList(TbWindow& aWindow, QWidget* aWidget) {
  switch (aWindow.mKind) {
    case TbWindowKind::ListBox:
      RefreshListBox(aWindow, static_cast<QListWidget*>(aWidget));
      break;
    case TbWindowKind::ListView:
      RefreshListView(aWindow, static_cast<QTreeWidget*>(aWidget));
      break;
    case TbWindowKind::TreeView: {
      auto* lTree = static_cast<QTreeWidget*>(aWidget);
      if (aWindow.mTreeRoot) {
        // The root node itself is not shown; its children become the top-level items.
        SyncTree(lTree, nullptr, *aWindow.mTreeRoot, aWindow.mTreeSelection);
      } else {
        lTree->clear();
      }
      break;
    }
    default:
      break;
  }
}

// Call once per widget, since a second call would send every action twice. The handlers keep the
// window pointer and aRefreshing itself, not the flag's present value, so the flag must live as
// long as the widget can emit signals.
void WireList(TbWindow& aWindow, QWidget* aWidget, const bool* aRefreshing) {
  TbWindow* lWindow = &aWindow;
  switch (aWindow.mKind) {
    case TbWindowKind::ListBox:
      QObject::connect(static_cast<QListWidget*>(aWidget), &QListWidget::currentRowChanged, [lWindow, aRefreshing](int aRow) {
        // Qt emits this signal for changes made by code too. Without the flag, a refresh would
        // come back to the model as a selection by the user.
        if (!*aRefreshing) tbuser::Select(lWindow, aRow);
      });
      // The first click of the two selected the row; the second chooses it.
      QObject::connect(static_cast<QListWidget*>(aWidget), &QListWidget::itemDoubleClicked,
                       [lWindow](QListWidgetItem*) { if (IsWindow(lWindow)) tbuser::DoubleClick(lWindow); });
      break;
    case TbWindowKind::ListView: {
      auto* lList = static_cast<QTreeWidget*>(aWidget);
      // Raised by mouse clicks and not by changes from code, so no refreshing flag is needed here
      // or for the tree.
      QObject::connect(lList, &QTreeWidget::itemClicked, [lWindow, lList](QTreeWidgetItem* aItem) {
        tbuser::SelectRow(lWindow, lList->indexOfTopLevelItem(aItem));
      });
      QObject::connect(lList, &QTreeWidget::itemDoubleClicked, [lWindow, lList](QTreeWidgetItem* aItem) {
        if (IsWindow(lWindow)) tbuser::SelectRow(lWindow, lList->indexOfTopLevelItem(aItem));
        // Asked again because handling the selection may have destroyed the window.
        if (IsWindow(lWindow)) tbuser::DoubleClick(lWindow);
      });
      QObject::connect(lList, &QTreeWidget::customContextMenuRequested, [lWindow, lList](const QPoint& aPoint) {
        // The model's own row geometry: the middle of the row under the pointer.
        QTreeWidgetItem* lItem = lList->itemAt(aPoint);
        // Off the rows, a row number past the end is used: with 3 rows, numbered 0 to 2, it is 4,
        // which puts the point below the last row.
        int lRow = lItem != nullptr ? lList->indexOfTopLevelItem(lItem) : static_cast<int>(lWindow->mRows.size()) + 1;
        // Row 2, for instance, gives the header's height plus two and a half row heights, whatever
        // height Qt draws its rows with.
        tbuser::ContextMenu(lWindow, CPoint(aPoint.x(), CListCtrl::kHeaderHeight + lRow * CListCtrl::kRowHeight + CListCtrl::kRowHeight / 2));
      });
      break;
    }
    case TbWindowKind::TreeView: {
      auto* lTree = static_cast<QTreeWidget*>(aWidget);
      QObject::connect(lTree, &QTreeWidget::itemClicked, [lWindow](QTreeWidgetItem* aItem) {
        tbuser::SelectTreeItem(lWindow, NodeOf(aItem));
      });
      QObject::connect(lTree, &QTreeWidget::itemDoubleClicked, [lWindow](QTreeWidgetItem* aItem) {
        if (IsWindow(lWindow)) tbuser::SelectTreeItem(lWindow, NodeOf(aItem));
        if (IsWindow(lWindow)) tbuser::DoubleClick(lWindow);
      });
      // The pointer over an item reaches the control as a mouse move over that item (a dialog
      // may tell about the item under the pointer), and off the items as one below them.
      lTree->setMouseTracking(true);
      QObject::connect(lTree, &QTreeWidget::itemEntered, [lWindow](QTreeWidgetItem* aItem) {
        TbTreeNode* lNode = NodeOf(aItem);
        CRect lRect;
        // The item is looked up in the model's geometry, not Qt's; if the model has no rectangle
        // for it, no move is sent.
        if (IsWindow(lWindow) && lNode != nullptr &&
            static_cast<CTreeCtrl*>(CWnd::FromHandle(lWindow))->GetItemRect(lNode, &lRect, TRUE)) {
          tbuser::Mouse(lWindow, WM_MOUSEMOVE, lRect.CenterPoint(), 0, 0);
        }
      });
      QObject::connect(lTree, &QTreeWidget::viewportEntered, [lWindow] {
        // The large y lies far below the items, so that the point hits none of them.
        if (IsWindow(lWindow)) tbuser::Mouse(lWindow, WM_MOUSEMOVE, CPoint(0, 100000), 0, 0);
      });
      QObject::connect(lTree, &QTreeWidget::customContextMenuRequested, [lWindow, lTree](const QPoint& aPoint) {
        TbTreeNode* lNode = NodeOf(lTree->itemAt(aPoint));
        CRect lRect;
        if (lNode != nullptr && static_cast<CTreeCtrl*>(CWnd::FromHandle(lWindow))->GetItemRect(lNode, &lRect, TRUE)) {
          // The menu is asked for at the middle of the item's model rectangle, as Qt may draw the
          // item at another height.
          tbuser::ContextMenu(lWindow, lRect.CenterPoint());
        } else {
          tbuser::ContextMenu(lWindow, CPoint(aPoint.x(), 100000));
        }
      });
      break;
    }
    default:
      break;
  }
}

}  // namespace tbqt
