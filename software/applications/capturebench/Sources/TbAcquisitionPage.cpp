// The Acquisition page: acquisition modes, the display window, the status lines. Saving is in
// TbImageSaving.cpp.
#include "TbAcquisitionPage.h"

#include <cassert>
#include <cstdio>

#include "TbApp.h"
#include "TbCameraInterface.h"
#include "TbCameraParameters.h"
#include "TbChannel.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbDisplayEx.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "TbParameterAccess.h"
#include "TbPerfMonitor.h"
#include "TbSavingThread.h"
#include "TbSignalDialog.h"
#include "TbVideoCompressor.h"
#include "TrabonResources.h"
#include "TrabonStatusMessage.h"

namespace {

// The status lines at their longest: rates in the thousands, identifiers and counters at their
// widest.
constexpr const char* kLongestDisplayRate =
    "9999.99 fps, average 9999.99 fps (Last Image ID = FFFFFFFF, timestamp = 4294967295)";
// UpdateStatusLines prints this line with the same wording, so a change to its format belongs here
// too.
constexpr const char* kLongestGrabbingRate = "9999.99 fps, average 9999.99 fps";
constexpr const char* kLongestStatus = "Image: 4294967295  (Bad: 99999)";
constexpr const char* kLongestLastError =
    "No errors.  Host PC Interrupt: Count = 4294967295, Int = 0xFF. Mask = 0xFF, Time = 4294967295";

// Lists the controls in template order, which also sets the tab order and the extent of the radio
// groups. DDX_Radio in DoDataExchange counts the format buttons from IDC_ACQ_FORMAT_IDS, so moving
// one of them changes the meaning of mSaveFormat. WS_GROUP on the control after a run of radio
// buttons ends that run.
std::vector<TbControlTemplate> AcquisitionControls() {
  using namespace tbmfc;
  return {
      GroupBox("Acquisition"),
      PushButton(IDC_ACQ_START, "Start"),
      With(PushButton(IDC_ACQ_STOP, "Stop"), WS_DISABLED),
      Label("Mode"),
      ComboBox(IDC_ACQ_MODE,
               {"Grab - Single", "Grab - Continuous", "Playback - Single", "Playback - Continuous", "Recording"}),
      Label("Frames", IDC_ACQ_FRAMES_LABEL),
      Edit(IDC_ACQ_FRAME_COUNT, ES_NUMBER),
      Spin(IDC_ACQ_FRAME_COUNT_SPIN),
      With(PushButton(IDC_ACQ_SIGNALS, "Signals..."), WS_DISABLED),
      CheckBox(IDC_ACQ_BAD_IMAGES, "Bad images passthrough"),
      CheckBox(IDC_ACQ_IGNORE_MISSING, "Ignore Missing Packets"),
      Label("Current Channel"),
      ComboBox(IDC_ACQ_CHANNEL),
      GroupBox("Frame save"),
      Label("Frames to save", IDC_ACQ_FRAMES_TO_SAVE_LABEL),
      Edit(IDC_ACQ_FRAMES_TO_SAVE, ES_NUMBER),
      Spin(IDC_ACQ_FRAMES_TO_SAVE_SPIN),
      CheckBox(IDC_ACQ_INFINITE, "Infinite"),
      PushButton(IDC_ACQ_SAVE_TO, "Save To..."),
      PushButton(IDC_ACQ_SAVE, "Save"),
      RadioButton(IDC_ACQ_FORMAT_IDS, "Text File with IDs", true),
      RadioButton(IDC_ACQ_FORMAT_RAW, "Raw data file"),
      RadioButton(IDC_ACQ_FORMAT_BITMAP, "Windows Bitmap"),
      RadioButton(IDC_ACQ_FORMAT_MOVIE, "Movie"),
      // While a save runs its progress shows in place of the formats and Cancel in place of
      // Properties.
      Without(Stacked(Progress(IDC_ACQ_PROGRESS)), WS_VISIBLE),
      With(PushButton(IDC_ACQ_MOVIE_PROPERTIES, "Properties..."), WS_GROUP),
      Without(Stacked(PushButton(IDC_ACQ_CANCEL_SAVE, "Cancel")), WS_VISIBLE),
      GroupBox("Display"),
      RadioButton(IDC_ACQ_DISPLAY_NORMAL, "Normal", true),
      RadioButton(IDC_ACQ_DISPLAY_NONE, "None"),
      With(CheckBox(IDC_ACQ_FULLSCREEN, "Fullscreen (close with ALT+F4 or ESC)"), WS_GROUP),
      ComboBox(IDC_ACQ_MONITOR),
      GroupBox("Status"),
      // Each status line whole in its longest form.
      Label("Display Rate"),
      Fits(Edit(IDC_ACQ_DISPLAY_RATE, ES_AUTOHSCROLL | ES_READONLY), kLongestDisplayRate),
      Label("Grabbing Rate"),
      Fits(Edit(IDC_ACQ_GRABBING_RATE, ES_AUTOHSCROLL | ES_READONLY), kLongestGrabbingRate),
      Label("Status"), Fits(Edit(IDC_ACQ_STATUS, ES_AUTOHSCROLL | ES_READONLY), kLongestStatus),
      Label("Last Error"), Fits(Edit(IDC_ACQ_LAST_ERROR, ES_AUTOHSCROLL | ES_READONLY), kLongestLastError),
      EndGroupBox(),
      Without(With(PushButton(IDC_ACQ_SIGNALS_CLOSED, "Keep disabled and invisible"), WS_DISABLED), WS_VISIBLE),
  };
}

// A namespace-scope object: its constructor registers the template during static initialisation,
// under the same IDD_ACQUISITION that the page's constructor passes to CPropertyPage.
const TbResourceRegistration sAcquisition(AfxGetAppModuleState(),
                                          TbDialogTemplate{IDD_ACQUISITION, "Acquisition", CSize(420, 530),
                                                           AcquisitionControls(), WS_CHILD});

// Opens the display window for the channel unless it is open; true when it opened it.
bool OpenDisplay(TbDisplayEx& aDisplay, HWND aParent, LONG aX, LONG aY, LONG aWidth, LONG aHeight, ULONG aColumns,
                 ULONG aRows, bool aFullScreen, const TbString& aTitle, ULONG aChannel) {
  // An open window keeps its size, position and title. The focus moves only when a single
  // sub-display is already in focus and it belongs to another channel, so a view of the whole grid
  // stays a grid.
  if (aDisplay.IsOpened()) {
    if (aDisplay.IsFocusedOnSubDisplay() && aDisplay.GetFocusedSubDisplay() != aChannel &&
        aDisplay.GetSubDisplayCount() > 1) {
      aDisplay.FocusOnSubDisplay(aChannel, false);
    }
    return false;
  }
  // An image that reaches the screen size in either direction gets the whole screen and a
  // maximised window. On a 1920 by 1080 screen an image of 1024 by 2000 is too high, so the window
  // becomes 1920 by 1080 at 0, 0.
  bool lMaximize = false;
  if (aWidth >= static_cast<LONG>(TbDisplayEx::GetCurrentDisplayWidth()) ||
      aHeight >= static_cast<LONG>(TbDisplayEx::GetCurrentDisplayHeight())) {
    aX = 0;
    aY = 0;
    aWidth = static_cast<LONG>(TbDisplayEx::GetCurrentDisplayWidth());
    aHeight = static_cast<LONG>(TbDisplayEx::GetCurrentDisplayHeight());
    lMaximize = true;
  }
  // TbApp creates its buffers at 1 by 1 pixel, and a window of that size would be useless. With a
  // width of 1 the first test holds and both sides take DEFAULT_SIZE.
  if (aWidth <= 4 || aHeight <= 1) {
    aWidth = TbDisplayEx::DEFAULT_SIZE;
    aHeight = TbDisplayEx::DEFAULT_SIZE;
  }
  aDisplay.Open(aParent, aX, aY, aWidth, aHeight, aColumns, aRows, aFullScreen);
  if (lMaximize) aDisplay.MaximizeWindow();
  if (!aTitle.empty()) aDisplay.SetWindowTitle(aTitle);
  // With several channels the grid has one cell for each, and the new window starts focused on the
  // channel that was asked for.
  if (aDisplay.GetSubDisplayCount() > 1) aDisplay.FocusOnSubDisplay(aChannel, true);
  return true;
}

}  // namespace

// Start, Stop and the option boxes act at once in their handlers. The mode and channel lists share
// OnSelchange because both only change which controls are usable.
BEGIN_MESSAGE_MAP(TbAcquisitionPage, CPropertyPage)
  ON_BN_CLICKED(IDC_ACQ_START, OnStart)
  ON_BN_CLICKED(IDC_ACQ_STOP, OnStop)
  ON_BN_CLICKED(IDC_ACQ_DISPLAY_NORMAL, OnDisplayNormal)
  ON_BN_CLICKED(IDC_ACQ_DISPLAY_NONE, OnDisplayNone)
  ON_CBN_SELCHANGE(IDC_ACQ_MODE, OnSelchange)
  ON_CBN_SELCHANGE(IDC_ACQ_CHANNEL, OnSelchange)
  ON_BN_CLICKED(IDC_ACQ_BAD_IMAGES, OnBadImagesPassthrough)
  ON_BN_CLICKED(IDC_ACQ_IGNORE_MISSING, OnIgnoreMissingPackets)
  ON_BN_CLICKED(IDC_ACQ_FULLSCREEN, OnFullscreen)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_ACQ_SAVE, OnSave)
  ON_BN_CLICKED(IDC_ACQ_SAVE_TO, OnSaveTo)
  ON_BN_CLICKED(IDC_ACQ_CANCEL_SAVE, OnCancelSave)
  ON_BN_CLICKED(IDC_ACQ_MOVIE_PROPERTIES, OnMovieProperties)
  ON_BN_CLICKED(IDC_ACQ_FORMAT_MOVIE, OnMovie)
  ON_BN_CLICKED(IDC_ACQ_INFINITE, OnInfinite)
  ON_BN_CLICKED(IDC_ACQ_SIGNALS, OnSignals)
  ON_COMMAND(IDC_ACQ_SIGNALS_CLOSED, OnSignalsClosed)
  ON_MESSAGE(WM_TB_SAVE_PROGRESS, OnSaveProgress)
  ON_MESSAGE(WM_TB_SAVE_DONE, OnSaveDone)
END_MESSAGE_MAP()

TbAcquisitionPage::TbAcquisitionPage() : CPropertyPage(IDD_ACQUISITION) { m_psp.dwFlags &= ~PSP_HASHELP; }

// A save has to be over before the page object goes. OnDestroy sees to that through EndSave, so a
// thread still set here means the window was not torn down in the usual way.
TbAcquisitionPage::~TbAcquisitionPage() {
  assert(mSavingThread == nullptr);
  delete mVideoCompressor;
}

// Moves values both ways between controls and members: UpdateData(TRUE) reads and validates,
// UpdateData(FALSE) fills the controls. The bool members travel through a local int because
// DDX_Check works on an int reference.
void TbAcquisitionPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Text(aExchange, IDC_ACQ_FRAME_COUNT, mFrameCount);
  // The upper limit matters beyond the edit field: OnStart narrows this count to a UCHAR for
  // Trigger, and 255 is the largest value that survives it.
  DDV_MinMaxULong(aExchange, mFrameCount, 1, 255);
  int lFullScreen = mFullScreen ? 1 : 0;
  DDX_Check(aExchange, IDC_ACQ_FULLSCREEN, lFullScreen);
  mFullScreen = lFullScreen != 0;
  DDX_CBIndex(aExchange, IDC_ACQ_MONITOR, mDisplayAdapter);
  DDX_Radio(aExchange, IDC_ACQ_FORMAT_IDS, mSaveFormat);
  // The first exchange comes from the base OnInitDialog, before mInitialised is set, and skips
  // this field; OnInitDialog then writes the starting value itself. Reading from the control is
  // not held back.
  if (aExchange->m_bSaveAndValidate || mInitialised) {
    DDX_Text(aExchange, IDC_ACQ_FRAMES_TO_SAVE, mFramesToSave);
    DDV_MinMaxULong(aExchange, mFramesToSave, 1, 16777215);
  }
  int lInfinite = mInfinite ? 1 : 0;
  DDX_Check(aExchange, IDC_ACQ_INFINITE, lInfinite);
  mInfinite = lInfinite != 0;
}

// The base call runs the first data exchange, so the lists and ranges set below come after it. The
// mode must be selected before UpdateControls, which reads it to decide whether the frame count is
// usable.
BOOL TbAcquisitionPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  static_cast<CComboBox*>(GetDlgItem(IDC_ACQ_MODE))->SetCurSel(MODE_GRAB_CONTINUOUS);
  // The spin control has the same limits as the validation in DoDataExchange, so its arrows cannot
  // produce a rejected number.
  static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_ACQ_FRAME_COUNT_SPIN))->SetRange32(1, 255);
  GetDlgItem(IDC_ACQ_FRAMES_TO_SAVE)->EnableWindow(!mInfinite);
  CheckRadioButton(IDC_ACQ_DISPLAY_NORMAL, IDC_ACQ_DISPLAY_NONE,
                   mDisplayNormal ? IDC_ACQ_DISPLAY_NORMAL : IDC_ACQ_DISPLAY_NONE);
  UpdateControls(false);
  // Fills the field that the first exchange left out, and keeps the control and the member equal.
  SetDlgItemText(IDC_ACQ_FRAMES_TO_SAVE, "1");
  mFramesToSave = 1;
  // The arrows stop at 1024, but a larger number can be typed: DoDataExchange accepts up to
  // 16777215.
  static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_ACQ_FRAMES_TO_SAVE_SPIN))->SetRange32(1, 1024);
  auto* lMonitors = static_cast<CComboBox*>(GetDlgItem(IDC_ACQ_MONITOR));
  for (ULONG i = 0; i < TbDisplayEx::GetSystemDisplayCount(); ++i) {
    lMonitors->AddString(("Adapter " + std::to_string(i)).c_str());
  }
  // The first exchange met an empty list and could not select anything, so the adapter is selected
  // again now that the entries exist.
  lMonitors->SetCurSel(mDisplayAdapter);
  // Has to follow the filling of the list, because it counts the entries to decide whether there
  // is a choice of monitor.
  OnFullscreen();
  ShowSaveControls(false);
  // From here on an exchange towards the controls includes the number of frames to save.
  mInitialised = true;
  return TRUE;
}

// Runs at each activation of the page, since the camera and the number of channels may have
// changed on another page. It rebuilds the channel list, takes the two option boxes from the
// grabber and restarts the status timer. A grabber and a camera must exist.
BOOL TbAcquisitionPage::OnSetActive() {
  TbApp& lApp = TbGetApp();
  assert(lApp.HasCamera() && "must have a camera");
  TbGrabber& lGrabber = *lApp.GetGrabber();
  auto* lChannels = static_cast<CComboBox*>(GetDlgItem(IDC_ACQ_CHANNEL));
  lChannels->ResetContent();
  const ULONG lCount = TbGetParameterValue(lGrabber, TB_GRABBER_CHANNEL_COUNT);
  const ULONG lFirst = TbGetParameterValue(lGrabber, TB_GRABBER_FIRST_VIDEO_CHANNEL);
  for (ULONG i = 0; i < lCount; ++i) {
    const int lItem = lChannels->AddString(("Channel " + std::to_string(i)).c_str());
    // The item data carries the channel ID, which SelectedChannel reads back, so the ID does not
    // depend on the text or the position in the list.
    lChannels->SetItemData(lItem, i);
    // ResetContent has dropped the old selection, so a return to this page selects channel 0
    // again.
    if (lChannels->GetCurSel() < 0 && i == 0) lChannels->SetCurSel(lItem);
    if (lApp.HasCamera()) lApp.GetCamera()->SetupBuffer(lApp.GetImageBuffer(TbChannel(lFirst + i)));
  }
  // With one channel there is nothing to choose: a count of 1 disables the list, a count of 2
  // enables it.
  lChannels->EnableWindow(lChannels->GetCount() > 1);
  CheckDlgButton(IDC_ACQ_BAD_IMAGES, TbGetParameterValue(lGrabber, TB_GRABBER_BAD_IMAGE_PASSTHROUGH) != 0 ? 1 : 0);
  CheckDlgButton(IDC_ACQ_IGNORE_MISSING, TbGetParameterValue(lGrabber, TB_GRABBER_IGNORE_MISSING_PACKETS) != 0 ? 1 : 0);
  // OnKillActive ends this timer, so the status lines are refreshed only while the page is the
  // active one.
  SetTimer(TIMER_STATUS, kTimerPeriod);
  UpdateControls(SelectedChannelGrabs());
  EnableSignals();
  return CPropertyPage::OnSetActive();
}

// Only the status timer ends here. TIMER_DISPLAY runs on, so a display window closed while another
// page is in front is still noticed.
BOOL TbAcquisitionPage::OnKillActive() {
  KillTimer(TIMER_STATUS);
  return CPropertyPage::OnKillActive();
}

BOOL TbAcquisitionPage::PreTranslateMessage(MSG* aMessage) {
  // Escape ends a running save.
  if (aMessage->message == WM_KEYDOWN && aMessage->wParam == VK_ESCAPE && mSavingThread != nullptr) {
    // The key is consumed here. Passed on, it would reach the property sheet as Cancel and close
    // the program's main window.
    OnCancelSave();
    return TRUE;
  }
  // The dialog's own keys, such as Tab and the mnemonics, go first; the accelerator table gets
  // just the keyboard messages that are left.
  if (CPropertyPage::PreTranslateMessage(aMessage)) return TRUE;
  if (aMessage->message < WM_KEYFIRST || aMessage->message > WM_KEYLAST) return FALSE;
  const HACCEL lAccelerators = TbGetApp().mAccelerators;
  return lAccelerators != nullptr && TranslateAccelerator(m_hWnd, lAccelerators, aMessage);
}

// Builds the channel from the selected list entry, or channel 0 when nothing is selected. The text
// is fetched only for aNamed, which OnStart needs; status queries and stopping work by ID and
// leave the name empty.
TbChannel TbAcquisitionPage::SelectedChannel(bool aNamed) const {
  const auto* lChannels = static_cast<CComboBox*>(GetDlgItem(IDC_ACQ_CHANNEL));
  const int lSelected = lChannels->GetCurSel();
  if (lSelected < 0) return TbChannel(0);
  CString lText;
  if (aNamed) lChannels->GetLBText(lSelected, lText);
  return TbChannel(static_cast<ULONG>(lChannels->GetItemData(lSelected)), TbString(lText.GetString()));
}

// Gives the handlers the current state to pass to UpdateControls. Without a grabber the answer is
// false, so the page then shows itself as idle.
bool TbAcquisitionPage::SelectedChannelGrabs() const {
  const TbGrabber* lGrabber = TbGetApp().GetGrabber();
  return lGrabber != nullptr && lGrabber->IsStarted(SelectedChannel(false));
}

// Derives the enabled state of the controls from three things: aAcquiring, the selected mode and
// whether mSavingThread is set. It does not ask the grabber itself, so callers pass the state they
// have just brought about or looked up. Call it after a change to any of the three.
void TbAcquisitionPage::UpdateControls(bool aAcquiring) {
  const int lMode = static_cast<CComboBox*>(GetDlgItem(IDC_ACQ_MODE))->GetCurSel();
  const bool lContinuous = lMode == MODE_GRAB_CONTINUOUS || lMode == MODE_PLAYBACK_CONTINUOUS || lMode == MODE_RECORDING;
  const bool lSaving = mSavingThread != nullptr;
  GetDlgItem(IDC_ACQ_START)->EnableWindow(!aAcquiring);
  GetDlgItem(IDC_ACQ_STOP)->EnableWindow(aAcquiring);
  GetDlgItem(IDC_ACQ_MODE)->EnableWindow(!aAcquiring);
  // A number of frames has a meaning only in the single modes; the continuous modes and recording
  // run until Stop.
  for (int lId : {IDC_ACQ_FRAME_COUNT, IDC_ACQ_FRAME_COUNT_SPIN, IDC_ACQ_FRAMES_LABEL}) {
    GetDlgItem(lId)->EnableWindow(!aAcquiring && !lContinuous);
  }
  // OnStart looks at mDisplayNormal when it runs, so the choice is locked during an acquisition,
  // and during a save as well.
  GetDlgItem(IDC_ACQ_DISPLAY_NORMAL)->EnableWindow(!lSaving && !aAcquiring);
  GetDlgItem(IDC_ACQ_DISPLAY_NONE)->EnableWindow(!lSaving && !aAcquiring);
  for (int lId : {IDC_ACQ_FRAMES_TO_SAVE_SPIN, IDC_ACQ_INFINITE, IDC_ACQ_FRAMES_TO_SAVE_LABEL, IDC_ACQ_FORMAT_IDS,
                  IDC_ACQ_FORMAT_RAW, IDC_ACQ_FORMAT_BITMAP, IDC_ACQ_FORMAT_MOVIE, IDC_ACQ_MOVIE_PROPERTIES,
                  IDC_ACQ_SAVE}) {
    GetDlgItem(lId)->EnableWindow(!lSaving);
  }
  // Kept out of the loop above because it has a second condition: with Infinite checked the number
  // stays disabled even when no save is running.
  GetDlgItem(IDC_ACQ_FRAMES_TO_SAVE)->EnableWindow(!lSaving && IsDlgButtonChecked(IDC_ACQ_INFINITE) == 0);
  // The saving thread keeps its own folder, but a new folder while saving would only confuse.
  GetDlgItem(IDC_ACQ_SAVE_TO)->EnableWindow(!lSaving);
}

// Starts the selected mode on the selected channel. Everything the modes share is collected first:
// options, title, grid size and flags. The single modes finish inside this call and leave the
// controls idle; the continuous modes and recording return at once and leave them in the acquiring
// state until OnStop or WatchDisplay.
void TbAcquisitionPage::OnStart() {
  TbApp& lApp = TbGetApp();
  TbCameraInterface* lCamera = lApp.GetCamera();
  if (lCamera == nullptr) return;
  const TbChannel lChannel = SelectedChannel(true);
  if (lCamera->IsStarted(lChannel)) return;
  // Brings the typed frame count and the fullscreen and adapter choices into the members. On an
  // invalid number the exchange reports it to the user and nothing is started.
  if (!UpdateData(TRUE)) return;
  TbGrabber& lGrabber = *lApp.GetGrabber();
  TbImageBuffer& lBuffer = lApp.GetImageBuffer(lChannel);
  // Images of an earlier run still in the queue would otherwise be taken for the first ones of
  // this run.
  lBuffer.ClearQueue();
  // The array is zeroed and one byte longer than the length passed to GetName, so the name stays
  // terminated even at 127 characters.
  char lName[128] = {};
  TbString lTitle;
  if (lApp.GetConfig().GetName(lName, 127) == TB_RESULT_OK) lTitle = TbString(lName);
  ULONG lFlags = TbGetParameterValue(*lCamera, TB_CAMERA_DISPLAY_FLAGS);
  const ULONG lCount = TbGetParameterValue(lGrabber, TB_GRABBER_CHANNEL_COUNT);
  const ULONG lColumns = TbDisplayEx::GetColumnCount(lCount);
  const ULONG lRows = TbDisplayEx::GetRowCount(lCount);
  // Has to come before OpenDisplay, which compares the image with the size of the current display.
  TbDisplayEx::SetCurrentSystemDisplay(static_cast<ULONG>(mDisplayAdapter));
  // In this mode the grabber is only told to trigger, start or stop; no buffer is passed to it and
  // no display window is opened.
  const bool lNoData = lApp.mMulticastNoData;
  const int lMode = static_cast<CComboBox*>(GetDlgItem(IDC_ACQ_MODE))->GetCurSel();
  const ULONG lGrabFlags =
      lMode == MODE_PLAYBACK_SINGLE || lMode == MODE_PLAYBACK_CONTINUOUS ? TbGrabber::FLAG_GRAB_RECORDING : 0;
  TbDisplayEx& lDisplay = lApp.GetDisplay();
  const ULONG lId = lChannel.GetID();
  bool lOpened = false;
  // Captures by reference, so the buffer size is read when the window is opened, not here. In the
  // continuous modes that is after StartGrabbing. lOpened stays false if the window was already
  // open.
  auto lOpen = [&] {
    // Set even when the window was open before, so that WatchDisplay looks after it from now on.
    mDisplayOpened = true;
    lOpened = OpenDisplay(lDisplay, GetDesktopWindow()->m_hWnd, TbDisplayEx::DEFAULT_POSITION,
                          TbDisplayEx::DEFAULT_POSITION, static_cast<LONG>(lBuffer.GetSizeX()),
                          static_cast<LONG>(lBuffer.GetSizeY()), lColumns, lRows, mFullScreen, lTitle, lId);
  };
  switch (lMode) {
    case MODE_GRAB_SINGLE:
    case MODE_PLAYBACK_SINGLE: {
      UpdateControls(true);
      // Added for the single modes only, where each image is handed to Display by this loop and
      // not by a running display.
      lFlags |= TbDisplayEx::FLAG_WAIT;
      if (lCamera->IsStarted(lChannel)) lCamera->StopGrabbing(lChannel);
      if (mDisplayNormal && !lNoData) lOpen();
      if (lNoData) {
        lGrabber.Trigger(lChannel, lGrabFlags, static_cast<UCHAR>(mFrameCount));
      } else {
        lDisplay.SetRGBFilter(lId, &lCamera->GetRGBFilter());
        // Grabs one image after another within the click handler. A failed Grab still uses up its
        // turn: with a count of 3 and a failure on the second, two images are shown. With the
        // display set to None the images are still grabbed into the buffer.
        for (ULONG i = 0; i < mFrameCount; ++i) {
          if (lCamera->Grab(lChannel, lBuffer, lGrabFlags) != TB_RESULT_OK || !mDisplayNormal) continue;
          lDisplay.Display(lBuffer, lId, lFlags);
          // Setting a timer that already runs under this ID only restarts it, so repeating this in
          // the loop does not add timers.
          SetTimer(TIMER_DISPLAY, kTimerPeriod);
        }
      }
      UpdateControls(false);
      GetDlgItem(IDC_ACQ_START)->SetFocus();
      break;
    }
    case MODE_GRAB_CONTINUOUS:
    case MODE_PLAYBACK_CONTINUOUS:
      if (lNoData) {
        lGrabber.StartContinuous(lChannel, true, lGrabFlags);
      } else {
        lCamera->StartGrabbing(lChannel, lBuffer, lGrabFlags);
      }
      if (mDisplayNormal && !lNoData) {
        lOpen();
        // A sub-display that already runs is left as it is; starting it is for a channel that is
        // not being shown yet.
        if (!lDisplay.IsDisplaying(lId)) {
          lDisplay.SetRGBFilter(lId, &lCamera->GetRGBFilter());
          lDisplay.StartDisplaying(lBuffer, lId, lFlags);
          SetTimer(TIMER_DISPLAY, kTimerPeriod);
        }
      }
      UpdateControls(true);
      GetDlgItem(IDC_ACQ_STOP)->SetFocus();
      break;
    case MODE_RECORDING:
      // Recording takes no image buffer, so this mode opens no window either.
      lGrabber.StartRecording(lChannel, 0);
      UpdateControls(true);
      GetDlgItem(IDC_ACQ_STOP)->SetFocus();
      break;
    default:
      break;
  }
  // Comes last because the cases above set the focus to a button of the page, which would take it
  // away from the new window again. A window that was already open does not get the focus.
  if (lOpened) lDisplay.FocusOnWindow();
}

// Ends what the selected mode runs on the selected channel: acquisition first, so that no new
// images arrive, then the display of that channel. The window itself stays open.
void TbAcquisitionPage::OnStop() {
  TbApp& lApp = TbGetApp();
  TbGrabber& lGrabber = *lApp.GetGrabber();
  const TbChannel lChannel = SelectedChannel(false);
  const int lMode = static_cast<CComboBox*>(GetDlgItem(IDC_ACQ_MODE))->GetCurSel();
  if (lMode == MODE_GRAB_CONTINUOUS || lMode == MODE_PLAYBACK_CONTINUOUS) {
    if (lApp.mMulticastNoData) {
      lGrabber.StopContinuous(lChannel);
    } else if (lGrabber.IsStarted(lChannel)) {
      lGrabber.StopGrabbing(lChannel);
    }
  } else if (lMode == MODE_RECORDING && lGrabber.IsRecording(lChannel)) {
    lGrabber.StopRecording(lChannel);
  }
  TbDisplayEx& lDisplay = lApp.GetDisplay();
  if (lDisplay.IsDisplaying(lChannel.GetID())) {
    lDisplay.StopDisplaying(lChannel.GetID());
    bool lAny = false;
    // All channels share one display timer. If channel 0 stops while channel 1 is still shown,
    // lAny is true and the timer has to go on watching the window.
    for (ULONG i = 0; i < lDisplay.GetSubDisplayCount(); ++i) lAny = lAny || lDisplay.IsDisplaying(i);
    if (!lAny) KillTimer(TIMER_DISPLAY);
  }
  UpdateControls(false);
  GetDlgItem(IDC_ACQ_START)->SetFocus();
}

void TbAcquisitionPage::OnDisplayNormal() {
  // Nothing changes on screen yet: OnStart reads this flag at the next start.
  mDisplayNormal = true;
  UpdateControls(SelectedChannelGrabs());
}

void TbAcquisitionPage::OnDisplayNone() {
  mDisplayNormal = false;
  UpdateControls(SelectedChannelGrabs());
}

void TbAcquisitionPage::OnSelchange() { UpdateControls(SelectedChannelGrabs()); }

// The setting goes straight to the grabber and no copy is kept in the page; OnSetActive reads it
// back from there.
void TbAcquisitionPage::OnBadImagesPassthrough() {
  TbGetApp().GetGrabber()->SetParameter(TB_GRABBER_BAD_IMAGE_PASSTHROUGH, IsDlgButtonChecked(IDC_ACQ_BAD_IMAGES) != 0,
                                        false);
}

void TbAcquisitionPage::OnIgnoreMissingPackets() {
  TbGetApp().GetGrabber()->SetParameter(TB_GRABBER_IGNORE_MISSING_PACKETS,
                                        IsDlgButtonChecked(IDC_ACQ_IGNORE_MISSING) != 0, false);
}

// The monitor list is usable only with Fullscreen checked and at least two adapters. OnInitDialog
// calls this too, for the starting state.
void TbAcquisitionPage::OnFullscreen() {
  const auto* lMonitors = static_cast<CComboBox*>(GetDlgItem(IDC_ACQ_MONITOR));
  GetDlgItem(IDC_ACQ_MONITOR)->EnableWindow(IsDlgButtonChecked(IDC_ACQ_FULLSCREEN) != 0 && lMonitors->GetCount() > 1);
}

void TbAcquisitionPage::OnTimer(UINT_PTR aId) {
  if (aId == TIMER_DISPLAY) WatchDisplay();
  if (aId == TIMER_STATUS) UpdateStatusLines();
  CPropertyPage::OnTimer(aId);
}

// Polls for a display window that has gone. mDisplayOpened tells a window that was closed from one
// that was not opened or whose closing has already been dealt with.
void TbAcquisitionPage::WatchDisplay() {
  TbApp& lApp = TbGetApp();
  if (!mDisplayOpened || lApp.GetDisplay().IsOpened()) return;
  // The user closed the display window: acquisition into it stops.
  if (lApp.HasCamera()) {
    const ULONG lCount = TbGetParameterValue(*lApp.GetGrabber(), TB_GRABBER_CHANNEL_COUNT);
    // The window is shared by all channels, so closing it stops each channel that runs and not
    // just the selected one.
    for (ULONG i = 0; i < lCount; ++i) {
      if (lApp.GetCamera()->IsStarted(TbChannel(i))) lApp.GetCamera()->StopGrabbing(TbChannel(i));
    }
  }
  // Cleared so that the next tick does not stop an acquisition started in the meantime.
  mDisplayOpened = false;
  UpdateControls(false);
  KillTimer(TIMER_DISPLAY);
}

// Rewrites the status lines from the current counters of the display, the grabber and the
// interrupt callback. It runs on the status timer and keeps nothing between calls; the image
// figures are those of the selected channel.
void TbAcquisitionPage::UpdateStatusLines() {
  TbApp& lApp = TbGetApp();
  TbGrabber& lGrabber = *lApp.GetGrabber();
  TbDisplayEx& lDisplay = lApp.GetDisplay();
  const TbChannel lChannel = SelectedChannel(false);
  const ULONG lId = lChannel.GetID();
  char lLine[512];
  double lRate = 0.0;
  double lAverage = 0.0;
  const TbPerfMonitor* lShown = lDisplay.IsOpened() ? lDisplay.GetPerformanceMonitor(lId) : nullptr;
  // Without an image or any running time there is no rate to work out, so both figures stay at
  // 0.00.
  if (lShown != nullptr && lShown->GetImageCount() > 0 && lShown->GetRunningTime() > 0.0) {
    lRate = lShown->GetFrameRate();
    lAverage = lShown->GetAverageFrameRate();
  }
  std::snprintf(lLine, sizeof lLine, "%04.2f fps, average %04.2f fps (Last Image ID = %08X, timestamp = %u)", lRate,
                lAverage, lDisplay.GetLastImageID(lId), lDisplay.GetLastTimestamp(lId));
  SetDlgItemText(IDC_ACQ_DISPLAY_RATE, lLine);
  const TbPerfMonitor& lMonitor = lGrabber.GetPerformanceMonitor(lChannel);
  lRate = 0.0;
  lAverage = 0.0;
  // The rates fall back to zero as soon as the channel stops, while the image counts in the line
  // below are shown regardless of that.
  if (lGrabber.IsConnected() && lGrabber.IsStarted(lChannel) && lMonitor.GetImageCount() > 0 &&
      lMonitor.GetRunningTime() > 0.0) {
    lRate = lMonitor.GetFrameRate();
    lAverage = lMonitor.GetAverageFrameRate();
  }
  std::snprintf(lLine, sizeof lLine, "%04.2f fps, average %04.2f fps", lRate, lAverage);
  SetDlgItemText(IDC_ACQ_GRABBING_RATE, lLine);
  // The zero padding keeps the line at a steady width: 42 images with 3 bad ones read "Image:
  // 0000000042  (Bad: 00003)".
  std::snprintf(lLine, sizeof lLine, "Image: %010d  (Bad: %05d)", static_cast<int>(lMonitor.GetImageCount()),
                static_cast<int>(lMonitor.GetBadImageCount()));
  SetDlgItemText(IDC_ACQ_STATUS, lLine);
  std::string lError;
  if (lGrabber.GetPerformanceMonitor(TbChannel(0)).GetBadImageCount() > 0) {
    TbErrorInfo lInfo;
    lGrabber.GetErrorInfo(&lInfo);
    if (lInfo.mCode != 0) {
      lError = std::string(TrabonStatusMessage(lInfo.mCode)) + ": " + lInfo.mMessage + ".";
    }
  }
  if (lError.empty()) {
    // The four values are loaded one by one, so an interrupt arriving in between can mix its
    // numbers with those of the one before. That is acceptable for a display line.
    const TbInterruptState& lInterrupts = TbApp::Interrupts();
    std::snprintf(lLine, sizeof lLine,
                  "No errors.  Host PC Interrupt: Count = %lu, Int = 0x%02X. Mask = 0x%02X, Time = %lu",
                  static_cast<unsigned long>(lInterrupts.mCount.load()), lInterrupts.mNumber.load(),
                  lInterrupts.mMask.load(), static_cast<unsigned long>(lInterrupts.mTime.load()));
    lError = lLine;
  }
  SetDlgItemText(IDC_ACQ_LAST_ERROR, lError.c_str());
  // The flags are passed on at every tick, so a change of the camera's display flags reaches the
  // sub-displays without a restart of the display.
  if (lApp.HasCamera()) {
    const ULONG lFlags = TbGetParameterValue(*lApp.GetCamera(), TB_CAMERA_DISPLAY_FLAGS);
    for (ULONG i = 0; i < lDisplay.GetSubDisplayCount(); ++i) lDisplay.SetSubDisplayFlag(i, lFlags);
  }
}

void TbAcquisitionPage::OnDestroy() {
  TbApp& lApp = TbGetApp();
  // The sheet is closing under a save: it ends here.
  EndSave();
  // Calls the command handler directly: it destroys the dialog and frees it, and the dialog must
  // not outlive the page it was given.
  if (mSignalGenerator != nullptr) OnSignalsClosed();
  if (lApp.GetDisplay().IsOpened()) lApp.GetDisplay().Close();
  // Only the selected channel is stopped here. TbApp::StopEveryChannel covers the others when the
  // application object goes.
  if (lApp.HasCamera() && SelectedChannelGrabs()) lApp.GetCamera()->StopGrabbing(SelectedChannel(false));
  CPropertyPage::OnDestroy();
}

void TbAcquisitionPage::EnableSignals() {
  // One dialog at a time; a device without pulse generators shows an empty list in it.
  GetDlgItem(IDC_ACQ_SIGNALS)->EnableWindow(mSignalGenerator == nullptr);
}

// Opens the signal dialog beside the sheet and returns while it is open. The page owns the object
// until OnSignalsClosed.
void TbAcquisitionPage::OnSignals() {
  assert(mSignalGenerator == nullptr && "mSignalGenerator == 0");
  if (mSignalGenerator != nullptr) return;
  mSignalGenerator = new TbSignalDialog(CWnd::GetDesktopWindow(), this);
  // A dialog that could not be opened is freed at once. The pointer goes back to null and the
  // button stays enabled, so the user can try again.
  if (!mSignalGenerator->Open()) {
    delete mSignalGenerator;
    mSignalGenerator = nullptr;
    return;
  }
  GetDlgItem(IDC_ACQ_SIGNALS)->EnableWindow(FALSE);
}

// Runs for the IDC_ACQ_SIGNALS_CLOSED command and from OnDestroy. The window goes before the
// object that handles its messages, and the pointer is cleared before EnableSignals, which reads
// it to enable the button again.
void TbAcquisitionPage::OnSignalsClosed() {
  assert(mSignalGenerator != nullptr && "mSignalGenerator != 0");
  if (mSignalGenerator == nullptr) return;
  mSignalGenerator->DestroyWindow();
  delete mSignalGenerator;
  mSignalGenerator = nullptr;
  EnableSignals();
}
