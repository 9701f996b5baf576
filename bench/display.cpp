// Shows a 1024 x 1024 8-bit grey stream and a 1024 x 1024 Bayer stream in a display window on
// the Qt backend (offscreen unless a display is set) and prints the frames/s drawn beside the
// rate at which a writer thread queued them. The writer never waits for the display: frames the
// display cannot keep up with are dropped for it, never for the writer. Beside the rates it
// prints the pictures made per CPU-second of the display's own thread (the frames it read: those
// queued less those dropped for it; its CPU: the process's less the writer's and that of this
// thread, which spins on the messages): the figure a busy machine changes least.
#include <QApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "MfcUi.h"
#include "ThreadCpu.h"
#include "TbDisplayEx.h"
#include "TbDisplayFrame.h"
#include "TbPictureScale.h"
#include "TbImageBuffer.h"
#include "TbPixelTypeID.h"
#include "TbQtBackend.h"
#include "Win32Clock.h"

namespace {

constexpr UINT kSize = 1024;
constexpr double kSeconds = 3.0;

double ProcessCpuSeconds() {
  timespec lNow{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &lNow);
  return static_cast<double>(lNow.tv_sec) + static_cast<double>(lNow.tv_nsec) / 1e9;
}

void Run(const char* aName, LONGLONG aPixelType, TbQtBackend& aBackend) {
  TbImageBuffer lBuffer(kSize, kSize, aPixelType);
  lBuffer.SetQueueSize(4);
  TbDisplayEx lDisplay;
  if (lDisplay.Open(nullptr, 0, 0, 800, 800, 1, 1, false) != 0) {
    std::printf("%s: the display window did not open\n", aName);
    return;
  }
  std::atomic<bool> lStop{false};
  std::atomic<ULONG> lWritten{0};
  std::atomic<double> lWriterCpu{0};
  const double lCpuStart = ProcessCpuSeconds();
  const double lMainStart = ThreadCpuSeconds();
  std::thread lWriter([&] {
    const double lWriterStart = ThreadCpuSeconds();
    ULONG lId = 0;
    while (!lStop.load()) {
      UCHAR* lData = nullptr;
      ULONG lBytes = 0;
      if (lBuffer.LockForWrite(&lData, &lBytes) != 0) continue;
      std::memset(lData, static_cast<int>(lId * 13), lBytes / 2);  // half the frame changes
      TbImageBuffer::ImageInfo lInfo;
      lInfo.mImageID = ++lId;
      lInfo.mSize = lBytes;
      lBuffer.SignalWriteEnd(lData, lInfo);
      ++lWritten;
    }
    lWriterCpu = ThreadCpuSeconds() - lWriterStart;
  });
  lDisplay.StartDisplaying(lBuffer, 0, 0);
  const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
  double lElapsed = 0;
  while (lElapsed < kSeconds) {
    QApplication::processEvents();
    TbUi::PumpMessages();
    lElapsed = static_cast<double>(tbplatform::Clock::Now() - lStart) / 1e9;
  }
  lDisplay.StopDisplaying(0);
  lStop = true;
  lWriter.join();
  const double lDisplayCpu = ProcessCpuSeconds() - lCpuStart - lWriterCpu.load() - (ThreadCpuSeconds() - lMainStart);
  const ULONG lDrawn = lDisplay.GetDrawnCount(0);
  const double lMade = static_cast<double>(lWritten.load()) - static_cast<double>(lBuffer.GetDroppedCount());
  (void)aBackend.Grab(lDisplay.GetWindow());  // the last frame really reaches the widget
  std::printf("%-22s drawn %7.1f frames/s, %7.1f made per CPU-second of its thread, queued %7.1f frames/s, dropped for the display %lu\n",
              aName, lDrawn / lElapsed, lDisplayCpu > 0 ? lMade / lDisplayCpu : 0.0, lWritten.load() / lElapsed,
              static_cast<unsigned long>(lBuffer.GetDroppedCount()));
  lDisplay.Close();
}

// The picture of one frame alone, on this thread: converted whole and then shrunk to 800 x 800,
// beside shrunk while it is converted (what the display thread does for a stream).
void RunPicture(const char* aName, LONGLONG aPixelType) {
  std::vector<UCHAR> lImage(static_cast<size_t>(kSize) * kSize);
  for (size_t lAt = 0; lAt < lImage.size(); ++lAt) lImage[lAt] = static_cast<UCHAR>((lAt * 7) ^ (lAt >> 10));
  constexpr int kFit = 800;
  constexpr int kRounds = 60;
  TbPicturePool lPool;
  TbWindowImage lFitted;
  double lStart = ThreadCpuSeconds();
  for (int lRound = 0; lRound < kRounds; ++lRound) {
    std::shared_ptr<const TbWindowImage> lWhole;
    if (TbMakeDisplayPicture(lImage.data(), static_cast<ULONG>(lImage.size()), kSize, kSize, aPixelType, nullptr, 0, 0, lWhole,
                             &lPool) != 0) {
      std::printf("%s: no picture\n", aName);
      return;
    }
    TbShrinkPicture(*lWhole, kFit, kFit, lFitted);
  }
  const double lWhole = (ThreadCpuSeconds() - lStart) / kRounds;
  lStart = ThreadCpuSeconds();
  for (int lRound = 0; lRound < kRounds; ++lRound) {
    (void)TbMakeShrunkPicture(lImage.data(), static_cast<ULONG>(lImage.size()), kSize, kSize, aPixelType, 0, kFit, kFit, lFitted);
  }
  const double lShrunk = (ThreadCpuSeconds() - lStart) / kRounds;
  std::printf("%-22s picture to %dx%d: converted whole then shrunk %6.2f ms (%6.1f/CPU-s), shrunk while converted %6.2f ms (%6.1f/CPU-s)\n",
              aName, kFit, kFit, lWhole * 1e3, 1 / lWhole, lShrunk * 1e3, 1 / lShrunk);
}

}  // namespace

int main() {
  RunPicture("1024x1024 grey 8-bit", TbPixelTypeID::GRAYSCALE_8);
  RunPicture("1024x1024 Bayer 8-bit", TbPixelTypeID::BAYER_RGB_8);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TbQtBackend lBackend;
  Run("1024x1024 grey 8-bit", TbPixelTypeID::GRAYSCALE_8, lBackend);
  Run("1024x1024 Bayer 8-bit", TbPixelTypeID::BAYER_RGB_8, lBackend);
  return 0;
}
