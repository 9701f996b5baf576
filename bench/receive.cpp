// Image packets from memory through the data receiver into user buffers, for payloads of
// 1440 and 8128 bytes, images of 1 and 4 MiB, without loss and with 1 % loss (the resends
// answered from memory). Prints MB/s, packets/s and ns per packet beside a plain memcpy of
// the same payloads into the same buffers, measured in the same run; then instructions per
// packet, counted by running this program again under callgrind when valgrind is installed.
// Last, ns per packet for the packets that follow a burst of lost packets while their
// resends are still open (a 4096-entry resend list).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "DataReceiver.h"
#include "FastMem.h"
#include "ImageStreamGenerator.h"

extern char** environ;

namespace {

constexpr ULONG kBlock = 1;
constexpr ULONG kRequests = 4;
constexpr std::size_t kBytesPerRound = 128u << 20;
constexpr int kRounds = 5;

struct Config {
  ULONG mPayload;
  ULONG mImage;
  double mLoss;
};

class CountingManager : public RequestManager {
 public:
  void CompleteRequest(PVOID, ULONG aResult, ULONG) override {
    ++mCompleted;
    if (aResult != 0) ++mFailed;
  }
  ULONG mCompleted = 0;
  ULONG mFailed = 0;
};

// Answers each resend request with the packet from memory, queued for the receive loop.
class MemoryLink : public RetryEngine {
 public:
  explicit MemoryLink(const ImageStreamGenerator& aStream) : mStream(aStream) { mQueue.reserve(4096); }
  UCHAR* LockTxBuffer(ULONG, ULONG) override { return mPayload; }
  bool ReleaseTxBuffer(UCHAR* aPayload, ULONG aSize) override {
    ResendRequest lRequest;
    if (TbReadResendRequest(aPayload, aSize, lRequest) && lRequest.mPacketID < mStream.mPackets.size()) {
      mQueue.push_back(lRequest.mPacketID);
    }
    return true;
  }
  const ImageStreamGenerator& mStream;
  std::vector<USHORT> mQueue;

 private:
  UCHAR mPayload[RESEND_REQUEST_SIZE];
};

struct Bench {
  explicit Bench(const Config& aConfig)
      : mConfig(aConfig), mStream(aConfig.mImage, aConfig.mPayload, kBlock), mLink(mStream), mReceiver(0, &mManager) {
    mReceiver.SetRetryEngine(&mLink);
    // Real time: a lost trailer is asked for after 1 ms without packets.
    mReceiver.SetPacketTimeout(1);
    for (auto& lBuffer : mBuffers) lBuffer.assign(aConfig.mImage, 0);
    std::mt19937 lRandom(17);
    std::uniform_real_distribution<double> lChance(0, 1);
    for (std::size_t i = 0; i < mStream.mPackets.size(); ++i) {
      if (lChance(lRandom) >= aConfig.mLoss) mSent.push_back(static_cast<ULONG>(i));
    }
  }

  // One image through the receiver; returns the packets handed over.
  ULONG ReceiveImage(ULONG aIndex) {
    std::vector<UCHAR>& lBuffer = mBuffers[aIndex % kRequests];
    mReceiver.PushRequest(&mStatus[aIndex % kRequests], lBuffer.data(), mConfig.mImage,
                          reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(aIndex + 1)), mSetting);
    ULONG lPackets = 0;
    for (ULONG lId : mSent) {
      const auto& lPacket = mStream.mPackets[lId];
      mReceiver.ProcessPacket(lPacket.data(), static_cast<ULONG>(lPacket.size()));
      ++lPackets;
      lPackets += DrainResends();
    }
    while (mReceiver.IsRequestPending()) {  // a lost trailer waits for its packet time-out
      mReceiver.VerifyTimeout();
      lPackets += DrainResends();
    }
    return lPackets;
  }

  ULONG DrainResends() {
    ULONG lCount = 0;
    for (std::size_t i = 0; i < mLink.mQueue.size(); ++i) {
      const auto& lPacket = mStream.mPackets[mLink.mQueue[i]];
      mReceiver.ProcessPacket(lPacket.data(), static_cast<ULONG>(lPacket.size()));
      ++lCount;
    }
    mLink.mQueue.clear();
    return lCount;
  }

  void CopyImage(ULONG aIndex) {
    UCHAR* lBuffer = mBuffers[aIndex % kRequests].data();
    for (const auto& lPacket : mStream.mPackets) {
      std::size_t lOffset = static_cast<std::size_t>(lPacket[2] | lPacket[3] << 8) * mConfig.mPayload;
      std::size_t lCount = std::min<std::size_t>(lPacket.size() - HDR_DATA_SIZE, mConfig.mImage - lOffset);
      std::memcpy(lBuffer + lOffset, lPacket.data() + HDR_DATA_SIZE, lCount);
    }
  }

  Config mConfig;
  ImageStreamGenerator mStream;
  CountingManager mManager;
  MemoryLink mLink;
  DataReceiver mReceiver;
  DataReceiverSetting mSetting = TbDefaultReceiverSetting();
  std::vector<UCHAR> mBuffers[kRequests];
  DriverSharedMemory mStatus[kRequests];
  std::vector<ULONG> mSent;
};

double Seconds(std::chrono::steady_clock::time_point aStart) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - aStart).count();
}

const Config kConfigs[] = {
    {1440, 1u << 20, 0}, {1440, 1u << 20, 0.01}, {1440, 4u << 20, 0}, {1440, 4u << 20, 0.01},
    {8128, 1u << 20, 0}, {8128, 1u << 20, 0.01}, {8128, 4u << 20, 0}, {8128, 4u << 20, 0.01},
};

// Under callgrind: one image of the configuration, instrumented from push to completion.
int CountInstructions(int aIndex) {
  Bench lBench(kConfigs[aIndex]);
  lBench.ReceiveImage(0);  // warm: first touches of the buffers
  CALLGRIND_START_INSTRUMENTATION;
  ULONG lPackets = lBench.ReceiveImage(1);
  CALLGRIND_STOP_INSTRUMENTATION;
  std::printf("%lu\n", static_cast<unsigned long>(lPackets));
  return 0;
}

// Runs this program under callgrind for configuration aIndex; instructions per packet, or
// a negative value when valgrind is not at hand.
double InstructionsPerPacket(int aIndex) {
  std::string lOut = "/tmp/tb-receive-callgrind." + std::to_string(getpid());
  std::string lPacketsFile = lOut + ".packets";
  std::string lOutArgument = "--callgrind-out-file=" + lOut;
  std::string lIndex = std::to_string(aIndex);
  char lSelf[4096];
  ssize_t lLength = readlink("/proc/self/exe", lSelf, sizeof(lSelf) - 1);
  if (lLength <= 0) return -1;
  lSelf[lLength] = 0;
  const char* lArguments[] = {"valgrind", "--tool=callgrind", "--instr-atstart=no", lOutArgument.c_str(),
                              "--log-file=/dev/null", lSelf, "--count", lIndex.c_str(), nullptr};
  posix_spawn_file_actions_t lActions;
  posix_spawn_file_actions_init(&lActions);
  posix_spawn_file_actions_addopen(&lActions, 1, lPacketsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t lChild;
  int lSpawned = posix_spawnp(&lChild, "valgrind", &lActions, nullptr, const_cast<char**>(lArguments), environ);
  posix_spawn_file_actions_destroy(&lActions);
  if (lSpawned != 0) return -1;
  int lStatus = 0;
  waitpid(lChild, &lStatus, 0);
  double lInstructions = -1, lPackets = 0;
  std::ifstream lResult(lOut);
  for (std::string lLine; std::getline(lResult, lLine);) {
    if (lLine.rfind("summary:", 0) == 0 || lLine.rfind("totals:", 0) == 0) lInstructions = std::atof(lLine.c_str() + lLine.find(':') + 1);
  }
  std::ifstream(lPacketsFile) >> lPackets;
  std::remove(lOut.c_str());
  std::remove(lPacketsFile.c_str());
  if (!WIFEXITED(lStatus) || WEXITSTATUS(lStatus) != 0 || lInstructions < 0 || lPackets <= 0) return -1;
  return lInstructions / lPackets;
}

// The packets after a burst of aBurst lost ones, their resends not answered yet: best ns per
// packet of kRounds images of 8 MiB at 1440 bytes.
double NanosecondsAfterBurst(ULONG aBurst) {
  constexpr ULONG kBefore = 100;
  constexpr ULONG kAfter = 1500;
  Bench lBench(Config{1440, 8u << 20, 0});
  lBench.mSetting.mMaxPendingResends = RetryList::MAX_CAPACITY;
  const auto& lPackets = lBench.mStream.mPackets;
  double lBest = 1e30;
  for (int lRound = 0; lRound < kRounds; ++lRound) {
    lBench.mReceiver.PushRequest(&lBench.mStatus[0], lBench.mBuffers[0].data(), lBench.mConfig.mImage,
                                 reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(lRound + 1)), lBench.mSetting);
    auto lDeliver = [&](ULONG aId) {
      lBench.mReceiver.ProcessPacket(lPackets[aId].data(), static_cast<ULONG>(lPackets[aId].size()));
    };
    for (ULONG i = 0; i < kBefore; ++i) lDeliver(i);
    const ULONG lFirstAfter = kBefore + aBurst;
    lDeliver(lFirstAfter);  // the gap: aBurst requests go out
    auto lStart = std::chrono::steady_clock::now();
    for (ULONG i = lFirstAfter + 1; i <= lFirstAfter + kAfter; ++i) lDeliver(i);
    lBest = std::min(lBest, Seconds(lStart));
    for (ULONG i = lFirstAfter + kAfter + 1; i < lPackets.size(); ++i) lDeliver(i);
    while (lBench.mReceiver.IsRequestPending()) {
      lBench.DrainResends();
      lBench.mReceiver.VerifyTimeout();
    }
  }
  if (lBench.mManager.mFailed != 0) std::printf("(%lu requests failed)\n", static_cast<unsigned long>(lBench.mManager.mFailed));
  return lBest * 1e9 / kAfter;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--count") == 0) return CountInstructions(std::atoi(argv[2]));
  bool lCallgrind = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-callgrind") == 0) lCallgrind = false;
    // The receive path's copy routine: the SSE2 block copy with non-temporal stores.
    if (std::strcmp(argv[i], "--sse") == 0) CFastMem::EnableSSE(true, 0, 3);
  }
  std::printf("copy routine: %s\n", CFastMem::GetRoutine() == CFastMem::Routine::Sse ? "SSE2 block copy" : "memcpy");
  std::printf("%-8s %-6s %-5s %10s %12s %10s %12s %7s %12s\n", "payload", "image", "loss", "MB/s", "packets/s",
              "ns/packet", "memcpy MB/s", "ratio", "instr/packet");
  for (int lIndex = 0; lIndex < static_cast<int>(sizeof(kConfigs) / sizeof(kConfigs[0])); ++lIndex) {
    const Config& lConfig = kConfigs[lIndex];
    Bench lBench(lConfig);
    ULONG lImages = static_cast<ULONG>(kBytesPerRound / lConfig.mImage);
    double lBestReceive = 1e30, lBestCopy = 1e30;
    ULONG lPackets = 0;
    for (int lRound = 0; lRound < kRounds; ++lRound) {
      auto lStart = std::chrono::steady_clock::now();
      lPackets = 0;
      for (ULONG i = 0; i < lImages; ++i) lPackets += lBench.ReceiveImage(i);
      lBestReceive = std::min(lBestReceive, Seconds(lStart));
      lStart = std::chrono::steady_clock::now();
      for (ULONG i = 0; i < lImages; ++i) lBench.CopyImage(i);
      lBestCopy = std::min(lBestCopy, Seconds(lStart));
    }
    if (lBench.mManager.mFailed != 0) std::printf("(%lu requests failed)\n", static_cast<unsigned long>(lBench.mManager.mFailed));
    double lBytes = static_cast<double>(lConfig.mImage) * lImages;
    double lReceiveRate = lBytes / 1e6 / lBestReceive;
    double lCopyRate = lBytes / 1e6 / lBestCopy;
    double lPerPacket = lCallgrind ? InstructionsPerPacket(lIndex) : -1;
    char lInstructions[32] = "n/a";
    if (lPerPacket >= 0) std::snprintf(lInstructions, sizeof(lInstructions), "%.0f", lPerPacket);
    std::printf("%-8lu %-6s %-5s %10.0f %12.0f %10.1f %12.0f %6.0f%% %12s\n", static_cast<unsigned long>(lConfig.mPayload),
                lConfig.mImage == (1u << 20) ? "1MiB" : "4MiB", lConfig.mLoss == 0 ? "0%" : "1%", lReceiveRate,
                lPackets / lBestReceive, lBestReceive * 1e9 / lPackets, lCopyRate, 100 * lReceiveRate / lCopyRate,
                lInstructions);
  }
  for (ULONG lBurst : {0u, 2000u, 3500u}) {
    std::printf("after a burst of %4lu lost packets: %8.1f ns/packet (1440 bytes, resends open)\n",
                static_cast<unsigned long>(lBurst), NanosecondsAfterBurst(lBurst));
  }
  return 0;
}
