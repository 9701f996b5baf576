// The engine extension that plays the device's image source: the image geometry in the
// engine's registers, trigger actions from the PC, and one image block per trigger to whoever
// triggered (any host may trigger and receives the blocks, as on a real device, unless the
// engine's control guard keeps triggers for the controlling host). Pending images saturate
// at 255; the ones beyond are traced and not sent.
//
// Registers (32-bit): 12 image size in bytes, 16 width, 20 height, 24 pixel depth code
// (1 byte 0, 2 bytes 0x400000, 3 bytes 0x600000, 4 bytes 0x800000). Bytes per pixel other
// than 1 to 4 are refused with 18, as a zero value or a size that is not a multiple of 32.
//
// A trigger word asking for no image (bit 31 clear, count 0) raises nothing: it ends a
// continuous stream, and the images still pending are sent.
#pragma once

#include <atomic>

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
  static constexpr ULONG TRIGGER_CONTINUOUS = TB_TRIGGER_CONTINUOUS;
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
  // from aBuffer to the last trigger's sender. aBuffer must hold that many bytes.
  virtual ULONG SendData(const void* aBuffer, ULONG aTimeout, TbResultEvent* aEvent,
                         TbEngineSharedMemory* aShared, bool aConcurrent);
  // The same for a buffer of aBufferSize bytes: a register 12 size above it is refused with
  // 18 before anything is read, and the trigger stays pending for the next call.
  ULONG SendData(const void* aBuffer, ULONG aBufferSize, ULONG aTimeout, TbResultEvent* aEvent,
                 TbEngineSharedMemory* aShared, bool aConcurrent);

  ULONG GetDestinationAddress() const { return mDestinationAddress.load(); }
  USHORT GetDestinationPort() const { return mDestinationPort.load(); }
  ULONG GetTriggerWord() const { return mTriggerWord.load(); }

 protected:
  // Sends the block once a trigger let it through; the engine's SendData here. A subclass
  // may send it elsewhere; a result other than 0 ends a continuous stream.
  virtual ULONG SendBlock(const void* aBuffer, ULONG aSize, TbResultEvent* aEvent,
                          TbEngineSharedMemory* aShared, bool aConcurrent);
  // Lets one more image through (continuous streams re-arm this way).
  void Rearm();
  // The trigger word of a trigger action (code 0x1C, at least 14 bytes); false for any other.
  static bool ReadTriggerWord(const UCHAR* aData, ULONG aSize, ULONG& aWord);

 private:
  ULONG Send(const void* aBuffer, const ULONG* aBufferSize, ULONG aTimeout, TbResultEvent* aEvent,
             TbEngineSharedMemory* aShared, bool aConcurrent);

  std::atomic<ULONG> mDestinationAddress{0};
  std::atomic<ULONG> mTriggerWord{0};
  std::atomic<USHORT> mDestinationPort{0};
  TbSemaphore* mTrigger;
};
