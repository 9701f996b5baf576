// The "Frame save" group of the Acquisition page: the folder, the movie settings, Save and
// Cancel. Save starts the saving thread and returns; the thread's end message puts the page
// back, so the page, the display and Cancel stay alive under any window system meanwhile.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "TbAcquisitionPage.h"
#include "TbApp.h"
#include "TbCameraInterface.h"
#include "TbCameraParameters.h"
#include "TbChannel.h"
#include "TbDisplayEx.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "TbMovieSelectionDialog.h"
#include "TbParameterAccess.h"
#include "TbPerfMonitor.h"
#include "TbPixelConverter.h"
#include "TbPixelType.h"
#include "TbSavingThread.h"
#include "TbVideoCompressor.h"
#include "TrabonResources.h"
#include "TrabonStatusMessage.h"

namespace {

// Upper bound on the image queue during a save, however many frames are asked for; OnSave clamps
// to it.
constexpr ULONG kMaximumQueue = 256;
constexpr double kFallbackFrameRate = 25.0;
// OnSave treats a source as grey when its type ID has this bit set.
constexpr ULONGLONG kGreyFamily = 0x10000;
// These controls give way to the progress bar and Cancel while a save runs, so ShowSaveControls
// hides and shows them as one set.
const int kFormatButtons[] = {IDC_ACQ_FORMAT_IDS, IDC_ACQ_FORMAT_RAW, IDC_ACQ_FORMAT_BITMAP, IDC_ACQ_FORMAT_MOVIE,
                              IDC_ACQ_MOVIE_PROPERTIES};

void Exclaim(const std::string& aText, const char* aCaption) {
  MessageBox(nullptr, aText.c_str(), aCaption, MB_OK | MB_ICONEXCLAMATION);
}

// Whether files can be created in aFolder.
bool IsWritableFolder(const std::string& aFolder) {
  // The error_code overload reports a missing or unreadable path as false instead of throwing.
  // Creating an entry in a POSIX directory takes both write and search permission, hence W_OK
  // together with X_OK.
  std::error_code lError;
  return std::filesystem::is_directory(aFolder, lError) && ::access(aFolder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

void TbAcquisitionPage::OnInfinite() {
  // The check box itself is asked because mInfinite only follows the controls at the next
  // UpdateData.
  GetDlgItem(IDC_ACQ_FRAMES_TO_SAVE)->EnableWindow(IsDlgButtonChecked(IDC_ACQ_INFINITE) == 0);
}

void TbAcquisitionPage::OnSaveTo() {
  char lName[260] = {};
  BROWSEINFO lInfo{};
  lInfo.hwndOwner = m_hWnd;
  lInfo.pszDisplayName = lName;
  lInfo.lpszTitle = "Select folder to save images";
  LPITEMIDLIST lList = SHBrowseForFolder(&lInfo);
  // Null means the user cancelled; the folder chosen earlier stays.
  if (lList == nullptr) return;
  char lPath[260] = {};
  // Some shell items have no file system path. For those mSaveFolder keeps its former value.
  if (SHGetPathFromIDList(lList, lPath)) mSaveFolder = lPath;
  // The shell allocated the list and the caller owns it, so it is freed whether or not a path came
  // out.
  CoTaskMemFree(lList);
}

void TbAcquisitionPage::OnMovieProperties() {
  TbMovieSelectionDialog lDialog(this);
  // An existing compressor seeds the dialog, so reopening it shows the earlier file and codec.
  if (mVideoCompressor != nullptr) {
    lDialog.mFileName = mVideoCompressor->mFileName.c_str();
    lDialog.mCompVars = mVideoCompressor->mCompVars;
  }
  if (lDialog.DoModal() != IDOK) return;
  // The compressor is created only after OK. A cancelled first visit therefore leaves the pointer
  // null, which OnMovie relies on.
  if (mVideoCompressor == nullptr) mVideoCompressor = new TbVideoCompressor();
  mVideoCompressor->mCompVars = lDialog.mCompVars;
  mVideoCompressor->mFileName = lDialog.mFileName.GetString();
  mSaveFormat = FORMAT_MOVIE;
  UpdateData(FALSE);
}

void TbAcquisitionPage::OnMovie() {
  if (mVideoCompressor == nullptr) OnMovieProperties();
  // The dialog may have been cancelled, so the pointer is tested again; without movie settings the
  // format button is unticked.
  if (mVideoCompressor == nullptr) CheckDlgButton(IDC_ACQ_FORMAT_MOVIE, 0);
}

// Only asks the thread to stop. The thread is joined and the page restored in FinishSave, reached
// through the done message or EndSave.
void TbAcquisitionPage::OnCancelSave() {
  if (mSavingThread != nullptr) mSavingThread->StopThread();
}

// Ends a save synchronously: after the stop request FinishSave joins the thread, so no saving
// thread is left when this returns.
void TbAcquisitionPage::EndSave() {
  if (mSavingThread == nullptr) return;
  OnCancelSave();
  FinishSave();
}

void TbAcquisitionPage::ShowSaveControls(bool aSaving) {
  // An endless save has no total to measure against, so its progress bar stays hidden while Cancel
  // is still shown.
  GetDlgItem(IDC_ACQ_PROGRESS)->ShowWindow(aSaving && !mInfinite ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_ACQ_CANCEL_SAVE)->ShowWindow(aSaving ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_ACQ_CANCEL_SAVE)->EnableWindow(aSaving);
  for (int lId : kFormatButtons) GetDlgItem(lId)->ShowWindow(aSaving ? SW_HIDE : SW_SHOW);
  GetDlgItem(IDC_ACQ_SAVE)->EnableWindow(!aSaving);
}

// Checks and opens everything first and changes the page last: each early return comes before the
// queue, display or controls are touched, so a refusal needs no restoring. From there on,
// FinishSave is the one place that undoes the changes.
void TbAcquisitionPage::OnSave() {
  if (mSavingThread != nullptr) return;
  TbApp& lApp = TbGetApp();
  TbCameraInterface* lCamera = lApp.GetCamera();
  if (lCamera == nullptr) return;
  const TbChannel lChannel = SelectedChannel(false);
  TbImageBuffer& lBuffer = lApp.GetImageBuffer(lChannel);
  TbGrabber& lGrabber = *lApp.GetGrabber();
  const ULONG lDisplayFlags = TbGetParameterValue(*lCamera, TB_CAMERA_DISPLAY_FLAGS);
  if (!UpdateData(TRUE)) return;
  // A value outside the known formats, such as -1, falls back to FORMAT_IDS.
  const int lFormat = mSaveFormat >= FORMAT_IDS && mSaveFormat <= FORMAT_MOVIE ? mSaveFormat : FORMAT_IDS;

  // Static because the saving thread receives a pointer to the target type and goes on after this
  // method has returned.
  static const TbBGR32 sColour;
  static const TbGrayscale8 sGrey;
  const TbPixelType& lSource = lBuffer.GetFormat();
  const bool lGrey = (static_cast<ULONGLONG>(lSource.GetTypeID()) & kGreyFamily) != 0;
  // Grey images stay grey in files, but a movie takes the colour type whatever the source is.
  const TbPixelType* lTarget = lGrey && lFormat != FORMAT_MOVIE ? static_cast<const TbPixelType*>(&sGrey) : &sColour;
  const TbPixelConverter* lConverter = nullptr;
  // Bitmap and movie cannot do without a converter. The ids and raw formats go on with a null one.
  if (lTarget->HasConverterFrom(lSource)) {
    lConverter = &lTarget->GetConverterFrom(lSource);
  } else if (lFormat == FORMAT_BITMAP || lFormat == FORMAT_MOVIE) {
    Exclaim("Grabbed images cannot be converted to bitmap format!", "Error!");
    return;
  }

  std::FILE* lFile = nullptr;
  if (lFormat == FORMAT_RAW || lFormat == FORMAT_BITMAP) {
    if (mSaveFolder.empty()) {
      Exclaim("You must select a valid location for the sequence!", "Invalid sequence location!");
      return;
    }
    if (!IsWritableFolder(mSaveFolder)) {
      Exclaim("Cannot write into the folder " + mSaveFolder + "!", "Invalid sequence location!");
      return;
    }
  } else if (lFormat == FORMAT_MOVIE) {
    if (mVideoCompressor == nullptr || mVideoCompressor->mFileName.empty()) {
      Exclaim("You must select a valid location for the sequence!", "Invalid sequence location!");
      return;
    }
    // Before any image arrived the rate reads 0, which no movie can play at.
    double lRate = lGrabber.GetPerformanceMonitor(TbChannel(0)).GetFrameRate();
    // Written as a negated comparison so that NaN is caught too. A rate of 0 or 0.005 becomes 25,
    // while 12.5 is kept.
    if (!(lRate >= 0.01)) lRate = kFallbackFrameRate;
    if (mVideoCompressor->Open(static_cast<USHORT>(lBuffer.GetSizeX()), static_cast<USHORT>(lBuffer.GetSizeY()), 4,
                               lRate) != TB_RESULT_OK) {
      TbErrorInfo lError;
      mVideoCompressor->GetErrorInfo(&lError);
      Exclaim(lError.mMessage, "Cannot start Video Compressor!");
      return;
    }
  } else {
    const std::string lPath = (std::filesystem::path(mSaveFolder.empty() ? "/" : mSaveFolder) / "ids.txt").string();
    lFile = std::fopen(lPath.c_str(), "wt");
    if (lFile == nullptr) {
      Exclaim("Cannot create id file!", "File Error!");
      return;
    }
  }

  // The old queue size, channel and display state go into members because FinishSave normally
  // restores them from a later message, when these locals are gone.
  mSaveQueueSize = lBuffer.GetQueueSize();
  mSaveChannel = lChannel.GetID();
  TbDisplayEx& lDisplay = lApp.GetDisplay();
  mSaveStoppedDisplay = lDisplay.IsDisplaying(mSaveChannel);
  if (mSaveStoppedDisplay) lDisplay.StopDisplaying(mSaveChannel);
  // Asking for 0 frames gives a queue of 1, 100 gives 100 and 1000 gives 256.
  lBuffer.SetQueueSize(std::min<ULONG>(std::max<ULONG>(mFramesToSave, 1), kMaximumQueue));
  lBuffer.ClearQueue();

  auto* lProgress = static_cast<CProgressCtrl*>(GetDlgItem(IDC_ACQ_PROGRESS));
  lProgress->SetRange32(0, static_cast<int>(mFramesToSave));
  lProgress->SetPos(0);
  ShowSaveControls(true);
  // Save has just been disabled; if it kept the focus, the page would stop getting keyboard input.
  GetDlgItem(IDC_ACQ_SAVE_TO)->SetFocus();
  mSaveDisplayNormal = mDisplayNormal;
  mDisplayNormal = false;

  TbSavingSettings lSettings;
  lSettings.mFormat = lFormat;
  lSettings.mCount = mFramesToSave;
  lSettings.mInfinite = mInfinite;
  lSettings.mFolder = mSaveFolder;
  lSettings.mWindow = m_hWnd;
  lSettings.mProgressMessage = WM_TB_SAVE_PROGRESS;
  lSettings.mDoneMessage = WM_TB_SAVE_DONE;
  // If the constructor throws, the assignment never happens and mSavingThread stays null, which is
  // what the test below looks for.
  try {
    mSavingThread = std::make_unique<TbSavingThread>(lSettings, lBuffer, lConverter, lTarget, &lCamera->GetRGBFilter(),
                                                     lFile, lFormat == FORMAT_MOVIE ? mVideoCompressor : nullptr,
                                                     lDisplayFlags);
  } catch (const TbErrorInfo& aError) {
    Exclaim(aError.mMessage, "Error!");
  } catch (...) {
    Exclaim("Unexpected exception!", "Error!");
  }
  // Set before FinishSave can run, so the id file is closed on the failure path as well.
  mSaveFile = lFile;
  if (mSavingThread == nullptr) {
    // With no thread to join, this call just puts back the queue, display and controls and closes
    // the file or movie.
    FinishSave();
    return;
  }
  UpdateControls(SelectedChannelGrabs());
}

LRESULT TbAcquisitionPage::OnSaveProgress(WPARAM aSaved, LPARAM) {
  // A progress message can still be waiting when the save has been finished; it then finds no
  // thread and is dropped.
  if (mSavingThread != nullptr && !mInfinite) {
    static_cast<CProgressCtrl*>(GetDlgItem(IDC_ACQ_PROGRESS))->SetPos(static_cast<int>(aSaved));
  }
  return 0;
}

LRESULT TbAcquisitionPage::OnSaveDone(WPARAM, LPARAM) {
  // EndSave may have finished the save before this message is delivered, hence the test.
  if (mSavingThread != nullptr) FinishSave();
  return 0;
}

// Undoes what OnSave set up, after a normal end, a cancel or a thread that never started. The
// order matters: the thread is joined first, because it works with the file, the compressor and
// the buffer that are closed or reset below.
void TbAcquisitionPage::FinishSave() {
  TbApp& lApp = TbGetApp();
  std::string lFailed;
  std::string lCause;
  ULONG lFailure = 0;
  if (mSavingThread != nullptr) {
    mSavingThread->Join();
    // The results are copied out before reset() destroys the thread object that holds them.
    lFailure = mSavingThread->GetFailure();
    lFailed = mSavingThread->GetFailedFile();
    lCause = mSavingThread->GetFailureCause();
    mSavingThread.reset();
  }
  mDisplayNormal = mSaveDisplayNormal;
  UpdateControls(SelectedChannelGrabs());
  if (mSaveFile != nullptr) {
    // The close writes what is left in the stream's buffer: it can fail as a write does.
    errno = 0;
    // A close error counts only if the thread ended well or was cancelled; an earlier write
    // failure is the one to report.
    if (std::fclose(mSaveFile) != 0 && (lFailure == 0 || lFailure == TB_RESULT_ABORTED)) {
      lFailure = TB_RESULT_FILE_ERROR;
      lFailed = "ids.txt";
      lCause = errno != 0 ? TbSavingThread::SystemErrorText(errno) : std::string();
    }
    mSaveFile = nullptr;
  }
  if (mVideoCompressor != nullptr && mVideoCompressor->IsOpen()) mVideoCompressor->Close();
  TbImageBuffer& lBuffer = lApp.GetImageBuffer(TbChannel(mSaveChannel));
  // The camera may have gone while the save ran; the display is then left stopped.
  if (mSaveStoppedDisplay && lApp.HasCamera()) {
    lApp.GetDisplay().StartDisplaying(lBuffer, mSaveChannel,
                                      TbGetParameterValue(*lApp.GetCamera(), TB_CAMERA_DISPLAY_FLAGS));
  }
  mSaveStoppedDisplay = false;
  lBuffer.SetQueueSize(mSaveQueueSize);
  ShowSaveControls(false);
  // A write that failed ends the save; nothing is lost without a word.
  if (lFailure != 0 && lFailure != TB_RESULT_ABORTED) {
    // The system's own text is preferred; the general status message stands in when no cause was
    // recorded.
    Exclaim("Could not save " + lFailed + ": " + (lCause.empty() ? std::string(TrabonStatusMessage(lFailure)) : lCause),
            "Error!");
  }
}
