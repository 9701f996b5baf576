// The device stand-in as a program of its own, for the harnesses' --start-device: the built
// vidlet-device with a camera model on its serial port, on a loopback address of this process,
// and a new temporary folder for the files the walk reads. Both go when the object goes.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "TbBuildPath.h"
#include "TestBounds.h"

class TbHarnessDevice {
 public:
  // Starts the device with aCamera on 127.x.y.aLast (x, y from this process's id) and waits
  // for the line it prints once its ports are bound (the device tests' bound: only a device
  // that hangs reaches it).
  TbHarnessDevice(const std::string& aCamera, unsigned aLast) {
    const unsigned lPid = static_cast<unsigned>(getpid());
    mAddress = "127." + std::to_string(lPid & 0xFF) + "." + std::to_string((lPid >> 8) & 0xFF) + "." +
               std::to_string(aLast & 0xFF);
    std::string lFolder = (std::filesystem::temp_directory_path() / "harness-device-XXXXXX").string();
    if (mkdtemp(lFolder.data()) != nullptr) mFolder = lFolder;
    int lPipe[2];
    if (mFolder.empty() || pipe2(lPipe, O_CLOEXEC) != 0) return;
    mChild = SpawnProgram({VIDLET_DEVICE_PROGRAM, "--address", mAddress, "--no-set-ip", "--camera", aCamera}, lPipe[1]);
    close(lPipe[1]);
    mOutput = fdopen(lPipe[0], "r");
    if (mChild <= 0 || mOutput == nullptr) return;
    pollfd lPoll = {fileno(mOutput), POLLIN, 0};
    char lLine[256] = {};
    mStarted = poll(&lPoll, 1, kFailureBoundMs) == 1 && std::fgets(lLine, sizeof lLine, mOutput) != nullptr;
    mFirstLine = mStarted ? lLine : "";
  }
  ~TbHarnessDevice() {
    if (mChild > 0) {
      kill(mChild, SIGTERM);
      int lStatus = 0;
      waitpid(mChild, &lStatus, 0);
    }
    if (mOutput != nullptr) std::fclose(mOutput);
    std::error_code lError;
    if (!mFolder.empty()) std::filesystem::remove_all(mFolder, lError);
  }
  TbHarnessDevice(const TbHarnessDevice&) = delete;
  TbHarnessDevice& operator=(const TbHarnessDevice&) = delete;

  bool IsStarted() const { return mStarted; }
  const std::string& GetAddress() const { return mAddress; }
  const std::string& GetFolder() const { return mFolder; }
  const std::string& GetFirstLine() const { return mFirstLine; }
  static const char* GetProgram() { return VIDLET_DEVICE_PROGRAM; }

 private:
  std::string mAddress;
  std::string mFolder;
  std::string mFirstLine;
  pid_t mChild = -1;
  FILE* mOutput = nullptr;
  bool mStarted = false;
};
