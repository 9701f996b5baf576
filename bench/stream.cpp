// stream: the device stand-in streaming to TbDevice over loopback. The device runs in a child
// process, so the CPU time of each side is measured apart: the receiving side (this process:
// receive thread, link threads, the waiting main thread) and the sender (the child).
//
// Without arguments it runs a table: 1 MiB and 4 MiB frames, packet sizes 1440 and 8128, 0 %
// and 1 % seeded loss, the device paced a little above the receive aims, then unpaced at 0, 1
// and 5 % loss. With arguments it runs the one case they describe:
//   stream [--size BYTES | --size WxH] [--packet P] [--loss PERCENT] [--frames N]
//          [--bandwidth MB/s | --unpaced] [--triggered] [--socket]
// --triggered asks for each frame with a trigger of its own (else one continuous stream);
// --socket keeps the channel on its socket where it could use the mapped ring.
//
// Each run prints frames/s, MB/s, frames lost, resent packets per lost packet, the resend
// requests the device answered, dropped and could not answer (block gone), and CPU seconds per GB of the receiver, the
// sender and both. A frame that does not arrive within the request time-out counts lost, so
// no run can hang.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TbBuffer.h"
#include "TbDevice.h"
#include "TbUdpDataChannel.h"
#include "VidletUnit.h"

using namespace tbhardware;

namespace {

struct Run {
  ULONG mWidth, mHeight;  // one byte per pixel
  ULONG mPacketSize;
  double mLoss;
  ULONG mFrames;
  ULONGLONG mBandwidth;  // the device's rate, bytes per second; 0 unpaced
  bool mTriggered = false;
  bool mSocket = false;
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

// User and system time of another process so far, from /proc.
double ProcessCpuSeconds(pid_t aPid) {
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
[[noreturn]] void RunDevice(const Run& aRun, ULONG aAddress, int aReport) {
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
  const VidletImageSender::Counters lCounters = lUnit.GetImageSender().GetCounters();
  lUnit.Disconnect();
  [[maybe_unused]] ssize_t lWritten = write(aReport, &lCounters, sizeof(lCounters));
  _exit(0);
}

void Measure(const Run& aRun, UCHAR aIndex) {
  const ULONG lAddress = Address(static_cast<UCHAR>(100 + aIndex));
  int lReport[2];
  if (pipe(lReport) != 0) return;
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
    std::printf("could not connect to the device\n");
    kill(lChild, SIGTERM);
    waitpid(lChild, nullptr, 0);
    close(lReport[0]);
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
  TbUdpDataChannel::SetPacketRingAllowed(!aRun.mSocket);
  // Triggered: one receive and its trigger at a time; continuous: four receives queued.
  const ULONG lQueued = aRun.mTriggered ? 1 : kPipeline;
  for (ULONG i = 0; i < lQueued; ++i) lDevice.Grab(lChannel, *lBuffers[i], TbBuffer::FLAG_NO_WAIT);
  TbUdpDataChannel::SetPacketRingAllowed(true);

  const double lCpuStart = CpuSeconds();
  const double lSenderStart = ProcessCpuSeconds(lChild);
  const auto lStart = std::chrono::steady_clock::now();
  lDevice.Trigger(lChannel, aRun.mTriggered ? 1u : 0x80000000u);
  ULONG lGood = 0, lBad = 0;
  unsigned long long lLost = 0, lResent = 0;
  for (ULONG lFrame = 0; lFrame < aRun.mFrames; ++lFrame) {
    TbSimpleBuffer& lBuffer = *lBuffers[lFrame % lQueued];
    const ULONG lResult = lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE);
    (lResult == TB_RESULT_OK ? lGood : lBad) += 1;
    lLost += lBuffer.GetSharedMemory().GetLostPacketCount();
    lResent += lBuffer.GetSharedMemory().GetExpectedResendCount();
    if (lFrame + lQueued < aRun.mFrames) {
      lDevice.Grab(lChannel, lBuffer, TbBuffer::FLAG_NO_WAIT);
      if (aRun.mTriggered) lDevice.Trigger(lChannel, 1u);
    }
  }
  const double lSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
  const double lCpu = CpuSeconds() - lCpuStart;
  const double lSenderCpu = ProcessCpuSeconds(lChild) - lSenderStart;
  if (!aRun.mTriggered) lDevice.Trigger(lChannel, 0);
  lDevice.Disconnect();
  kill(lChild, SIGTERM);
  VidletImageSender::Counters lSent;
  if (read(lReport[0], &lSent, sizeof(lSent)) != static_cast<ssize_t>(sizeof(lSent))) lSent = {};
  waitpid(lChild, nullptr, 0);
  close(lReport[0]);

  const double lGigabytes = static_cast<double>(lGood) * lSize / 1e9;
  auto lPerGB = [&](double aCpu) { return lGigabytes > 0 ? aCpu / lGigabytes : 0.0; };
  char lRate[32];
  if (aRun.mBandwidth == 0) {
    std::snprintf(lRate, sizeof(lRate), "unpaced");
  } else {
    std::snprintf(lRate, sizeof(lRate), "%llu MB/s", static_cast<unsigned long long>(aRun.mBandwidth / 1000000));
  }
  std::printf("%5lu KiB P %4lu loss %3.1f%% %-10s %-9s %-6s| %7.1f frames/s %7.1f MB/s  lost frames %lu  "
              "resent/lost %4.2f  requests answered %llu dropped %llu for blocks gone %llu | CPU s/GB receiver %.3f sender %.3f "
              "total %.3f\n",
              static_cast<unsigned long>(lSize / 1024), static_cast<unsigned long>(aRun.mPacketSize),
              aRun.mLoss * 100.0, lRate, aRun.mTriggered ? "triggered" : "stream",
              aRun.mSocket ? "socket" : "ring", lGood / lSeconds, lGigabytes * 1000.0 / lSeconds,
              static_cast<unsigned long>(lBad),
              lLost != 0 ? static_cast<double>(lResent) / static_cast<double>(lLost) : 0.0,
              static_cast<unsigned long long>(lSent.mResends), static_cast<unsigned long long>(lSent.mOverflow),
              static_cast<unsigned long long>(lSent.mUnknown),
              lPerGB(lCpu), lPerGB(lSenderCpu), lPerGB(lCpu + lSenderCpu));
  std::fflush(stdout);
}

// The one run the arguments describe; false on an argument it does not know.
bool ParseRun(int aCount, char** aArguments, Run& aRun) {
  aRun = {1024, 1024, 1440, 0.0, 200, 250000000};
  for (int i = 1; i < aCount; ++i) {
    const std::string lName = aArguments[i];
    const char* lValue = i + 1 < aCount ? aArguments[i + 1] : nullptr;
    if (lName == "--unpaced") {
      aRun.mBandwidth = 0;
    } else if (lName == "--triggered") {
      aRun.mTriggered = true;
    } else if (lName == "--socket") {
      aRun.mSocket = true;
    } else if (lValue == nullptr) {
      return false;
    } else if (lName == "--size") {
      const char* lCross = std::strchr(lValue, 'x');
      if (lCross != nullptr) {
        aRun.mWidth = static_cast<ULONG>(std::strtoul(lValue, nullptr, 10));
        aRun.mHeight = static_cast<ULONG>(std::strtoul(lCross + 1, nullptr, 10));
      } else {
        aRun.mWidth = static_cast<ULONG>(std::strtoul(lValue, nullptr, 10));
        aRun.mHeight = 1;
      }
      ++i;
    } else if (lName == "--packet") {
      aRun.mPacketSize = static_cast<ULONG>(std::strtoul(lValue, nullptr, 10));
      ++i;
    } else if (lName == "--loss") {
      aRun.mLoss = std::strtod(lValue, nullptr) / 100.0;
      ++i;
    } else if (lName == "--frames") {
      aRun.mFrames = static_cast<ULONG>(std::strtoul(lValue, nullptr, 10));
      ++i;
    } else if (lName == "--bandwidth") {
      aRun.mBandwidth = static_cast<ULONGLONG>(std::strtod(lValue, nullptr) * 1e6);
      ++i;
    } else {
      return false;
    }
  }
  return aRun.mWidth * aRun.mHeight > 0 && aRun.mFrames > 0 && aRun.mPacketSize > 32;
}

}  // namespace

int main(int aCount, char** aArguments) {
  if (aCount > 1) {
    Run lRun;
    if (!ParseRun(aCount, aArguments, lRun)) {
      std::fprintf(stderr,
                   "usage: stream [--size BYTES|WxH] [--packet P] [--loss PERCENT] [--frames N] "
                   "[--bandwidth MB/s | --unpaced] [--triggered] [--socket]\n");
      return 2;
    }
    Measure(lRun, 0);
    return 0;
  }
  // Paced a little above the receive aims (200 MB/s with 1440-byte packets, 500 MB/s with
  // 8128), then unpaced: the sender as fast as it goes, the receiver's resends within the
  // device's history.
  constexpr ULONGLONG kSmall = 250000000, kLarge = 600000000;
  const Run kRuns[] = {
      {1024, 1024, 1440, 0.0, 200, kSmall}, {1024, 1024, 1440, 0.01, 200, kSmall},
      {1024, 1024, 8128, 0.0, 200, kLarge}, {1024, 1024, 8128, 0.01, 200, kLarge},
      {2048, 2048, 1440, 0.0, 50, kSmall},  {2048, 2048, 1440, 0.01, 50, kSmall},
      {2048, 2048, 8128, 0.0, 50, kLarge},  {2048, 2048, 8128, 0.01, 50, kLarge},
      {1024, 1024, 1440, 0.0, 200, 0},      {1024, 1024, 1440, 0.01, 200, 0},
      {1024, 1024, 1440, 0.05, 200, 0},     {1024, 1024, 8128, 0.01, 200, 0},
      {1024, 1024, 1440, 0.01, 200, 0, false, true}, {1024, 1024, 1440, 0.01, 100, 0, true},
  };
  std::printf("stream: device stand-in to TbDevice over loopback\n");
  UCHAR lIndex = 0;
  for (const Run& lRun : kRuns) Measure(lRun, lIndex++);
  return 0;
}
