// vidlet-engine: the PC as a video source. GrabNic takes a network interface, the software
// engine answers the device protocol on it, and each triggered image goes out as a Vidlet
// sends it, to whoever triggered.
//
//   vidlet-engine --interface eth1 --width 1024 --height 768
//   vidlet-engine --interface eth1 --address 10.0.0.1 --images ./frames --width 640 --height 480
//
// It prints one line once the engine answers, and runs until it is interrupted.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "GrabNicHost.h"
#include "LinkDrv.h"
#include "TbEngineDriver.h"
#include "TbEngineGrabber.h"
#include "TbEngineSharedMemory.h"
#include "TbResultEvent.h"
#include "VidletEngineAdapter.h"
#include "VidletEngineFrames.h"
#include "VidletEngineOptions.h"

namespace {

// Bounds each wait for a trigger, so that Stream looks at its stop flag again even when no trigger
// comes.
constexpr ULONG kTriggerWaitMs = 200;

int Fail(const std::string& aText) {
  std::fprintf(stderr, "vidlet-engine: %s\n", aText.c_str());
  return 1;
}

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

std::string FormatAddress(ULONG aAddress) {
  char lText[16];
  std::snprintf(lText, sizeof(lText), "%u.%u.%u.%u", aAddress & 0xFF, (aAddress >> 8) & 0xFF,
                (aAddress >> 16) & 0xFF, aAddress >> 24);
  return lText;
}

// Sends the images in turn, one per trigger, each once the driver has finished the last.
void Stream(TbEngineGrabber& aGrabber, const VidletEngineFrames& aFrames, ULONG aSize,
            const std::atomic<bool>& aStop) {
  // The completion block and the event serve one send after another. Both outlive every block,
  // because the loop waits for each started send before it goes round or returns.
  TbEngineSharedMemory lShared;
  TbResultEvent lDone(false, false);
  ULONG lNext = 0;
  ULONG lLastFailure = TB_RESULT_OK;
  while (!aStop) {
    lShared.Reset();
    // Passing aSize selects the overload that compares the engine's image size with the buffer, so
    // a size register raised over the network cannot make the send read past the frame.
    const ULONG lResult = aGrabber.SendData(aFrames.Get(lNext), aSize, kTriggerWaitMs, &lDone, &lShared, false);
    if (lResult == TB_RESULT_TIMEOUT) continue;  // no trigger yet
    if (lResult == TB_RESULT_OK) {
      // Frame, completion block and event must stay untouched until the driver is done, hence the
      // wait without limit. A stop request is therefore noticed only after the current block has
      // finished.
      const ULONG lSent = lDone.WaitUntilSignaled(INFINITE);
      // A repeated result is printed once: 14, 14, 0, 14 gives a message for the first and the
      // last, because the success in between resets lLastFailure.
      if (lSent != TB_RESULT_OK && lSent != lLastFailure) {
        std::fprintf(stderr, "vidlet-engine: an image was not sent (%u)\n", lSent);
      }
      lLastFailure = lSent;
      // The next image is taken even when this one ended with an error, whereas a time-out or a
      // refused send offers the same image again. The index may grow freely, as Get wraps it by
      // the image count.
      ++lNext;
      continue;
    }
    if (lResult != lLastFailure) {
      std::fprintf(stderr, "vidlet-engine: %s (%u)\n", ErrorText(aGrabber).c_str(), lResult);
    }
    lLastFailure = lResult;
  }
}

}  // namespace

int main(int aCount, char** aArguments) {
  std::vector<std::string> lArguments(aArguments + 1, aArguments + aCount);
  VidletEngineOptions lOptions;
  std::string lError;
  // Help that was asked for goes to stdout with exit code 0; a wrong command line puts its error
  // and the usage on stderr and exits with 2. Later failures exit with 1.
  if (!ParseVidletEngineOptions(lArguments, lOptions, lError) || lOptions.mHelp) {
    if (!lError.empty()) std::fprintf(stderr, "vidlet-engine: %s\n", lError.c_str());
    std::fputs(VidletEngineUsage(), lError.empty() ? stdout : stderr);
    return lError.empty() ? 0 : 2;
  }
  const ULONG lSize = lOptions.mWidth * lOptions.mHeight * lOptions.mBytesPerPixel;
  VidletEngineFrames lFrames;
  std::vector<std::string> lWarnings;
  const bool lLoaded = lFrames.Load(lOptions.mImages, lSize, lError, lWarnings);
  // Printed before the result is checked, since the skipped files explain why no image was left.
  for (const std::string& lWarning : lWarnings) std::fprintf(stderr, "vidlet-engine: %s\n", lWarning.c_str());
  if (!lLoaded) return Fail(lError);

  // The signals are taken by sigwait below, on this thread only.
  sigset_t lSignals;
  sigemptyset(&lSignals);
  sigaddset(&lSignals, SIGINT);
  sigaddset(&lSignals, SIGTERM);
  // New threads inherit the signal mask, so this comes before the host, the engine and the
  // streamer are started. A thread with these signals unblocked could receive one, and its default
  // action would end the process without the orderly shutdown below.
  pthread_sigmask(SIG_BLOCK, &lSignals, nullptr);

  // Must precede opening the host, because GrabNic reads the address when it starts.
  if (!lOptions.mAddress.empty() && !SetGrabNicInterfaceAddress(lOptions.mInterface, lOptions.mAddress)) {
    return Fail("no network interface \"" + lOptions.mInterface + "\"");
  }
  // Declared before the engine and the grabber, so it is destroyed after them, on the early
  // returns as well.
  GrabNicHost lHost;
  if (lHost.Open(lOptions.mInterface, lError) != TB_STATUS_SUCCESS) return Fail(lError);

  TbEngineDriver lEngine;
  lEngine.SetModuleID(lOptions.mModuleID);
  lEngine.SetControlHosts(lOptions.mControlHosts.data(), static_cast<ULONG>(lOptions.mControlHosts.size()));
  if (lEngine.SetMaximumBandwidth(lOptions.mBandwidth) != TB_RESULT_OK) return Fail(ErrorText(lEngine));
  TbEngineGrabber lGrabber;
  // The image size lives in the engine's registers, so the grabber is attached before
  // SetImageSize.
  if (lGrabber.Connect(lEngine) != TB_RESULT_OK) return Fail(ErrorText(lGrabber));
  if (lGrabber.SetImageSize(lOptions.mWidth, lOptions.mHeight, lOptions.mBytesPerPixel) != TB_RESULT_OK) {
    return Fail(ErrorText(lGrabber));
  }
  // Connecting to the adapter comes last: module number, control hosts, bandwidth and image size
  // are in place before the first request can arrive.
  if (lEngine.Connect(0u) != TB_RESULT_OK) return Fail(ErrorText(lEngine));

  TbAdapterID lAdapter;
  ULONG lAddress = 0, lMask = 0;
  LinkDrv::GetAdapterInfo(0, false, lAdapter, lAddress, lMask);
  std::printf("vidlet-engine: %s at %s, %u x %u x %u, %u %s, ports %u-%u\n", lAdapter.GetIdentifier().c_str_ascii(),
              FormatAddress(lAddress).c_str(), lOptions.mWidth, lOptions.mHeight, lOptions.mBytesPerPixel,
              lFrames.GetCount(), lOptions.mImages.empty() ? "pattern images" : "images", TB_ENGINE_CMD_PORT,
              TB_ENGINE_DATA_PORT);
  // Output to a pipe or file is buffered, and the program now blocks; without the flush a waiting
  // reader would not see the line.
  std::fflush(stdout);

  std::atomic<bool> lStop{false};
  // The lambda holds references to locals of main, which is valid because the thread is joined
  // before they go out of scope.
  std::thread lStreamer([&] { Stream(lGrabber, lFrames, lSize, lStop); });
  int lSignal = 0;
  sigwait(&lSignals, &lSignal);
  lStop = true;
  // The streamer uses the grabber and through it the engine, so it has to end before either is
  // disconnected.
  lStreamer.join();
  const ULONG lDropped = lEngine.GetDroppedCommands();
  if (lDropped != 0) std::printf("vidlet-engine: %u writes and triggers of other hosts dropped\n", lDropped);
  lGrabber.Disconnect();
  return lEngine.Disconnect() == TB_RESULT_OK ? 0 : 1;
}
