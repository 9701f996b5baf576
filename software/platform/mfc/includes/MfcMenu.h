// Menus: window menus, system menus and pop-up menus, loaded from menu resources or built in
// code. Items are found by command (searching pop-ups too) or by position. A pop-up menu that
// is tracked goes to the backend (headless: the scripted answer); a disabled item cannot be
// chosen, so a script that names one dismisses the menu.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MfcResources.h"
#include "MfcString.h"
#include "MfcTypes.h"

class CWnd;
class CMenu;

struct TbMenuItemState {
  std::string mText;
  UINT mId = 0;
  UINT mFlags = 0;  // MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_SEPARATOR, MF_POPUP, MF_DEFAULT
  HMENU mPopup = nullptr;  // owned by this item
};

struct TbMenuState {
  std::vector<TbMenuItemState> mItems;
  std::unique_ptr<CMenu> mWrapper;  // handed out by CMenu::FromHandle
};

inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;
inline constexpr UINT SC_MOVE = 0xF010;

class CMenu {
 public:
  CMenu() = default;
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;

  static CMenu* FromHandle(HMENU aMenu);
  BOOL Attach(HMENU aMenu);
  HMENU Detach();
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  // Menu resource aId of the current module.
  BOOL LoadMenu(UINT aId);
  BOOL DestroyMenu();

  CMenu* GetSubMenu(int aPosition) const;
  int GetMenuItemCount() const;
  // The command of the item at aPosition; -1 for a pop-up, 0 for a separator.
  UINT GetMenuItemID(int aPosition) const;
  // The item's flags; 0xFFFFFFFF when there is no such item.
  UINT GetMenuState(UINT aItem, UINT aFlags) const;
  int GetMenuString(UINT aItem, CString& aText, UINT aFlags) const;
  // Previous MF_GRAYED/MF_DISABLED state, 0xFFFFFFFF when there is no such item.
  UINT EnableMenuItem(UINT aItem, UINT aFlags);
  // Previous MF_CHECKED state, 0xFFFFFFFF when there is no such item.
  UINT CheckMenuItem(UINT aItem, UINT aFlags);
  BOOL CheckMenuRadioItem(UINT aFirst, UINT aLast, UINT aItem, UINT aFlags);
  BOOL SetDefaultItem(UINT aItem, BOOL aByPosition = FALSE);
  BOOL AppendMenu(UINT aFlags, UINT_PTR aIdOrPopup = 0, LPCTSTR aText = nullptr);
  BOOL InsertMenu(UINT aPosition, UINT aFlags, UINT_PTR aIdOrPopup = 0, LPCTSTR aText = nullptr);
  BOOL ModifyMenu(UINT aPosition, UINT aFlags, UINT_PTR aIdOrPopup = 0, LPCTSTR aText = nullptr);
  BOOL RemoveMenu(UINT aPosition, UINT aFlags);
  BOOL DeleteMenu(UINT aPosition, UINT aFlags);
  // Shows the menu; the chosen command goes to aOwner as WM_COMMAND (posted), or is returned
  // with TPM_RETURNCMD.
  BOOL TrackPopupMenu(UINT aFlags, int aX, int aY, CWnd* aOwner, const RECT* aRect = nullptr);
};

HMENU TbCreateMenu(const TbMenuTemplate& aTemplate);
BOOL DestroyMenu(HMENU aMenu);
BOOL IsMenu(HMENU aMenu);
UINT TrackPopupMenu(HMENU aMenu, UINT aFlags, int aX, int aY, int aReserved, HWND aOwner, const RECT* aRect);
// The items of aMenu as a user sees them (pop-ups' items follow their pop-up).
std::vector<struct TbMenuEntry> TbMenuEntries(HMENU aMenu);
CMenu* TbSystemMenuOf(struct TbWindow* aWindow, bool aRevert);
