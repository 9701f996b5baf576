// Shows a 1024 x 1024 8-bit grey stream and a 1024 x 1024 Bayer stream in a display window on
// the Qt backend (offscreen unless a display is set) and prints the frames/s drawn beside the
// rate at which a writer thread queued them. The writer never waits for the display: frames the
// display cannot keep up with are dropped for it, never for the writer.
#include <QApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "MfcUi.h"
#include "TbDisplayEx.h"
#include "TbImageBuffer.h"
#include "TbPixelTypeID.h"
#include "TbQtBackend.h"
#include "Win32Clock.h"

namespace {

constexpr UINT kSize = 1024;
constexpr double kSeconds = 3.0;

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
  std::thread lWriter([&] {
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
  (void)aBackend.Grab(lDisplay.GetWindow());  // the last frame really reaches the widget
  std::printf("%-22s drawn %7.1f frames/s, queued %7.1f frames/s, dropped for the display %lu\n", aName,
              lDisplay.GetDrawnCount(0) / lElapsed, lWritten.load() / lElapsed,
              static_cast<unsigned long>(lBuffer.GetDroppedCount()));
  lDisplay.Close();
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TbQtBackend lBackend;
  Run("1024x1024 grey 8-bit", TbPixelTypeID::GRAYSCALE_8, lBackend);
  Run("1024x1024 Bayer 8-bit", TbPixelTypeID::BAYER_RGB_8, lBackend);
  return 0;
}
