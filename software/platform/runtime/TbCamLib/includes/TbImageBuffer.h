// Memory for images of one size and pixel type, with a queue of received images that a grabber
// fills and readers empty.
//
// Writers take a free frame (LockForWrite), fill it and queue it with its information
// (SignalWriteEnd) or give it back (AbortWrite). Readers take the oldest queued image
// (LockForRead), which then stays valid, unchanged and out of the writers' reach until they
// release it (SignalReadEnd). Every operation may be called from any thread.
//
// Choices of this implementation:
// - Queue sizes are 1 to 256 (else 18). When an image is queued on a full queue, mode false
//   removes the oldest queued image to make room and mode true drops the new one; both count
//   in GetDroppedCount. Shrinking the queue drops the oldest images beyond the new size.
// - LockForRead: FLAG_NO_WAIT on an empty queue gives 20 (TB_RESULT_NO_AVAILABLE_DATA),
//   FLAG_ERROR_IF_EMPTY 15 (TB_RESULT_EMPTY_SEQUENCE); without flags it waits until an image is
//   queued or AbortRead is called, which makes every reader waiting at that moment return 1
//   (TB_RESULT_ABORTED). AbortRead does not affect later calls, so a stopping reader's owner
//   calls it until the reader has left. The two flags have the values of TbBuffer's.
// - Several images may be locked at once; SignalReadEnd without an identifier releases the
//   image locked last, and the last-read getters describe that image until the next lock.
// - The by-image getters look through the locked and the queued images; an identifier held by
//   neither gives 0 and records 25.
// - SetCapacity refuses (28) while an image is locked or being written; it drops every queued
//   image. A pixel type the image library does not know gives 18 and leaves a buffer of size 0.
// - Frame memory is page memory below 4 GiB while there is room (the drivers' records name it
//   with 32-bit addresses), else heap memory; the memory manager is kept for the grabber.
// - SaveRaw writes the bytes as they are. SaveBitmap writes a Windows bitmap (BITMAPINFOHEADER,
//   rows bottom-up, padded to 4 bytes): grey sources (converted to 8 bits when wider) as 8 bits
//   with a 256-step grey palette; colour, Bayer and YUV sources, and grey ones with
//   TbPixelConverter::FLAG_BAYER_INTERPOLATE and a layout flag in aFlags, as 24-bit colour,
//   converted through the RGB filter (null: none) with aFlags passed to the converter. Both
//   give 18 for a null image, 4 when aSize is short of the image, 6 when the file cannot be
//   created and 16 when writing fails (the partial file is removed); SaveBitmap gives 35 for a
//   pixel type that cannot be converted.
// - Save writes the oldest queued image (the one the next reader gets; it stays queued), 20
//   when none is queued: aFlag 0 as raw bytes of aPixelTypeID (0 or the buffer's own type: as
//   they are, another type: converted, 35 when that cannot be), aFlag 1 as a bitmap (aPixelTypeID
//   0 or the buffer's own type, else 18). Load reads a raw file holding one image of
//   aPixelTypeID (0: the buffer's own type) and the buffer's size, converts it to the buffer's
//   type and queues it with identifier 0 and status 0; a file of another length gives 9, aFlag
//   other than 0 gives 26 (bitmaps are not read back).
#pragma once

#include "TbErrorInterface.h"
#include "TbString.h"
#include "Win32Types.h"

class TbMemoryManager;
class TbPixelType;
class TbRGBFilter;
struct TbImageBufferData;

class TbImageBuffer : public TbErrorInterface {
 public:
  // Read flags (TbBuffer's values).
  static constexpr ULONG FLAG_NO_WAIT = 0x00000001;
  static constexpr ULONG FLAG_ERROR_IF_EMPTY = 0x00000002;
  static constexpr ULONG DEFAULT_QUEUE_SIZE = 1;
  static constexpr ULONG DEFAULT_MAXIMUM_QUEUE_SIZE = 256;

  // What a writer reports with an image, and what the read getters give back.
  struct ImageInfo {
    ULONG mStatus = 0;
    UCHAR mSubChannelID = 0;
    ULONG mTimestamp = 0;
    ULONG mSize = 0;  // bytes; more than the buffer size is taken as the buffer size
    ULONG mImageID = 0;
    ULONG mExpectedResendCount = 0;
    ULONG mIgnoredPacketCount = 0;
    ULONG mLostPacketCount = 0;
    ULONG mResendRequestCount = 0;
    ULONG mStartPacketCount = 0;
    ULONG mUnexpectedResendCount = 0;
  };

  TbImageBuffer(UINT aSizeX, UINT aSizeY, const LONGLONG& aPixelTypeID);
  ~TbImageBuffer() override;
  TbImageBuffer(const TbImageBuffer&) = delete;
  TbImageBuffer& operator=(const TbImageBuffer&) = delete;

  // Readers on several threads fail and read back their failures at once: the error record is
  // kept under a lock of its own.
  ULONG SetErrorInfo(const TbErrorInfo& aRecord) const override;
  ULONG SetErrorInfo(const TbErrorInterface& aOther) const override;
  ULONG SetErrorInfo(const char* aMessage, ULONG aCode, const char* aFile, ULONG aLine,
                     ULONG aSystemError) const override;
  ULONG GetErrorInfo(TbErrorInfo* aDestination) const override;
  ULONG ClearErrorInfo() const override;

  // Bytes of one image.
  virtual ULONG GetBufferSize() const;
  // Frames allocated, free ones included.
  virtual ULONG GetFrameCount() const;
  virtual ULONG GetReadImageStatus(ULONG aImageID) const;
  virtual ULONG GetReadImageStatus() const;
  virtual UCHAR GetReadSubChannelID(ULONG aImageID) const;
  virtual UCHAR GetReadSubChannelID() const;
  virtual ULONG GetReadTimestamp(ULONG aImageID) const;
  virtual ULONG GetReadTimestamp() const;
  virtual ULONG GetReadSize(ULONG aImageID) const;
  virtual ULONG GetReadSize() const;
  virtual ULONG GetReadImageID(ULONG aImageID) const;
  virtual ULONG GetReadImageID() const;
  virtual ULONG GetReadExpectedResendCount(ULONG aImageID) const;
  virtual ULONG GetReadExpectedResendCount() const;
  virtual ULONG GetReadIgnoredPacketCount(ULONG aImageID) const;
  virtual ULONG GetReadIgnoredPacketCount() const;
  virtual ULONG GetReadLostPacketCount(ULONG aImageID) const;
  virtual ULONG GetReadLostPacketCount() const;
  virtual ULONG GetReadResendRequestCount(ULONG aImageID) const;
  virtual ULONG GetReadResendRequestCount() const;
  virtual ULONG GetReadStartPacketCount(ULONG aImageID) const;
  virtual ULONG GetReadStartPacketCount() const;
  virtual ULONG GetReadUnexpectedResendCount(ULONG aImageID) const;
  virtual ULONG GetReadUnexpectedResendCount() const;
  // The writer's side: a free frame of GetBufferSize bytes (24 without memory, 28 before the
  // buffer has a size), then either queued with its information or given back.
  virtual ULONG LockForWrite(UCHAR** aData, ULONG* aSize);
  virtual ULONG SignalWriteEnd(UCHAR* aData, const ImageInfo& aInfo);
  virtual ULONG AbortWrite(UCHAR* aData);
  virtual ULONG SetMemoryManager(TbMemoryManager* aManager);
  virtual TbMemoryManager* GetMemoryManager() const;
  // Images dropped because the queue was full.
  virtual ULONG GetDroppedCount() const;
  virtual ULONG SetQueueSize(ULONG aCount);
  virtual ULONG GetQueueSize() const;
  virtual ULONG GetQueueItemCount() const;
  virtual ULONG ClearQueue();
  virtual ULONG SetQueueMode(bool aDropNew);
  virtual bool GetQueueMode() const;
  virtual ULONG LockForRead(const UCHAR** aData, ULONG* aSize, ULONG* aImageID, ULONG aFlags);
  virtual ULONG LockForRead(const UCHAR** aData, ULONG* aSize, ULONG aFlags);
  // Images locked by readers now.
  virtual ULONG GetLockedCount() const;
  virtual ULONG SignalReadEnd(ULONG aImageID);
  virtual ULONG SignalReadEnd();
  virtual void AbortRead();

  UINT GetSizeX() const;
  UINT GetSizeY() const;
  // The library's pixel type object of the buffer's format.
  const TbPixelType& GetFormat() const;
  ULONG SetCapacity(UINT aSizeX, UINT aSizeY, const LONGLONG& aPixelTypeID);
  ULONG Load(const char* aFileName, const LONGLONG& aPixelTypeID, ULONG aFlag);
  ULONG Save(const char* aFileName, const LONGLONG& aPixelTypeID, ULONG aFlag) const;

  static ULONG SaveRaw(const TbString& aFileName, const UCHAR* aData, ULONG aSize);
  static ULONG SaveBitmap(const TbString& aFileName, const UCHAR* aData, ULONG aSize,
                          ULONG aSizeX, ULONG aSizeY, LONGLONG aPixelTypeID, ULONG aFlags,
                          const TbRGBFilter* aFilter);

 private:
  template <typename Field>
  Field ReadByImage(ULONG aImageID, Field ImageInfo::*aField) const;
  template <typename Field>
  Field ReadLast(Field ImageInfo::*aField) const;

  TbImageBufferData* mData;
};
