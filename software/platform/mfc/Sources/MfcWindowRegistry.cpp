// Window bookkeeping: creation and destruction of window models, the set of live windows,
// notifications to parents and the message being handled.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "MfcMenu.h"
#include "MfcRuntime.h"

namespace {

std::mutex gLiveLock;
// Live windows and the thread each belongs to.
std::unordered_map<const TbWindow*, std::thread::id> gLive;
// Top-level windows, owned by the runtime until destroyed.
std::vector<std::unique_ptr<TbWindow>> gTopLevel;
thread_local const tbmfcrt::CurrentMessage* tCurrent = nullptr;

void Unregister(const TbWindow* aWindow) {
  std::lock_guard<std::mutex> lHold(gLiveLock);
  gLive.erase(aWindow);
}

// Detaches the object of a window whose model is about to go; runs its PostNcDestroy.
void Detach(TbWindow& aWindow) {
  CWnd* lPermanent = aWindow.mPermanent;
  aWindow.mPermanent = nullptr;
  if (aWindow.mTemporary) aWindow.mTemporary->m_hWnd = nullptr;
  if (lPermanent != nullptr) {
    lPermanent->m_hWnd = nullptr;
    lPermanent->PostNcDestroy();
  }
}

void SendDestroy(TbWindow& aWindow) {
  aWindow.mDestroying = true;
  SendMessage(&aWindow, WM_DESTROY, 0, 0);
  // Children in order; a handler may destroy siblings, so walk by index over what is left.
  for (size_t lIndex = 0; lIndex < aWindow.mChildren.size(); ++lIndex) {
    TbWindow* lChild = aWindow.mChildren[lIndex].get();
    if (!lChild->mDestroying) SendDestroy(*lChild);
  }
}

void ReleaseTree(TbWindow& aWindow) {
  for (auto& lChild : aWindow.mChildren) ReleaseTree(*lChild);
  tbmfcrt::KillTimersOf(&aWindow);
  tbmfcrt::ForgetFocus(&aWindow);
  if (aWindow.mSystemMenu != nullptr) DestroyMenu(aWindow.mSystemMenu);
  aWindow.mSystemMenu = nullptr;
  // Gone first, then its messages answered: a sender on another thread either queued before
  // (and is answered here) or finds the window gone (SendToOtherThread), never in between.
  Unregister(&aWindow);
  tbmfcrt::DropPostedMessagesOf(&aWindow);
  Detach(aWindow);
}

}  // namespace

TbWindow* TbWindow::FindDescendant(int aId) {
  // As GetDlgItem: the window's own children only.
  int lId = aId & 0xFFFF;
  for (auto& lChild : mChildren) {
    if ((lChild->mId & 0xFFFF) == lId) return lChild.get();
  }
  return nullptr;
}

bool TbWindow::IsReachable() const {
  for (const TbWindow* lWindow = this; lWindow != nullptr; lWindow = lWindow->mParent) {
    if (!lWindow->IsVisible() || !lWindow->IsEnabled()) return false;
  }
  return true;
}

CRect TbDialogUnitsToPixels(const CRect& aDialogUnits) {
  // Dialog units follow the dialog font, so hand-placed controls grow with it.
  const CSize lUnits = TbUi::Backend().GetFontUnits();
  return CRect(aDialogUnits.left * lUnits.cx / 4, aDialogUnits.top * lUnits.cy / 8, aDialogUnits.right * lUnits.cx / 4,
               aDialogUnits.bottom * lUnits.cy / 8);
}

namespace tbmfcrt {

TbWindow* CreateWindowState(TbWindowKind aKind, TbWindow* aParent, TbWindow* aOwner, int aId,
                            std::string aText, DWORD aStyle, DWORD aExStyle, CRect aRect) {
  auto lWindow = std::make_unique<TbWindow>();
  lWindow->mKind = aKind;
  lWindow->mId = aId & 0xFFFF;
  lWindow->mText = std::move(aText);
  lWindow->mStyle = aStyle;
  lWindow->mExStyle = aExStyle;
  lWindow->mRect = aRect;
  lWindow->mParent = aParent;
  lWindow->mOwner = aOwner;
  lWindow->mThread = std::this_thread::get_id();
  switch (aKind) {
    case TbWindowKind::Spin:
      // An up-down control starts with the range 100 (lower) to 0 (upper).
      lWindow->mRangeMin = 100;
      lWindow->mRangeMax = 0;
      break;
    case TbWindowKind::TreeView:
      lWindow->mTreeRoot = std::make_unique<TbTreeNode>();
      break;
    default:
      break;
  }
  TbWindow* lResult = lWindow.get();
  {
    std::lock_guard<std::mutex> lHold(gLiveLock);
    gLive.emplace(lResult, lResult->mThread);
  }
  if (aKind == TbWindowKind::Desktop) {
    lWindow.release();  // lives as long as the process
  } else if (aParent != nullptr) {
    aParent->mChildren.push_back(std::move(lWindow));
  } else {
    gTopLevel.push_back(std::move(lWindow));
  }
  return lResult;
}

void DestroyWindowTree(TbWindow* aWindow) {
  if (!IsWindow(aWindow) || aWindow->mDestroying) return;
  SendDestroy(*aWindow);
  if (!IsWindow(aWindow)) return;
  TbUi::Backend().WindowDestroyed(aWindow);
  ReleaseTree(*aWindow);
  // Windows this one owned go with it.
  std::vector<TbWindow*> lOwned;
  for (auto& lTop : gTopLevel) {
    if (lTop->mOwner == aWindow) lOwned.push_back(lTop.get());
  }
  for (TbWindow* lWindow : lOwned) lWindow->mOwner = nullptr;
  if (aWindow->mParent != nullptr) {
    auto& lSiblings = aWindow->mParent->mChildren;
    auto lAt = std::find_if(lSiblings.begin(), lSiblings.end(), [aWindow](auto& aChild) { return aChild.get() == aWindow; });
    if (lAt != lSiblings.end()) {
      std::unique_ptr<TbWindow> lGone = std::move(*lAt);
      lSiblings.erase(lAt);
      Changed(lGone->mParent);
    }
  } else {
    auto lAt = std::find_if(gTopLevel.begin(), gTopLevel.end(), [aWindow](auto& aTop) { return aTop.get() == aWindow; });
    if (lAt != gTopLevel.end()) {
      std::unique_ptr<TbWindow> lGone = std::move(*lAt);
      gTopLevel.erase(lAt);
    }
  }
}

void DestroyAllWindows() {
  while (!gTopLevel.empty()) {
    TbWindow* lLast = gTopLevel.back().get();
    DestroyWindowTree(lLast);
    if (!gTopLevel.empty() && gTopLevel.back().get() == lLast) gTopLevel.pop_back();
  }
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> lWindows;
  for (auto& lTop : gTopLevel) lWindows.push_back(lTop.get());
  return lWindows;
}

void Changed(TbWindow* aWindow) {
  if (aWindow != nullptr) TbUi::Backend().WindowChanged(aWindow);
}

void RowsChanged(TbWindow* aWindow, TbRowChange aChange, int aRow) {
  if (aWindow == nullptr) return;
  aWindow->mRowChange = aChange;
  aWindow->mRowChanged = aRow;
  TbUi::Backend().WindowChanged(aWindow);
  aWindow->mRowChange = TbRowChange::Any;
  aWindow->mRowChanged = -1;
}

LRESULT NotifyParent(TbWindow* aControl, UINT aCode) {
  if (aControl == nullptr || aControl->mParent == nullptr) return 0;
  return SendMessage(aControl->mParent, WM_COMMAND,
                     MAKEWPARAM(static_cast<WORD>(aControl->mId), static_cast<WORD>(aCode)),
                     reinterpret_cast<LPARAM>(aControl));
}

LRESULT NotifyParent(TbWindow* aControl, NMHDR& aHeader) {
  if (aControl == nullptr || aControl->mParent == nullptr) return 0;
  aHeader.hwndFrom = aControl;
  aHeader.idFrom = static_cast<UINT_PTR>(aControl->mId);
  return SendMessage(aControl->mParent, WM_NOTIFY, static_cast<WPARAM>(aControl->mId),
                     reinterpret_cast<LPARAM>(&aHeader));
}

const CurrentMessage* GetCurrentMessage() { return tCurrent; }

CurrentMessageScope::CurrentMessageScope(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    : mMessage{aWindow, aMessage, aWParam, aLParam}, mPrevious(tCurrent) {
  tCurrent = &mMessage;
}

CurrentMessageScope::~CurrentMessageScope() { tCurrent = mPrevious; }

}  // namespace tbmfcrt

bool tbmfcrt::IsOtherThreadsWindow(HWND aWindow) {
  std::lock_guard<std::mutex> lHold(gLiveLock);
  auto lAt = gLive.find(aWindow);
  return lAt != gLive.end() && lAt->second != std::this_thread::get_id();
}

BOOL IsWindow(HWND aWindow) {
  if (aWindow == nullptr) return FALSE;
  std::lock_guard<std::mutex> lHold(gLiveLock);
  return gLive.count(aWindow) != 0 ? TRUE : FALSE;
}

HWND GetDesktopWindow() {
  static HWND sDesktop = [] {
    TbWindow* lDesktop = tbmfcrt::CreateWindowState(TbWindowKind::Desktop, nullptr, nullptr, 0, {},
                                                    WS_VISIBLE, 0, CRect());
    return lDesktop;
  }();
  // The primary screen as it is now, less what the system keeps (panels, task bar): a window
  // centred on the desktop is centred where a user can see it.
  sDesktop->mRect = TbUi::Backend().GetWorkArea(0);
  return sDesktop;
}
