/*
 * Backs the model's windows with Qt widgets. The constructor makes itself the current TbUi
 * backend; from then on the model reports windows created, changed and destroyed, and the widget
 * map in Impl is updated to match. Input goes the other way, through the key filter, the timers
 * and queued calls that pump the model's messages. RunModal blocks in a nested event loop, which
 * ModalEnded or WindowDestroyed finds by window and quits. The file, folder and colour prompts
 * block as well, and return an empty optional when the user cancels.
 */
#include "TbQtBackend.h"

#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <map>

#include "MfcPrompts.h"
#include "MfcPropertySheet.h"
#include "MfcUserAction.h"
#include "MfcWindow.h"
#include "TbQtFileDialogControls.h"
#include "TbQtKeys.h"
#include "TbQtMetrics.h"
#include "TbQtWidgets.h"
#include "Win32Keyboard.h"

namespace {

// QApplication keeps references to the argument count and array, so both have to outlive it; hence
// they are globals and not locals of the constructor.
int gArgumentCount = 1;
char gProgramName[] = "vidlet";
char* gArguments[] = {gProgramName, nullptr};

// Walks from aOwner up through its parents to the first window that has a widget, and returns that
// widget's top-level window. A null or destroyed handle ends the walk at once; the Qt dialog then
// has no parent.
QWidget* Owner(tbqt::WidgetMap& aWidgets, HWND aOwner) {
  for (HWND lWindow = aOwner; IsWindow(lWindow); lWindow = GetParent(lWindow)) {
    if (QWidget* lWidget = aWidgets.Find(lWindow)) return lWidget->window();
  }
  return nullptr;
}

// "Name|*.a;*.b|..." as Qt's "Name (*.a *.b);;...".
QString QtFilter(const std::string& aFilter) {
  QStringList lParts = tbqt::FromModel(aFilter).split('|');
  QStringList lFilters;
  // Steps by name and pattern pairs. "Movies|*.avi;*.mpg|All|*.*||" splits into six parts, the
  // last two empty, so the third pair ends the loop and the result is "Movies (*.avi *.mpg);;All
  // (*.*)". A last name without a pattern is dropped by the bound.
  for (int lIndex = 0; lIndex + 1 < lParts.size(); lIndex += 2) {
    if (lParts[lIndex].isEmpty()) break;
    QString lPatterns = lParts[lIndex + 1];
    lPatterns.replace(';', ' ');
    // A name that shows its patterns already ("Movie files (*.avi)") is taken as it stands.
    const QString lShown = " (" + lPatterns + ")";
    // mid(1) leaves out the leading space, so the comparison is with "(*.avi)" alone.
    lFilters << (lParts[lIndex].endsWith(lShown.mid(1)) ? lParts[lIndex] : lParts[lIndex] + lShown);
  }
  return lFilters.join(";;");
}

}  // namespace

// The application the backend makes when the program has none: it lives as long as the
// process, so backends may come and go (tests) without Qt starting over.
QApplication* gApplication = nullptr;

struct TbQtBackend::Impl {
  tbqt::WidgetMap mWidgets;
  // The loops live on the stack of RunModal. QPointer turns null when its loop is destroyed, so a
  // stale entry can't be quit.
  std::map<HWND, QPointer<QEventLoop>> mLoops;
  // Owned here: TimerKilled or the destructor deletes them. The key is a pair because two windows
  // may use the same timer id.
  std::map<std::pair<HWND, UINT_PTR>, QTimer*> mTimers;
  std::unique_ptr<tbqt::KeyBridge> mKeys;
};

TbQtBackend::TbQtBackend() : mImpl(std::make_unique<Impl>()) {
  if (QApplication::instance() == nullptr) gApplication = new QApplication(gArgumentCount, gArguments);
  // Needs the application to exist, since the bridge connects to qApp's focus signal; it is then
  // installed as a filter on the application, where it sees key presses before the widgets do.
  mImpl->mKeys = std::make_unique<tbqt::KeyBridge>(mImpl->mWidgets);
  qApp->installEventFilter(mImpl->mKeys.get());
  tbplatform::Keyboard::SetSource([](int aKey) {
    // Asks for the modifiers held at this moment, not those of the last event handled. Qt does not
    // tell left from right here, so the left-hand codes answer for either side.
    Qt::KeyboardModifiers lHeld = QGuiApplication::queryKeyboardModifiers();
    switch (aKey) {
      case VK_CONTROL:
      case VK_LCONTROL:
        return (lHeld & Qt::ControlModifier) != 0;
      case VK_SHIFT:
      case VK_LSHIFT:
        return (lHeld & Qt::ShiftModifier) != 0;
      case VK_MENU:
      case VK_LMENU:
        return (lHeld & Qt::AltModifier) != 0;
      default:
        return false;
    }
  });
  TbUi::SetBackend(this);
}

TbQtBackend::~TbQtBackend() {
  // A backend that has been set in the meantime stays in place.
  if (&TbUi::Backend() == this) TbUi::SetBackend(nullptr);
  tbplatform::Keyboard::SetSource(nullptr);
  qApp->removeEventFilter(mImpl->mKeys.get());
  // The bridge goes before the widgets: it refers to the widget map and listens for focus changes,
  // which destroying widgets can set off.
  mImpl->mKeys.reset();
  for (auto& [lKey, lTimer] : mImpl->mTimers) delete lTimer;
  mImpl->mWidgets.Clear();
  QApplication::processEvents();
}

void TbQtBackend::WindowCreated(HWND aWindow) {
  if (aWindow->mParent == nullptr) {
    mImpl->mWidgets.Build(*aWindow, nullptr);
    return;
  }
  // Inside the parent's client area: below its menu bar, scrolling with its controls.
  QWidget* lParent = mImpl->mWidgets.ContentOf(aWindow->mParent);
  if (lParent == nullptr) return;  // made with its top-level window later
  QWidget* lWidget = mImpl->mWidgets.Build(*aWindow, lParent);
  // A group box is a sibling of the controls it frames, not their parent, so it is put at the
  // back, where it can't cover those made before it.
  if (aWindow->mKind == TbWindowKind::GroupBox) lWidget->lower();
  if (aWindow->mKind == TbWindowKind::Dialog && aWindow->mParent->mKind == TbWindowKind::PropertySheet) {
    // A page comes after the tabs and before the sheet's buttons, as on Windows (its widgets
    // were made after the buttons).
    std::vector<QWidget*> lChain;
    // Appends the direct children of aHolder that can take the focus, in model order: either its
    // push buttons or everything else, depending on aButtons.
    auto lStops = [&](TbWindow& aHolder, bool aButtons) {
      for (auto& lChild : aHolder.mChildren) {
        if ((lChild->mKind == TbWindowKind::PushButton) != aButtons) continue;
        QWidget* lControl = mImpl->mWidgets.Find(lChild.get());
        if (lControl != nullptr && lControl->focusPolicy() != Qt::NoFocus) lChain.push_back(lControl);
      }
    };
    if (QWidget* lTabs = mImpl->mWidgets.Find(::GetDlgItem(aWindow->mParent, AFX_IDC_TAB_CONTROL))) lChain.push_back(lTabs);
    lStops(*aWindow, false);
    lStops(*aWindow, true);
    lStops(*aWindow->mParent, true);
    // setTabOrder links two widgets at a time. Tabs, an edit, OK and Cancel give three links; a
    // chain of one or none gives no link.
    for (size_t lAt = 1; lAt < lChain.size(); ++lAt) QWidget::setTabOrder(lChain[lAt - 1], lChain[lAt]);
  }
}

void TbQtBackend::WindowChanged(HWND aWindow) {
  if (mImpl->mWidgets.Find(aWindow) == nullptr) return;
  mImpl->mWidgets.Refresh(*aWindow);
}

void TbQtBackend::WindowDestroyed(HWND aWindow) {
  auto lLoop = mImpl->mLoops.find(aWindow);
  // Without this a modal window destroyed while it runs would leave RunModal waiting. quit() just
  // asks the loop to end; exec() returns later, when the widget is already out of the map.
  if (lLoop != mImpl->mLoops.end() && lLoop->second) lLoop->second->quit();
  mImpl->mWidgets.Remove(*aWindow);
}

void TbQtBackend::RunModal(HWND aWindow) {
  QWidget* lWidget = mImpl->mWidgets.Find(aWindow);
  if (lWidget == nullptr) lWidget = mImpl->mWidgets.Build(*aWindow, nullptr);
  lWidget->setWindowModality(Qt::ApplicationModal);
  lWidget->show();
  // Messages already waiting are handled before the loop starts, and they may end or destroy the
  // window. No loop is registered yet to be quit, so the next line has to test for both; IsWindow
  // comes first because aWindow may no longer be valid to read.
  TbUi::PumpMessages();
  if (!IsWindow(aWindow) || aWindow->mModalEnded) return;
  QEventLoop lLoop;
  // Each modal window has its own entry, so nested dialogs end independently of each other.
  mImpl->mLoops[aWindow] = &lLoop;
  lLoop.exec();
  mImpl->mLoops.erase(aWindow);
  // Looked up again, since the window and its widget may have gone while the loop ran.
  if (QWidget* lStill = mImpl->mWidgets.Find(aWindow)) lStill->hide();
}

// Does nothing when no loop is registered for the window; RunModal's own test of mModalEnded
// covers an end that comes before its loop.
void TbQtBackend::ModalEnded(HWND aWindow) {
  auto lLoop = mImpl->mLoops.find(aWindow);
  if (lLoop != mImpl->mLoops.end() && lLoop->second) lLoop->second->quit();
}

int TbQtBackend::MessageBox(HWND aOwner, const std::string& aText, const std::string& aCaption, UINT aType,
                            bool& aScripted) {
  aScripted = true;
  QMessageBox lBox(Owner(mImpl->mWidgets, aOwner));
  lBox.setWindowTitle(tbqt::FromModel(aCaption));
  lBox.setText(tbqt::FromModel(aText));
  switch (aType & MB_ICONMASK) {
    case MB_ICONERROR:
      lBox.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      lBox.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      lBox.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      lBox.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  std::map<QAbstractButton*, int> lAnswers;
  std::vector<int> lButtons = TbMessageBoxButtons(aType);
  for (int lAnswer : lButtons) {
    QMessageBox::StandardButton lStandard = lAnswer == IDOK       ? QMessageBox::Ok
                                            : lAnswer == IDCANCEL ? QMessageBox::Cancel
                                            : lAnswer == IDYES    ? QMessageBox::Yes
                                            : lAnswer == IDNO     ? QMessageBox::No
                                            : lAnswer == IDABORT  ? QMessageBox::Abort
                                            : lAnswer == IDRETRY  ? QMessageBox::Retry
                                                                  : QMessageBox::Ignore;
    // Remembers which answer each button stands for, so the clicked button can be turned back into
    // an ID.
    lAnswers[lBox.addButton(lStandard)] = lAnswer;
  }
  // The default button's position is in the bits of MB_DEFMASK: 0x100 gives 1, the second button.
  // A position past the end is held to the last button, so 0x200 with Yes and No gives 1, No. The
  // list must hold at least one button.
  size_t lDefault = std::min<size_t>((aType & MB_DEFMASK) >> 8, lButtons.size() - 1);
  for (auto& [lButton, lAnswer] : lAnswers) {
    if (lAnswer == lButtons[lDefault]) lBox.setDefaultButton(static_cast<QPushButton*>(lButton));
  }
  lBox.exec();
  auto lChosen = lAnswers.find(lBox.clickedButton());
  if (lChosen != lAnswers.end()) return lChosen->second;
  // Closed with the window's close box: Cancel where there is one, else the only button.
  bool lHasCancel = std::find(lButtons.begin(), lButtons.end(), IDCANCEL) != lButtons.end();
  return lHasCancel ? IDCANCEL : lButtons.front();
}

std::optional<std::string> TbQtBackend::FileDialog(HWND aDialog, const TbFileRequest& aRequest, bool& aScripted) {
  aScripted = true;
  QWidget* lOwner = Owner(mImpl->mWidgets, aRequest.mOwner);
  QString lStart = tbqt::FromModel(aRequest.mInitialFolder);
  // A folder "/clips" and a name "a.avi" start the dialog at "/clips/a.avi"; with no folder the
  // name stands alone.
  if (!aRequest.mFileName.empty()) lStart = lStart.isEmpty() ? tbqt::FromModel(aRequest.mFileName) : lStart + "/" + tbqt::FromModel(aRequest.mFileName);
  QString lTitle = tbqt::FromModel(aRequest.mTitle);
  QString lFilter = QtFilter(aRequest.mFilter);
  // Qt's own dialog is built from widgets in a layout, which AddFileDialogControls needs to add
  // its row.
  QFileDialog::Options lOptions = QFileDialog::DontUseNativeDialog;
  // Qt asks before overwriting unless told otherwise, so it is the absence of bit 0x2 that adds an
  // option.
  if ((aRequest.mFlags & 0x2) == 0) lOptions |= QFileDialog::DontConfirmOverwrite;
  QFileDialog lDialog(lOwner, lTitle, lStart, lFilter);
  lDialog.setOptions(lOptions);
  // An open dialog that offers to create the file it is given takes a new name, as a save
  // dialog does; without that it takes only a file that exists.
  const bool lExisting = aRequest.mOpen && (aRequest.mFlags & OFN_CREATEPROMPT) == 0;
  lDialog.setAcceptMode(lExisting ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  lDialog.setFileMode(lExisting ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (IsWindow(aDialog)) {
    // Qt's dialog stands for the model's: only the controls the program added are carried over.
    if (QWidget* lModel = mImpl->mWidgets.Find(aDialog)) lModel->hide();
    tbqt::AddFileDialogControls(lDialog, *aDialog);
  }
  if (lDialog.exec() != QDialog::Accepted || lDialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString lPath = lDialog.selectedFiles().value(0);
  if (lPath.isEmpty()) return std::nullopt;
  return tbqt::ToModel(lPath);
}

std::optional<std::string> TbQtBackend::FolderDialog(HWND aOwner, const std::string& aTitle, bool& aScripted) {
  aScripted = true;
  QString lFolder = QFileDialog::getExistingDirectory(Owner(mImpl->mWidgets, aOwner), tbqt::FromModel(aTitle),
                                                      QString(), QFileDialog::DontUseNativeDialog);
  // Qt returns an empty string when the user cancels.
  if (lFolder.isEmpty()) return std::nullopt;
  return tbqt::ToModel(lFolder);
}

std::optional<COLORREF> TbQtBackend::ColorDialog(HWND aOwner, COLORREF aInitial, bool& aScripted) {
  aScripted = true;
  // The colour is passed by component because COLORREF keeps red in its lowest byte: 0x000080FF is
  // red 255, green 128, blue 0. Cancelling gives an invalid colour.
  QColor lColor = QColorDialog::getColor(QColor(GetRValue(aInitial), GetGValue(aInitial), GetBValue(aInitial)),
                                         Owner(mImpl->mWidgets, aOwner));
  if (!lColor.isValid()) return std::nullopt;
  return RGB(static_cast<BYTE>(lColor.red()), static_cast<BYTE>(lColor.green()), static_cast<BYTE>(lColor.blue()));
}

UINT TbQtBackend::TrackPopupMenu(const std::vector<TbMenuEntry>& aItems, POINT aScreenPoint, HWND aOwner, bool& aScripted) {
  aScripted = true;
  QMenu lMenu(Owner(mImpl->mWidgets, aOwner));
  // Entries follow their pop-up: build the nesting back with a stack of open menus.
  std::vector<QMenu*> lOpen{&lMenu};
  std::map<QAction*, UINT> lCommands;
  for (const TbMenuEntry& lEntry : aItems) {
    QMenu* lInto = lOpen.back();
    if (lEntry.mSeparator) {
      lInto->addSeparator();
    } else if (lEntry.mPopup) {
      lOpen.push_back(lInto->addMenu(tbqt::FromModel(lEntry.mText)));
    } else {
      QAction* lAction = lInto->addAction(tbqt::FromModel(lEntry.mText));
      lAction->setEnabled(lEntry.mEnabled);
      // Goes before setChecked, which has no effect on an action that isn't checkable.
      lAction->setCheckable(lEntry.mChecked);
      lAction->setChecked(lEntry.mChecked);
      if (lEntry.mDefault) lMenu.setDefaultAction(lAction);
      lCommands[lAction] = lEntry.mId;
    }
  }
  // Blocks until the menu closes, at a point in screen coordinates. Dismissing it gives a null
  // action, which is not in lCommands, so the result is 0; otherwise the chosen entry's ID is
  // returned to the caller.
  QAction* lChosen = lMenu.exec(QPoint(aScreenPoint.x, aScreenPoint.y));
  auto lAt = lCommands.find(lChosen);
  return lAt == lCommands.end() ? 0 : lAt->second;
}

void TbQtBackend::TimerSet(HWND aWindow, UINT_PTR aId, UINT aElapse) {
  // A reference into the map, null for a new pair. Setting a timer that exists restarts it with
  // the new interval and adds no second connection, so it still fires once per interval.
  QTimer*& lTimer = mImpl->mTimers[{aWindow, aId}];
  if (lTimer == nullptr) {
    lTimer = new QTimer();
    QObject::connect(lTimer, &QTimer::timeout, [aWindow, aId] { TbUi::FireTimer(aWindow, aId); TbUi::PumpMessages(); });
  }
  // Intervals below 10 ms are raised to 10, so 0 can't make a timer that fires on every turn of
  // the event loop.
  lTimer->start(static_cast<int>(std::max<UINT>(aElapse, 10)));
}

void TbQtBackend::TimerKilled(HWND aWindow, UINT_PTR aId) {
  auto lAt = mImpl->mTimers.find({aWindow, aId});
  if (lAt == mImpl->mTimers.end()) return;
  lAt->second->stop();
  // The kill may come from the timer's own timeout handler, where deleting it at once would
  // destroy the object that is still emitting. Erasing the entry lets a later TimerSet start
  // afresh.
  lAt->second->deleteLater();
  mImpl->mTimers.erase(lAt);
}

void TbQtBackend::MessagePosted() {
  // Queued, so the messages are pumped from the event loop and not inside the call that posted
  // them.
  QMetaObject::invokeMethod(qApp, [] { TbUi::PumpMessages(); }, Qt::QueuedConnection);
}

// Qt stacks override cursors. The stack is emptied and at most one wait cursor pushed, so a depth
// of 3 looks like a depth of 1, and 0 brings the normal cursor back.
void TbQtBackend::WaitCursorChanged(int aDepth) {
  while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
  if (aDepth > 0) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

int TbQtBackend::GetScreenCount() { return std::max<int>(1, static_cast<int>(QGuiApplication::screens().size())); }

CRect TbQtBackend::GetScreenRect(int aIndex) {
  QList<QScreen*> lScreens = QGuiApplication::screens();
  if (aIndex < 0 || aIndex >= lScreens.size()) return TbUiBackend::GetScreenRect(aIndex);
  QRect lArea = lScreens[aIndex]->geometry();
  // QRect's right() and bottom() lie one pixel inside, while CRect's edges lie just outside, so
  // the size is added instead: a screen 1920 wide at 0 ends at 1920, not 1919.
  return CRect(lArea.left(), lArea.top(), lArea.left() + lArea.width(), lArea.top() + lArea.height());
}

CRect TbQtBackend::GetWorkArea(int aIndex) {
  QList<QScreen*> lScreens = QGuiApplication::screens();
  if (aIndex < 0 || aIndex >= lScreens.size()) return TbUiBackend::GetWorkArea(aIndex);
  // The screen without the space reserved by the desktop, such as a task bar.
  QRect lArea = lScreens[aIndex]->availableGeometry();
  return CRect(lArea.left(), lArea.top(), lArea.left() + lArea.width(), lArea.top() + lArea.height());
}

CSize TbQtBackend::GetFontUnits() { return tbqt::FontUnits(); }

CSize TbQtBackend::MeasureControl(const TbControlTemplate& aControl) { return tbqt::MeasureControl(aControl); }

void TbQtBackend::FocusChanged(HWND aWindow) {
  // The bridge is null until the constructor has made it and again once the destructor has reset
  // it.
  if (mImpl->mKeys) mImpl->mKeys->ModelFocusChanged(aWindow);
}

QWidget* TbQtBackend::WidgetOf(HWND aWindow) const { return mImpl->mWidgets.Find(aWindow); }

QImage TbQtBackend::Grab(HWND aWindow) {
  QWidget* lWidget = mImpl->mWidgets.Find(aWindow);
  if (lWidget == nullptr) return QImage();
  // Lets pending layout and updates take place first, so that the picture shows them.
  QApplication::processEvents();
  return lWidget->grab().toImage();
}

// False when the window has no widget to grab, or when the file can't be written.
bool TbQtBackend::Render(HWND aWindow, const std::string& aPngPath) {
  QImage lImage = Grab(aWindow);
  return !lImage.isNull() && lImage.save(tbqt::FromModel(aPngPath), "PNG");
}
