// The test driver of a dialog, a property sheet or a page: finds controls by ID and reads
// what a user sees, and acts as a user would (MfcUserAction.h), delivering posted messages
// after each action. On a property sheet, controls are looked up in the active page first,
// then in the sheet itself (its OK, Cancel and Apply buttons).
//
//   TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
//     EXPECT_TRUE(aDialog.Type(1052, "1500"));
//     EXPECT_TRUE(aDialog.Spin(1053, +1));
//     EXPECT_EQ(aDialog.Text(1052), "1504");
//     aDialog.Ok();
//   });
#pragma once

#include <string>
#include <vector>

#include "MfcControls.h"
#include "MfcUi.h"

class TbDialogDriver {
 public:
  explicit TbDialogDriver(HWND aWindow);
  explicit TbDialogDriver(CWnd& aWindow) : TbDialogDriver(aWindow.m_hWnd) {}

  HWND Window() const { return mWindow; }
  // The control aId (null when missing).
  HWND Item(int aId) const;
  bool IsOpen() const;
  // For a modal dialog or sheet that has ended: what EndDialog was given.
  bool HasEnded() const;
  int Result() const;
  std::string Caption() const;

  // What a user sees.
  bool Has(int aId) const { return Item(aId) != nullptr; }
  std::string Text(int aId) const;
  int Check(int aId) const;
  bool IsChecked(int aId) const { return Check(aId) == 1; }
  bool IsEnabled(int aId) const;
  // Visible itself and its parents.
  bool IsVisible(int aId) const;
  int Selection(int aId) const;
  std::string SelectedText(int aId) const;
  std::vector<std::string> Items(int aId) const;
  DWORD_PTR ItemData(int aId, int aIndex) const;
  int Position(int aId) const;
  std::pair<int, int> Range(int aId) const;
  // Report lists: the rows' texts, column by column; the column headings.
  std::vector<std::vector<std::string>> Rows(int aId) const;
  std::vector<std::string> Columns(int aId) const;
  // The control that has the focus (0 when none of this window's).
  int FocusId() const;

  // What a user does (false when a user could not do it).
  bool Type(int aId, const std::string& aText);
  bool Click(int aId);
  bool DoubleClick(int aId);
  bool Select(int aId, int aIndex);
  // The item with that exact text.
  bool Select(int aId, const std::string& aText);
  bool Spin(int aId, int aSteps);
  bool Slide(int aId, int aPosition);
  bool SetAddress(int aId, BYTE aField0, BYTE aField1, BYTE aField2, BYTE aField3);
  bool SelectRow(int aId, int aRow);
  bool SelectTreeItem(int aId, HTREEITEM aItem);
  bool ContextMenu(int aId, CPoint aClientPoint);
  bool ContextMenuFromKeyboard(int aId);
  bool Key(int aId, int aVirtualKey, const std::vector<int>& aHeld = {});
  bool Help(int aId);
  bool MenuCommand(UINT aCommand);
  bool Resize(int aWidth, int aHeight);
  bool Close();
  // Clicks OK or Cancel (property sheets: their buttons, hidden ones included, as Enter and
  // Escape reach them).
  bool Ok();
  bool Cancel();

  // Property sheets.
  bool IsSheet() const;
  std::vector<std::string> PageTitles() const;
  int ActivePage() const;
  // A driver for the active page.
  TbDialogDriver Page() const;
  bool SelectPage(int aIndex);
  bool Apply();
  bool IsApplyEnabled() const;

  // Delivers posted messages.
  void Pump() const;

 private:
  HWND ActivePageWindow() const;
  HWND mWindow;
};
