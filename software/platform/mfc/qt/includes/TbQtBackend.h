// The Qt 6 backend: shows every window of the model as Qt widgets placed at the model's
// geometry (the layout the templates produce), keeps them in step with the model, and turns
// what the user does into the model's user actions (MfcUserAction.h). Modal dialogs run a real
// event loop, timers are QTimers, message boxes and common dialogs are Qt's. Works with
// QT_QPA_PLATFORM=offscreen, where Render draws any window into a PNG file.
#pragma once

#include <memory>
#include <string>

#include "MfcUi.h"

class QImage;
class QWidget;

class TbQtBackend : public TbUiBackend {
 public:
  // Creates the QApplication when there is none (it stays for the life of the process), and
  // installs the backend (TbUi::SetBackend).
  TbQtBackend();
  ~TbQtBackend() override;
  TbQtBackend(const TbQtBackend&) = delete;
  TbQtBackend& operator=(const TbQtBackend&) = delete;

  // The widget that shows aWindow (null when none).
  QWidget* WidgetOf(HWND aWindow) const;
  // The window as it is drawn now (the widgets are brought up to date first).
  QImage Grab(HWND aWindow);
  bool Render(HWND aWindow, const std::string& aPngPath);

  void WindowCreated(HWND aWindow) override;
  void WindowChanged(HWND aWindow) override;
  void WindowDestroyed(HWND aWindow) override;
  void RunModal(HWND aWindow) override;
  void ModalEnded(HWND aWindow) override;
  int MessageBox(HWND aOwner, const std::string& aText, const std::string& aCaption, UINT aType,
                 bool& aScripted) override;
  std::optional<std::string> FileDialog(HWND aDialog, const TbFileRequest& aRequest, bool& aScripted) override;
  std::optional<std::string> FolderDialog(HWND aOwner, const std::string& aTitle, bool& aScripted) override;
  std::optional<COLORREF> ColorDialog(HWND aOwner, COLORREF aInitial, bool& aScripted) override;
  UINT TrackPopupMenu(const std::vector<TbMenuEntry>& aItems, POINT aScreenPoint, HWND aOwner,
                      bool& aScripted) override;
  void TimerSet(HWND aWindow, UINT_PTR aId, UINT aElapse) override;
  void TimerKilled(HWND aWindow, UINT_PTR aId) override;
  void MessagePosted() override;
  void WaitCursorChanged(int aDepth) override;
  int GetScreenCount() override;
  CRect GetScreenRect(int aIndex) override;
  CRect GetWorkArea(int aIndex) override;
  CSize GetFontUnits() override;
  CSize MeasureControl(const TbControlTemplate& aControl) override;
  void FocusChanged(HWND aWindow) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};
