// A device program in the device namespace of a NetworkNamespacePair.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "NetworkNamespace.h"
#include "TbBuildPath.h"
#include "TestBounds.h"

// A device program running in the device's namespace; ended by SIGTERM.
class DeviceProcess {
 public:
  DeviceProcess(NetworkNamespacePair& aPair, const std::vector<std::string>& aOptions) {
    int lPipe[2];
    if (pipe2(lPipe, O_CLOEXEC) != 0) return;
    std::vector<std::string> lCommand = {VIDLET_DEVICE_PROGRAM};
    lCommand.insert(lCommand.end(), aOptions.begin(), aOptions.end());
    mChild = SpawnProgram(aPair.DeviceCommand(lCommand), lPipe[1]);
    close(lPipe[1]);
    mOutput = fdopen(lPipe[0], "r");
  }
  ~DeviceProcess() {
    if (mChild > 0) {
      kill(mChild, SIGTERM);
      int lStatus = 0;
      waitpid(mChild, &lStatus, 0);
    }
    if (mOutput != nullptr) std::fclose(mOutput);
  }
  // The program's next line of output; empty once it has ended or when none comes within a
  // bound that only keeps a broken device from hanging the test.
  std::string NextLine() {
    if (mOutput == nullptr) return "";
    pollfd lPoll = {fileno(mOutput), POLLIN, 0};
    if (poll(&lPoll, 1, kFailureBoundMs) != 1) return "";
    char lLine[256] = {};
    if (std::fgets(lLine, sizeof(lLine), mOutput) == nullptr) return "";
    return lLine;
  }

 private:
  pid_t mChild = -1;
  FILE* mOutput = nullptr;
};
