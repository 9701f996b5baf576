// The user-interface runtime: where modal loops, message boxes, common dialogs and pop-up
// menus go (the backend), the queue of posted messages, the timers, and, for tests, the script
// that answers prompts and the record of every prompt shown.
//
// Without a backend the interface is headless: a modal dialog runs the next dialog script of
// TbUi::Script() (which drives it by control ID, MfcDriver.h) and is closed as by the Cancel
// button when the script leaves it open or when there is no script; a message box takes the
// next scripted answer, else its default button; a common dialog or a pop-up menu takes the
// next scripted answer, else it is cancelled. Every prompt is recorded (TbUi::Prompts), with
// what was shown and what was answered, whichever backend answered it.
//
// Timers run on the clock seam: headless, tests move virtual time with TbUi::AdvanceTime,
// which fires each timer in the order it falls due; the Qt backend fires them from real timers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MfcResources.h"
#include "MfcTypes.h"

class TbDialogDriver;
struct TbMenuState;

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_TOPMOST = 0x40000;

// The answers a message box of aType offers, in button order.
std::vector<int> TbMessageBoxButtons(UINT aType);

enum class TbPromptKind { MessageBox, Dialog, OpenFile, SaveFile, Folder, Color, Menu };

struct TbMenuEntry {
  std::string mText;
  UINT mId = 0;
  bool mEnabled = true;
  bool mChecked = false;
  bool mSeparator = false;
  bool mPopup = false;
  bool mDefault = false;
};

struct TbPrompt {
  TbPromptKind mKind = TbPromptKind::MessageBox;
  std::string mText;     // message box text; dialog caption; file name offered
  std::string mCaption;  // message box caption; common dialog title
  UINT mType = 0;        // message box type; dialog template; common dialog flags
  std::string mFilter;   // file dialogs
  std::vector<TbMenuEntry> mMenu;  // pop-up menus: the items as they were shown
  int mAnswer = 0;       // button, dialog result, IDOK/IDCANCEL, or chosen menu command
  std::string mPath;     // the path or folder answered
  COLORREF mColor = 0;   // the colour answered
  bool mScripted = false;  // a script (or a user, with a backend) answered it
  HWND mOwner = nullptr;  // message boxes: the window it belongs to and shows over
};

struct TbFileRequest {
  bool mOpen = true;
  HWND mOwner = nullptr;
  std::string mTitle;
  std::string mFilter;  // "Name|*.ext|...||" as CFileDialog takes it
  std::string mDefaultExtension;
  std::string mFileName;
  std::string mInitialFolder;
  DWORD mFlags = 0;
};

// Where prompts and modal loops go. The headless behaviour is the default of each operation.
class TbUiBackend {
 public:
  virtual ~TbUiBackend() = default;
  virtual void WindowCreated(HWND /*aWindow*/) {}
  // The model of aWindow changed (text, state, items, geometry, visibility).
  virtual void WindowChanged(HWND /*aWindow*/) {}
  virtual void WindowDestroyed(HWND /*aWindow*/) {}
  // Runs until the dialog or sheet aWindow has ended (TbWindow::mModalEnded) or is gone.
  virtual void RunModal(HWND aWindow);
  // aWindow ended its modal loop.
  virtual void ModalEnded(HWND /*aWindow*/) {}
  virtual int MessageBox(HWND aOwner, const std::string& aText, const std::string& aCaption,
                         UINT aType, bool& aScripted);
  // The chosen path, or nothing when cancelled or when the dialog aDialog (the file dialog's
  // own window, with its added controls) was answered in place.
  virtual std::optional<std::string> FileDialog(HWND aDialog, const TbFileRequest& aRequest, bool& aScripted);
  virtual std::optional<std::string> FolderDialog(HWND aOwner, const std::string& aTitle, bool& aScripted);
  virtual std::optional<COLORREF> ColorDialog(HWND aOwner, COLORREF aInitial, bool& aScripted);
  // The chosen command of a pop-up menu at aScreenPoint, 0 when dismissed.
  virtual UINT TrackPopupMenu(const std::vector<TbMenuEntry>& aItems, POINT aScreenPoint,
                              HWND aOwner, bool& aScripted);
  virtual void TimerSet(HWND /*aWindow*/, UINT_PTR /*aId*/, UINT /*aElapse*/) {}
  virtual void TimerKilled(HWND /*aWindow*/, UINT_PTR /*aId*/) {}
  // A message was posted, possibly from another thread: deliver with TbUi::PumpMessages.
  virtual void MessagePosted() {}
  virtual void WaitCursorChanged(int /*aDepth*/) {}
  // The monitors (headless: one of 1920 x 1080 pixels).
  virtual int GetScreenCount() { return 1; }
  virtual CRect GetScreenRect(int /*aIndex*/) { return CRect(0, 0, 1920, 1080); }
  // The part of a monitor that windows may use (without task bars and docks).
  virtual CRect GetWorkArea(int aIndex) { return GetScreenRect(aIndex); }
  // The dialog font: average character width (cx) and line height (cy), in pixels.
  virtual CSize GetFontUnits() { return CSize(6, 13); }
  // The smallest size in pixels that shows aControl whole in the dialog font: its text on one
  // line, its longest item, its frame and arrows. Headless: estimated from the font units.
  virtual CSize MeasureControl(const TbControlTemplate& aControl);
  // The keyboard focus moved to aWindow (null: nowhere) in the model.
  virtual void FocusChanged(HWND /*aWindow*/) {}
};

// The lines of aText broken at its spaces so that none is wider than aWidth pixels where it can
// be helped (a word wider than that keeps a line of its own); aMeasure gives a text's width.
std::vector<std::string> TbWrapLines(const std::string& aText, int aWidth,
                                     const std::function<int(const std::string&)>& aMeasure);

using TbDialogScript = std::function<void(TbDialogDriver& aDialog)>;

// Answers that tests give in advance, each taken once in order of use.
class TbUiScript {
 public:
  void AnswerMessageBox(int aAnswer);
  // The next modal dialog or property sheet.
  void OnDialog(TbDialogScript aScript);
  void AnswerFile(std::string aPath);
  void CancelFile();
  void AnswerFolder(std::string aFolder);
  void CancelFolder();
  void AnswerColor(COLORREF aColor);
  void CancelColor();
  // The next pop-up menu chooses aCommand (0: dismissed).
  void AnswerMenu(UINT aCommand);
  void Clear();
  // Whether every answer given has been used.
  bool IsUsedUp() const;

  std::optional<int> TakeMessageBox();
  std::optional<TbDialogScript> TakeDialog();
  std::optional<std::optional<std::string>> TakeFile();
  std::optional<std::optional<std::string>> TakeFolder();
  std::optional<std::optional<COLORREF>> TakeColor();
  std::optional<UINT> TakeMenu();

 private:
  std::vector<int> mMessageBoxes;
  std::vector<TbDialogScript> mDialogs;
  std::vector<std::optional<std::string>> mFiles;
  std::vector<std::optional<std::string>> mFolders;
  std::vector<std::optional<COLORREF>> mColors;
  std::vector<UINT> mMenus;
};

class TbUi {
 public:
  // null: headless.
  static void SetBackend(TbUiBackend* aBackend);
  static TbUiBackend& Backend();

  static TbUiScript& Script();
  static const std::vector<TbPrompt>& Prompts();
  // The prompts recorded since the last call.
  static std::vector<TbPrompt> TakePrompts();
  static void RecordPrompt(TbPrompt aPrompt);

  // Delivers posted messages (those posted meanwhile too); returns how many. UI thread only.
  static int PumpMessages();
  // Moves virtual time by aMilliseconds, firing each due timer at its time; posted messages
  // are delivered after each timer. In real clock mode it only fires the timers already due.
  static void AdvanceTime(DWORD aMilliseconds);
  // Fires the timers that are due now; returns how many fired.
  static int FireDueTimers();
  // Sends WM_TIMER for one timer (the Qt backend's timers call this).
  static void FireTimer(HWND aWindow, UINT_PTR aId);
  static bool HasTimer(HWND aWindow, UINT_PTR aId);
  static int WaitCursorDepth();
  static void BeginWaitCursor();
  static void EndWaitCursor();

  // Between tests: forgets the script, the prompts, posted messages, timers and the wait
  // cursor; destroys windows left open.
  static void Reset();
};
