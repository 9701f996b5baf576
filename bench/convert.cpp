// Converts a 1024 x 1024 12-bit grey image and a Bayer 8 image to BGR32 and prints MB/s of
// output beside a memcpy of the same output size, measured in the same run.
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "TbPixelConverter.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"
#include "Win32Clock.h"

namespace {

constexpr ULONG kWidth = 1024;
constexpr ULONG kHeight = 1024;
constexpr int kRounds = 20;

// Best MB/s of output over kRounds runs of aWork.
double MegabytesPerSecond(std::size_t aOutputBytes, const std::function<void()>& aWork) {
  double lBest = 0;
  for (int lRound = 0; lRound < kRounds; ++lRound) {
    const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
    aWork();
    const double lSeconds = static_cast<double>(tbplatform::Clock::Now() - lStart) / 1e9;
    const double lRate = static_cast<double>(aOutputBytes) / 1e6 / lSeconds;
    if (lRate > lBest) lBest = lRate;
  }
  return lBest;
}

void Run(const char* aName, LONGLONG aSource) {
  const TbPixelType& lSource = TbPixelTypeFactory::GetPixelType(aSource);
  const TbBGR32 lTarget;
  std::vector<BYTE> lIn(lSource.GetBufferSizeFor(kWidth, kHeight));
  for (std::size_t lAt = 0; lAt < lIn.size(); ++lAt) lIn[lAt] = static_cast<BYTE>(lAt * 7 + 3);
  std::vector<BYTE> lOut(lTarget.GetBufferSizeFor(kWidth, kHeight));
  std::vector<BYTE> lCopy(lOut.size());
  const TbPixelConverter& lConverter = lSource.GetConverterTo(lTarget);
  ULONG lResult = 0;
  const double lConvert = MegabytesPerSecond(lOut.size(), [&] {
    lResult |= lConverter.Convert(nullptr, lIn.data(), static_cast<ULONG>(lIn.size()), lOut.data(),
                                  static_cast<ULONG>(lOut.size()), kWidth, kHeight, 0, 0);
  });
  const double lMemcpy = MegabytesPerSecond(lOut.size(), [&] {
    std::memcpy(lCopy.data(), lOut.data(), lOut.size());
  });
  std::printf("%-22s %8.1f MB/s   memcpy %8.1f MB/s   (%.1f%%)%s\n", aName, lConvert, lMemcpy,
              100.0 * lConvert / lMemcpy, lResult != 0 ? "  CONVERSION FAILED" : "");
}

}  // namespace

int main() {
  std::printf("1024 x 1024 to BGR32, MB/s of output, best of %d\n", kRounds);
  Run("grey 12 -> BGR32", 0x10003);
  Run("Bayer GRBG 8 -> BGR32", 0x20010);
  return 0;
}
