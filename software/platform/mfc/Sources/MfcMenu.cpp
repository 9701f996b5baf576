/*
 * Builds menus as trees of heap-allocated states and keeps a registry of the live ones, which lets
 * a handle be validated without touching its memory. A menu owns its pop-ups and, once asked for,
 * one CMenu wrapper; any other CMenu holding a handle destroys that menu in its destructor unless
 * it is detached. Items are located either by position in one menu or by command id through the
 * whole tree. Showing a pop-up flattens the tree into entries, lets the UI backend choose, records
 * the prompt and then returns or posts the command.
 */
#include "MfcMenu.h"

#include <mutex>
#include <unordered_set>

#include "MfcRuntime.h"
#include "MfcUi.h"
#include "MfcWindow.h"

namespace {

// Filled by NewMenu and emptied by FreeMenu; a state created or deleted any other way would make
// IsMenu answer wrongly.
std::unordered_set<const TbMenuState*> gMenus;

HMENU NewMenu() {
  HMENU lMenu = new TbMenuState();
  gMenus.insert(lMenu);
  return lMenu;
}

// Frees the pop-ups first, then the menu itself. The handle must be live; DestroyMenu makes that
// check for outside callers.
void FreeMenu(HMENU aMenu) {
  for (TbMenuItemState& lItem : aMenu->mItems) {
    if (lItem.mPopup != nullptr) FreeMenu(lItem.mPopup);
  }
  gMenus.erase(aMenu);
  // The wrapper is deleted together with the state. Clearing its handle first leaves its
  // destructor nothing to do.
  if (aMenu->mWrapper) aMenu->mWrapper->m_hMenu = nullptr;
  delete aMenu;
}

void Fill(HMENU aMenu, const std::vector<TbMenuItemTemplate>& aItems) {
  for (const TbMenuItemTemplate& lTemplate : aItems) {
    TbMenuItemState lItem{lTemplate.mText, lTemplate.mId, lTemplate.mFlags, nullptr};
    if ((lTemplate.mFlags & MF_POPUP) != 0) {
      lItem.mPopup = NewMenu();
      Fill(lItem.mPopup, lTemplate.mItems);
    }
    aMenu->mItems.push_back(std::move(lItem));
  }
}

// The item named by command (searching pop-ups) or by position.
TbMenuItemState* FindItem(HMENU aMenu, UINT aItem, UINT aFlags, HMENU* aOwner = nullptr) {
  if (!IsMenu(aMenu)) return nullptr;
  // A position refers to this menu alone; pop-ups are not searched.
  if ((aFlags & MF_BYPOSITION) != 0) {
    if (aItem >= aMenu->mItems.size()) return nullptr;
    if (aOwner != nullptr) *aOwner = aMenu;
    return &aMenu->mItems[aItem];
  }
  // Direct items are tried before any pop-up, so they win over a nested item with the same id.
  // Separators and pop-up headings are skipped because their ids do not name commands. The
  // returned pointer leads into the item vector and is valid only until that vector is changed.
  for (TbMenuItemState& lItem : aMenu->mItems) {
    if ((lItem.mFlags & (MF_POPUP | MF_SEPARATOR)) == 0 && lItem.mId == aItem) {
      if (aOwner != nullptr) *aOwner = aMenu;
      return &lItem;
    }
  }
  for (TbMenuItemState& lItem : aMenu->mItems) {
    if (lItem.mPopup == nullptr) continue;
    // The recursive call also sets aOwner, so the caller gets the menu that really holds the item,
    // however deep it is.
    if (TbMenuItemState* lFound = FindItem(lItem.mPopup, aItem, aFlags, aOwner)) return lFound;
  }
  return nullptr;
}

TbMenuItemState MakeItem(UINT aFlags, UINT_PTR aIdOrPopup, LPCTSTR aText) {
  TbMenuItemState lItem;
  // MF_BYPOSITION says how the target was addressed and is not a property of the item, so it is
  // not stored.
  lItem.mFlags = aFlags & ~MF_BYPOSITION;
  lItem.mText = aText != nullptr ? aText : "";
  if ((aFlags & MF_POPUP) != 0) {
    // From here on the pop-up belongs to the menu that receives the item and is freed with it.
    lItem.mPopup = reinterpret_cast<HMENU>(aIdOrPopup);
  } else {
    lItem.mId = static_cast<UINT>(aIdOrPopup);
  }
  return lItem;
}

// Flattens depth first, each pop-up heading followed by its own items: File with Open and Exit,
// then Help, gives File, Open, Exit, Help.
void AddEntries(HMENU aMenu, std::vector<TbMenuEntry>& aEntries) {
  for (const TbMenuItemState& lItem : aMenu->mItems) {
    TbMenuEntry lEntry;
    lEntry.mText = lItem.mText;
    lEntry.mId = lItem.mId;
    lEntry.mEnabled = (lItem.mFlags & (MF_GRAYED | MF_DISABLED)) == 0;
    lEntry.mChecked = (lItem.mFlags & MF_CHECKED) != 0;
    lEntry.mSeparator = (lItem.mFlags & MF_SEPARATOR) != 0;
    lEntry.mPopup = lItem.mPopup != nullptr;
    lEntry.mDefault = (lItem.mFlags & MF_DEFAULT) != 0;
    aEntries.push_back(lEntry);
    if (lItem.mPopup != nullptr && IsMenu(lItem.mPopup)) AddEntries(lItem.mPopup, aEntries);
  }
}

}  // namespace

HMENU TbCreateMenu(const TbMenuTemplate& aTemplate) {
  HMENU lMenu = NewMenu();
  Fill(lMenu, aTemplate);
  return lMenu;
}

BOOL IsMenu(HMENU aMenu) { return aMenu != nullptr && gMenus.count(aMenu) != 0; }

BOOL DestroyMenu(HMENU aMenu) {
  if (!IsMenu(aMenu)) return FALSE;
  FreeMenu(aMenu);
  return TRUE;
}

std::vector<TbMenuEntry> TbMenuEntries(HMENU aMenu) {
  std::vector<TbMenuEntry> lEntries;
  if (IsMenu(aMenu)) AddEntries(aMenu, lEntries);
  return lEntries;
}

UINT TrackPopupMenu(HMENU aMenu, UINT aFlags, int aX, int aY, int, HWND aOwner, const RECT*) {
  if (!IsMenu(aMenu)) return 0;
  std::vector<TbMenuEntry> lEntries = TbMenuEntries(aMenu);
  bool lScripted = false;
  UINT lChoice = TbUi::Backend().TrackPopupMenu(lEntries, POINT{aX, aY}, aOwner, lScripted);
  bool lChoosable = false;
  // The backend's answer counts only if it matches an enabled entry that is neither separator nor
  // heading. Choosing a grayed command 40 therefore becomes 0, as if nothing was picked. This must
  // run before the entries are moved into the prompt.
  for (const TbMenuEntry& lEntry : lEntries) {
    if (!lEntry.mSeparator && !lEntry.mPopup && lEntry.mEnabled && lEntry.mId == lChoice) lChoosable = true;
  }
  if (!lChoosable) lChoice = 0;
  TbPrompt lPrompt;
  lPrompt.mKind = TbPromptKind::Menu;
  lPrompt.mMenu = std::move(lEntries);
  lPrompt.mAnswer = static_cast<int>(lChoice);
  lPrompt.mScripted = lScripted;
  // Recorded even when nothing was chosen, with an answer of 0.
  TbUi::RecordPrompt(std::move(lPrompt));
  // With TPM_RETURNCMD the caller gets the command id and no message is posted; otherwise the
  // result only says whether something was chosen.
  if ((aFlags & TPM_RETURNCMD) != 0) return lChoice;
  if (lChoice != 0 && (aFlags & TPM_NONOTIFY) == 0) PostMessage(aOwner, WM_COMMAND, lChoice, 0);
  return lChoice != 0 ? TRUE : FALSE;
}

// The menu is built on first request and cached in the window, so changes made to it last.
// Reverting destroys the cached copy and returns null; the next request builds a fresh default.
// The returned wrapper belongs to the menu and must not be deleted by the caller.
CMenu* TbSystemMenuOf(TbWindow* aWindow, bool aRevert) {
  if (aRevert && aWindow->mSystemMenu != nullptr) {
    DestroyMenu(aWindow->mSystemMenu);
    aWindow->mSystemMenu = nullptr;
    return nullptr;
  }
  if (aWindow->mSystemMenu == nullptr) {
    aWindow->mSystemMenu = TbCreateMenu(
        {tbmfc::MenuItem("&Move", SC_MOVE), tbmfc::MenuSeparator(), tbmfc::MenuItem("&Close\tAlt+F4", SC_CLOSE)});
  }
  return CMenu::FromHandle(aWindow->mSystemMenu);
}

CMenu::~CMenu() {
  // IsMenu has to come before the wrapper comparison, which reads the menu's memory. The
  // comparison keeps a menu's own wrapper from destroying the menu it merely represents.
  if (m_hMenu != nullptr && IsMenu(m_hMenu) && m_hMenu->mWrapper.get() != this) DestroyMenu();
}

// Creates the wrapper once and returns the same object on later calls. It lives as long as the
// menu, so the pointer must not be kept after the menu is destroyed.
CMenu* CMenu::FromHandle(HMENU aMenu) {
  if (!IsMenu(aMenu)) return nullptr;
  if (!aMenu->mWrapper) {
    aMenu->mWrapper = std::make_unique<CMenu>();
    aMenu->mWrapper->m_hMenu = aMenu;
  }
  return aMenu->mWrapper.get();
}

// Takes over the menu: this object's destructor will destroy it unless Detach is called. Fails if
// a menu is already held.
BOOL CMenu::Attach(HMENU aMenu) {
  if (m_hMenu != nullptr || !IsMenu(aMenu)) return FALSE;
  m_hMenu = aMenu;
  return TRUE;
}

// The caller becomes responsible for destroying the returned menu.
HMENU CMenu::Detach() {
  HMENU lMenu = m_hMenu;
  m_hMenu = nullptr;
  return lMenu;
}

BOOL CMenu::CreateMenu() {
  if (m_hMenu != nullptr) return FALSE;
  m_hMenu = NewMenu();
  return TRUE;
}

BOOL CMenu::CreatePopupMenu() { return CreateMenu(); }

BOOL CMenu::LoadMenu(UINT aId) {
  const TbMenuTemplate* lTemplate = AfxFindMenu(aId);
  if (lTemplate == nullptr || m_hMenu != nullptr) return FALSE;
  m_hMenu = TbCreateMenu(*lTemplate);
  return TRUE;
}

BOOL CMenu::DestroyMenu() {
  // If this object is the menu's own wrapper, freeing the menu deletes it too. The handle is
  // therefore copied and cleared first, and no member is touched after the call.
  HMENU lMenu = m_hMenu;
  m_hMenu = nullptr;
  return ::DestroyMenu(lMenu);
}

CMenu* CMenu::GetSubMenu(int aPosition) const {
  if (!IsMenu(m_hMenu) || aPosition < 0 || static_cast<size_t>(aPosition) >= m_hMenu->mItems.size()) return nullptr;
  return FromHandle(m_hMenu->mItems[static_cast<size_t>(aPosition)].mPopup);
}

int CMenu::GetMenuItemCount() const { return IsMenu(m_hMenu) ? static_cast<int>(m_hMenu->mItems.size()) : -1; }

UINT CMenu::GetMenuItemID(int aPosition) const {
  if (!IsMenu(m_hMenu) || aPosition < 0 || static_cast<size_t>(aPosition) >= m_hMenu->mItems.size()) return 0xFFFFFFFFu;
  const TbMenuItemState& lItem = m_hMenu->mItems[static_cast<size_t>(aPosition)];
  // Pop-up headings and bad positions both give 0xFFFFFFFF, while a separator gives 0.
  if (lItem.mPopup != nullptr) return 0xFFFFFFFFu;
  return (lItem.mFlags & MF_SEPARATOR) != 0 ? 0 : lItem.mId;
}

UINT CMenu::GetMenuState(UINT aItem, UINT aFlags) const {
  TbMenuItemState* lItem = FindItem(m_hMenu, aItem, aFlags);
  return lItem != nullptr ? lItem->mFlags : 0xFFFFFFFFu;
}

int CMenu::GetMenuString(UINT aItem, CString& aText, UINT aFlags) const {
  TbMenuItemState* lItem = FindItem(m_hMenu, aItem, aFlags);
  aText = lItem != nullptr ? lItem->mText.c_str() : "";
  return aText.GetLength();
}

UINT CMenu::EnableMenuItem(UINT aItem, UINT aFlags) {
  TbMenuItemState* lItem = FindItem(m_hMenu, aItem, aFlags);
  if (lItem == nullptr) return 0xFFFFFFFFu;
  UINT lPrevious = lItem->mFlags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so flags with neither of them enable the item. By command
  // this also reaches items inside pop-ups.
  lItem->mFlags = (lItem->mFlags & ~(MF_GRAYED | MF_DISABLED)) | (aFlags & (MF_GRAYED | MF_DISABLED));
  return lPrevious;
}

UINT CMenu::CheckMenuItem(UINT aItem, UINT aFlags) {
  TbMenuItemState* lItem = FindItem(m_hMenu, aItem, aFlags);
  if (lItem == nullptr) return 0xFFFFFFFFu;
  UINT lPrevious = lItem->mFlags & MF_CHECKED;
  lItem->mFlags = (lItem->mFlags & ~MF_CHECKED) | (aFlags & MF_CHECKED);
  return lPrevious;
}

BOOL CMenu::CheckMenuRadioItem(UINT aFirst, UINT aLast, UINT aItem, UINT aFlags) {
  bool lFound = false;
  for (UINT lId = aFirst; lId <= aLast; ++lId) {
    // For the range 10 to 12 with item 11, items 10 and 12 are unchecked and 11 is checked. Ids
    // missing from the menu are passed over; one hit is enough for TRUE.
    if (CheckMenuItem(lId, (aFlags & MF_BYPOSITION) | (lId == aItem ? MF_CHECKED : MF_UNCHECKED)) != 0xFFFFFFFFu) {
      lFound = true;
    }
  }
  return lFound ? TRUE : FALSE;
}

BOOL CMenu::SetDefaultItem(UINT aItem, BOOL aByPosition) {
  if (!IsMenu(m_hMenu)) return FALSE;
  TbMenuItemState* lTarget = FindItem(m_hMenu, aItem, aByPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (lTarget == nullptr) return FALSE;
  // Clearing comes first because the target is often one of these items and would lose its new
  // flag otherwise.
  for (TbMenuItemState& lItem : m_hMenu->mItems) lItem.mFlags &= ~MF_DEFAULT;
  lTarget->mFlags |= MF_DEFAULT;
  return TRUE;
}

BOOL CMenu::AppendMenu(UINT aFlags, UINT_PTR aIdOrPopup, LPCTSTR aText) {
  if (!IsMenu(m_hMenu)) return FALSE;
  m_hMenu->mItems.push_back(MakeItem(aFlags, aIdOrPopup, aText));
  return TRUE;
}

BOOL CMenu::InsertMenu(UINT aPosition, UINT aFlags, UINT_PTR aIdOrPopup, LPCTSTR aText) {
  if (!IsMenu(m_hMenu)) return FALSE;
  HMENU lOwner = m_hMenu;
  size_t lIndex = m_hMenu->mItems.size();
  if ((aFlags & MF_BYPOSITION) != 0) {
    // Positions past the end append, including -1 converted to UINT.
    lIndex = std::min(static_cast<size_t>(aPosition), m_hMenu->mItems.size());
  } else if (TbMenuItemState* lBefore = FindItem(m_hMenu, aPosition, MF_BYCOMMAND, &lOwner)) {
    lIndex = static_cast<size_t>(lBefore - lOwner->mItems.data());
  }
  lOwner->mItems.insert(lOwner->mItems.begin() + static_cast<std::ptrdiff_t>(lIndex), MakeItem(aFlags, aIdOrPopup, aText));
  return TRUE;
}

BOOL CMenu::ModifyMenu(UINT aPosition, UINT aFlags, UINT_PTR aIdOrPopup, LPCTSTR aText) {
  // The item is rebuilt from the arguments, so a check mark or grayed state that is not in aFlags
  // is lost.
  TbMenuItemState* lItem = FindItem(m_hMenu, aPosition, aFlags);
  if (lItem == nullptr) return FALSE;
  *lItem = MakeItem(aFlags, aIdOrPopup, aText);
  return TRUE;
}

BOOL CMenu::RemoveMenu(UINT aPosition, UINT aFlags) {
  HMENU lOwner = nullptr;
  TbMenuItemState* lItem = FindItem(m_hMenu, aPosition, aFlags, &lOwner);
  if (lItem == nullptr) return FALSE;
  // Only the item goes. A pop-up it pointed to stays alive and is no longer freed with this menu,
  // so whoever still holds its handle must destroy it.
  lOwner->mItems.erase(lOwner->mItems.begin() + (lItem - lOwner->mItems.data()));
  return TRUE;
}

BOOL CMenu::DeleteMenu(UINT aPosition, UINT aFlags) {
  HMENU lOwner = nullptr;
  TbMenuItemState* lItem = FindItem(m_hMenu, aPosition, aFlags, &lOwner);
  if (lItem == nullptr) return FALSE;
  // Unlike RemoveMenu, this also destroys the pop-up. It has to happen before the erase, after
  // which lItem no longer points at this item.
  if (lItem->mPopup != nullptr) ::DestroyMenu(lItem->mPopup);
  lOwner->mItems.erase(lOwner->mItems.begin() + (lItem - lOwner->mItems.data()));
  return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT aFlags, int aX, int aY, CWnd* aOwner, const RECT* aRect) {
  // The cast result may carry a command id instead of a plain TRUE when TPM_RETURNCMD is set.
  return static_cast<BOOL>(::TrackPopupMenu(m_hMenu, aFlags, aX, aY, 0, aOwner != nullptr ? aOwner->m_hWnd : nullptr, aRect));
}
