// The device's image source without a camera: a thread that serves the grabber module's
// triggers with test-pattern frames of the image size the grabber module took.
//
// The pattern of a frame: bytes 0 to 3 the block ID (little-endian), every other byte i the
// value PatternByte (i), so a receiver can check every byte of every frame.
//
// A device that is one half of a Medium pair (role register 0x34: 3 the first half, 1 the
// second) sends its share of one whole image of that pattern, cut as register 0x38 says
// (0 top and bottom halves, 1 left and right half of every line, 2 even and odd lines, the
// numbers of the medium grabber's "Medium Mode"); the block ID stands in the whole image's
// first four bytes, which the first half carries. The merged halves are then one frame.
// A frame is made before its trigger comes, so a change of these registers or of the geometry
// shows from the frame after the one in the making.
//
// Attached to the camera of a pair (VidletPairCamera), the generator sends the camera's frames
// only, each under the camera's frame number: the newest frame the device got waits for a
// trigger (a continuous stream always has one) until it is sent or a newer frame replaces it.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "VidletGrabber.h"
#include "VidletPairCamera.h"
#include "Win32Types.h"

class TbEngine;

namespace tbhardware {

class VidletImageGenerator {
 public:
  static constexpr ULONG REGISTER_FRAMES_SENT = 0x24;
  static constexpr ULONG REGISTER_MEDIUM_ROLE = 0x34;
  static constexpr ULONG REGISTER_MEDIUM_LAYOUT = 0x38;
  static constexpr ULONG ROLE_FIRST = 3;
  static constexpr ULONG ROLE_SECOND = 1;
  static constexpr ULONG LAYOUT_HALF_FRAME = 0;
  static constexpr ULONG LAYOUT_HALF_LINE = 1;
  static constexpr ULONG LAYOUT_INTERLACED = 2;

  // What one frame of the generator looks like: its size and, in a Medium pair, the share.
  struct Shape {
    ULONG mSize = 0;
    ULONG mRole = 0;
    ULONG mLayout = 0;
    ULONG mLineSize = 0;  // bytes of one of the device's own lines
    bool operator==(const Shape&) const = default;
  };
  // The offset in the whole image of byte aOffset of the device's share.
  static ULONG WholeOffset(const Shape& aShape, ULONG aOffset);

  VidletImageGenerator(TbEngine& aEngine, VidletGrabber& aGrabber);
  ~VidletImageGenerator();

  void Start();
  void Stop();
  // Sends the frames of aCamera as its member aMember from now on; null detaches.
  void AttachCamera(VidletPairCamera* aCamera, UINT aMember);

  static UCHAR PatternByte(ULONG aOffset) {
    return static_cast<UCHAR>(aOffset * 7 + (aOffset >> 11));
  }
  // Whether aImage is the frame of aBlockID; aFirstBad gets the first offset that differs.
  static bool CheckFrame(const UCHAR* aImage, ULONG aSize, ULONG aBlockID, ULONG* aFirstBad);

 private:
  void Run();
  // With a camera attached: the frame to send next, aUnsent, is the newest the device got and
  // has not sent; true when there is one, which then carries the camera's frame number as its
  // block ID. aLast is the camera's last frame seen.
  bool TakeCameraFrame(VidletPairCamera& aCamera, ULONG& aLast, ULONG& aUnsent);
  // Makes the frame of aShape; false when a stop came first.
  bool Fill(const Shape& aShape);
  Shape CurrentShape() const;

  TbEngine& mEngine;
  VidletGrabber& mGrabber;
  std::atomic<bool> mStopping{false};
  std::atomic<VidletPairCamera*> mCamera{nullptr};
  std::atomic<UINT> mMember{0};
  std::thread mThread;
  std::vector<UCHAR> mFrame;
  Shape mShape;
};

}  // namespace tbhardware
