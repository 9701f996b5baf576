// The engine extension that plays the device's image source: the image geometry in the
// engine's registers, trigger actions from the PC, and one image block per trigger to whoever
// triggered (any host may trigger and receives the blocks, as on a real device).
//
// Registers (32-bit): 12 image size in bytes, 16 width, 20 height, 24 pixel depth code
// (1 byte 0, 2 bytes 0x400000, 3 bytes 0x600000, 4 bytes 0x800000). Bytes per pixel other
// than 1 to 4 are refused with 18, as a zero value or a size that is not a multiple of 32.
//
// Recording: a trigger word with TRIGGER_RECORD keeps the images it asks for in the device's
// recording memory instead of sending them (a new recording forgets the old one); one with
// TRIGGER_PLAYBACK sends recorded images, in order, in place of new ones. Register 0x28 holds
// the number of images recorded. A word asking for no image ends a stream or a recording and
// drops the images still pending.
#pragma once

#include <atomic>
#include <vector>

#include "VidletRecorder.h"

#include "TbCommandHeader.h"
#include "TbEngineExtension.h"
#include "Win32Types.h"

class TbEngine;
class TbEngineSharedMemory;
class TbResultEvent;
class TbSemaphore;

class TbEngineGrabber : public TbEngineExtension {
 public:
  static constexpr ULONG REGISTER_IMAGE_SIZE = 12;
  static constexpr ULONG REGISTER_WIDTH = 16;
  static constexpr ULONG REGISTER_HEIGHT = 20;
  static constexpr ULONG REGISTER_DEPTH = 24;
  static constexpr ULONG REGISTER_RECORDED = TB_REGISTER_RECORDED;
  static constexpr ULONG TRIGGER_CONTINUOUS = TB_TRIGGER_CONTINUOUS;
  static constexpr ULONG TRIGGER_RECORD = TB_TRIGGER_RECORD;
  static constexpr ULONG TRIGGER_PLAYBACK = TB_TRIGGER_PLAYBACK;
  static constexpr ULONG TRIGGER_COUNT_MASK = TB_TRIGGER_COUNT_MASK;

  TbEngineGrabber();
  ~TbEngineGrabber() override;

  bool IsValid() const override;
  ULONG Connect(TbEngine* aEngine) override;
  void OnModuleReset() override;
  void OnUnknownAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) override;

  virtual ULONG SetImageSize(ULONG aSizeX, ULONG aSizeY, ULONG aBytesPerPixel);
  virtual ULONG Connect(TbEngine& aEngine);
  // Empties the trigger semaphore and ends a continuous stream.
  virtual void ClearTrigger();
  // Waits at most aTimeout ms for a trigger, then sends one block of the register 12 size
  // from aBuffer to the last trigger's sender. aBuffer holds aCapacity bytes: when the size
  // grew beyond them while waiting, nothing is sent, the trigger stays pending and the result
  // is 4, so the source can make its image again at the new size.
  virtual ULONG SendData(const void* aBuffer, ULONG aTimeout, TbResultEvent* aEvent,
                         TbEngineSharedMemory* aShared, bool aConcurrent, ULONG aCapacity = 0xFFFFFFFFu);

  ULONG GetDestinationAddress() const { return mDestinationAddress.load(); }
  USHORT GetDestinationPort() const { return mDestinationPort.load(); }
  tbhardware::VidletRecorder& GetRecorder() { return mRecorder; }

 private:
  std::atomic<ULONG> mDestinationAddress{0};
  std::atomic<ULONG> mTriggerWord{0};
  std::atomic<USHORT> mDestinationPort{0};
  TbSemaphore* mTrigger;
  tbhardware::VidletRecorder mRecorder;
  std::vector<UCHAR> mPlayback;  // the recorded image being sent
};
