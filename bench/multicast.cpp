// multicast: one device stand-in streaming to four receivers by multicast over loopback (a
// receiving master and three slaves, each TbDevice in MODE_UDP in a process of its own), and
// in the same run one receiver of a unicast device for comparison.
//
//   multicast [--size BYTES | --size WxH] [--packet P] [--frames N] [--bandwidth MB/s]
//
// Prints the bytes the multicast device sent per image (about one image, not four: the group
// carries one copy) and for each receiver its images, lost frames and packets, and its CPU
// seconds per GB with their ratio to the unicast receiver's (the aim: within 1.1). Each device
// runs in a child process, as does each receiver, so every CPU time is its own. A frame that
// does not arrive within the request time-out counts lost, so no run can hang.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TbBuffer.h"
#include "TbDevice.h"
#include "TbEngineGrabber.h"
#include "UdpLinkRun.h"
#include "VidletUnit.h"

using udplinkrun::Address;
using udplinkrun::Bracketed;
using udplinkrun::CpuSeconds;

namespace {

struct Options {
  ULONG mWidth = 1024, mHeight = 1024;
  ULONG mPacketSize = 8128;
  ULONG mFrames = 500;
  ULONGLONG mBandwidth = 200000000;
};

// What a receiver reports to the parent.
struct Outcome {
  ULONG mConnected = 0;
  ULONG mGood = 0, mBad = 0;
  unsigned long long mLost = 0;
  double mCpu = 0;
};

// A group of this process's own, so benches side by side never hear each other.
USHORT Group() { return static_cast<USHORT>(0x8000 | (getpid() & 0x3FFF)); }

void WriteByte(int aPipe) {
  const char lByte = 1;
  [[maybe_unused]] ssize_t lWritten = write(aPipe, &lByte, 1);
}

bool ReadByte(int aPipe) {
  char lByte = 0;
  return read(aPipe, &lByte, 1) == 1;
}

// The child: one device (with group aGroup, 0 none) until it is told to end; then its
// sender's counters on aReport.
[[noreturn]] void RunDevice(const Options& aOptions, ULONG aAddress, USHORT aGroup, int aReport) {
  tbhardware::VidletSettings lSettings;
  lSettings.mAddress = aAddress;
  lSettings.mListenSetIP = false;
  tbhardware::VidletUnit lUnit(lSettings);
  lUnit.GetGrabber().SetImageSize(aOptions.mWidth, aOptions.mHeight, 1);
  lUnit.GetImageSender().SetBandwidth(aOptions.mBandwidth);
  // The group stands before anybody can identify the device.
  lUnit.WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, aGroup);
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

// The child: one receiver. It connects, queues its receives and says so on aReady; a master
// then waits for aGo and starts the stream. It takes aOptions.mFrames images, measuring its
// CPU time from the first to the last, reports on aReport, and (a master) stops the stream
// once aGo says every receiver has done.
[[noreturn]] void RunReceiver(const Options& aOptions, ULONG aAddress, ULONG aMode, bool aMaster, int aReady,
                              int aGo, int aReport) {
  Outcome lOutcome;
  TbConfig lConfig;
  lConfig.AddDevice();
  lConfig.SetAddress(Bracketed(aAddress).c_str());
  lConfig.SetAccessMode(TbConfig::MODE_UDP);
  lConfig.SetPacketSize(aOptions.mPacketSize);
  lConfig.SetAnswerTimeout(200);
  lConfig.SetCommandRetryCount(20);  // the device may still be starting
  lConfig.SetPacketTimeout(20);
  lConfig.SetFirstPacketTimeout(5000);
  lConfig.SetRequestTimeout(10000);
  lConfig.SetParameter(ULONG{TbConfig::ID_TRANSMISSION_MODE}, aMode, false);
  lConfig.SetParameter(ULONG{TbConfig::ID_MULTICAST_MASTER}, ULONG{aMaster ? 1u : 0u}, false);
  lConfig.SetParameter(ULONG{TbConfig::ID_MULTICAST_ADDRESS}, TbString(), false);
  TbDevice lDevice;
  const ULONG lSize = aOptions.mWidth * aOptions.mHeight;
  constexpr ULONG kPipeline = 4;
  std::vector<std::vector<UCHAR>> lMemory(kPipeline, std::vector<UCHAR>(lSize));
  std::vector<std::unique_ptr<TbSimpleBuffer>> lBuffers;
  const TbChannel lChannel(0);
  if (lDevice.Connect(lConfig, 0) == TB_RESULT_OK) {
    lOutcome.mConnected = 1;
    for (ULONG i = 0; i < kPipeline; ++i) {
      lBuffers.push_back(std::make_unique<TbSimpleBuffer>(lMemory[i].data(), lSize, i));
      lDevice.Grab(lChannel, *lBuffers[i], TbBuffer::FLAG_NO_WAIT);
    }
  }
  WriteByte(aReady);
  if (lOutcome.mConnected == 0) {
    TbErrorInfo lError;
    lDevice.GetErrorInfo(&lError);
    std::fprintf(stderr, "multicast: a receiver could not connect: %s\n", lError.mMessage);
    [[maybe_unused]] ssize_t lWritten = write(aReport, &lOutcome, sizeof(lOutcome));
    _exit(1);
  }
  if (aMaster) {
    ReadByte(aGo);
    lDevice.Trigger(lChannel, TbEngineGrabber::TRIGGER_CONTINUOUS);
  }
  double lStart = 0;
  for (ULONG lFrame = 0; lFrame < aOptions.mFrames; ++lFrame) {
    TbSimpleBuffer& lBuffer = *lBuffers[lFrame % kPipeline];
    const ULONG lWaited = lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE);
    // From the first image on: the wait for the stream to start is no receiving.
    if (lFrame == 0) {
      lStart = CpuSeconds();
      if (lWaited != TB_RESULT_OK) {  // no stream: nothing to measure
        lOutcome.mBad = aOptions.mFrames;
        break;
      }
    }
    if (lFrame > 0) {
      (lWaited == TB_RESULT_OK && lBuffer.GetSharedMemory().GetResult() == 0 ? lOutcome.mGood : lOutcome.mBad) += 1;
      lOutcome.mLost += lBuffer.GetSharedMemory().GetLostPacketCount();
    }
    if (lFrame + kPipeline < aOptions.mFrames) lDevice.Grab(lChannel, lBuffer, TbBuffer::FLAG_NO_WAIT);
  }
  lOutcome.mCpu = CpuSeconds() - lStart;
  [[maybe_unused]] ssize_t lWritten = write(aReport, &lOutcome, sizeof(lOutcome));
  if (aMaster) {
    ReadByte(aGo);
    lDevice.Trigger(lChannel, 0);
  }
  lDevice.Disconnect();
  _exit(0);
}

struct Child {
  pid_t mPid = -1;
  int mReady = -1, mGo = -1, mReport = -1;  // the parent's ends
};

Child StartReceiver(const Options& aOptions, ULONG aAddress, ULONG aMode, bool aMaster) {
  int lReady[2], lGo[2], lReport[2];
  Child lChild;
  if (pipe(lReady) != 0 || pipe(lGo) != 0 || pipe(lReport) != 0) return lChild;
  lChild.mPid = fork();
  if (lChild.mPid == 0) RunReceiver(aOptions, aAddress, aMode, aMaster, lReady[1], lGo[0], lReport[1]);
  close(lReady[1]);
  close(lGo[0]);
  close(lReport[1]);
  lChild.mReady = lReady[0];
  lChild.mGo = lGo[1];
  lChild.mReport = lReport[0];
  return lChild;
}

Outcome Finish(Child& aChild) {
  Outcome lOutcome;
  if (read(aChild.mReport, &lOutcome, sizeof(lOutcome)) != static_cast<ssize_t>(sizeof(lOutcome))) lOutcome = {};
  return lOutcome;
}

void Reap(Child& aChild) {
  if (aChild.mPid > 0) waitpid(aChild.mPid, nullptr, 0);
  for (int lEnd : {aChild.mReady, aChild.mGo, aChild.mReport}) {
    if (lEnd >= 0) close(lEnd);
  }
}

pid_t StartDevice(const Options& aOptions, ULONG aAddress, USHORT aGroup, int* aReport) {
  int lReport[2];
  if (pipe(lReport) != 0) return -1;
  sigset_t lSignals;
  sigemptyset(&lSignals);
  sigaddset(&lSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &lSignals, nullptr);  // the child takes it with sigwait
  const pid_t lPid = fork();
  if (lPid == 0) RunDevice(aOptions, aAddress, aGroup, lReport[1]);
  pthread_sigmask(SIG_UNBLOCK, &lSignals, nullptr);
  close(lReport[1]);
  *aReport = lReport[0];
  return lPid;
}

tbhardware::VidletImageSender::Counters StopDevice(pid_t aPid, int aReport) {
  tbhardware::VidletImageSender::Counters lCounters{};
  kill(aPid, SIGTERM);
  if (read(aReport, &lCounters, sizeof(lCounters)) != static_cast<ssize_t>(sizeof(lCounters))) lCounters = {};
  waitpid(aPid, nullptr, 0);
  close(aReport);
  return lCounters;
}

double PerGB(const Options& aOptions, const Outcome& aOutcome) {
  const double lGigabytes = static_cast<double>(aOutcome.mGood) * aOptions.mWidth * aOptions.mHeight / 1e9;
  return lGigabytes > 0 ? aOutcome.mCpu / lGigabytes : 0.0;
}

void PrintRow(const char* aName, const Options& aOptions, const Outcome& aOutcome, double aBaseline) {
  const double lPerGB = PerGB(aOptions, aOutcome);
  std::printf("%-10s %s images %5lu  lost frames %3lu  lost packets %6llu  CPU s/GB %.3f  ratio to unicast %.2f\n",
              aName, aOutcome.mConnected != 0 ? "connected" : "NOT CONNECTED", static_cast<unsigned long>(aOutcome.mGood),
              static_cast<unsigned long>(aOutcome.mBad), aOutcome.mLost, lPerGB, aBaseline > 0 ? lPerGB / aBaseline : 0.0);
}

bool ParseSize(const char* aText, Options& aOptions) {
  unsigned long lWidth = 0, lHeight = 0;
  if (std::sscanf(aText, "%lux%lu", &lWidth, &lHeight) == 2) {
    aOptions.mWidth = static_cast<ULONG>(lWidth);
    aOptions.mHeight = static_cast<ULONG>(lHeight);
    return lWidth > 0 && lHeight > 0;
  }
  const unsigned long lBytes = std::strtoul(aText, nullptr, 10);
  aOptions.mWidth = 1024;
  aOptions.mHeight = static_cast<ULONG>(lBytes / 1024);
  return aOptions.mHeight > 0;
}

}  // namespace

int main(int aCount, char** aArguments) {
  // A receiver that could not connect has gone when it is told to start.
  signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Options lOptions;
  for (int i = 1; i + 1 < aCount; i += 2) {
    const std::string lName = aArguments[i];
    const char* lValue = aArguments[i + 1];
    if (lName == "--size") {
      if (!ParseSize(lValue, lOptions)) return 2;
    } else if (lName == "--packet") {
      lOptions.mPacketSize = static_cast<ULONG>(std::strtoul(lValue, nullptr, 10));
    } else if (lName == "--frames") {
      lOptions.mFrames = static_cast<ULONG>(std::strtoul(lValue, nullptr, 10));
    } else if (lName == "--bandwidth") {
      lOptions.mBandwidth = std::strtoull(lValue, nullptr, 10) * 1000000ull;
    } else {
      std::fprintf(stderr, "multicast: unknown option %s\n", lName.c_str());
      return 2;
    }
  }
  if (lOptions.mFrames < 2) lOptions.mFrames = 2;
  const ULONG lSize = lOptions.mWidth * lOptions.mHeight;
  std::printf("multicast: 1 device -> 4 receivers (master and 3 slaves), %lu KiB images, packet %lu, %lu frames, "
              "%llu MB/s\n",
              static_cast<unsigned long>(lSize / 1024), static_cast<unsigned long>(lOptions.mPacketSize),
              static_cast<unsigned long>(lOptions.mFrames),
              static_cast<unsigned long long>(lOptions.mBandwidth / 1000000));

  // The unicast receiver first, alone with its device.
  int lUnicastReport = -1;
  const ULONG lUnicastAddress = Address(120);
  const pid_t lUnicastDevice = StartDevice(lOptions, lUnicastAddress, 0, &lUnicastReport);
  Child lUnicast = StartReceiver(lOptions, lUnicastAddress, 0, true);
  ReadByte(lUnicast.mReady);
  WriteByte(lUnicast.mGo);
  const Outcome lUnicastOutcome = Finish(lUnicast);
  WriteByte(lUnicast.mGo);
  Reap(lUnicast);
  const tbhardware::VidletImageSender::Counters lUnicastSent = StopDevice(lUnicastDevice, lUnicastReport);

  // Then the group: the slaves connect once the master holds the device.
  int lReport = -1;
  const ULONG lAddress = Address(121);
  const pid_t lDevicePid = StartDevice(lOptions, lAddress, Group(), &lReport);
  std::vector<Child> lReceivers;
  lReceivers.push_back(StartReceiver(lOptions, lAddress, 1, true));
  ReadByte(lReceivers[0].mReady);
  for (int i = 0; i < 3; ++i) {
    lReceivers.push_back(StartReceiver(lOptions, lAddress, 1, false));
    ReadByte(lReceivers.back().mReady);
  }
  WriteByte(lReceivers[0].mGo);
  std::vector<Outcome> lOutcomes;
  for (Child& lReceiver : lReceivers) lOutcomes.push_back(Finish(lReceiver));
  WriteByte(lReceivers[0].mGo);
  for (Child& lReceiver : lReceivers) Reap(lReceiver);
  const tbhardware::VidletImageSender::Counters lSent = StopDevice(lDevicePid, lReport);

  // The image bytes the device sent (resends included: every packet but an image's last is
  // full) per image the receiver, or the master, took.
  const ULONG lPacketsPerImage = tbhardware::VidletImageSender::PacketCount(lSize, lOptions.mPacketSize);
  auto lSentPerImage = [&](const tbhardware::VidletImageSender::Counters& aSent, const Outcome& aTaken) {
    const double lTaken = static_cast<double>(aTaken.mGood + aTaken.mBad + 1);
    return lPacketsPerImage > 0 ? static_cast<double>(aSent.mPackets) / lPacketsPerImage * lSize / lTaken : 0.0;
  };
  const double lMulticastBytes = lOutcomes.empty() ? 0.0 : lSentPerImage(lSent, lOutcomes[0]);
  const double lUnicastBytes = lSentPerImage(lUnicastSent, lUnicastOutcome);
  std::printf("device sent per image: multicast to 4 receivers %.0f bytes (%.2fx the image; %llu packets, %llu "
              "resend requests answered), unicast to 1 receiver %.0f bytes (%.2fx)\n",
              lMulticastBytes, lMulticastBytes / lSize, static_cast<unsigned long long>(lSent.mPackets),
              static_cast<unsigned long long>(lSent.mResends), lUnicastBytes, lUnicastBytes / lSize);
  const double lBaseline = PerGB(lOptions, lUnicastOutcome);
  PrintRow("unicast", lOptions, lUnicastOutcome, lBaseline);
  const char* kNames[] = {"master", "slave 1", "slave 2", "slave 3"};
  for (size_t i = 0; i < lOutcomes.size(); ++i) PrintRow(kNames[i], lOptions, lOutcomes[i], lBaseline);
  return 0;
}
