// copy: what it costs only to copy a stream's payloads into its frames, the one step every
// receiver that lands images in a caller's memory makes. One thread writes packets into a
// 32 MiB ring of 2 MiB blocks, as the kernel writes a packet socket's ring on the core that
// takes the packet; another, on a second core where two are allowed, copies each payload to
// its place in four rotating 1 MiB frames. Prints the copying thread's CPU seconds per GB of
// payload: a floor for any receiver's CPU per GB on the same cores (bench/peer prints it
// beside both receivers).
//   copy [--packet P] [--gigabytes G]     (both packet sizes of bench/peer, 1 GB, by default)
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "TbStreamRecords.h"
#include "ThreadCpu.h"

namespace {

constexpr std::size_t kBlockSize = 2 * 1024 * 1024;
constexpr unsigned kBlockCount = 16;
constexpr std::size_t kFrameSize = 1024 * 1024;
constexpr unsigned kFrameCount = 4;
constexpr std::size_t kIpUdp = 28;
constexpr std::size_t kSlotHeader = 64;  // room the ring's own frame header takes

void Pin(int aCpu) {
  if (aCpu < 0) return;
  cpu_set_t lSet;
  CPU_ZERO(&lSet);
  CPU_SET(aCpu, &lSet);
  pthread_setaffinity_np(pthread_self(), sizeof(lSet), &lSet);
}

// The first two CPUs this process may run on (-1 where there is none).
void AllowedCpus(int* aFirst, int* aSecond) {
  cpu_set_t lSet;
  *aFirst = *aSecond = -1;
  if (sched_getaffinity(0, sizeof(lSet), &lSet) != 0) return;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (!CPU_ISSET(i, &lSet)) continue;
    if (*aFirst < 0) {
      *aFirst = i;
    } else {
      *aSecond = i;
      break;
    }
  }
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
  std::this_thread::yield();
}

struct Slot {
  std::uint32_t mLength;  // payload bytes
  std::uint32_t mPacket;  // index in its frame
  std::uint32_t mFrame;
  std::uint32_t mNext;  // offset of the next slot in the block, 0 after the last
};

// Copies aGigabytes of aPacket-byte packets' payloads; returns the copying thread's CPU
// seconds per GB.
double Measure(std::size_t aPacket, double aGigabytes, int aWriterCpu, int aCopierCpu) {
  const std::size_t lPayload = aPacket - kIpUdp - HDR_DATA_SIZE;
  const std::size_t lPerFrame = (kFrameSize + lPayload - 1) / lPayload;
  const std::size_t lSlot = (kSlotHeader + aPacket + 15) / 16 * 16;
  const std::size_t lPerBlock = kBlockSize / lSlot;
  const auto lFrames = static_cast<std::uint64_t>(aGigabytes * 1e9 / kFrameSize) + 1;
  std::vector<unsigned char> lRing(kBlockSize * kBlockCount);
  std::vector<unsigned char> lMemory(kFrameSize * kFrameCount);
  std::vector<unsigned char> lSource(aPacket, 0x5A);
  std::atomic<int> lFull[kBlockCount] = {};
  std::atomic<bool> lDone{false};
  // Touched once before the clock starts: no page is first taken while it runs.
  std::memset(lRing.data(), 0, lRing.size());
  std::memset(lMemory.data(), 0, lMemory.size());

  std::thread lWriter([&] {
    Pin(aWriterCpu);
    std::uint64_t lFrame = 0, lPacket = 0;
    for (unsigned lBlock = 0; lFrame < lFrames; lBlock = (lBlock + 1) % kBlockCount) {
      while (lFull[lBlock].load(std::memory_order_acquire) != 0) Pause();
      unsigned char* lAt = lRing.data() + lBlock * kBlockSize;
      std::size_t i = 0;
      for (; i < lPerBlock && lFrame < lFrames; ++i) {
        const std::size_t lLength = std::min(lPayload, kFrameSize - lPacket * lPayload);
        Slot lHeader{static_cast<std::uint32_t>(lLength), static_cast<std::uint32_t>(lPacket),
                     static_cast<std::uint32_t>(lFrame % kFrameCount), static_cast<std::uint32_t>(lSlot)};
        if (i + 1 == lPerBlock || (lFrame + 1 == lFrames && lPacket + 1 == lPerFrame)) lHeader.mNext = 0;
        std::memcpy(lAt + i * lSlot, &lHeader, sizeof(lHeader));
        std::memcpy(lAt + i * lSlot + kSlotHeader, lSource.data(), aPacket);
        if (++lPacket == lPerFrame) {
          lPacket = 0;
          ++lFrame;
        }
      }
      lFull[lBlock].store(static_cast<int>(i), std::memory_order_release);
    }
    lDone.store(true, std::memory_order_release);
  });

  Pin(aCopierCpu);
  double lCopying = 0;
  std::uint64_t lCopied = 0;
  for (unsigned lBlock = 0;; lBlock = (lBlock + 1) % kBlockCount) {
    int lCount = 0;
    while ((lCount = lFull[lBlock].load(std::memory_order_acquire)) == 0) {
      if (lDone.load(std::memory_order_acquire) && lFull[lBlock].load(std::memory_order_acquire) == 0) break;
      Pause();
    }
    if (lCount == 0) break;
    const double lStart = ThreadCpuSeconds();
    const unsigned char* lAt = lRing.data() + lBlock * kBlockSize;
    for (;;) {
      Slot lHeader;
      std::memcpy(&lHeader, lAt, sizeof(lHeader));
      const unsigned char* lData = lAt + kSlotHeader + kIpUdp + HDR_DATA_SIZE;
      std::memcpy(lMemory.data() + lHeader.mFrame * kFrameSize + lHeader.mPacket * lPayload, lData, lHeader.mLength);
      lCopied += lHeader.mLength;
      if (lHeader.mNext == 0) break;
      lAt += lHeader.mNext;
    }
    lCopying += ThreadCpuSeconds() - lStart;
    lFull[lBlock].store(0, std::memory_order_release);
  }
  lWriter.join();
  return lCopied > 0 ? lCopying / (static_cast<double>(lCopied) / 1e9) : 0.0;
}

}  // namespace

int main(int aCount, char** aArguments) {
  std::vector<std::size_t> lPackets;
  double lGigabytes = 1.0;
  for (int i = 1; i < aCount; ++i) {
    if (std::strcmp(aArguments[i], "--packet") == 0 && i + 1 < aCount) {
      lPackets.push_back(std::strtoul(aArguments[++i], nullptr, 10));
    } else if (std::strcmp(aArguments[i], "--gigabytes") == 0 && i + 1 < aCount) {
      lGigabytes = std::strtod(aArguments[++i], nullptr);
    } else {
      std::fprintf(stderr, "usage: copy [--packet P] [--gigabytes G]\n");
      return 2;
    }
  }
  if (lPackets.empty()) lPackets = {1440, 8128};
  for (const std::size_t lPacket : lPackets) {
    if (lPacket <= kIpUdp + HDR_DATA_SIZE || lPacket > 16384 || lGigabytes <= 0) {
      std::fprintf(stderr, "copy: packets of %zu bytes or %.3f GB cannot be copied\n", lPacket, lGigabytes);
      return 2;
    }
  }
  int lWriter = -1, lCopier = -1;
  AllowedCpus(&lWriter, &lCopier);
  for (const std::size_t lPacket : lPackets) {
    const double lPerGB = Measure(lPacket, lGigabytes, lWriter, lCopier);
    std::printf("copy P %4zu: %.3f s/GB copying payloads into 1 MiB frames on cpu %d from a ring written on cpu %d\n",
                lPacket, lPerGB, lCopier, lWriter);
  }
  return 0;
}
