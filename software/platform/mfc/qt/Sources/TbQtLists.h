// List boxes, report lists and trees. Views follow the model row by row: an inserted, removed
// or changed row touches one item, so a list of thousands stays quick.
#pragma once

#include <QWidget>

#include "MfcWindowState.h"

namespace tbqt {

QWidget* MakeList(TbWindow& aWindow, QWidget* aParent);
void RefreshList(TbWindow& aWindow, QWidget* aWidget);
void WireList(TbWindow& aWindow, QWidget* aWidget, const bool* aRefreshing);

}  // namespace tbqt
