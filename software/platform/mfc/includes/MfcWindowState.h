// The model of one window: what a user would see of it and what the control keeps. An HWND
// points at one of these. The CWnd classes read and change it; the Qt backend draws it; tests
// read it through the dialog driver (MfcDriver.h). Windows belong to the user-interface thread;
// only PostMessage and IsWindow may be called from other threads.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MfcResources.h"
#include "MfcTypes.h"

class CWnd;

enum class TbWindowKind {
  Desktop,
  Frame,          // a plain top-level window created in code
  Dialog,         // dialogs and property pages
  PropertySheet,
  Static,
  GroupBox,
  Edit,
  PushButton,
  CheckBox,
  RadioButton,
  ComboBox,
  ListBox,
  ListView,
  TreeView,
  Spin,
  Slider,
  Progress,
  IPAddress,
  SizeGrip,
  Tab,
  Custom,
  StatusBar,
};

struct TbListEntry {
  std::string mText;
  DWORD_PTR mData = 0;
};

struct TbListColumn {
  std::string mText;
  int mFormat = 0;
  int mWidth = 0;
  bool mFitsContent = false;  // no width given: as wide as its heading and its texts
};

struct TbListRow {
  std::vector<std::string> mTexts;  // one per column, the item's text first
  DWORD_PTR mData = 0;
  UINT mState = 0;  // LVIS_SELECTED, LVIS_FOCUSED
};

struct TbTreeNode {
  std::string mText;
  DWORD_PTR mData = 0;
  int mImage = 0;
  int mSelectedImage = 0;
  UINT mState = 0;  // TVIS_BOLD, TVIS_EXPANDED, TVIS_SELECTED
  TbTreeNode* mParent = nullptr;
  std::vector<std::unique_ptr<TbTreeNode>> mChildren;
};

// What a custom window shows (the display library's frames): 32-bit pixels, bytes blue,
// green, red, unused, line after line.
struct TbWindowImage {
  int mWidth = 0;
  int mHeight = 0;
  std::vector<BYTE> mPixels;
};

// Where a aWidth x aHeight picture goes in a window of aArea: as large as fits with its aspect
// ratio kept, centred. Empty when either has no size.
CRect TbFitPicture(CSize aArea, int aWidth, int aHeight);

// The last change to the rows of a report list or the items of a list or combo box, so that a
// view follows it row by row. Any: anything may have changed.
enum class TbRowChange { Any, Inserted, Removed, Changed };

struct TbWindow {
  TbWindowKind mKind = TbWindowKind::Frame;
  int mId = 0;
  std::string mText;
  DWORD mStyle = 0;
  DWORD mExStyle = 0;
  LONG_PTR mUserData = 0;
  CRect mRect;  // pixels, in the parent's client area (top-level windows: on the screen)

  TbWindow* mParent = nullptr;  // child windows
  TbWindow* mOwner = nullptr;   // top-level windows (dialogs, sheets)
  std::vector<std::unique_ptr<TbWindow>> mChildren;  // in tab order
  CWnd* mPermanent = nullptr;                        // the object that handles its messages
  std::unique_ptr<CWnd> mTemporary;                  // wrapper handed out by FromHandle
  std::thread::id mThread;
  bool mDestroying = false;

  // Modal state of dialogs and sheets.
  bool mModal = false;
  bool mModalEnded = false;
  int mModalResult = 0;

  // Buttons.
  int mCheck = 0;
  // Combo and list boxes.
  std::vector<TbListEntry> mItems;
  int mSelection = -1;
  // Edits.
  UINT mTextLimit = 0;  // 0: no limit
  // Spin buttons, sliders and progress bars.
  int mRangeMin = 0;
  int mRangeMax = 100;
  int mPosition = 0;
  int mLineSize = 1;
  int mPageSize = 10;
  int mStep = 10;
  TbWindow* mBuddy = nullptr;
  // Report lists.
  std::vector<TbListColumn> mColumns;
  std::vector<TbListRow> mRows;
  DWORD mListExStyle = 0;
  // Trees (the root node is invisible; its children are the roots of the tree).
  std::unique_ptr<TbTreeNode> mTreeRoot;
  TbTreeNode* mTreeSelection = nullptr;
  // IP-address controls.
  BYTE mAddress[4] = {0, 0, 0, 0};
  bool mAddressBlank = true;
  // Tab controls (the sheet's tabs).
  std::vector<std::string> mTabs;
  // Window menu, and the system menu once asked for (owned by the window).
  HMENU mMenu = nullptr;
  HMENU mSystemMenu = nullptr;
  // Custom windows: the picture they show; static controls: a picture shown in place of the
  // text (an icon, a bitmap). Null: none.
  std::shared_ptr<const TbWindowImage> mImage;
  // Custom windows: mImage made smaller to fit the window (TbFitPicture), when whoever set it
  // did that already; the backend draws it as it is when its size matches.
  std::shared_ptr<const TbWindowImage> mImageFitted;
  // The template the window was made from (dialogs), for the backend's layout.
  const TbDialogTemplate* mTemplate = nullptr;
  // Dialogs: the size of the laid-out controls when it exceeds the window (the rest scrolls).
  CSize mContentSize;
  // The control whose place this one shares (stacked controls), else null.
  TbWindow* mStackedOn = nullptr;
  std::string mToolTip;
  bool mFixedPitch = false;  // shown in the fixed-pitch font
  bool mWordWrap = false;    // static texts: lines break at the control's width
  int mTickFrequency = 1;    // sliders: a tick every so many positions (0: none)
  HICON mIcon = nullptr;     // static controls: an icon shown in place of the text
  // Set while the backend hears of a change to one row (RowsChanged), else Any.
  TbRowChange mRowChange = TbRowChange::Any;
  int mRowChanged = -1;

  bool IsVisible() const { return (mStyle & WS_VISIBLE) != 0; }
  bool IsEnabled() const { return (mStyle & WS_DISABLED) == 0; }
  bool IsChild() const { return (mStyle & WS_CHILD) != 0; }
  DWORD ButtonType() const { return mStyle & BS_TYPEMASK; }
  // The child of this window with aId (its own children only, as GetDlgItem); null when none.
  TbWindow* FindDescendant(int aId);
  // Visible and enabled up to the top-level window, so a user can reach it.
  bool IsReachable() const;
};

// Pixels of aDialogUnits (the dialog font's base units).
CRect TbDialogUnitsToPixels(const CRect& aDialogUnits);
