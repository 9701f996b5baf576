// Device programs in the device namespace of a NetworkNamespacePair, and the fixture of the
// tests that run two of them.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <memory>

#include "NetworkNamespace.h"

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
    if (poll(&lPoll, 1, 5000) != 1) return "";
    char lLine[256] = {};
    if (std::fgets(lLine, sizeof(lLine), mOutput) == nullptr) return "";
    return lLine;
  }

 private:
  pid_t mChild = -1;
  FILE* mOutput = nullptr;
};

// Two devices on the device side of a veth pair: the first at <subnet>.2 (module 5,
// sub-module 1, named "Cam A", listening for set-IP answers and putting a taken address on
// its interface), the second at <subnet>.3 (module 6, no set-IP listener). The PC end has
// <subnet>.1. Skips without root.
class TwoDeviceNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!NetworkNamespacePair::CanCreate()) {
      GTEST_SKIP() << "needs root to create network namespaces (CI runs as root)";
    }
    mNet = mPair.Subnet();
    ASSERT_TRUE(mPair.Create(mNet + "2/24", mNet + "1/24"));
    ASSERT_TRUE(mPair.InDevice({"ip", "addr", "add", mNet + "3/24", "dev", mPair.DeviceLink()}));
    mFirst = std::make_unique<DeviceProcess>(
        mPair, std::vector<std::string>{"--address", mNet + "2", "--module", "5", "--sub", "1",
                                        "--name", "Cam A", "--assign-address"});
    ASSERT_NE(mFirst->NextLine().find(" at " + mNet + "2,"), std::string::npos);
    mSecond = std::make_unique<DeviceProcess>(
        mPair, std::vector<std::string>{"--address", mNet + "3", "--module", "6", "--no-set-ip"});
    ASSERT_NE(mSecond->NextLine().find(" at " + mNet + "3,"), std::string::npos);
    tbhardware::DefaultMAC(NetworkNamespacePair::Address(mNet + "2"), mFirstMAC);
  }

  void TearDown() override {
    mSecond.reset();
    mFirst.reset();
  }

  NetworkNamespacePair mPair;
  std::string mNet;  // "10.a.b."
  std::unique_ptr<DeviceProcess> mFirst;
  std::unique_ptr<DeviceProcess> mSecond;
  UCHAR mFirstMAC[6] = {};
};
