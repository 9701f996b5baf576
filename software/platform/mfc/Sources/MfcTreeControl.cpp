/*
 * Keeps a tree control as linked nodes: mTreeRoot is a hidden node whose children are the
 * top-level items, each parent owns its children, and an HTREEITEM is a plain pointer to a node.
 * An item passed in goes through Contains before it is dereferenced, so a pointer that is not in
 * this tree is refused. GetItemRect and HitTest both flatten the expanded part of the tree into
 * rows and work from that layout. Of the edits, SelectItem alone also notifies the parent window.
 */
#include "MfcControls.h"

#include <algorithm>
#include <cstring>

#include "MfcRuntime.h"

namespace {

// Visible items of a tree in display order, with their depth.
void VisibleNodes(const TbTreeNode& aNode, int aDepth, std::vector<std::pair<TbTreeNode*, int>>& aNodes) {
  for (const auto& lChild : aNode.mChildren) {
    aNodes.emplace_back(lChild.get(), aDepth);
    // Children of a collapsed item are skipped, so an entry's index in aNodes is its row counted
    // from the top of the tree.
    if ((lChild->mState & TVIS_EXPANDED) != 0) VisibleNodes(*lChild, aDepth + 1, aNodes);
  }
}

// Depth-first search by address: aItem is never dereferenced here. aNode itself does not count as
// contained.
bool ContainsNode(const TbTreeNode& aNode, const TbTreeNode* aItem) {
  for (const auto& lChild : aNode.mChildren) {
    if (lChild.get() == aItem || ContainsNode(*lChild, aItem)) return true;
  }
  return false;
}

// Counts descendants at every depth, expanded or not, and leaves out aNode itself, which keeps the
// hidden root out of GetCount.
UINT CountNodes(const TbTreeNode& aNode) {
  UINT lCount = 0;
  for (const auto& lChild : aNode.mChildren) lCount += 1 + CountNodes(*lChild);
  return lCount;
}

}  // namespace

// A true result also guarantees that m_hWnd and mTreeRoot are set, which is why callers go on to
// use them unchecked. Each call may walk the whole tree.
bool CTreeCtrl::Contains(HTREEITEM aItem) const {
  return m_hWnd != nullptr && aItem != nullptr && m_hWnd->mTreeRoot && ContainsNode(*m_hWnd->mTreeRoot, aItem);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR aText, HTREEITEM aParent, HTREEITEM aAfter) {
  return InsertItem(aText, 0, 0, aParent, aAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR aText, int aImage, int aSelectedImage, HTREEITEM aParent, HTREEITEM aAfter) {
  if (m_hWnd == nullptr || !m_hWnd->mTreeRoot) return nullptr;
  TbTreeNode* lParent = aParent == TVI_ROOT || aParent == nullptr ? m_hWnd->mTreeRoot.get() : aParent;
  if (lParent != m_hWnd->mTreeRoot.get() && !Contains(lParent)) return nullptr;
  auto lNode = std::make_unique<TbTreeNode>();
  lNode->mText = aText != nullptr ? aText : "";
  lNode->mImage = aImage;
  lNode->mSelectedImage = aSelectedImage;
  lNode->mParent = lParent;
  auto& lChildren = lParent->mChildren;
  auto lAt = lChildren.end();
  if (aAfter == TVI_FIRST) {
    lAt = lChildren.begin();
  } else if (aAfter == TVI_SORT) {
    // Stops at the first sibling that sorts after the new text, ignoring case, so equal texts keep
    // insertion order: "beta" added to Alpha, Beta, gamma lands before gamma. The siblings must
    // already be sorted for the result to be sorted.
    lAt = std::find_if(lChildren.begin(), lChildren.end(),
                       [&](const auto& aChild) { return strcasecmp(aChild->mText.c_str(), lNode->mText.c_str()) > 0; });
  } else if (aAfter != TVI_LAST) {
    auto lAfter = std::find_if(lChildren.begin(), lChildren.end(), [&](const auto& aChild) { return aChild.get() == aAfter; });
    // An aAfter that is not among the siblings, null included, leaves lAt at the end and the item
    // is appended.
    if (lAfter != lChildren.end()) lAt = lAfter + 1;
  }
  // The address is taken before the move empties lNode; it stays valid as a handle because the
  // vector moves only the owning pointers, not the nodes.
  HTREEITEM lItem = lNode.get();
  lChildren.insert(lAt, std::move(lNode));
  tbmfcrt::Changed(m_hWnd);
  return lItem;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM aItem) {
  if (aItem == TVI_ROOT) return DeleteAllItems();
  if (!Contains(aItem)) return FALSE;
  // The selection is dropped while the subtree still exists, whether it is aItem or lies below it;
  // afterwards mTreeSelection would point to freed memory.
  if (m_hWnd->mTreeSelection == aItem || ContainsNode(*aItem, m_hWnd->mTreeSelection)) m_hWnd->mTreeSelection = nullptr;
  auto& lSiblings = aItem->mParent->mChildren;
  // Erasing the owning pointer frees the item with everything below it, so handles to its
  // descendants become invalid too.
  lSiblings.erase(std::find_if(lSiblings.begin(), lSiblings.end(), [aItem](const auto& aChild) { return aChild.get() == aItem; }));
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
  if (m_hWnd == nullptr || !m_hWnd->mTreeRoot) return FALSE;
  m_hWnd->mTreeRoot->mChildren.clear();
  m_hWnd->mTreeSelection = nullptr;
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

UINT CTreeCtrl::GetCount() const { return m_hWnd != nullptr && m_hWnd->mTreeRoot ? CountNodes(*m_hWnd->mTreeRoot) : 0; }

HTREEITEM CTreeCtrl::GetRootItem() const {
  if (m_hWnd == nullptr || !m_hWnd->mTreeRoot || m_hWnd->mTreeRoot->mChildren.empty()) return nullptr;
  return m_hWnd->mTreeRoot->mChildren.front().get();
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM aItem) const {
  if (aItem == TVI_ROOT || aItem == nullptr) return GetRootItem();
  if (!Contains(aItem) || aItem->mChildren.empty()) return nullptr;
  return aItem->mChildren.front().get();
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM aItem) const {
  if (!Contains(aItem)) return nullptr;
  auto& lSiblings = aItem->mParent->mChildren;
  for (size_t lIndex = 0; lIndex + 1 < lSiblings.size(); ++lIndex) {
    if (lSiblings[lIndex].get() == aItem) return lSiblings[lIndex + 1].get();
  }
  return nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM aItem) const {
  if (!Contains(aItem)) return nullptr;
  auto& lSiblings = aItem->mParent->mChildren;
  for (size_t lIndex = 1; lIndex < lSiblings.size(); ++lIndex) {
    if (lSiblings[lIndex].get() == aItem) return lSiblings[lIndex - 1].get();
  }
  return nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM aItem) const {
  // A top-level item's parent is the hidden root, which must not reach callers as an item.
  if (!Contains(aItem) || aItem->mParent == m_hWnd->mTreeRoot.get()) return nullptr;
  return aItem->mParent;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM aItem, UINT aCode) const {
  switch (aCode) {
    case TVGN_ROOT:
      return GetRootItem();
    case TVGN_NEXT:
      return GetNextSiblingItem(aItem);
    case TVGN_PREVIOUS:
      return GetPrevSiblingItem(aItem);
    case TVGN_PARENT:
      return GetParentItem(aItem);
    case TVGN_CHILD:
      return GetChildItem(aItem);
    case TVGN_CARET:
      return GetSelectedItem();
    default:
      return nullptr;
  }
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM aItem) const { return Contains(aItem) && !aItem->mChildren.empty(); }

HTREEITEM CTreeCtrl::GetSelectedItem() const { return m_hWnd != nullptr ? m_hWnd->mTreeSelection : nullptr; }

BOOL CTreeCtrl::SelectItem(HTREEITEM aItem) {
  if (m_hWnd == nullptr || (aItem != nullptr && !Contains(aItem))) return FALSE;
  HTREEITEM lOld = m_hWnd->mTreeSelection;
  // Selecting the current item again succeeds without a notification, which also stops a handler
  // that reselects it from recursing.
  if (lOld == aItem) return TRUE;
  if (lOld != nullptr) lOld->mState &= ~TVIS_SELECTED;
  m_hWnd->mTreeSelection = aItem;
  if (aItem != nullptr) aItem->mState |= TVIS_SELECTED;
  tbmfcrt::Changed(m_hWnd);
  // The state bits and mTreeSelection are already updated here, so a handler that asks for the
  // selected item gets the new one.
  NMTREEVIEW lNotify{};
  lNotify.hdr.code = TVN_SELCHANGED;
  lNotify.action = TVC_UNKNOWN;
  lNotify.itemOld.hItem = lOld;
  lNotify.itemNew.hItem = aItem;
  lNotify.itemNew.lParam = aItem != nullptr ? static_cast<LPARAM>(aItem->mData) : 0;
  tbmfcrt::NotifyParent(m_hWnd, lNotify.hdr);
  return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM aItem) const { return Contains(aItem) ? CString(aItem->mText.c_str()) : CString(); }

BOOL CTreeCtrl::SetItemText(HTREEITEM aItem, LPCTSTR aText) {
  if (!Contains(aItem)) return FALSE;
  aItem->mText = aText != nullptr ? aText : "";
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM aItem) const { return Contains(aItem) ? aItem->mData : 0; }

BOOL CTreeCtrl::SetItemData(HTREEITEM aItem, DWORD_PTR aData) {
  if (!Contains(aItem)) return FALSE;
  aItem->mData = aData;
  return TRUE;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM aItem, UINT aState, UINT aMask) {
  if (!Contains(aItem)) return FALSE;
  aItem->mState = (aItem->mState & ~aMask) | (aState & aMask);
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM aItem, UINT aMask) const { return Contains(aItem) ? aItem->mState & aMask : 0; }

BOOL CTreeCtrl::GetItemImage(HTREEITEM aItem, int& aImage, int& aSelectedImage) const {
  if (!Contains(aItem)) return FALSE;
  aImage = aItem->mImage;
  aSelectedImage = aItem->mSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM aItem, int aImage, int aSelectedImage) {
  if (!Contains(aItem)) return FALSE;
  aItem->mImage = aImage;
  aItem->mSelectedImage = aSelectedImage;
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM aItem, UINT aCode) {
  if (!Contains(aItem)) return FALSE;
  if (aCode == TVE_EXPAND) aItem->mState |= TVIS_EXPANDED;
  if (aCode == TVE_COLLAPSE) aItem->mState &= ~TVIS_EXPANDED;
  if (aCode == TVE_TOGGLE) aItem->mState ^= TVIS_EXPANDED;
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM aItem) {
  if (!Contains(aItem)) return FALSE;
  // Expands ancestors only: the item's own expanded bit stays as it was, and the walk ends below
  // the hidden root.
  for (TbTreeNode* lParent = aItem->mParent; lParent != nullptr && lParent != m_hWnd->mTreeRoot.get(); lParent = lParent->mParent) {
    lParent->mState |= TVIS_EXPANDED;
  }
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM aItem, LPRECT aRect, BOOL aTextOnly) const {
  if (!Contains(aItem) || aRect == nullptr) return FALSE;
  std::vector<std::pair<TbTreeNode*, int>> lNodes;
  VisibleNodes(*m_hWnd->mTreeRoot, 0, lNodes);
  int lAtRoot = (m_hWnd->mStyle & TVS_LINESATROOT) != 0 ? 1 : 0;
  // An item under a collapsed ancestor has no row, so the loop finds nothing and the result is
  // FALSE.
  for (size_t lRow = 0; lRow < lNodes.size(); ++lRow) {
    if (lNodes[lRow].first != aItem) continue;
    int lTop = static_cast<int>(lRow) * kRowHeight;
    // HitTest uses the same offsets, and the two must change together. A five-byte text gives a
    // label 5 * 6 + 4 = 34 wide.
    int lLabel = (lNodes[lRow].second + lAtRoot) * kIndent + kPicture;
    if (aTextOnly) {
      *aRect = CRect(lLabel, lTop, lLabel + static_cast<int>(aItem->mText.size()) * 6 + 4, lTop + kRowHeight);
    } else {
      *aRect = CRect(0, lTop, m_hWnd->mRect.Width(), lTop + kRowHeight);
    }
    return TRUE;
  }
  return FALSE;
}

HTREEITEM CTreeCtrl::HitTest(CPoint aPoint, UINT* aFlags) const {
  UINT lFlags = TVHT_NOWHERE;
  HTREEITEM lFound = nullptr;
  // Negative coordinates are turned away first, because integer division would round a small
  // negative y to row 0.
  if (m_hWnd != nullptr && m_hWnd->mTreeRoot && aPoint.x >= 0 && aPoint.y >= 0) {
    std::vector<std::pair<TbTreeNode*, int>> lNodes;
    VisibleNodes(*m_hWnd->mTreeRoot, 0, lNodes);
    size_t lRow = static_cast<size_t>(aPoint.y / kRowHeight);
    if (lRow < lNodes.size()) {
      lFound = lNodes[lRow].first;
      int lAtRoot = (m_hWnd->mStyle & TVS_LINESATROOT) != 0 ? 1 : 0;
      // Across a row the zones are indent, picture, label, then the rest; a point right of the
      // label still returns the item, and only the flag tells the zones apart.
      int lPicture = (lNodes[lRow].second + lAtRoot) * kIndent;
      int lLabel = lPicture + kPicture;
      int lEnd = lLabel + static_cast<int>(lFound->mText.size()) * 6 + 4;
      if (aPoint.x < lPicture) {
        lFlags = TVHT_ONITEMINDENT;
      } else if (aPoint.x < lLabel) {
        lFlags = TVHT_ONITEMICON;
      } else if (aPoint.x < lEnd) {
        lFlags = TVHT_ONITEMLABEL;
      } else {
        lFlags = TVHT_ONITEMRIGHT;
      }
    }
  }
  if (aFlags != nullptr) *aFlags = lFlags;
  return lFound;
}

CImageList* CTreeCtrl::SetImageList(CImageList*, int) { return nullptr; }
