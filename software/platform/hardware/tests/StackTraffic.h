// The PC stack's own traffic across a namespace pair while a driver shares its interface: a
// ping from the PC to the device's side and a TCP transfer with socat the same way. At the end
// every echo must have come back and the file must have arrived byte for byte, so a frame the
// driver took or lost shows. The programs' own time-outs bound every wait.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "NetworkNamespace.h"

class StackTraffic {
 public:
  static constexpr const char* kPingCount = "100";

  StackTraffic(NetworkNamespacePair& aPair, std::string aDeviceIp)
      : mPair(aPair), mDeviceIp(std::move(aDeviceIp)), mTemp("/tmp/stack-traffic-" + std::to_string(getpid())) {
    std::vector<char> lPayload(2 * 1024 * 1024);
    for (size_t i = 0; i < lPayload.size(); ++i) lPayload[i] = static_cast<char>(i * 131 + (i >> 11));
    std::ofstream(mTemp + ".src", std::ios::binary).write(lPayload.data(), static_cast<std::streamsize>(lPayload.size()));
  }
  ~StackTraffic() {
    // A failed test may leave a program running: end only the ones started here.
    for (Child* lChild : {&mListener, &mPing, &mSender}) {
      if (lChild->mPid > 0 && !lChild->mEnded) {
        kill(lChild->mPid, SIGKILL);
        waitpid(lChild->mPid, nullptr, 0);
      }
    }
    for (const char* lEnd : {".src", ".dst", ".ping"}) std::remove((mTemp + lEnd).c_str());
  }

  // The listener on the device's side and the ping (100 echoes, 20 ms apart).
  bool StartPing() {
    mListener.mPid = NetworkNamespacePair::Spawn(
        mPair.DeviceCommand({"socat", "-u", "TCP-LISTEN:5555,reuseaddr", "CREATE:" + mTemp + ".dst"}), -1);
    const int lLog = open((mTemp + ".ping").c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    mPing.mPid = NetworkNamespacePair::Spawn(
        mPair.PCCommand({"ping", "-c", kPingCount, "-i", "0.02", "-W", "5", mDeviceIp}), lLog);
    close(lLog);
    return mListener.mPid > 0 && mPing.mPid > 0;
  }
  // The transfer of 2 MiB from the PC to the listener.
  bool StartTransfer() {
    mSender.mPid = NetworkNamespacePair::Spawn(
        mPair.PCCommand({"socat", "-u", "FILE:" + mTemp + ".src", "TCP:" + mDeviceIp + ":5555,retry=100,interval=0.05"}),
        -1);
    return mSender.mPid > 0;
  }

  // True while the ping or the transfer still runs.
  bool IsRunning() { return !Ended(mPing) || !Ended(mSender); }

  // Waits for all three programs and checks that none of their packets was lost or taken.
  void ExpectAllDelivered() {
    EXPECT_EQ(Wait(mSender), 0);
    EXPECT_EQ(Wait(mListener), 0);
    EXPECT_EQ(Wait(mPing), 0);
    const std::string lPingText = ReadAll(mTemp + ".ping");
    EXPECT_NE(lPingText.find(std::string(kPingCount) + " received, 0% packet loss"), std::string::npos) << lPingText;
    EXPECT_TRUE(ReadAll(mTemp + ".dst") == ReadAll(mTemp + ".src")) << "the TCP transfer arrived changed";
  }

 private:
  struct Child {
    pid_t mPid = -1;
    bool mEnded = false;
    int mExit = -1;
  };

  static bool Ended(Child& aChild) {
    if (aChild.mPid <= 0 || aChild.mEnded) return true;
    int lStatus = 0;
    if (waitpid(aChild.mPid, &lStatus, WNOHANG) != aChild.mPid) return false;
    aChild.mEnded = true;
    aChild.mExit = WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
    return true;
  }
  static int Wait(Child& aChild) {
    if (aChild.mPid <= 0) return -1;
    if (!aChild.mEnded) {
      int lStatus = 0;
      aChild.mEnded = true;
      if (waitpid(aChild.mPid, &lStatus, 0) != aChild.mPid) return -1;
      aChild.mExit = WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
    }
    return aChild.mExit;
  }
  static std::string ReadAll(const std::string& aPath) {
    std::ifstream lFile(aPath, std::ios::binary);
    std::stringstream lText;
    lText << lFile.rdbuf();
    return lText.str();
  }

  NetworkNamespacePair& mPair;
  std::string mDeviceIp;
  std::string mTemp;
  Child mListener, mPing, mSender;
};
