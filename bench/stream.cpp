// stream: the device stand-in streaming to TbDevice over loopback. The device runs in a child
// process, so the CPU time of each side is measured apart: the receiving side (this process:
// receive thread, link threads, the waiting main thread) and the sender (the child).
//
// Without arguments it runs a table: 1 MiB and 4 MiB frames, packet sizes 1440 and 8128, 0 %
// and 1 % seeded loss, the device paced a little above the receive aims, then unpaced at 0, 1
// and 5 % loss. With arguments it runs the one case they describe:
//   stream [--size BYTES | --size WxH] [--packet P] [--loss PERCENT] [--frames N]
//          [--bandwidth MB/s | --unpaced] [--triggered] [--socket] [--busy-poll US] [--warm-up]
// --triggered asks for each frame with a trigger of its own (else one continuous stream);
// --socket keeps the channel on its socket where it could use the mapped ring; --busy-poll
// lets the socket path read an empty socket again for US microseconds before it sleeps.
//
// Each run prints frames/s, MB/s, frames lost, packets lost (with a receive queued while its
// frame was under way, the packets before it count: they are asked for again), resent packets
// per lost packet, the resend requests the device answered, dropped and could not answer
// (block gone), and CPU seconds per GB of the receiver, the sender and both. The measure
// starts with the trigger; with --warm-up once the device's 64 MiB history is full (at most
// 64 frames later: until then each frame takes fresh memory in the sender). A frame that does not arrive within the request time-out counts lost, so
// no run can hang.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "UdpLinkRun.h"

using namespace tbhardware;
using udplinkrun::Run;

namespace {

void Report(const Run& aRun, UCHAR aIndex) {
  const udplinkrun::Result lResult = udplinkrun::Measure(aRun, aIndex);
  if (!lResult.mConnected) {
    std::printf("could not connect to the device\n");
    return;
  }
  const ULONG lSize = aRun.mWidth * aRun.mHeight;
  const double lGigabytes = lResult.Gigabytes(aRun);
  auto lPerGB = [&](double aCpu) { return lGigabytes > 0 ? aCpu / lGigabytes : 0.0; };
  char lRate[32];
  if (aRun.mBandwidth == 0) {
    std::snprintf(lRate, sizeof(lRate), "unpaced");
  } else {
    std::snprintf(lRate, sizeof(lRate), "%llu MB/s", static_cast<unsigned long long>(aRun.mBandwidth / 1000000));
  }
  std::string lPath = aRun.mSocket ? "socket" : "ring";
  if (aRun.mSocket && aRun.mBusyPoll > 0) lPath += "+busy" + std::to_string(aRun.mBusyPoll);
  std::printf("%5lu KiB P %4lu loss %3.1f%% %-10s %-9s %-6s| %7.1f frames/s %7.1f MB/s  lost frames %lu  "
              "lost packets %llu resent/lost %4.2f  requests answered %llu dropped %llu for blocks gone %llu | CPU s/GB receiver %.3f sender %.3f "
              "total %.3f\n",
              static_cast<unsigned long>(lSize / 1024), static_cast<unsigned long>(aRun.mPacketSize),
              aRun.mLoss * 100.0, lRate, aRun.mTriggered ? "triggered" : "stream",
              lPath.c_str(), lResult.mGood / lResult.mSeconds, lGigabytes * 1000.0 / lResult.mSeconds,
              static_cast<unsigned long>(lResult.mBad), lResult.mLost,
              lResult.mLost != 0 ? static_cast<double>(lResult.mResent) / static_cast<double>(lResult.mLost) : 0.0,
              static_cast<unsigned long long>(lResult.mSent.mResends), static_cast<unsigned long long>(lResult.mSent.mOverflow),
              static_cast<unsigned long long>(lResult.mSent.mUnknown),
              lPerGB(lResult.mReceiverCpu), lPerGB(lResult.mSenderCpu), lPerGB(lResult.mReceiverCpu + lResult.mSenderCpu));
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
    } else if (lName == "--warm-up") {
      aRun.mWarmUp = true;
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
    } else if (lName == "--busy-poll") {
      aRun.mBusyPoll = static_cast<ULONG>(std::strtoul(lValue, nullptr, 10));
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
                   "[--bandwidth MB/s | --unpaced] [--triggered] [--socket] [--busy-poll US] [--warm-up]\n");
      return 2;
    }
    Report(lRun, 0);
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
  for (const Run& lRun : kRuns) Report(lRun, lIndex++);
  return 0;
}
