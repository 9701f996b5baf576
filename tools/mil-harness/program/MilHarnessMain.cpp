// mil-harness [--device PROGRAM] [--check] [--screenshot DIR]: starts the device stand-in with
// the CV-A33CL camera on a loopback address of its own, writes config.xml into a new temporary
// folder, changes into it and plays the MIL-style program there. With --check or --screenshot
// a window (a display is needed) then shows the last buffer and the boxes: --check asks that it
// shows them, --screenshot saves its picture into DIR. Exit status 0 when every check held.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "TbBuildPath.h"
#include "TbMilHarness.h"
#include "TbMilHarnessWindow.h"

int main(int aCount, char** aArguments) {
  std::string lDevice = VIDLET_DEVICE_PROGRAM;
  tbmilharness::WindowOptions lWindow;
  for (int lAt = 1; lAt < aCount; ++lAt) {
    const std::string lOption = aArguments[lAt];
    if (lOption == "--device" && lAt + 1 < aCount) {
      lDevice = aArguments[++lAt];
    } else if (lOption == "--check") {
      lWindow.mCheck = true;
    } else if (lOption == "--screenshot" && lAt + 1 < aCount) {
      lWindow.mFolder = aArguments[++lAt];
    } else {
      std::fprintf(stderr, "usage: mil-harness [--device PROGRAM] [--check] [--screenshot DIR]\n");
      return 2;
    }
  }
  if (std::getenv("VEXLOR_ROOT") == nullptr) setenv("VEXLOR_ROOT", TB_MIL_PLUGIN_ROOT, 1);

  const unsigned lPid = static_cast<unsigned>(getpid());
  const std::string lAddress =
      "127." + std::to_string(lPid & 0xFF) + "." + std::to_string((lPid >> 8) & 0xFF) + ".71";
  int lPipe[2];
  if (pipe2(lPipe, O_CLOEXEC) != 0) return 3;
  const pid_t lChild =
      SpawnProgram({lDevice, "--address", lAddress, "--no-set-ip", "--camera", "JAI CV-A33CL"}, lPipe[1]);
  close(lPipe[1]);
  if (lChild <= 0) {
    std::fprintf(stderr, "mil-harness: cannot start %s\n", lDevice.c_str());
    return 3;
  }
  // The device's first line says it answers.
  FILE* lOutput = fdopen(lPipe[0], "r");
  char lLine[256] = {};
  const bool lStarted = lOutput != nullptr && std::fgets(lLine, sizeof lLine, lOutput) != nullptr;
  std::printf("device: %s", lStarted ? lLine : "did not start\n");

  int lFailures = 1;
  tbmilharness::PlayRecord lRecord;
  char lTemplate[] = "/tmp/mil-harness-XXXXXX";
  const char* lFolder = lStarted ? mkdtemp(lTemplate) : nullptr;
  if (lFolder != nullptr) {
    const std::filesystem::path lPrevious = std::filesystem::current_path();
    std::filesystem::current_path(lFolder);
    lFailures = tbmilharness::PlayProgram(lAddress, lRecord);
    std::filesystem::current_path(lPrevious);
    std::error_code lError;
    std::filesystem::remove_all(lFolder, lError);
  }
  kill(lChild, SIGTERM);
  int lStatus = 0;
  waitpid(lChild, &lStatus, 0);
  if (lOutput != nullptr) std::fclose(lOutput);
  if (lFolder != nullptr && (lWindow.mCheck || !lWindow.mFolder.empty())) {
    lFailures += tbmilharness::ShowRecord(lRecord, lWindow);
  }
  std::printf("%s: %d check(s) failed\n", lFailures == 0 ? "PASSED" : "FAILED", lFailures);
  return lFailures == 0 ? 0 : 1;
}
