// What the device finder dialog's tree shows, for tests: its lines (roots, then their paths
// indented by two spaces) and where a user points at an item.
#pragma once

#include <string>
#include <vector>

#include "TbDeviceFinderDlg.h"

inline std::vector<std::string> TreeLines(TbDeviceFinderDlg& aDialog) {
  std::vector<std::string> lLines;
  CTreeCtrl& lTree = aDialog.mTree;
  for (HTREEITEM lRoot = lTree.GetRootItem(); lRoot != nullptr; lRoot = lTree.GetNextSiblingItem(lRoot)) {
    lLines.push_back(std::string(lTree.GetItemText(lRoot)));
    for (HTREEITEM lPath = lTree.GetChildItem(lRoot); lPath != nullptr; lPath = lTree.GetNextSiblingItem(lPath)) {
      lLines.push_back("  " + std::string(lTree.GetItemText(lPath)));
    }
  }
  return lLines;
}

// The centre of an item's label, in the tree's client area.
inline CPoint LabelCentre(TbDeviceFinderDlg& aDialog, HTREEITEM aItem) {
  CRect lLabel;
  aDialog.mTree.GetItemRect(aItem, &lLabel, TRUE);
  return lLabel.CenterPoint();
}
