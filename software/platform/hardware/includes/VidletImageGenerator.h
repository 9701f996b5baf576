// The device's image source without a camera: a thread that serves the grabber module's
// triggers with test-pattern frames of the image size the grabber module took.
//
// The pattern of a frame: bytes 0 to 3 the block ID (little-endian), every other byte i the
// value PatternByte (i), so a receiver can check every byte of every frame.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "VidletGrabber.h"
#include "Win32Types.h"

class TbEngine;

namespace tbhardware {

class VidletImageGenerator {
 public:
  static constexpr ULONG REGISTER_FRAMES_SENT = 0x24;

  VidletImageGenerator(TbEngine& aEngine, VidletGrabber& aGrabber);
  ~VidletImageGenerator();

  void Start();
  void Stop();

  static UCHAR PatternByte(ULONG aOffset) {
    return static_cast<UCHAR>(aOffset * 7 + (aOffset >> 11));
  }
  // Whether aImage is the frame of aBlockID; aFirstBad gets the first offset that differs.
  static bool CheckFrame(const UCHAR* aImage, ULONG aSize, ULONG aBlockID, ULONG* aFirstBad);

 private:
  void Run();
  // Makes the frame aSize bytes of pattern; false when a stop came first.
  bool Fill(ULONG aSize);

  TbEngine& mEngine;
  VidletGrabber& mGrabber;
  std::atomic<bool> mStopping{false};
  std::thread mThread;
  std::vector<UCHAR> mFrame;
};

}  // namespace tbhardware
