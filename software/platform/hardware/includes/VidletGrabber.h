// The device's grabber module: the engine's grabber with what a Vidlet adds, its recording
// memory and its own bounds on the image size.
//
// Recording: a trigger word with TRIGGER_RECORD keeps the images it asks for in the device's
// recording memory instead of sending them (a new recording forgets the old one); one with
// TRIGGER_PLAYBACK sends recorded images, in order, in place of new ones. Register 0x28 holds
// the number of images recorded. A word asking for no image ends a recording at once.
//
// The image size register (12) takes only what the module accepts: a multiple of 32 from 32
// to MAXIMUM_IMAGE_SIZE. Any other value written from the network is replaced by the last
// size taken, so the image source never sizes a frame from it.
#pragma once

#include <atomic>
#include <vector>

#include "TbEngineGrabber.h"
#include "VidletRecorder.h"

namespace tbhardware {

class VidletGrabber : public TbEngineGrabber {
 public:
  static constexpr ULONG REGISTER_RECORDED = TB_REGISTER_RECORDED;
  static constexpr ULONG TRIGGER_RECORD = TB_TRIGGER_RECORD;
  static constexpr ULONG TRIGGER_PLAYBACK = TB_TRIGGER_PLAYBACK;
  // The frame memory of the device: the recording memory's size.
  static constexpr ULONG MAXIMUM_IMAGE_SIZE = static_cast<ULONG>(VidletRecorder::CAPACITY_BYTES);

  ULONG SetImageSize(ULONG aSizeX, ULONG aSizeY, ULONG aBytesPerPixel) override;
  void OnRegisterWrite(ULONG aAddress) override;
  void OnUnknownAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) override;

  // The image size last taken into register 12.
  ULONG GetImageSize() const { return mImageSize.load(); }
  // Takes register 12 again (a valid size) or puts the last size taken back into it.
  void TakeImageSize();
  VidletRecorder& GetRecorder() { return mRecorder; }

  static bool IsValidImageSize(ULONG aSize) {
    return aSize != 0 && aSize % 32 == 0 && aSize <= MAXIMUM_IMAGE_SIZE;
  }

 protected:
  ULONG SendBlock(const void* aBuffer, ULONG aSize, TbResultEvent* aEvent,
                  TbEngineSharedMemory* aShared, bool aConcurrent) override;

 private:
  std::atomic<ULONG> mImageSize{0};
  std::atomic<ULONG> mMode{0};  // record or playback bits of the last trigger that asked for images
  VidletRecorder mRecorder;
  std::vector<UCHAR> mPlayback;  // the recorded image being sent
};

}  // namespace tbhardware
