// stream: the device stand-in streaming to TbDevice over loopback. The device runs in a child
// process, so the CPU time measured here is the receiving side's alone.
//
// For 1 MiB and 4 MiB frames, packet sizes 1440 and 8128, and 0 % and 1 % seeded loss, with
// the device paced a little above the receive aims, it prints frames/s, MB/s, frames lost,
// resent packets per lost packet and receiving-side CPU seconds per GB.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TbBuffer.h"
#include "TbDevice.h"
#include "VidletUnit.h"

using namespace tbhardware;

namespace {

struct Run {
  ULONG mWidth, mHeight;  // one byte per pixel
  ULONG mPacketSize;
  double mLoss;
  ULONG mFrames;
  ULONGLONG mBandwidth;  // the device's rate, bytes per second
};

// "[a.b.c.d]", built in steps (g++ 12 warns wrongly about a chain of + on strings).
std::string Bracketed(ULONG aAddress) {
  std::string lText = "[";
  lText += FormatIPv4(aAddress);
  lText += "]";
  return lText;
}

ULONG Address(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) |
         (static_cast<ULONG>(aLast) << 24);
}

double CpuSeconds() {
  rusage lUsage{};
  getrusage(RUSAGE_SELF, &lUsage);
  return static_cast<double>(lUsage.ru_utime.tv_sec + lUsage.ru_stime.tv_sec) +
         static_cast<double>(lUsage.ru_utime.tv_usec + lUsage.ru_stime.tv_usec) / 1e6;
}

// The child: one device until it is told to end.
[[noreturn]] void RunDevice(const Run& aRun, ULONG aAddress) {
  VidletSettings lSettings;
  lSettings.mAddress = aAddress;
  lSettings.mListenSetIP = false;
  VidletUnit lUnit(lSettings);
  lUnit.GetGrabber().SetImageSize(aRun.mWidth, aRun.mHeight, 1);
  VidletImpairments lImpairments;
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
  lUnit.Disconnect();
  _exit(0);
}

void Measure(const Run& aRun, UCHAR aIndex) {
  const ULONG lAddress = Address(static_cast<UCHAR>(100 + aIndex));
  sigset_t lSignals;
  sigemptyset(&lSignals);
  sigaddset(&lSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &lSignals, nullptr);  // the child takes it with sigwait
  const pid_t lChild = fork();
  if (lChild == 0) RunDevice(aRun, lAddress);
  pthread_sigmask(SIG_UNBLOCK, &lSignals, nullptr);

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
    std::printf("could not connect to the device\n");
    kill(lChild, SIGTERM);
    waitpid(lChild, nullptr, 0);
    return;
  }
  const ULONG lSize = aRun.mWidth * aRun.mHeight;
  constexpr ULONG kPipeline = 4;
  std::vector<std::vector<UCHAR>> lMemory(kPipeline, std::vector<UCHAR>(lSize));
  std::vector<std::unique_ptr<TbSimpleBuffer>> lBuffers;
  for (ULONG i = 0; i < kPipeline; ++i) {
    lBuffers.push_back(std::make_unique<TbSimpleBuffer>(lMemory[i].data(), lSize, i));
  }
  const TbChannel lChannel(0);
  for (auto& lBuffer : lBuffers) lDevice.Grab(lChannel, *lBuffer, TbBuffer::FLAG_NO_WAIT);

  const double lCpuStart = CpuSeconds();
  const auto lStart = std::chrono::steady_clock::now();
  lDevice.Trigger(lChannel, 0x80000000u);
  ULONG lGood = 0, lBad = 0;
  unsigned long long lLost = 0, lResent = 0;
  for (ULONG lFrame = 0; lFrame < aRun.mFrames; ++lFrame) {
    TbSimpleBuffer& lBuffer = *lBuffers[lFrame % kPipeline];
    const ULONG lResult = lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE);
    (lResult == TB_RESULT_OK ? lGood : lBad) += 1;
    lLost += lBuffer.GetSharedMemory().GetLostPacketCount();
    lResent += lBuffer.GetSharedMemory().GetExpectedResendCount();
    if (lFrame + kPipeline < aRun.mFrames) lDevice.Grab(lChannel, lBuffer, TbBuffer::FLAG_NO_WAIT);
  }
  const double lSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
  const double lCpu = CpuSeconds() - lCpuStart;
  lDevice.Trigger(lChannel, 0);
  lDevice.Disconnect();
  kill(lChild, SIGTERM);
  waitpid(lChild, nullptr, 0);

  const double lBytes = static_cast<double>(lGood) * lSize;
  std::printf("%4lu KiB  P %4lu  loss %4.1f %%  %7.1f frames/s  %7.1f MB/s  lost frames %lu  "
              "resent/lost %5.2f  CPU s/GB %.3f\n",
              static_cast<unsigned long>(lSize / 1024), static_cast<unsigned long>(aRun.mPacketSize),
              aRun.mLoss * 100.0, lGood / lSeconds, lBytes / lSeconds / 1e6,
              static_cast<unsigned long>(lBad),
              lLost != 0 ? static_cast<double>(lResent) / static_cast<double>(lLost) : 0.0,
              lBytes > 0 ? lCpu / (lBytes / 1e9) : 0.0);
  std::fflush(stdout);
}

}  // namespace

int main() {
  // The device sends a little above the receive aims (200 MB/s with 1440-byte packets,
  // 500 MB/s with 8128): an unpaced device outruns any receiver, and its resend history then
  // covers only a few milliseconds of stream.
  constexpr ULONGLONG kSmall = 250000000, kLarge = 600000000;
  const Run kRuns[] = {
      {1024, 1024, 1440, 0.0, 200, kSmall}, {1024, 1024, 1440, 0.01, 200, kSmall},
      {1024, 1024, 8128, 0.0, 200, kLarge}, {1024, 1024, 8128, 0.01, 200, kLarge},
      {2048, 2048, 1440, 0.0, 50, kSmall},  {2048, 2048, 1440, 0.01, 50, kSmall},
      {2048, 2048, 8128, 0.0, 50, kLarge},  {2048, 2048, 8128, 0.01, 50, kLarge},
  };
  std::printf("stream: device stand-in to TbDevice over loopback, 4 receives queued, device "
              "paced at %llu MB/s (1440) and %llu MB/s (8128)\n",
              static_cast<unsigned long long>(kSmall / 1000000),
              static_cast<unsigned long long>(kLarge / 1000000));
  UCHAR lIndex = 0;
  for (const Run& lRun : kRuns) Measure(lRun, lIndex++);
  return 0;
}
