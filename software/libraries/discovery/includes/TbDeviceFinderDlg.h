// The device finder dialog: searches the three access modes in a worker thread, shows one tree
// root per device and one child per path (access mode and host adapter), lets the user hide
// devices, give a device an IP address and search again, and on OK holds the chosen path's
// record. TbDeviceFinder::SelectDevice shows it in whatever program calls it.
//
// Everything the dialog keeps (the found list, the hidden devices, the tree, the controls)
// belongs to the user-interface thread. The finder thread hands each answer to that thread
// and waits for it to be listed, so the search's callback still learns whether the device
// could be shown, and the interface never reads a list that another thread is appending to.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DialogLayout.h"
#include "Mfc.h"
#include "TbDeviceFinder.h"
#include "TbString.h"
#include "TbThread.h"

class TbDeviceFinderDlg;

// The device tree: passes the mouse position to the finder dialog for its status line.
class TreeCtrl : public CTreeCtrl {
 protected:
  void OnMouseMove(UINT aFlags, CPoint aPoint);
  DECLARE_MESSAGE_MAP()
};

// Where the finder thread meets the user-interface thread: answers wait here, one at a time,
// until the dialog has listed them or has closed.
struct TbFinderHandOver {
  struct Answer {
    const TbDeviceFinder::DeviceEntry* mEntry;
    bool mDone = false;
    bool mListed = true;
  };
  std::mutex mLock;
  std::condition_variable mChanged;
  HWND mWindow = nullptr;   // null once the dialog has closed
  std::deque<Answer*> mWaiting;
};

// The search worker: three searches with a finder and a list of its own.
class DeviceFinderThread : public TbThread {
 public:
  DeviceFinderThread(TbFinderHandOver& aHandOver);
  // Waits until the body has returned.
  ~DeviceFinderThread() override;
  // Starts a search with aTimeout ms per search call, after the previous body has returned.
  // False when no body runs (the system refused the thread).
  bool Start(ULONG aTimeout);
  ULONG Function() override;

 private:
  void Join();
  TbFinderHandOver& mHandOver;
  ULONG mTimeout = 100;
  std::atomic<bool> mBodyRan{false};
};

class TbDeviceFinderDlg : public CDialog, public CResizableGrip {
 public:
  explicit TbDeviceFinderDlg(CWnd* aParent = nullptr);
  ~TbDeviceFinderDlg() override;

  // Replaces the template's caption when not empty.
  void SetTitle(const char* aTitle) { mTitle = aTitle != nullptr ? aTitle : ""; }
  const TbDeviceFinder::DeviceEntry& GetSelection() const { return mSelection; }
  // From the start of a search until its results are shown (user-interface thread).
  bool IsSearching() const { return mSearching; }
  // The records of the current search, in the order found (user-interface thread).
  const std::vector<TbDeviceFinder::DeviceEntry>& GetFound() const { return mFound; }

  // Status line text of a record.
  static std::string DetailsOf(const TbDeviceFinder::DeviceEntry& aEntry);
  // Inserts the values into a template's numbered placeholders (%1, %2, ...).
  static std::string FormatTemplate(const std::string& aTemplate, const std::vector<std::string>& aValues);

  void OnMouseOverTree(CPoint aPoint);

  CButton mShowHiddenBox;
  CStatic mStatusLine;
  ULONG mTimeout;
  int mShowHidden;
  TreeCtrl mTree;
  TbDeviceFinder::DeviceEntry mSelection;
  TbString mTitle;
  DialogLayout mLayout;
  HTREEITEM mSelectedPath;
  HTREEITEM mSelectedDevice;
  CImageList mImages;
  std::vector<TbDeviceFinder::DeviceEntry> mFound;
  std::map<std::string, bool> mHidden;
  std::unique_ptr<DeviceFinderThread> mThread;
  bool mAccept;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  CWnd* GetResizableWnd() const override { return const_cast<TbDeviceFinderDlg*>(this); }

  void OnRefresh();
  void OnShowHidden();
  void OnSelect();
  void OnHide() { MarkHidden(true); }
  void OnUnhide() { MarkHidden(false); }
  void OnSetIP();
  void OnSelChanged(NMHDR* aHeader, LRESULT* aResult);
  void OnDoubleClick(NMHDR* aHeader, LRESULT* aResult);
  void OnTreeKeyDown(NMHDR* aHeader, LRESULT* aResult);
  void OnContextMenu(CWnd* aWindow, CPoint aPoint);
  void OnSize(UINT aType, int aWidth, int aHeight);
  void OnGetMinMaxInfo(MINMAXINFO* aInfo);
  void OnDestroy();
  LRESULT OnDeviceAnswer(WPARAM aWParam, LPARAM aLParam);
  LRESULT OnSearchDone(WPARAM aWParam, LPARAM aLParam);
  DECLARE_MESSAGE_MAP()

 private:
  void Refresh();
  // Lists one answer; false when the tree refused it.
  bool ListAnswer(const TbDeviceFinder::DeviceEntry& aEntry);
  void EnableUse(bool aEnable);
  void EnableSearchControls(bool aEnable);
  // The selected path, else the first path of the selected device; null when none.
  HTREEITEM ItemToActOn() const;
  HTREEITEM FindPath(const TbDeviceFinder::DeviceEntry& aRecord) const;
  const TbDeviceFinder::DeviceEntry* RecordOf(HTREEITEM aItem) const;
  void MarkHidden(bool aHidden);
  std::string LoadText(UINT aId) const;

  TbFinderHandOver mHandOver;
  bool mSearching = false;
  bool mReselect = false;
};
