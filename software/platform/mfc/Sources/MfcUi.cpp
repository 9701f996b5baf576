/*
 * Runs the user-interface side of the runtime without needing a desktop: it queues posted
 * messages, fires timers against the platform clock and answers modal prompts from a script.
 * PostMessage, SetTimer and RunModalLoop work on the shared state here and tell the current
 * TbUiBackend, whose default methods take queued answers from gScript or fall back to a default
 * button or a cancel. Posted messages wait for PumpMessages, and timers for FireDueTimers,
 * AdvanceTime or FireTimer. The message queue has its own lock, while timers, prompts and script
 * have none and need to stay on a single thread.
 */
#include "MfcUi.h"

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

#include "MfcDriver.h"
#include "MfcRuntime.h"
#include "Win32Clock.h"

namespace {

TbUiBackend gHeadless;
TbUiBackend* gBackend = &gHeadless;
TbUiScript gScript;
std::vector<TbPrompt> gPrompts;
// Index of the first prompt TakePrompts has not handed out yet; gPrompts itself keeps them all
// until Reset.
size_t gPromptsTaken = 0;
int gWaitCursor = 0;

struct Posted {
  HWND mWindow;
  UINT mMessage;
  WPARAM mWParam;
  LPARAM mLParam;
  // Sent from another thread: the sender waits for this.
  std::shared_ptr<std::promise<LRESULT>> mReply;
};
// Guards gPosted alone. It is not recursive, so it must be released before a window procedure or
// the backend runs, since either may post again.
std::mutex gPostLock;
std::deque<Posted> gPosted;

struct Timer {
  HWND mWindow;
  UINT_PTR mId;
  UINT mElapse;
  TIMERPROC mProc;
  tbplatform::Nanoseconds mDue;
  unsigned long long mOrder;
};
std::vector<Timer> gTimers;
unsigned long long gTimerOrder = 0;

template <typename Value>
std::optional<Value> TakeFront(std::vector<Value>& aQueue) {
  if (aQueue.empty()) return std::nullopt;
  Value lValue = std::move(aQueue.front());
  aQueue.erase(aQueue.begin());
  return lValue;
}

tbplatform::Nanoseconds Period(UINT aElapse) {
  // Windows raises shorter periods to 10 ms.
  return static_cast<tbplatform::Nanoseconds>(std::max<UINT>(aElapse, 10)) * tbplatform::kMillisecond;
}

// Takes a copy because the callback may set or kill timers and so move or erase the entry in
// gTimers.
void Fire(Timer aTimer) {
  if (aTimer.mProc != nullptr) {
    aTimer.mProc(aTimer.mWindow, WM_TIMER, aTimer.mId, GetTickCount());
  } else {
    SendMessage(aTimer.mWindow, WM_TIMER, aTimer.mId, 0);
  }
}

// The due timer that falls due first (by due time, then by the order they were set).
std::vector<Timer>::iterator EarliestDue(tbplatform::Nanoseconds aLimit) {
  auto lBest = gTimers.end();
  for (auto lAt = gTimers.begin(); lAt != gTimers.end(); ++lAt) {
    if (lAt->mDue > aLimit) continue;
    if (lBest == gTimers.end() || lAt->mDue < lBest->mDue || (lAt->mDue == lBest->mDue && lAt->mOrder < lBest->mOrder)) {
      lBest = lAt;
    }
  }
  return lBest;
}

}  // namespace

// The order matters: TbUiBackend::MessageBox picks the default button by its position in this
// list.
std::vector<int> TbMessageBoxButtons(UINT aType) {
  switch (aType & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

// ---- Headless behaviour ------------------------------------------------------------------------

void TbUiBackend::RunModal(HWND aWindow) {
  std::optional<TbDialogScript> lScript = gScript.TakeDialog();
  TbPrompt lPrompt;
  lPrompt.mKind = TbPromptKind::Dialog;
  lPrompt.mText = aWindow->mText;
  lPrompt.mType = aWindow->mTemplate != nullptr ? aWindow->mTemplate->mId : 0;
  lPrompt.mScripted = lScript.has_value();
  // The prompt is recorded before the script runs so that prompts raised inside come after it. Its
  // index is kept, not a reference, because those pushes can reallocate gPrompts.
  size_t lSlot = gPrompts.size();
  gPrompts.push_back(lPrompt);
  if (lScript) {
    TbDialogDriver lDriver(aWindow);
    (*lScript)(lDriver);
    TbUi::PumpMessages();
  }
  if (IsWindow(aWindow) && !aWindow->mModalEnded) {
    // Left open: closed as a user closes it, with the Cancel button.
    SendMessage(aWindow, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
  // Reset may have emptied gPrompts meanwhile. A window that is already gone counts as cancelled.
  if (lSlot < gPrompts.size()) gPrompts[lSlot].mAnswer = IsWindow(aWindow) ? aWindow->mModalResult : IDCANCEL;
}

int TbUiBackend::MessageBox(HWND, const std::string&, const std::string&, UINT aType, bool& aScripted) {
  std::optional<int> lAnswer = gScript.TakeMessageBox();
  aScripted = lAnswer.has_value();
  if (lAnswer) return *lAnswer;
  std::vector<int> lButtons = TbMessageBoxButtons(aType);
  // The default button number sits in bits 8 to 11: MB_YESNO with MB_DEFBUTTON2 gives 1 and so
  // IDNO. Too high a number is clamped, so MB_OKCANCEL with MB_DEFBUTTON3 gives IDCANCEL.
  size_t lDefault = (aType & MB_DEFMASK) >> 8;
  return lButtons[std::min(lDefault, lButtons.size() - 1)];
}

std::optional<std::string> TbUiBackend::FileDialog(HWND aDialog, const TbFileRequest&, bool& aScripted) {
  // The outer optional tells whether an answer was queued, the inner one whether it is a path or a
  // cancel, so a queued cancel counts as scripted.
  std::optional<std::optional<std::string>> lAnswer = gScript.TakeFile();
  if (lAnswer) {
    aScripted = true;
    return *lAnswer;
  }
  // A dialog script is used up only when no file answer was queued; it drives the dialog itself
  // and the return value stays empty.
  std::optional<TbDialogScript> lScript = gScript.TakeDialog();
  aScripted = lScript.has_value();
  if (lScript) {
    TbDialogDriver lDriver(aDialog);
    (*lScript)(lDriver);
    TbUi::PumpMessages();
  }
  return std::nullopt;
}

std::optional<std::string> TbUiBackend::FolderDialog(HWND, const std::string&, bool& aScripted) {
  std::optional<std::optional<std::string>> lAnswer = gScript.TakeFolder();
  aScripted = lAnswer.has_value();
  return lAnswer ? *lAnswer : std::nullopt;
}

std::optional<COLORREF> TbUiBackend::ColorDialog(HWND, COLORREF, bool& aScripted) {
  std::optional<std::optional<COLORREF>> lAnswer = gScript.TakeColor();
  aScripted = lAnswer.has_value();
  return lAnswer ? *lAnswer : std::nullopt;
}

UINT TbUiBackend::TrackPopupMenu(const std::vector<TbMenuEntry>&, POINT, HWND, bool& aScripted) {
  std::optional<UINT> lAnswer = gScript.TakeMenu();
  aScripted = lAnswer.has_value();
  return lAnswer.value_or(0);
}

// ---- Script ------------------------------------------------------------------------------------

void TbUiScript::AnswerMessageBox(int aAnswer) { mMessageBoxes.push_back(aAnswer); }
void TbUiScript::OnDialog(TbDialogScript aScript) { mDialogs.push_back(std::move(aScript)); }
void TbUiScript::AnswerFile(std::string aPath) { mFiles.emplace_back(std::move(aPath)); }
void TbUiScript::CancelFile() { mFiles.emplace_back(std::nullopt); }
void TbUiScript::AnswerFolder(std::string aFolder) { mFolders.emplace_back(std::move(aFolder)); }
void TbUiScript::CancelFolder() { mFolders.emplace_back(std::nullopt); }
void TbUiScript::AnswerColor(COLORREF aColor) { mColors.emplace_back(aColor); }
void TbUiScript::CancelColor() { mColors.emplace_back(std::nullopt); }
void TbUiScript::AnswerMenu(UINT aCommand) { mMenus.push_back(aCommand); }

void TbUiScript::Clear() {
  mMessageBoxes.clear();
  mDialogs.clear();
  mFiles.clear();
  mFolders.clear();
  mColors.clear();
  mMenus.clear();
}

bool TbUiScript::IsUsedUp() const {
  return mMessageBoxes.empty() && mDialogs.empty() && mFiles.empty() && mFolders.empty() && mColors.empty() &&
         mMenus.empty();
}

std::optional<int> TbUiScript::TakeMessageBox() { return TakeFront(mMessageBoxes); }
std::optional<TbDialogScript> TbUiScript::TakeDialog() { return TakeFront(mDialogs); }
std::optional<std::optional<std::string>> TbUiScript::TakeFile() { return TakeFront(mFiles); }
std::optional<std::optional<std::string>> TbUiScript::TakeFolder() { return TakeFront(mFolders); }
std::optional<std::optional<COLORREF>> TbUiScript::TakeColor() { return TakeFront(mColors); }
std::optional<UINT> TbUiScript::TakeMenu() { return TakeFront(mMenus); }

// ---- TbUi ----------------------------------------------------------------------------------------

void TbUi::SetBackend(TbUiBackend* aBackend) { gBackend = aBackend != nullptr ? aBackend : &gHeadless; }
TbUiBackend& TbUi::Backend() { return *gBackend; }
TbUiScript& TbUi::Script() { return gScript; }
const std::vector<TbPrompt>& TbUi::Prompts() { return gPrompts; }

std::vector<TbPrompt> TbUi::TakePrompts() {
  // Prompts already handed out are skipped: with 5 recorded and 3 taken, the last 2 are returned.
  std::vector<TbPrompt> lPrompts(gPrompts.begin() + static_cast<std::ptrdiff_t>(std::min(gPromptsTaken, gPrompts.size())),
                                 gPrompts.end());
  gPromptsTaken = gPrompts.size();
  return lPrompts;
}

void TbUi::RecordPrompt(TbPrompt aPrompt) { gPrompts.push_back(std::move(aPrompt)); }

int TbUi::PumpMessages() {
  constexpr int kLimit = 100000;  // a handler that posts to itself forever ends here
  int lCount = 0;
  while (lCount < kLimit) {
    Posted lNext{};
    {
      // The lock covers only the removal; the handler called below may post messages and would
      // deadlock on it.
      std::lock_guard<std::mutex> lHold(gPostLock);
      if (gPosted.empty()) break;
      lNext = gPosted.front();
      gPosted.pop_front();
    }
    if (!IsWindow(lNext.mWindow)) {
      // A sender on another thread is blocked on this promise, so even a message for a dead window
      // is answered. Such messages are not counted.
      if (lNext.mReply) lNext.mReply->set_value(0);
      continue;
    }
    LRESULT lResult = SendMessage(lNext.mWindow, lNext.mMessage, lNext.mWParam, lNext.mLParam);
    if (lNext.mReply) lNext.mReply->set_value(lResult);
    ++lCount;
  }
  return lCount;
}

int TbUi::FireDueTimers() {
  int lCount = 0;
  tbplatform::Nanoseconds lNow = tbplatform::Clock::Now();
  // Each timer fires at most once per call, as Windows coalesces late ticks.
  for (;;) {
    auto lAt = EarliestDue(lNow);
    if (lAt == gTimers.end()) break;
    Timer lTimer = *lAt;
    // Re-armed before firing, while lAt is still valid, since the handler may change gTimers.
    // Counting from lNow puts the due time at least 10 ms past the limit, so a 100 ms timer that
    // is 350 ms late fires once.
    lAt->mDue = lNow + Period(lTimer.mElapse);
    Fire(lTimer);
    PumpMessages();
    ++lCount;
  }
  return lCount;
}

void TbUi::AdvanceTime(DWORD aMilliseconds) {
  if (tbplatform::Clock::GetMode() == tbplatform::ClockMode::Real) {
    FireDueTimers();
    return;
  }
  tbplatform::Nanoseconds lTarget = tbplatform::Clock::Now() + static_cast<tbplatform::Nanoseconds>(aMilliseconds) * tbplatform::kMillisecond;
  for (;;) {
    auto lAt = EarliestDue(lTarget);
    if (lAt == gTimers.end()) break;
    Timer lTimer = *lAt;
    tbplatform::Nanoseconds lNow = tbplatform::Clock::Now();
    // The clock is stepped to each due time so handlers see the moment they were set for.
    // Advancing 250 ms with a fresh 100 ms timer fires it at 100 and 200, and the clock ends at
    // 250.
    if (lTimer.mDue > lNow) tbplatform::Clock::Advance(lTimer.mDue - lNow);
    // The next tick counts from the due time, not from the present, so no ticks are lost over a
    // long advance.
    lAt->mDue = lTimer.mDue + Period(lTimer.mElapse);
    Fire(lTimer);
    PumpMessages();
  }
  tbplatform::Nanoseconds lNow = tbplatform::Clock::Now();
  if (lTarget > lNow) tbplatform::Clock::Advance(lTarget - lNow);
}

// Fires whether or not the timer is due and restarts its period. Unlike the two calls above, it
// leaves posted messages in the queue.
void TbUi::FireTimer(HWND aWindow, UINT_PTR aId) {
  auto lAt = std::find_if(gTimers.begin(), gTimers.end(),
                          [&](const Timer& aTimer) { return aTimer.mWindow == aWindow && aTimer.mId == aId; });
  if (lAt == gTimers.end()) return;
  Timer lTimer = *lAt;
  lAt->mDue = tbplatform::Clock::Now() + Period(lTimer.mElapse);
  Fire(lTimer);
}

bool TbUi::HasTimer(HWND aWindow, UINT_PTR aId) {
  return std::any_of(gTimers.begin(), gTimers.end(),
                     [&](const Timer& aTimer) { return aTimer.mWindow == aWindow && aTimer.mId == aId; });
}

int TbUi::WaitCursorDepth() { return gWaitCursor; }

void TbUi::BeginWaitCursor() {
  ++gWaitCursor;
  gBackend->WaitCursorChanged(gWaitCursor);
}

void TbUi::EndWaitCursor() {
  if (gWaitCursor > 0) --gWaitCursor;
  gBackend->WaitCursorChanged(gWaitCursor);
}

// Empties the shared state but keeps the installed backend. Windows go first, so whatever their
// destruction adds to the queues is cleared as well.
void TbUi::Reset() {
  tbmfcrt::DestroyAllWindows();
  gScript.Clear();
  gPrompts.clear();
  gPromptsTaken = 0;
  gTimers.clear();
  {
    std::lock_guard<std::mutex> lHold(gPostLock);
    for (Posted& lPosted : gPosted) {
      // Senders still waiting are released with 0; they hold their own reference to the promise,
      // so merely dropping the entry would leave them blocked.
      if (lPosted.mReply) lPosted.mReply->set_value(0);
    }
    gPosted.clear();
  }
  gWaitCursor = 0;
}

// ---- Window functions that use the runtime ----------------------------------------------------

BOOL PostMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
  if (!IsWindow(aWindow)) return FALSE;
  {
    std::lock_guard<std::mutex> lHold(gPostLock);
    gPosted.push_back(Posted{aWindow, aMessage, aWParam, aLParam, nullptr});
  }
  // Called after the lock is released, so the backend may pump the queue from here.
  gBackend->MessagePosted();
  return TRUE;
}

UINT_PTR SetTimer(HWND aWindow, UINT_PTR aId, UINT aElapse, TIMERPROC aProc) {
  if (aWindow != nullptr && !IsWindow(aWindow)) return 0;
  if (aWindow == nullptr) {
    // A timer without a window gets an identifier of its own.
    static UINT_PTR sNext = 0x7FF0;
    aId = ++sNext;
  }
  tbplatform::Nanoseconds lDue = tbplatform::Clock::Now() + Period(aElapse);
  auto lAt = std::find_if(gTimers.begin(), gTimers.end(),
                          [&](const Timer& aTimer) { return aTimer.mWindow == aWindow && aTimer.mId == aId; });
  // Setting a timer again with the same window and id restarts it with the new period and callback
  // but keeps its mOrder.
  if (lAt != gTimers.end()) {
    lAt->mElapse = aElapse;
    lAt->mProc = aProc;
    lAt->mDue = lDue;
  } else {
    gTimers.push_back(Timer{aWindow, aId, aElapse, aProc, lDue, ++gTimerOrder});
  }
  gBackend->TimerSet(aWindow, aId, aElapse);
  // Zero would read as failure, so a timer with id 0 reports 1, though it is stored under 0.
  return aId == 0 ? 1 : aId;
}

BOOL KillTimer(HWND aWindow, UINT_PTR aId) {
  auto lAt = std::find_if(gTimers.begin(), gTimers.end(),
                          [&](const Timer& aTimer) { return aTimer.mWindow == aWindow && aTimer.mId == aId; });
  if (lAt == gTimers.end()) return FALSE;
  gTimers.erase(lAt);
  gBackend->TimerKilled(aWindow, aId);
  return TRUE;
}

namespace tbmfcrt {

void KillTimersOf(HWND aWindow) {
  // Ids are collected first because KillTimer erases from the vector being walked.
  std::vector<UINT_PTR> lIds;
  for (const Timer& lTimer : gTimers) {
    if (lTimer.mWindow == aWindow) lIds.push_back(lTimer.mId);
  }
  for (UINT_PTR lId : lIds) KillTimer(aWindow, lId);
}

void DropPostedMessagesOf(HWND aWindow) {
  std::lock_guard<std::mutex> lHold(gPostLock);
  std::erase_if(gPosted, [aWindow](const Posted& aPosted) {
    if (aPosted.mWindow != aWindow) return false;
    if (aPosted.mReply) aPosted.mReply->set_value(0);
    return true;
  });
}

// Blocks until the thread that pumps messages has handled this one, so calling it from that thread
// would wait forever.
LRESULT SendToOtherThread(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
  auto lReply = std::make_shared<std::promise<LRESULT>>();
  std::future<LRESULT> lResult = lReply->get_future();
  {
    // The window's destruction unregisters it before it answers what is queued for it: looked
    // at under the queue's lock, a window still alive here will have this message answered.
    std::lock_guard<std::mutex> lHold(gPostLock);
    if (!IsWindow(aWindow)) return 0;
    gPosted.push_back(Posted{aWindow, aMessage, aWParam, aLParam, lReply});
  }
  gBackend->MessagePosted();
  return lResult.get();
}

void RunModalLoop(HWND aWindow) {
  if (!IsWindow(aWindow) || aWindow->mModalEnded) return;
  gBackend->RunModal(aWindow);
  if (IsWindow(aWindow) && !aWindow->mModalEnded) {
    // The window refused to close (a page kept the sheet open): it ends as cancelled.
    EndModalLoop(aWindow, IDCANCEL);
  }
}

// Records the result and the end flag, then tells the backend; the window is not destroyed here.
void EndModalLoop(HWND aWindow, int aResult) {
  if (!IsWindow(aWindow)) return;
  aWindow->mModalResult = aResult;
  aWindow->mModalEnded = true;
  gBackend->ModalEnded(aWindow);
}

}  // namespace tbmfcrt
