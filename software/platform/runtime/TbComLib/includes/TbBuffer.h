// Image memory blocks with their image status. A TbSimpleBuffer wraps a block the caller owns,
// with the completion event and the status block of the grab that fills it.
#pragma once

#include "TbObject.h"
#include "TbResultEvent.h"
#include "TbSharedMemory.h"
#include "Win32Types.h"

class TbBuffer : public TbObject {
 public:
  // Grab and read flags.
  static const ULONG FLAG_NO_WAIT;         // start the grab and return; the event tells the end
  static const ULONG FLAG_ERROR_IF_EMPTY;  // fail instead of waiting when nothing is queued

  // Image status bits of the trailer.
  enum ImageStatus : ULONG {
    FrameOverrun = 0x01,
    GrabberFIFOOverrun = 0x02,
    ImageDropped = 0x04,
    PartialLineMissing = 0x08,
    FullLineMissing = 0x10
  };

  virtual ~TbBuffer();
  virtual UCHAR* GetData() const = 0;
  virtual ULONG GetSize() const = 0;
};

class TbSimpleBuffer : public TbBuffer {
 public:
  // aMemory stays the caller's and must outlive the buffer.
  TbSimpleBuffer(void* aMemory, ULONG aSize, ULONG aId);
  ~TbSimpleBuffer() override;
  TbSimpleBuffer(const TbSimpleBuffer&) = delete;
  TbSimpleBuffer& operator=(const TbSimpleBuffer&) = delete;

  UCHAR* GetData() const override { return mMemory; }
  ULONG GetSize() const override { return mSize; }
  ULONG GetID() const { return mId; }
  TbResultEvent& GetResultEvent() { return mEvent; }
  TbSharedMemory& GetSharedMemory() { return mShared; }

 private:
  UCHAR* mMemory;
  ULONG mSize;
  ULONG mId;
  TbResultEvent mEvent;
  TbSharedMemory mShared;
};
