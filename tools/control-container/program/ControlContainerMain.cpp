// control-container [--server <library>] [--pattern mono8|rgb24|bayer] [--script <file>]
//                   [--screenshot <folder>] [--check]
// Hosts the display control in a window of its own. Without a script it runs until its window
// is closed. --check (for a virtual X display) shows the pattern, then ends with 0 when the
// control's window shows a picture that is not blank, 1 when not.
#include <QImage>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "Mfc.h"
#include "TbBuildPath.h"
#include "TbContainerScript.h"
#include "TbControlContainer.h"
#include "TbQtBackend.h"

namespace {

// Must differ from the pattern timer's id 1: both timers belong to the frame, and setting a timer
// with an id in use replaces the old one.
constexpr UINT_PTR kStepTimer = 2;
constexpr UINT kStepPeriod = 20;  // ms

// 25 images at 40 ms each give the display about a second before the menu and the drag, which goes
// 10 pixels right and 5 up. The 5 further images let the display draw again before the picture is
// taken.
constexpr const char* kCheckScript =
    "start\n"
    "frames 25\n"
    "menu 100 100 40004\n"  // Zoom In from the context menu
    "mouse down 100 100 left\nmouse move 110 95 left\nmouse up 110 95\n"
    "frames 5\n"
    "screenshot check\n";

// The screen's backend, but a script's answer to a context menu goes before the user's.
class ContainerBackend : public TbQtBackend {
 public:
  UINT TrackPopupMenu(const std::vector<TbMenuEntry>& aItems, POINT aScreenPoint, HWND aOwner,
                      bool& aScripted) override {
    // Taking the answer uses it up, so a later menu without a stored answer is shown to the user.
    if (std::optional<UINT> lAnswer = TbUi::Script().TakeMenu()) {
      aScripted = true;
      return *lAnswer;
    }
    return TbQtBackend::TrackPopupMenu(aItems, aScreenPoint, aOwner, aScripted);
  }
};

// What the timer callback and Screenshot share. The two pointers are not owned; main sets them
// before the timer starts.
struct Run {
  tbtools::TbControlContainer* mContainer = nullptr;
  TbQtBackend* mBackend = nullptr;
  tbtools::ContainerScript mScript;
  std::string mFolder;
  bool mCheck = false;
  bool mFailed = false;
  std::string mLastShot;
};
// Global because a timer procedure gets no pointer of the caller's own.
Run gRun;

// False means that no picture could be taken or saved, and fails the script line. A blank picture
// sets mFailed instead and returns as usual, so the image is still saved for a look and the script
// goes on.
bool Screenshot(const std::string& aName) {
  QImage lImage = gRun.mBackend->Grab(gRun.mContainer->Frame());
  if (lImage.isNull()) return false;
  gRun.mLastShot = aName;
  if (gRun.mCheck) {
    // A picture that is not blank: the pattern's many shades inside the control's window.
    QImage lControl = gRun.mBackend->Grab(gRun.mContainer->ControlWindow());
    std::set<QRgb> lColours;
    // Every third pixel in both directions is enough to count shades, at a ninth of the reads.
    for (int lY = 0; lY < lControl.height(); lY += 3) {
      for (int lX = 0; lX < lControl.width(); lX += 3) lColours.insert(lControl.pixel(lX, lY));
    }
    if (lColours.size() < 16) {
      std::fprintf(stderr, "check: the control's window shows %zu colours, a blank picture\n", lColours.size());
      gRun.mFailed = true;
    }
  }
  // Without a folder the picture still counts as taken, which matters to --check, but no file is
  // written.
  if (gRun.mFolder.empty()) return true;
  const std::string lPath = gRun.mFolder + "/control-container-" + aName + ".png";
  if (!lImage.save(QString::fromStdString(lPath))) return false;
  std::printf("screenshot: %s\n", lPath.c_str());
  return true;
}

// Timer procedure of the frame: one script step a tick. The log is printed before a failure is
// handled, so the failing line is seen.
void Step(HWND aWindow, UINT, UINT_PTR, DWORD) {
  std::string lLog;
  const bool lDone = gRun.mScript.Step(*gRun.mContainer, Screenshot, lLog);
  std::fputs(lLog.c_str(), stdout);
  if (!lDone) gRun.mFailed = true;
  // Ends the timer first, so that no further step runs while the posted close waits in the queue.
  if (!lDone || gRun.mScript.Done()) {
    ::KillTimer(aWindow, kStepTimer);
    ::PostMessage(aWindow, WM_CLOSE);
  }
}

}  // namespace

int main(int aCount, char** aArguments) {
  std::string lServer = TB_DISPLAY_SERVER;
  std::string lScriptPath;
  std::string lPattern = "mono8";
  for (int lAt = 1; lAt < aCount; ++lAt) {
    const std::string lArgument = aArguments[lAt];
    // An option that lacks its value matches no branch below and ends in the usage text with
    // status 2.
    const bool lHasValue = lAt + 1 < aCount;
    if (lArgument == "--check") {
      gRun.mCheck = true;
    } else if (lArgument == "--script" && lHasValue) {
      lScriptPath = aArguments[++lAt];
    } else if (lArgument == "--screenshot" && lHasValue) {
      gRun.mFolder = aArguments[++lAt];
    } else if (lArgument == "--server" && lHasValue) {
      lServer = aArguments[++lAt];
    } else if (lArgument == "--pattern" && lHasValue) {
      lPattern = aArguments[++lAt];
    } else {
      std::fprintf(stderr,
                   "usage: control-container [--server <library>] [--pattern mono8|rgb24|bayer] [--script <file>] "
                   "[--screenshot <folder>] [--check]\n");
      return 2;
    }
  }
  // The built-in script serves --check alone; a script file given with it takes its place, and
  // must then take a screenshot itself for the check to pass.
  std::string lText = gRun.mCheck && lScriptPath.empty() ? kCheckScript : "";
  if (!lScriptPath.empty()) {
    std::ifstream lFile(lScriptPath);
    if (!lFile) {
      std::fprintf(stderr, "control-container: cannot read %s\n", lScriptPath.c_str());
      return 2;
    }
    std::ostringstream lRead;
    lRead << lFile.rdbuf();
    lText = lRead.str();
  }
  std::string lMessage;
  // Checked before a window or the control exists, so a typing error costs no start-up.
  if (!gRun.mScript.Parse(lText, lMessage)) {
    std::fprintf(stderr, "control-container: %s\n", lMessage.c_str());
    return 2;
  }

  ContainerBackend lBackend;
  gRun.mBackend = &lBackend;
  int lStatus = 0;
  {
    // The inner block ends the container, with its windows and the control, before TbUi::Reset and
    // before lBackend goes.
    tbtools::TbControlContainer lContainer;
    gRun.mContainer = &lContainer;
    if (!lContainer.SetPattern(lPattern) || !lContainer.Start(lServer, lMessage)) {
      std::fprintf(stderr, "control-container: %s\n", lMessage.c_str());
      return 1;
    }
    std::printf("%s\n", lMessage.c_str());
    HWND lFrame = lContainer.Frame();
    // With no script text there is no timer, and the window stays until the user closes it. A file
    // of comments alone is done at its first step and closes the window.
    if (!lText.empty()) ::SetTimer(lFrame, kStepTimer, kStepPeriod, &Step);
    lFrame->mModal = true;
    TbUi::Backend().RunModal(lFrame);
    if (gRun.mCheck && gRun.mLastShot.empty()) {
      std::fprintf(stderr, "check: no picture was taken\n");
      gRun.mFailed = true;
    }
    // Read after the modal loop has ended, when failed commands, blank pictures and a missing
    // picture have all been noted.
    lStatus = gRun.mFailed ? 1 : 0;
    if (gRun.mCheck) std::printf("check: %s\n", lStatus == 0 ? "ok" : "FAILED");
  }
  TbUi::Reset();
  return lStatus;
}
