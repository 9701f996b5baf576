/*
 * Shows the found devices in a tree while a worker thread searches. The worker runs TbDeviceFinder
 * in three modes; HandOverAnswer queues an answer in TbFinderHandOver, posts a message and blocks
 * until the dialog thread has listed it, so the controls are touched by the dialog thread alone.
 * Clearing the window handle in that shared record, under its lock, releases a blocked worker when
 * the dialog closes. Tree items hold indexes into mFound, so both are emptied together by Refresh.
 * mSearching holds back selection and new searches until the worker reports its end.
 */
#include "TbDeviceFinderDlg.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "LinkDrv.h"
#include "LinkUDP.h"
#include "TbAddressProbe.h"
#include "TbAddressText.h"
#include "TbDiscoveryResources.h"
#include "TbSetIPDialog.h"
#include "Win32Handle.h"
#include "Win32Sync.h"

namespace {

using Entry = TbDeviceFinder::DeviceEntry;

// Messages from the finder thread to the dialog.
constexpr UINT WM_DEVICE_ANSWER = WM_APP + 1;
constexpr UINT WM_SEARCH_DONE = WM_APP + 2;

// The picture numbers are positions in the image list made from IDB_DEVICE_PICTURES and must
// follow the order of its pictures.
constexpr int kPictureDriver = 0;
constexpr int kPictureStack = 1;
constexpr int kPictureFilter = 2;
constexpr int kPictureDevice = 3;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;
// White: pixels of this colour in the pictures are masked out.
constexpr COLORREF kTransparent = 0x00FFFFFF;

const char kNoAddressQuestion[] =
    "You are selecting a connection through the Express Driver\nwithout an assigned IP address!\n\n"
    "This mode is recommended only for direct NIC to Vidlet connections\n\n"
    "If you are connected through a network it is HIGHLY recommended that\n"
    "you assign an IP address here.\n\nAssign an address now?";

// A row gives the rules for a control's left, top, right and bottom. The tree is tied to all four
// edges and stretches both ways; the other controls follow the bottom edge at a fixed height, and
// of these only the status line grows in width.
const std::vector<DialogLayout::Row>& LayoutTable() {
  using L = DialogLayout;
  const L::Rule lLeft{L::OFFSET, 0, L::LEFT};
  const L::Rule lTop{L::OFFSET, 0, L::TOP};
  const L::Rule lRight{L::OFFSET, 0, L::RIGHT};
  const L::Rule lBottom{L::OFFSET, 0, L::BOTTOM};
  const L::Rule lCentre{L::OFFSET, 0, L::HCENTER};
  const L::Rule lWidth{L::KEEP_WIDTH, 0, 0};
  const L::Rule lHeight{L::KEEP_HEIGHT, 0, 0};
  static const std::vector<L::Row> sTable = {
      {IDC_FINDER_TREE, lLeft, lTop, lRight, lBottom},
      {IDC_FINDER_STATUS_LABEL, lLeft, lBottom, lWidth, lHeight},
      {IDC_FINDER_STATUS, {L::OFFSET, IDC_FINDER_STATUS_LABEL, L::LEFT}, lBottom, lRight, lHeight},
      {IDC_FINDER_TIMEOUT_LABEL, lLeft, lBottom, lWidth, lHeight},
      {IDC_FINDER_TIMEOUT, lLeft, lBottom, lWidth, lHeight},
      {IDC_FINDER_HINT_USE, lLeft, lBottom, lWidth, lHeight},
      {IDC_FINDER_HINT_MENU, lLeft, lBottom, lWidth, lHeight},
      {IDC_FINDER_SHOW_HIDDEN, lRight, lBottom, lWidth, lHeight},
      {IDC_FINDER_REFRESH, lCentre, lBottom, lWidth, lHeight},
      {IDOK, lCentre, lBottom, lWidth, lHeight},
      {IDCANCEL, lCentre, lBottom, lWidth, lHeight},
  };
  return sTable;
}

// Hands one answer to the dialog and waits until it is listed; false ends the reading of
// answers on this adapter (the tree refused it, or the dialog has closed).
bool HandOverAnswer(const Entry& aEntry, void* aContext) {
  auto& lHandOver = *static_cast<TbFinderHandOver*>(aContext);
  // Lives on this thread's stack while the queue holds a pointer to it, so it must be out of the
  // queue on every return after the push.
  TbFinderHandOver::Answer lAnswer{&aEntry};
  std::unique_lock<std::mutex> lHold(lHandOver.mLock);
  if (lHandOver.mWindow == nullptr) return false;
  lHandOver.mWaiting.push_back(&lAnswer);
  // Posting under the lock keeps the dialog from clearing mWindow between the test and the post.
  // It also means the last queue element is still this answer if the post fails.
  if (!::PostMessage(lHandOver.mWindow, WM_DEVICE_ANSWER, 0, 0)) {
    lHandOver.mWaiting.pop_back();
    return false;
  }
  // The wait gives up the lock, which OnDeviceAnswer needs to mark the answer done. A cleared
  // window ends the wait as well; otherwise closing the dialog would leave this thread blocked.
  lHandOver.mChanged.wait(lHold, [&] { return lAnswer.mDone || lHandOver.mWindow == nullptr; });
  if (!lAnswer.mDone) {
    std::erase(lHandOver.mWaiting, &lAnswer);
    return false;
  }
  return lAnswer.mListed;
}

}  // namespace

// ---- The tree ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(TreeCtrl, CTreeCtrl)
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void TreeCtrl::OnMouseMove(UINT aFlags, CPoint aPoint) {
  // The point is in the tree's client coordinates, as OnMouseOverTree expects for its hit test.
  if (auto* lDialog = dynamic_cast<TbDeviceFinderDlg*>(GetParent())) lDialog->OnMouseOverTree(aPoint);
  CTreeCtrl::OnMouseMove(aFlags, aPoint);
}

// ---- The finder thread ------------------------------------------------------------------------

DeviceFinderThread::DeviceFinderThread(TbFinderHandOver& aHandOver)
    : TbThread(PRIORITY_NORMAL), mHandOver(aHandOver) {}

// Function uses this object's members, so the thread must be over before they go.
DeviceFinderThread::~DeviceFinderThread() { Join(); }

// Waits without limit. When the dialog closes, it must clear the hand-over window first: a worker
// waiting for an answer to be listed would otherwise never end. Without a handle there is nothing
// to wait for, so repeated calls do no harm.
void DeviceFinderThread::Join() {
  if (mHandle == nullptr) return;
  WaitForSingleObject(mHandle, INFINITE);
  CloseHandle(mHandle);
  mHandle = nullptr;
}

bool DeviceFinderThread::Start(ULONG aTimeout) {
  // The previous run must be over before the fields it reads are changed.
  Join();
  mTimeout = aTimeout;
  // A true left over from the last run would make a failed start look like a success, and the
  // dialog would wait for an end that nobody reports.
  mBodyRan = false;
  // A body that is over within the start's probe counts as a failed start; it has still run
  // and reported its end.
  return StartThread() == TB_RESULT_OK || mBodyRan;
}

// Each mode starts with an emptied list, so duplicates are dropped within a mode but not across
// modes: a device reached by driver and by socket is handed over twice and gets two paths. The
// stop request is looked at between modes; inside Find, a false from HandOverAnswer cuts the
// reading short.
ULONG DeviceFinderThread::Function() {
  mBodyRan = true;
  TbDeviceFinder lFinder;
  TbDeviceFinder::DeviceList lList;
  for (ULONG lMode : {TbDeviceFinder::MODE_DRV, TbDeviceFinder::MODE_UDP, TbDeviceFinder::MODE_FILTER}) {
    if (IsStopping()) break;
    lFinder.Find(lMode, lList, mTimeout, true, HandOverAnswer, &mHandOver);
  }
  std::lock_guard<std::mutex> lHold(mHandOver.mLock);
  // Each HandOverAnswer call has returned by now, so this message cannot overtake an answer that
  // is still to be listed.
  if (mHandOver.mWindow != nullptr) ::PostMessage(mHandOver.mWindow, WM_SEARCH_DONE, 0, 0);
  return 0;
}

// ---- The dialog -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(TbDeviceFinderDlg, CDialog)
  ON_BN_CLICKED(IDC_FINDER_REFRESH, OnRefresh)
  ON_BN_CLICKED(IDC_FINDER_SHOW_HIDDEN, OnShowHidden)
  ON_COMMAND(ID_DEVICE_SELECT, OnSelect)
  ON_COMMAND(ID_DEVICE_HIDE, OnHide)
  ON_COMMAND(ID_DEVICE_UNHIDE, OnUnhide)
  ON_COMMAND(ID_DEVICE_SET_IP, OnSetIP)
  ON_NOTIFY(TVN_SELCHANGED, IDC_FINDER_TREE, OnSelChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_FINDER_TREE, OnDoubleClick)
  ON_NOTIFY(TVN_KEYDOWN, IDC_FINDER_TREE, OnTreeKeyDown)
  ON_WM_CONTEXTMENU()
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_DEVICE_ANSWER, OnDeviceAnswer)
  ON_MESSAGE(WM_SEARCH_DONE, OnSearchDone)
END_MESSAGE_MAP()

TbDeviceFinderDlg::TbDeviceFinderDlg(CWnd* aParent)
    : CDialog(IDD_DEVICE_FINDER, aParent), mTimeout(100), mShowHidden(0), mSelectedPath(nullptr),
      mSelectedDevice(nullptr), mThread(std::make_unique<DeviceFinderThread>(mHandOver)), mAccept(false) {
  // The template is this library's, whichever module the caller has current.
  mModule = TbDiscoveryModule();
}

// The order matters: clearing the window and notifying frees a worker blocked in HandOverAnswer,
// and only then can reset() join it. The thread has to end here because it uses mHandOver, a
// member of this dialog.
TbDeviceFinderDlg::~TbDeviceFinderDlg() {
  {
    std::lock_guard<std::mutex> lHold(mHandOver.mLock);
    mHandOver.mWindow = nullptr;
  }
  mHandOver.mChanged.notify_all();
  mThread->StopThread();
  mThread.reset();
}

void TbDeviceFinderDlg::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_FINDER_SHOW_HIDDEN, mShowHiddenBox);
  DDX_Control(aExchange, IDC_FINDER_STATUS, mStatusLine);
  DDX_Control(aExchange, IDC_FINDER_TREE, mTree);
  DDX_Text(aExchange, IDC_FINDER_TIMEOUT, mTimeout);
  // Has to follow its DDX_Text directly, as MFC reports a failed check on the control exchanged
  // last. The value ends up in Sleep, so the range is 0 to 60000 milliseconds.
  DDV_MinMaxULong(aExchange, mTimeout, 0, 60000);
  DDX_Check(aExchange, IDC_FINDER_SHOW_HIDDEN, mShowHidden);
}

// The base call comes first because it attaches mTree and the other control members through
// DoDataExchange.
BOOL TbDeviceFinderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  mTree.ModifyStyle(0, TVS_TRACKSELECT | TVS_INFOTIP | TVS_FULLROWSELECT);
  if (!mTitle.empty()) SetWindowText(mTitle.c_str_ascii());
  HICON lIcon = AfxLoadIcon(IDI_DEVICE_FINDER);
  SetIcon(lIcon, FALSE);
  SetIcon(lIcon, TRUE);
  mLayout.Init(*this, LayoutTable());
  EnableUse(false);
  mImages.Create(IDB_DEVICE_PICTURES, 16, 1, kTransparent);
  mImages.Replace(kPictureDriver, lIcon);
  mTree.SetImageList(&mImages, TVSIL_NORMAL);
  {
    std::lock_guard<std::mutex> lHold(mHandOver.mLock);
    // Must be set before Refresh starts the worker, since HandOverAnswer refuses answers while
    // there is no window.
    mHandOver.mWindow = m_hWnd;
  }
  CreateSizeGrip();
  Refresh();
  mTree.SetFocus();
  // FALSE tells the system that the focus has already been set.
  return FALSE;
}

void TbDeviceFinderDlg::OnDestroy() {
  {
    // Done while the window still exists, so the worker cannot post to a handle that is gone. The
    // thread is not joined here; the destructor does that.
    std::lock_guard<std::mutex> lHold(mHandOver.mLock);
    mHandOver.mWindow = nullptr;
  }
  // A search still running stops reading answers; nothing it found is listed any more.
  mHandOver.mChanged.notify_all();
  mThread->StopThread();
  CDialog::OnDestroy();
}

// A missing string gives an empty text rather than an error.
std::string TbDeviceFinderDlg::LoadText(UINT aId) const {
  const std::string* lText = AfxFindString(aId, TbDiscoveryModule());
  return lText != nullptr ? *lText : std::string();
}

void TbDeviceFinderDlg::EnableUse(bool aEnable) {
  for (int lId : std::initializer_list<int>{IDOK, IDC_FINDER_HINT_USE, IDC_FINDER_HINT_MENU}) {
    if (CWnd* lControl = GetDlgItem(lId)) lControl->EnableWindow(aEnable);
  }
}

// Cancel is among these controls, so its button stays disabled until the search ends.
void TbDeviceFinderDlg::EnableSearchControls(bool aEnable) {
  for (int lId : std::initializer_list<int>{IDCANCEL, IDC_FINDER_REFRESH, IDC_FINDER_TIMEOUT, IDC_FINDER_SHOW_HIDDEN}) {
    if (CWnd* lControl = GetDlgItem(lId)) lControl->EnableWindow(aEnable);
  }
}

void TbDeviceFinderDlg::OnRefresh() { Refresh(); }

void TbDeviceFinderDlg::Refresh() {
  if (mSearching) return;
  mStatusLine.SetWindowText("");
  // A timeout that fails its check stops here, with the tree and the found records still intact.
  if (!UpdateData(TRUE)) return;
  // What the search starts from is done here, on this thread; the worker only searches.
  EnableUse(false);
  EnableSearchControls(false);
  // Has to be read before mSelectedPath is cleared below.
  mReselect = mSelectedPath != nullptr;
  mSearching = true;
  // Emptied before the tree: if deleting items changes the selection, OnSelChanged finds no record
  // and leaves mSelection alone, which OnSearchDone needs to select the same path again.
  mFound.clear();
  mTree.DeleteAllItems();
  mSelectedPath = nullptr;
  mSelectedDevice = nullptr;
  // With no worker running, nobody will post the end of the search, so it is reported here to
  // enable the controls again.
  if (!mThread->Start(mTimeout)) OnSearchDone(0, 0);
}

// The lock is not held while listing, which can open a message box. The answer stays at the front
// of the queue meanwhile, as the one worker waits for it before queueing another.
LRESULT TbDeviceFinderDlg::OnDeviceAnswer(WPARAM, LPARAM) {
  TbFinderHandOver::Answer* lAnswer = nullptr;
  {
    std::lock_guard<std::mutex> lHold(mHandOver.mLock);
    if (mHandOver.mWaiting.empty()) return 0;
    lAnswer = mHandOver.mWaiting.front();
  }
  // The finder thread waits meanwhile, so its record stays valid.
  const bool lListed = ListAnswer(*lAnswer->mEntry);
  {
    std::lock_guard<std::mutex> lHold(mHandOver.mLock);
    lAnswer->mListed = lListed;
    lAnswer->mDone = true;
    mHandOver.mWaiting.pop_front();
  }
  mHandOver.mChanged.notify_all();
  return 0;
}

std::string TbDeviceFinderDlg::FormatTemplate(const std::string& aTemplate, const std::vector<std::string>& aValues) {
  std::string lText;
  for (size_t lAt = 0; lAt < aTemplate.size(); ++lAt) {
    const char lCharacter = aTemplate[lAt];
    if (lCharacter == '%' && lAt + 1 < aTemplate.size() && aTemplate[lAt + 1] >= '1' && aTemplate[lAt + 1] <= '9') {
      const size_t lIndex = static_cast<size_t>(aTemplate[lAt + 1] - '1');
      if (lIndex < aValues.size()) lText += aValues[lIndex];
      ++lAt;
    } else {
      lText += lCharacter;
    }
  }
  return lText;
}

// False means that the tree refused an item, which makes the worker stop reading on that adapter.
// A hidden device returns true, so the search goes on past it.
bool TbDeviceFinderDlg::ListAnswer(const Entry& aEntry) {
  // Adds an unknown MAC as not hidden and leaves the flag of a known one unchanged.
  auto [lHidden, lAdded] = mHidden.try_emplace(aEntry.mAddressMAC.c_str_ascii(), false);
  if (lHidden->second && mShowHidden == 0) return true;
  mFound.push_back(aEntry);
  // Items store an index because a pointer would dangle once mFound grows and moves its records.
  const DWORD_PTR lIndex = mFound.size() - 1;

  const std::string lName = aEntry.mName.c_str_ascii();
  const std::string lMAC = aEntry.mAddressMAC.c_str_ascii();
  const std::string lIP = aEntry.mAddressIP.c_str_ascii();
  std::string lRootLabel;
  if (!lIP.empty()) {
    lRootLabel = lName.empty() ? FormatTemplate(LoadText(IDS_ROOT_MAC_IP), {lMAC, lIP})
                               : FormatTemplate(LoadText(IDS_ROOT_NAME_IP), {lName, lIP});
  } else {
    lRootLabel = lName.empty() ? FormatTemplate(LoadText(IDS_ROOT_MAC), {lMAC})
                               : FormatTemplate(LoadText(IDS_ROOT_NAME), {lName});
  }
  UINT lPathText = IDS_PATH_STACK;
  int lPicture = kPictureStack;
  if (aEntry.mAccessMode == TbDeviceFinder::MODE_DRV) {
    lPathText = IDS_PATH_DRIVER;
    lPicture = kPictureDriver;
  } else if (aEntry.mAccessMode == TbDeviceFinder::MODE_FILTER) {
    lPathText = IDS_PATH_FILTER;
    lPicture = kPictureFilter;
  }
  const std::string lPathLabel = FormatTemplate(LoadText(lPathText), {aEntry.mAdapterID.GetIdentifier().c_str_ascii()});

  // Devices are matched by label text, so the same name and IP found in another mode becomes a
  // further path under the existing root.
  HTREEITEM lRoot = nullptr;
  for (HTREEITEM lItem = mTree.GetRootItem(); lItem != nullptr; lItem = mTree.GetNextSiblingItem(lItem)) {
    if (std::string(mTree.GetItemText(lItem)) == lRootLabel) {
      lRoot = lItem;
      break;
    }
  }
  if (lRoot == nullptr) {
    lRoot = mTree.InsertItem(lRootLabel.c_str(), kPictureDevice, kPictureDevice);
    if (lRoot != nullptr) {
      // The root carries the record of its first path, which the status line shows when the mouse
      // is over the device.
      mTree.SetItemData(lRoot, lIndex);
      mTree.SetItemState(lRoot, TVIS_BOLD, TVIS_BOLD);
    }
  }
  HTREEITEM lPath = lRoot != nullptr ? mTree.InsertItem(lPathLabel.c_str(), lPicture, lPicture, lRoot) : nullptr;
  if (lPath == nullptr) {
    AfxMessageBox(LoadText(IDS_CANNOT_INSERT).c_str());
    return false;
  }
  mTree.SetItemData(lPath, lIndex);
  mTree.Expand(lRoot, TVE_EXPAND);
  return true;
}

LRESULT TbDeviceFinderDlg::OnSearchDone(WPARAM, LPARAM) {
  // A second report for the same search changes nothing.
  if (!mSearching) return 0;
  // Cleared before SelectItem, because the selection change runs OnSelChanged, which enables OK
  // only when no search is running.
  mSearching = false;
  HTREEITEM lSelect = nullptr;
  // If the path selected earlier was not found again, nothing is selected; the first record is the
  // choice only when no path had been selected.
  if (mReselect) {
    lSelect = FindPath(mSelection);
  } else if (!mFound.empty()) {
    lSelect = FindPath(mFound.front());
  }
  if (lSelect != nullptr) mTree.SelectItem(lSelect);
  EnableUse(mSelectedPath != nullptr);
  EnableSearchControls(true);
  mTree.SetFocus();
  return 0;
}

HTREEITEM TbDeviceFinderDlg::FindPath(const Entry& aRecord) const {
  for (HTREEITEM lRoot = mTree.GetRootItem(); lRoot != nullptr; lRoot = mTree.GetNextSiblingItem(lRoot)) {
    for (HTREEITEM lPath = mTree.GetChildItem(lRoot); lPath != nullptr; lPath = mTree.GetNextSiblingItem(lPath)) {
      const Entry* lRecord = RecordOf(lPath);
      if (lRecord != nullptr && *lRecord == aRecord) return lPath;
    }
  }
  return nullptr;
}

// The pointer is good until mFound next changes, so callers that keep the record copy it. An index
// past the end gives null.
const Entry* TbDeviceFinderDlg::RecordOf(HTREEITEM aItem) const {
  if (aItem == nullptr) return nullptr;
  const DWORD_PTR lIndex = mTree.GetItemData(aItem);
  return lIndex < mFound.size() ? &mFound[lIndex] : nullptr;
}

void TbDeviceFinderDlg::OnSelChanged(NMHDR* aHeader, LRESULT* aResult) {
  HTREEITEM lItem = reinterpret_cast<NMTREEVIEW*>(aHeader)->itemNew.hItem;
  mSelectedPath = nullptr;
  mSelectedDevice = nullptr;
  // Paths have a parent and devices do not, so at most one of the two members is set. Selecting a
  // device leaves mSelection at the last path.
  if (lItem != nullptr && mTree.GetParentItem(lItem) != nullptr) {
    mSelectedPath = lItem;
    if (const Entry* lRecord = RecordOf(lItem)) mSelection = *lRecord;
  } else {
    mSelectedDevice = lItem;
  }
  EnableUse(!mSearching && mSelectedPath != nullptr);
  *aResult = 0;
}

// A selected device stands for its first path.
HTREEITEM TbDeviceFinderDlg::ItemToActOn() const {
  if (mSelectedPath != nullptr) return mSelectedPath;
  return mSelectedDevice != nullptr ? mTree.GetChildItem(mSelectedDevice) : nullptr;
}

void TbDeviceFinderDlg::OnDoubleClick(NMHDR*, LRESULT* aResult) {
  OnSelect();
  *aResult = 0;
}

// A record with an address closes the dialog at once. Without one, only the driver mode may be
// used as it is, after a question; the other modes lead to the address dialog.
void TbDeviceFinderDlg::OnSelect() {
  const Entry* lRecord = mSearching ? nullptr : RecordOf(ItemToActOn());
  if (lRecord == nullptr) return;
  mSelection = *lRecord;
  if (!lRecord->mAddressIP.empty()) {
    EndDialog(IDOK);
  } else if (lRecord->mAccessMode != TbDeviceFinder::MODE_DRV) {
    OnSetIP();
  } else if (AfxMessageBox(kNoAddressQuestion, MB_YESNO | MB_ICONWARNING) == IDYES) {
    OnSetIP();
  } else {
    // Keeps OnOK from asking the same question again.
    mAccept = true;
    OnOK();
  }
}

void TbDeviceFinderDlg::OnOK() {
  const Entry* lRecord = mSearching ? nullptr : RecordOf(ItemToActOn());
  if (lRecord == nullptr) return;
  mSelection = *lRecord;
  if (lRecord->mAddressIP.empty()) {
    if (lRecord->mAccessMode != TbDeviceFinder::MODE_DRV) {
      // Posted, so the address dialog opens after this handler has returned.
      PostMessage(WM_COMMAND, ID_DEVICE_SET_IP, 0);
      return;
    }
    if (!mAccept) {
      if (AfxMessageBox(kNoAddressQuestion, MB_YESNO | MB_ICONWARNING) == IDYES) {
        PostMessage(WM_COMMAND, ID_DEVICE_SET_IP, 0);
        return;
      }
    }
  }
  // Closes without CDialog::OnOK, which would run UpdateData first and could refuse to close over
  // a bad timeout.
  EndDialog(IDOK);
}

void TbDeviceFinderDlg::OnSetIP() {
  HTREEITEM lItem = mSearching ? nullptr : ItemToActOn();
  const Entry* lFound = RecordOf(lItem);
  if (lFound == nullptr) return;
  // A copy, because messages are handled while the modal dialog is open and a pointer into mFound
  // would not survive a change to that list.
  const Entry lRecord = *lFound;
  TbSetIPDialog lDialog(nullptr);
  lDialog.mAccessMode = lRecord.mAccessMode;
  lDialog.mAdapter = lRecord.mAdapterID;
  lDialog.mMAC = lRecord.mAddressMAC.c_str_ascii();
  lDialog.mIP = lRecord.mAddressIP;
  if (lRecord.mAddressIP.empty()) {
    ULONG lAddress = 0;
    ULONG lMask = 0;
    bool lHave = lRecord.mAccessMode == TbDeviceFinder::MODE_DRV
                     ? LinkDrv::GetAdapterAddress(lRecord.mAdapterID, false, lAddress, lMask)
                     : LinkUDP::GetAdapterAddress(lRecord.mAdapterID, lAddress);
    // The network to propose from when the adapter has no address: 192.168.1.x.
    UCHAR lNetwork[4] = {192, 168, 1, 0};
    if (lHave) std::memcpy(lNetwork, &lAddress, 4);
    // The usual gateway address: proposed only when nothing answers there.
    lDialog.mIP = TbProposeUnusedAddress(lRecord.mAdapterID, lNetwork, 254);
  }
  if (lDialog.DoModal() != IDOK) return;
  // Prepares the reselection: a non-null mSelectedPath makes Refresh set mReselect, and
  // OnSearchDone then looks for this record with its new address.
  mSelection = lRecord;
  mSelection.mAddressIP = lDialog.mIP;
  mSelectedPath = lItem;
  Refresh();
}

// Works on a selected device, not on a path. The flag is kept by MAC address, so it covers all
// paths to that device and outlasts the rebuilt tree.
void TbDeviceFinderDlg::MarkHidden(bool aHidden) {
  const Entry* lFirst = mSelectedDevice != nullptr ? RecordOf(mTree.GetChildItem(mSelectedDevice)) : nullptr;
  if (lFirst == nullptr || mSearching) return;
  mHidden[lFirst->mAddressMAC.c_str_ascii()] = aHidden;
  Refresh();
}

void TbDeviceFinderDlg::OnShowHidden() {
  mShowHidden = mShowHiddenBox.GetCheck();
  // Answers of hidden devices are dropped before they reach mFound, so showing them takes a new
  // search.
  Refresh();
}

void TbDeviceFinderDlg::OnTreeKeyDown(NMHDR* aHeader, LRESULT* aResult) {
  if (reinterpret_cast<NMTVKEYDOWN*>(aHeader)->wVKey == VK_F5) Refresh();
  *aResult = 0;
}

void TbDeviceFinderDlg::OnContextMenu(CWnd* aWindow, CPoint aPoint) {
  if (aWindow == nullptr || aWindow->m_hWnd != mTree.m_hWnd) return;
  // The system passes -1, -1 when the menu is opened from the keyboard; it is then placed at the
  // selected label.
  const bool lFromKeyboard = aPoint.x == -1 && aPoint.y == -1;
  if (!lFromKeyboard) {
    CPoint lClient = aPoint;
    mTree.ScreenToClient(&lClient);
    UINT lFlags = 0;
    HTREEITEM lHit = mTree.HitTest(lClient, &lFlags);
    // Selects the item under the mouse first, so the menu acts on what was clicked.
    if (lHit != nullptr && (lFlags & TVHT_ONITEM) != 0) mTree.SelectItem(lHit);
  }
  int lSubMenu = -1;
  int lDefault = 0;
  if (mSelectedPath != nullptr) {
    lSubMenu = 0;
  } else if (const Entry* lFirst = mSelectedDevice != nullptr ? RecordOf(mTree.GetChildItem(mSelectedDevice)) : nullptr) {
    auto lHidden = mHidden.find(lFirst->mAddressMAC.c_str_ascii());
    // Submenu 0 is for a path, 1 for a visible device and 2 for a hidden one.
    lSubMenu = lHidden != mHidden.end() && lHidden->second ? 2 : 1;
    lDefault = 2;
  }
  if (lSubMenu < 0) return;
  if (lFromKeyboard) {
    CRect lLabel;
    mTree.GetItemRect(mSelectedPath != nullptr ? mSelectedPath : mSelectedDevice, &lLabel, TRUE);
    aPoint = lLabel.TopLeft();
    mTree.ClientToScreen(&aPoint);
  }
  CMenu lMenu;
  {
    // Switches to this library's resources for the load; the block's end switches back.
    AFX_MANAGE_STATE(TbDiscoveryModule());
    if (!lMenu.LoadMenu(IDR_DEVICE_MENU)) return;
  }
  CMenu* lPopup = lMenu.GetSubMenu(lSubMenu);
  if (lPopup == nullptr) return;
  // TRUE makes the number a position in the submenu, not a command ID.
  lPopup->SetDefaultItem(static_cast<UINT>(lDefault), TRUE);
  SetForegroundWindow();
  lPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, aPoint.x, aPoint.y, this);
}

void TbDeviceFinderDlg::OnMouseOverTree(CPoint aPoint) {
  UINT lFlags = 0;
  HTREEITEM lItem = mTree.HitTest(aPoint, &lFlags);
  const Entry* lRecord = lItem != nullptr && (lFlags & TVHT_ONITEM) != 0 ? RecordOf(lItem) : nullptr;
  mStatusLine.SetWindowText(lRecord != nullptr ? DetailsOf(*lRecord).c_str() : "");
}

std::string TbDeviceFinderDlg::DetailsOf(const Entry& aEntry) {
  // Vendor 16 is shown, vendor 15 is left out.
  const bool lVendor = aEntry.mVendorID > 15;
  // Large enough: about 40 fixed characters and six numbers of at most ten digits each. The minor
  // version has two digits, so 2 and 5 read "Version 2.05".
  char lText[256];
  const int lLength =
      lVendor ? std::snprintf(lText, sizeof(lText), "Version %u.%02u, Device %u, Module %u.%u, Vendor %u, ",
                              aEntry.mSoftVerMaj, aEntry.mSoftVerMin, aEntry.mDeviceID, aEntry.mModuleID,
                              aEntry.mSubID, aEntry.mVendorID)
              : std::snprintf(lText, sizeof(lText), "Version %u.%02u, Device %u, Module %u.%u, ", aEntry.mSoftVerMaj,
                              aEntry.mSoftVerMin, aEntry.mDeviceID, aEntry.mModuleID, aEntry.mSubID);
  std::string lDetails(lText, static_cast<size_t>(lLength));
  switch (aEntry.mTransmissionMode) {
    case 1: return lDetails + "Multicasting " + aEntry.mMulticastAddress.c_str_ascii();
    case 2: return lDetails + "Multi-Unicast mode";
    case 3: return lDetails + "Round-Robin mode";
    case 4: return lDetails + "Trigger Queue mode";
    // Values outside 1 to 4 are shown as unicast too.
    default: return lDetails + "Unicast mode";
  }
}

void TbDeviceFinderDlg::OnSize(UINT aType, int aWidth, int aHeight) {
  CDialog::OnSize(aType, aWidth, aHeight);
  mLayout.Apply(*this);
  UpdateSizeGrip();
}

void TbDeviceFinderDlg::OnGetMinMaxInfo(MINMAXINFO* aInfo) {
  CDialog::OnGetMinMaxInfo(aInfo);
  // These limits apply to the whole window, frame and caption included.
  aInfo->ptMinTrackSize.x = kMinimumWidth;
  aInfo->ptMinTrackSize.y = kMinimumHeight;
}
