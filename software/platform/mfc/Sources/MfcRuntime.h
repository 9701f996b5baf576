// Inside the layer: window bookkeeping, notifications and the creation of dialogs from their
// templates. Not for the system's code.
#pragma once

#include <string>
#include <vector>

#include "MfcResources.h"
#include "MfcUi.h"
#include "MfcWindow.h"
#include "MfcWindowState.h"

namespace tbmfcrt {

// Whether aIndex names one of aCount entries.
inline bool InRange(int aIndex, size_t aCount) { return aIndex >= 0 && static_cast<size_t>(aIndex) < aCount; }

// Creates the model of a window. A child joins aParent's children (at the end); a top-level
// window (aParent null) belongs to the runtime until destroyed.
TbWindow* CreateWindowState(TbWindowKind aKind, TbWindow* aParent, TbWindow* aOwner, int aId,
                            std::string aText, DWORD aStyle, DWORD aExStyle, CRect aRect);
// Where the controls of aTemplate go (pixels, one rectangle per control, GroupBoxEnd markers
// empty) and the size they need; columns of group boxes stay within aMaxWidth.
struct TemplateLayout {
  std::vector<CRect> mRects;
  CSize mSize;
};
// aMinWidth: the narrowest the dialog may be (0: as its controls need).
TemplateLayout LayOut(const TbDialogTemplate& aTemplate, int aMaxWidth, int aMinWidth = 0);
// The work area of the screen that aWindow is on (the first screen's when none).
CRect WorkAreaNear(HWND aWindow);
// What a top-level window's frame and caption add to its client area.
CSize FrameAllowance();
// The width of a scroll bar beside controls that scroll (never less than the platform's).
int ScrollBarAllowance();
// The controls of aTemplate as children of aDialog, laid out in order; sizes aDialog (a
// top-level dialog to fit its screen, the controls past that scroll: mContentSize). A child's
// columns stay within aMaxWidth when it is given (a page within its sheet).
void CreateControls(TbWindow& aDialog, const TbDialogTemplate& aTemplate, int aMaxWidth = 0);
// Destroys aWindow and its children: WM_DESTROY to each, detaches the objects, frees the model.
void DestroyWindowTree(TbWindow* aWindow);
void DestroyAllWindows();
std::vector<HWND> TopLevelWindows();
// Clears the focus when it is on aWindow, without messages (the window is going).
void ForgetFocus(TbWindow* aWindow);

// The control class for a kind (CEdit for edits, ...), used as the wrapper of FromHandle.
CWnd* MakeWrapper(TbWindowKind aKind);
TbWindowKind KindOfClass(const std::string& aClassName, DWORD aStyle);

void Changed(TbWindow* aWindow);
// Changed, telling the backend that only row aRow was inserted, removed or changed.
void RowsChanged(TbWindow* aWindow, TbRowChange aChange, int aRow);
// WM_COMMAND with aCode, and WM_NOTIFY, from a control to its parent.
LRESULT NotifyParent(TbWindow* aControl, UINT aCode);
LRESULT NotifyParent(TbWindow* aControl, NMHDR& aHeader);

// The message being handled on this thread (for CWnd::Default).
struct CurrentMessage {
  HWND mWindow;
  UINT mMessage;
  WPARAM mWParam;
  LPARAM mLParam;
};
const CurrentMessage* GetCurrentMessage();
class CurrentMessageScope {
 public:
  CurrentMessageScope(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
  ~CurrentMessageScope();
  CurrentMessageScope(const CurrentMessageScope&) = delete;
  CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;

 private:
  CurrentMessage mMessage;
  const CurrentMessage* mPrevious;
};

// Whether aWindow lives and belongs to another thread than the caller's.
bool IsOtherThreadsWindow(HWND aWindow);
// SendMessage from another thread: handed to the window's thread, which runs it while it
// delivers posted messages; the caller waits for the result (0 when the window is gone
// first, or goes before it delivers the message).
LRESULT SendToOtherThread(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

void KillTimersOf(HWND aWindow);
void DropPostedMessagesOf(HWND aWindow);
// Runs a modal loop for aWindow through the backend; afterwards the loop has ended.
void RunModalLoop(HWND aWindow);
void EndModalLoop(HWND aWindow, int aResult);

// Text of an integer as a spin button writes it into its buddy.
std::string SpinText(int aValue, bool aThousands);
// Whole text of an edit as a spin button reads it (thousands separators allowed).
bool ParseSpinText(const std::string& aText, int& aValue);

// The radio buttons of the group that aButton belongs to, in order.
std::vector<TbWindow*> RadioGroupOf(TbWindow* aButton);

}  // namespace tbmfcrt
