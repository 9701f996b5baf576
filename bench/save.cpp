// Saving images as Capture Bench does: raw files, grey and colour bitmaps, and a movie through
// each compressor, beside a plain write() of the same number of bytes into a file of the same
// folder. Prints MB/s (bytes of the file per second of wall time) and the CPU per image of the
// saving thread. The folder is the first argument, else the system's temporary folder; what it
// lies on (page cache, disk) sets the plain write's figure, so read the savers against it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ThreadCpu.h"
#include "TbImageBuffer.h"
#include "TbPixelTypeID.h"
#include "TbVideoCompressor.h"
#include "Vfw.h"
#include "Win32Clock.h"

namespace {

namespace fs = std::filesystem;

constexpr ULONG kSize = 1024;
constexpr int kImages = 20;

double Now() { return static_cast<double>(tbplatform::Clock::Now()) / 1e9; }

struct Figures {
  double mSeconds = 0;
  double mCpu = 0;
};

// aBytes: the file's bytes an image; aImageBytes: the image's own (what a movie frame takes in).
void Print(const char* aName, size_t aBytes, size_t aImageBytes, const Figures& aSaved, const Figures& aPlain) {
  const double lMegabytes = static_cast<double>(aBytes) * kImages / 1e6;
  std::printf("%-34s %5.2f MB an image: %7.1f MB/s of file, %7.1f MB/s of image, %6.2f ms CPU an image | plain write of "
              "the file's bytes %7.1f MB/s, %5.2f ms CPU\n",
              aName, static_cast<double>(aBytes) / 1e6, lMegabytes / aSaved.mSeconds,
              static_cast<double>(aImageBytes) * kImages / 1e6 / aSaved.mSeconds, aSaved.mCpu * 1e3 / kImages,
              lMegabytes / aPlain.mSeconds, aPlain.mCpu * 1e3 / kImages);
}

template <class Save>
Figures Measure(Save aSave) {
  const double lStart = Now();
  const double lCpu = ThreadCpuSeconds();
  for (int lImage = 0; lImage < kImages; ++lImage) aSave(lImage);
  return {Now() - lStart, ThreadCpuSeconds() - lCpu};
}

// aBytes written by write() into a new file, kImages times.
Figures PlainWrite(const fs::path& aFolder, size_t aBytes) {
  const std::vector<UCHAR> lBytes(aBytes, 0x5A);
  return Measure([&](int aImage) {
    const std::string lPath = (aFolder / ("plain" + std::to_string(aImage))).string();
    const int lFile = ::open(lPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (lFile < 0 || ::write(lFile, lBytes.data(), lBytes.size()) != static_cast<ssize_t>(lBytes.size())) {
      std::printf("plain write failed\n");
    }
    if (lFile >= 0) ::close(lFile);
  });
}

void RunFile(const fs::path& aFolder, const char* aName, const std::vector<UCHAR>& aImage, LONGLONG aType, bool aRaw) {
  const std::string lPath = (aFolder / "image").string();
  ULONG lResult = 0;
  const Figures lSaved = Measure([&](int) {
    lResult |= aRaw ? TbImageBuffer::SaveRaw(lPath.c_str(), aImage.data(), static_cast<ULONG>(aImage.size()))
                    : TbImageBuffer::SaveBitmap(lPath.c_str(), aImage.data(), static_cast<ULONG>(aImage.size()), kSize, kSize,
                                                aType, 0, nullptr);
  });
  if (lResult != 0) {
    std::printf("%s: saving failed (%lu)\n", aName, static_cast<unsigned long>(lResult));
    return;
  }
  const size_t lBytes = static_cast<size_t>(fs::file_size(lPath));
  Print(aName, lBytes, aImage.size(), lSaved, PlainWrite(aFolder, lBytes));
}

void RunMovie(const fs::path& aFolder, const char* aName, FOURCC aHandler, const std::vector<UCHAR>& aFrame) {
  TbVideoCompressor lWriter;
  lWriter.mCompVars.cbSize = sizeof(COMPVARS);
  lWriter.mCompVars.fccType = ICTYPE_VIDEO;
  lWriter.mCompVars.fccHandler = aHandler;
  lWriter.mCompVars.lQ = 9000;
  lWriter.mFileName = (aFolder / "movie.avi").string();
  if (lWriter.Open(kSize, kSize, 4, 25.0) != 0) {
    std::printf("%s: the movie did not open\n", aName);
    return;
  }
  std::vector<UCHAR> lFrame = aFrame;
  ULONG lResult = 0;
  const Figures lSaved = Measure([&](int aImage) {
    lFrame[static_cast<size_t>(aImage)] ^= 0xFF;  // every frame differs
    lResult |= lWriter.AddFrame(lFrame.data());
  });
  lWriter.Close();
  if (lResult != 0) {
    std::printf("%s: a frame was not written\n", aName);
    return;
  }
  const size_t lBytes = static_cast<size_t>(fs::file_size(lWriter.mFileName)) / kImages;
  Print(aName, lBytes, aFrame.size(), lSaved, PlainWrite(aFolder, lBytes));
}

}  // namespace

int main(int aCount, char** aArguments) {
  const fs::path lFolder = fs::path(aCount > 1 ? aArguments[1] : fs::temp_directory_path().string()) /
                           ("tbsave_" + std::to_string(::getpid()));
  fs::create_directories(lFolder);
  std::printf("%dx%d images, %d of each, into %s\n", kSize, kSize, kImages, lFolder.c_str());
  // A scene with edges and texture rather than noise, so the compressors have something to do.
  std::vector<UCHAR> lGrey(static_cast<size_t>(kSize) * kSize);
  for (ULONG lY = 0; lY < kSize; ++lY) {
    for (ULONG lX = 0; lX < kSize; ++lX) lGrey[lY * kSize + lX] = static_cast<UCHAR>((lX / 32 + lY / 32) % 2 ? lX ^ lY : 200);
  }
  std::vector<UCHAR> lColour(static_cast<size_t>(kSize) * kSize * 3);
  for (size_t lAt = 0; lAt < lColour.size(); ++lAt) lColour[lAt] = lGrey[lAt / 3] + static_cast<UCHAR>(lAt % 3 * 40);
  std::vector<UCHAR> lFrame(static_cast<size_t>(kSize) * kSize * 4);
  for (size_t lAt = 0; lAt < lFrame.size(); ++lAt) lFrame[lAt] = lGrey[lAt / 4] + static_cast<UCHAR>(lAt % 4 * 40);

  RunFile(lFolder, "raw 8-bit", lGrey, TbPixelTypeID::GRAYSCALE_8, true);
  RunFile(lFolder, "bitmap grey 8-bit", lGrey, TbPixelTypeID::GRAYSCALE_8, false);
  RunFile(lFolder, "bitmap colour from 24-bit", lColour, TbPixelTypeID::RGB_24, false);
  RunFile(lFolder, "bitmap colour from a Bayer mosaic", lGrey, TbPixelTypeID::BAYER_RGB_8, false);
  RunMovie(lFolder, "movie, full frames (uncompressed)", TB_HANDLER_DIB, lFrame);
  RunMovie(lFolder, "movie, Motion JPEG", TB_HANDLER_MJPG, lFrame);
  RunMovie(lFolder, "movie, FFV1 lossless", TB_HANDLER_FFV1, lFrame);
  fs::remove_all(lFolder);
  return 0;
}
