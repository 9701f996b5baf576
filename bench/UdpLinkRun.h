// One run of the device stand-in streaming to TbDevice (MODE_UDP) over loopback, for the
// benchmarks that measure the UDP link. The device runs in a child process, so the CPU time
// of each side is measured apart: the receiving side (this process: receive thread, link
// threads, the waiting main thread) and the sender (the child). A frame that does not arrive
// within the request time-out counts lost, so no run can hang.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TbBuffer.h"
#include "TbDevice.h"
#include "TbUdpDataChannel.h"
#include "VidletUnit.h"

namespace udplinkrun {

struct Run {
  ULONG mWidth, mHeight;  // one byte per pixel
  ULONG mPacketSize;
  double mLoss;
  ULONG mFrames;
  ULONGLONG mBandwidth;  // the device's rate, bytes per second; 0 unpaced
  bool mTriggered = false;
  bool mSocket = false;
  ULONG mBusyPoll = 0;  // µs, the socket path's
  bool mWarmUp = false;  // measure once the device's history is full
};

struct Result {
  bool mConnected = false;
  ULONG mGood = 0, mBad = 0;
  unsigned long long mLost = 0, mResent = 0;  // packets lost, resent packets expected
  double mSeconds = 0, mReceiverCpu = 0, mSenderCpu = 0;
  tbhardware::VidletImageSender::Counters mSent{};
  double Gigabytes(const Run& aRun) const { return static_cast<double>(mGood) * aRun.mWidth * aRun.mHeight / 1e9; }
};

// "[a.b.c.d]", built in steps (g++ 12 warns wrongly about a chain of + on strings).
inline std::string Bracketed(ULONG aAddress) {
  std::string lText = "[";
  lText += tbhardware::FormatIPv4(aAddress);
  lText += "]";
  return lText;
}

inline ULONG Address(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(aLast) << 24);
}

inline double CpuSeconds() {
  rusage lUsage{};
  getrusage(RUSAGE_SELF, &lUsage);
  return static_cast<double>(lUsage.ru_utime.tv_sec + lUsage.ru_stime.tv_sec) +
         static_cast<double>(lUsage.ru_utime.tv_usec + lUsage.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process so far, from /proc.
inline double ProcessCpuSeconds(pid_t aPid) {
  std::ifstream lStat("/proc/" + std::to_string(aPid) + "/stat");
  std::string lLine;
  std::getline(lStat, lLine);
  const size_t lEnd = lLine.rfind(')');
  if (lEnd == std::string::npos) return 0.0;
  std::istringstream lFields(lLine.substr(lEnd + 2));
  std::string lField;
  unsigned long long lUser = 0, lSystem = 0;
  for (int i = 3; i <= 15 && lFields >> lField; ++i) {
    if (i == 14) lUser = std::strtoull(lField.c_str(), nullptr, 10);
    if (i == 15) lSystem = std::strtoull(lField.c_str(), nullptr, 10);
  }
  return static_cast<double>(lUser + lSystem) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The child: one device until it is told to end; then its sender's counters on aReport.
[[noreturn]] inline void RunDevice(const Run& aRun, ULONG aAddress, int aReport) {
  tbhardware::VidletSettings lSettings;
  lSettings.mAddress = aAddress;
  lSettings.mListenSetIP = false;
  tbhardware::VidletUnit lUnit(lSettings);
  lUnit.GetGrabber().SetImageSize(aRun.mWidth, aRun.mHeight, 1);
  tbhardware::VidletImpairments lImpairments;
  lImpairments.mLoss = aRun.mLoss;
  lImpairments.mSeed = 17;
  lUnit.GetImageSender().SetImpairments(lImpairments);
  lUnit.GetImageSender().SetBandwidth(aRun.mBandwidth);
  if (lUnit.Connect(0u) != TB_RESULT_OK) _exit(1);
  sigset_t lSignals;
  sigemptyset(&lSignals);
  sigaddset(&lSignals, SIGTERM);
  int lSignal = 0;
  sigwait(&lSignals, &lSignal);
  const tbhardware::VidletImageSender::Counters lCounters = lUnit.GetImageSender().GetCounters();
  lUnit.Disconnect();
  [[maybe_unused]] ssize_t lWritten = write(aReport, &lCounters, sizeof(lCounters));
  _exit(0);
}

// Streams aRun's frames from a device at 127.x.y.(100 + aIndex) into TbDevice.
inline Result Measure(const Run& aRun, UCHAR aIndex) {
  Result lResult;
  const ULONG lAddress = Address(static_cast<UCHAR>(100 + aIndex));
  int lReport[2];
  if (pipe(lReport) != 0) return lResult;
  sigset_t lSignals;
  sigemptyset(&lSignals);
  sigaddset(&lSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &lSignals, nullptr);  // the child takes it with sigwait
  const pid_t lChild = fork();
  if (lChild == 0) RunDevice(aRun, lAddress, lReport[1]);
  pthread_sigmask(SIG_UNBLOCK, &lSignals, nullptr);
  close(lReport[1]);

  TbConfig lConfig;
  lConfig.AddDevice();
  lConfig.SetAddress(Bracketed(lAddress).c_str());
  lConfig.SetAccessMode(TbConfig::MODE_UDP);
  lConfig.SetPacketSize(aRun.mPacketSize);
  lConfig.SetAnswerTimeout(200);
  lConfig.SetCommandRetryCount(20);  // the child may still be starting
  lConfig.SetPacketTimeout(20);
  lConfig.SetFirstPacketTimeout(2000);
  lConfig.SetRequestTimeout(5000);
  TbDevice lDevice;
  if (lDevice.Connect(lConfig, 0) != TB_RESULT_OK) {
    kill(lChild, SIGTERM);
    waitpid(lChild, nullptr, 0);
    close(lReport[0]);
    return lResult;
  }
  lResult.mConnected = true;
  const ULONG lSize = aRun.mWidth * aRun.mHeight;
  constexpr ULONG kPipeline = 4;
  std::vector<std::vector<UCHAR>> lMemory(kPipeline, std::vector<UCHAR>(lSize));
  std::vector<std::unique_ptr<TbSimpleBuffer>> lBuffers;
  for (ULONG i = 0; i < kPipeline; ++i) {
    lBuffers.push_back(std::make_unique<TbSimpleBuffer>(lMemory[i].data(), lSize, i));
  }
  const TbChannel lChannel(0);
  TbUdpDataChannel::SetPacketRingAllowed(!aRun.mSocket);
  TbUdpDataChannel::SetBusyPoll(aRun.mBusyPoll);
  // Triggered: one receive and its trigger at a time; continuous: four receives queued.
  const ULONG lQueued = aRun.mTriggered ? 1 : kPipeline;
  for (ULONG i = 0; i < lQueued; ++i) lDevice.Grab(lChannel, *lBuffers[i], TbBuffer::FLAG_NO_WAIT);
  TbUdpDataChannel::SetPacketRingAllowed(true);
  TbUdpDataChannel::SetBusyPoll(0);

  // Until the device's history is full each frame it sends takes fresh memory there (page
  // faults in the sender): its start-up, not the stream.
  const ULONG lWarmUp = !aRun.mWarmUp ? 0 : static_cast<ULONG>(std::min<ULONGLONG>(
      64, tbhardware::VidletImageSender::HISTORY_BYTES / std::max<ULONG>(lSize, 1)));
  const ULONG lTotal = lWarmUp + aRun.mFrames;
  double lCpuStart = CpuSeconds();
  double lSenderStart = ProcessCpuSeconds(lChild);
  auto lStart = std::chrono::steady_clock::now();
  lDevice.Trigger(lChannel, aRun.mTriggered ? 1u : 0x80000000u);
  for (ULONG lFrame = 0; lFrame < lTotal; ++lFrame) {
    TbSimpleBuffer& lBuffer = *lBuffers[lFrame % lQueued];
    const ULONG lWaited = lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE);
    if (lFrame + 1 == lWarmUp) {
      lCpuStart = CpuSeconds();
      lSenderStart = ProcessCpuSeconds(lChild);
      lStart = std::chrono::steady_clock::now();
    } else if (lFrame >= lWarmUp) {
      (lWaited == TB_RESULT_OK ? lResult.mGood : lResult.mBad) += 1;
      lResult.mLost += lBuffer.GetSharedMemory().GetLostPacketCount();
      lResult.mResent += lBuffer.GetSharedMemory().GetExpectedResendCount();
    }
    if (lFrame + lQueued < lTotal) {
      lDevice.Grab(lChannel, lBuffer, TbBuffer::FLAG_NO_WAIT);
      if (aRun.mTriggered) lDevice.Trigger(lChannel, 1u);
    }
  }
  lResult.mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
  lResult.mReceiverCpu = CpuSeconds() - lCpuStart;
  lResult.mSenderCpu = ProcessCpuSeconds(lChild) - lSenderStart;
  if (!aRun.mTriggered) lDevice.Trigger(lChannel, 0);
  lDevice.Disconnect();
  kill(lChild, SIGTERM);
  if (read(lReport[0], &lResult.mSent, sizeof(lResult.mSent)) != static_cast<ssize_t>(sizeof(lResult.mSent)))
    lResult.mSent = {};
  waitpid(lChild, nullptr, 0);
  close(lReport[0]);
  return lResult;
}

}  // namespace udplinkrun
