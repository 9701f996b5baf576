/*
 * Passes camera images from writers to readers through a pool of equally sized frames.
 * LockForWrite hands out a frame, SignalWriteEnd queues it, LockForRead gives a reader the oldest
 * queued one, and SignalReadEnd puts it back on the free list for a later writer. One mutex,
 * mLock, guards the lists and settings, while callers fill and read the pixels outside it. That
 * works because a frame in mWriting or mLocked is in no list from which another caller could be
 * given it. Save and Load carry a single image between the queue and a file.
 */
#include "TbImageBuffer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "TbPixelConverter.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"
#include "TbResultCodes.h"
#include "Win32Memory.h"

namespace {

// Frame memory lies below 4 GiB while there is room, where the drivers' request records,
// whose user addresses are 32 bits wide, can name it: the grabber driver then receives straight
// into it, and either driver runs a medium pair's copy programs into it. Else it is heap memory.
struct TbFrameRelease {
  // Travels with the pointer, since memory from VirtualAlloc and memory from new[] must each go
  // back the way it came.
  bool mLow = false;
  void operator()(UCHAR* aMemory) const {
    if (mLow) {
      // With MEM_RELEASE the size has to be 0; the whole reservation is given back at once.
      VirtualFree(aMemory, 0, MEM_RELEASE);
    } else {
      delete[] aMemory;
    }
  }
};

struct TbFrame {
  std::unique_ptr<UCHAR[], TbFrameRelease> mMemory;
  TbImageBuffer::ImageInfo mInfo;

  // Runs once, on a new frame. If both sources fail the result is false, not an exception. The
  // heap branch relies on the deleter still having its default mLow of false, because reset
  // replaces the pointer and leaves the deleter alone.
  bool Allocate(ULONG aSize) {
    auto* lLow = static_cast<UCHAR*>(VirtualAlloc(nullptr, aSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (lLow != nullptr) {
      mMemory = std::unique_ptr<UCHAR[], TbFrameRelease>(lLow, TbFrameRelease{true});
    } else {
      mMemory.reset(new (std::nothrow) UCHAR[aSize]);
    }
    return mMemory != nullptr;
  }
};

}  // namespace

// The state behind the public methods, which take mLock themselves. Take, Find and DropOldest
// expect the caller to hold it already, as a std::mutex cannot be locked twice by one thread.
struct TbImageBufferData {
  mutable std::mutex mLock;
  mutable std::mutex mRecordLock;  // the error record's; taken inside mLock, never around it
  std::condition_variable mQueued;
  UINT mSizeX = 0;
  UINT mSizeY = 0;
  LONGLONG mPixelType = 0;
  ULONG mBufferSize = 0;
  ULONG mQueueSize = TbImageBuffer::DEFAULT_QUEUE_SIZE;
  bool mDropNew = false;
  ULONG mDropped = 0;
  TbMemoryManager* mManager = nullptr;
  // Every frame belongs to mFrames and stands in exactly one of the four lists.
  std::vector<std::unique_ptr<TbFrame>> mFrames;
  // Used as a stack: the frame released last is the next one written, so a pixel pointer must not
  // be used after its release.
  std::vector<TbFrame*> mFree;
  std::vector<TbFrame*> mWriting;
  std::deque<TbFrame*> mQueue;
  std::vector<TbFrame*> mLocked;  // in locking order
  // A copy made by LockForRead, so the getters without an identifier still answer after the frame
  // was released and reused.
  TbImageBuffer::ImageInfo mLastRead;
  // AbortRead counts up; a waiting reader leaves when the count moved.
  ULONGLONG mAbortCount = 0;

  // Frames are recognised by their pixel address, the only handle a writer has. A null address
  // matches nothing, because a frame enters the lists only after its allocation succeeded. On
  // success the frame is in no list, and the caller must put it into one under the same lock.
  static bool Take(std::vector<TbFrame*>& aList, const UCHAR* aData, TbFrame*& aFrame) {
    for (auto lAt = aList.begin(); lAt != aList.end(); ++lAt) {
      if ((*lAt)->mMemory.get() == aData) {
        aFrame = *lAt;
        aList.erase(lAt);
        return true;
      }
    }
    return false;
  }
  // The locked or queued image with that identifier, locked ones first.
  const TbFrame* Find(ULONG aImageID) const {
    // Frames still being written are not searched, since their mInfo is not set until
    // SignalWriteEnd. Among duplicates, the one locked or queued first wins.
    for (const TbFrame* lFrame : mLocked) {
      if (lFrame->mInfo.mImageID == aImageID) return lFrame;
    }
    for (const TbFrame* lFrame : mQueue) {
      if (lFrame->mInfo.mImageID == aImageID) return lFrame;
    }
    return nullptr;
  }
  // The queue must not be empty. The lost image counts in mDropped, and its frame can be written
  // again at once.
  void DropOldest() {
    mFree.push_back(mQueue.front());
    mQueue.pop_front();
    ++mDropped;
  }
};

// A macro, so that the error record names the line that failed. Its value is what SetErrorInfo
// returns, which lets callers record and return in one statement.
#define TB_BUFFER_FAIL(aText, aCode) SetErrorInfo(aText, aCode, __FILE__, __LINE__, 0)

TbImageBuffer::TbImageBuffer(UINT aSizeX, UINT aSizeY, const LONGLONG& aPixelTypeID)
    : mData(new TbImageBufferData) {
  // The result cannot be returned from here. A failure shows in the error record and as a buffer
  // size of 0.
  SetCapacity(aSizeX, aSizeY, aPixelTypeID);
}

TbImageBuffer::~TbImageBuffer() { delete mData; }

// While a frame is being written or read this refuses and changes nothing, because callers still
// hold pointers into it. Past that check the old images are gone, even if the new size or type is
// then rejected. They do not count as dropped.
ULONG TbImageBuffer::SetCapacity(UINT aSizeX, UINT aSizeY, const LONGLONG& aPixelTypeID) {
  std::lock_guard lGuard(mData->mLock);
  if (!mData->mLocked.empty() || !mData->mWriting.empty()) {
    return TB_BUFFER_FAIL("The buffer cannot change its size while images are in use",
                          TB_RESULT_STATE_ERROR);
  }
  mData->mQueue.clear();
  mData->mFree.clear();
  mData->mFrames.clear();
  mData->mSizeX = aSizeX;
  mData->mSizeY = aSizeY;
  mData->mPixelType = aPixelTypeID;
  // Stays 0 when a check below fails, which makes LockForWrite refuse until a later call succeeds.
  mData->mBufferSize = 0;
  if (!TbPixelTypeFactory::HasPixelType(aPixelTypeID)) {
    return TB_BUFFER_FAIL("Unknown pixel type", TB_RESULT_INVALID_ARGUMENT);
  }
  const ULONG lSize = TbPixelTypeFactory::GetPixelType(aPixelTypeID).GetBufferSizeFor(aSizeX, aSizeY);
  if (lSize == 0xFFFFFFFFu) {
    return TB_BUFFER_FAIL("The image is too large", TB_RESULT_INVALID_ARGUMENT);
  }
  mData->mBufferSize = lSize;
  return TB_RESULT_OK;
}

UINT TbImageBuffer::GetSizeX() const {
  std::lock_guard lGuard(mData->mLock);
  return mData->mSizeX;
}

UINT TbImageBuffer::GetSizeY() const {
  std::lock_guard lGuard(mData->mLock);
  return mData->mSizeY;
}

const TbPixelType& TbImageBuffer::GetFormat() const {
  std::lock_guard lGuard(mData->mLock);
  return TbPixelTypeFactory::GetPixelType(mData->mPixelType);
}

ULONG TbImageBuffer::GetBufferSize() const {
  std::lock_guard lGuard(mData->mLock);
  return mData->mBufferSize;
}

ULONG TbImageBuffer::GetFrameCount() const {
  std::lock_guard lGuard(mData->mLock);
  return static_cast<ULONG>(mData->mFrames.size());
}

// An unknown identifier yields a zero value as well as an error record, so a returned 0 alone does
// not tell a missing image from a real 0.
template <typename Field>
Field TbImageBuffer::ReadByImage(ULONG aImageID, Field ImageInfo::*aField) const {
  std::lock_guard lGuard(mData->mLock);
  const TbFrame* lFrame = mData->Find(aImageID);
  if (lFrame == nullptr) {
    TB_BUFFER_FAIL("No image with this identifier in the buffer", TB_RESULT_NOT_FOUND);
    return Field{};
  }
  return lFrame->mInfo.*aField;
}

template <typename Field>
Field TbImageBuffer::ReadLast(Field ImageInfo::*aField) const {
  std::lock_guard lGuard(mData->mLock);
  return mData->mLastRead.*aField;
}

#define TB_BUFFER_GETTERS(aType, aName, aField)                                     \
  aType TbImageBuffer::aName(ULONG aImageID) const {                                \
    return ReadByImage(aImageID, &ImageInfo::aField);                               \
  }                                                                                 \
  aType TbImageBuffer::aName() const { return ReadLast(&ImageInfo::aField); }

// Each line defines two overloads: one looks up a locked or queued image by identifier, the other
// answers from mLastRead, the image most recently locked for reading.
TB_BUFFER_GETTERS(ULONG, GetReadImageStatus, mStatus)
TB_BUFFER_GETTERS(UCHAR, GetReadSubChannelID, mSubChannelID)
TB_BUFFER_GETTERS(ULONG, GetReadTimestamp, mTimestamp)
TB_BUFFER_GETTERS(ULONG, GetReadSize, mSize)
TB_BUFFER_GETTERS(ULONG, GetReadImageID, mImageID)
TB_BUFFER_GETTERS(ULONG, GetReadExpectedResendCount, mExpectedResendCount)
TB_BUFFER_GETTERS(ULONG, GetReadIgnoredPacketCount, mIgnoredPacketCount)
TB_BUFFER_GETTERS(ULONG, GetReadLostPacketCount, mLostPacketCount)
TB_BUFFER_GETTERS(ULONG, GetReadResendRequestCount, mResendRequestCount)
TB_BUFFER_GETTERS(ULONG, GetReadStartPacketCount, mStartPacketCount)
TB_BUFFER_GETTERS(ULONG, GetReadUnexpectedResendCount, mUnexpectedResendCount)

ULONG TbImageBuffer::LockForWrite(UCHAR** aData, ULONG* aSize) {
  if (aData == nullptr || aSize == nullptr) {
    return TB_BUFFER_FAIL("Invalid argument", TB_RESULT_INVALID_ARGUMENT);
  }
  std::lock_guard lGuard(mData->mLock);
  if (mData->mBufferSize == 0) {
    return TB_BUFFER_FAIL("The buffer has no size", TB_RESULT_STATE_ERROR);
  }
  TbFrame* lFrame = nullptr;
  // Frames are allocated only when none is free, so the pool grows to the largest number in use at
  // one time. A free frame always fits, as SetCapacity discards the whole pool when the size
  // changes.
  if (!mData->mFree.empty()) {
    lFrame = mData->mFree.back();
    mData->mFree.pop_back();
  } else {
    auto lNew = std::make_unique<TbFrame>();
    if (!lNew->Allocate(mData->mBufferSize)) return TB_BUFFER_FAIL("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY);
    lFrame = lNew.get();
    mData->mFrames.push_back(std::move(lNew));
  }
  // From here until SignalWriteEnd or AbortWrite the frame belongs to the writer, and SetCapacity
  // is refused.
  mData->mWriting.push_back(lFrame);
  *aData = lFrame->mMemory.get();
  *aSize = mData->mBufferSize;
  return TB_RESULT_OK;
}

// Ends a write begun with LockForWrite. TB_RESULT_OK does not mean that the image was queued: with
// mDropNew set and a full queue it is discarded, and only mDropped shows it.
ULONG TbImageBuffer::SignalWriteEnd(UCHAR* aData, const ImageInfo& aInfo) {
  {
    std::lock_guard lGuard(mData->mLock);
    TbFrame* lFrame = nullptr;
    if (!TbImageBufferData::Take(mData->mWriting, aData, lFrame)) {
      return TB_BUFFER_FAIL("The frame is not being written", TB_RESULT_INVALID_ARGUMENT);
    }
    lFrame->mInfo = aInfo;
    // The size is cut to the frame, so readers are never told of more bytes than it has: 5000
    // reported for a frame of 4096 becomes 4096.
    lFrame->mInfo.mSize = std::min(aInfo.mSize, mData->mBufferSize);
    // With a limit of 2 and A, B queued, a finished C either goes straight back to mFree, or
    // pushes out A and leaves B, C. Dropping one is enough, because SetQueueSize has already
    // trimmed the queue to the limit.
    if (mData->mQueue.size() >= mData->mQueueSize) {
      if (mData->mDropNew) {
        mData->mFree.push_back(lFrame);
        ++mData->mDropped;
        return TB_RESULT_OK;
      }
      mData->DropOldest();
    }
    mData->mQueue.push_back(lFrame);
  }
  // Signalled after the lock is released, so that a woken reader does not run straight into it.
  // All waiters wake, and those that find the queue empty again go on waiting.
  mData->mQueued.notify_all();
  return TB_RESULT_OK;
}

// Gives a frame back without queuing it; the image is not counted as dropped.
ULONG TbImageBuffer::AbortWrite(UCHAR* aData) {
  std::lock_guard lGuard(mData->mLock);
  TbFrame* lFrame = nullptr;
  if (!TbImageBufferData::Take(mData->mWriting, aData, lFrame)) {
    return TB_BUFFER_FAIL("The frame is not being written", TB_RESULT_INVALID_ARGUMENT);
  }
  mData->mFree.push_back(lFrame);
  return TB_RESULT_OK;
}

ULONG TbImageBuffer::SetMemoryManager(TbMemoryManager* aManager) {
  std::lock_guard lGuard(mData->mLock);
  // The manager is only kept and handed back; frames get their memory from TbFrame::Allocate, and
  // the destructor does not delete the manager.
  mData->mManager = aManager;
  return TB_RESULT_OK;
}

TbMemoryManager* TbImageBuffer::GetMemoryManager() const {
  std::lock_guard lGuard(mData->mLock);
  return mData->mManager;
}

ULONG TbImageBuffer::GetDroppedCount() const {
  std::lock_guard lGuard(mData->mLock);
  return mData->mDropped;
}

ULONG TbImageBuffer::SetQueueSize(ULONG aCount) {
  std::lock_guard lGuard(mData->mLock);
  if (aCount < 1 || aCount > DEFAULT_MAXIMUM_QUEUE_SIZE) {
    return TB_BUFFER_FAIL("Invalid queue size, it must be between 1 and 256",
                          TB_RESULT_INVALID_ARGUMENT);
  }
  // Shrinking drops the oldest images whatever mDropNew says: from 4 queued to a limit of 2, the
  // first two go and mDropped rises by 2. Locked frames do not count towards the limit.
  mData->mQueueSize = aCount;
  while (mData->mQueue.size() > aCount) mData->DropOldest();
  return TB_RESULT_OK;
}

ULONG TbImageBuffer::GetQueueSize() const {
  std::lock_guard lGuard(mData->mLock);
  return mData->mQueueSize;
}

ULONG TbImageBuffer::GetQueueItemCount() const {
  std::lock_guard lGuard(mData->mLock);
  return static_cast<ULONG>(mData->mQueue.size());
}

ULONG TbImageBuffer::ClearQueue() {
  std::lock_guard lGuard(mData->mLock);
  // Images cleared on request do not count in mDropped.
  for (TbFrame* lFrame : mData->mQueue) mData->mFree.push_back(lFrame);
  mData->mQueue.clear();
  return TB_RESULT_OK;
}

ULONG TbImageBuffer::SetQueueMode(bool aDropNew) {
  std::lock_guard lGuard(mData->mLock);
  mData->mDropNew = aDropNew;
  return TB_RESULT_OK;
}

bool TbImageBuffer::GetQueueMode() const {
  std::lock_guard lGuard(mData->mLock);
  return mData->mDropNew;
}

ULONG TbImageBuffer::LockForRead(const UCHAR** aData, ULONG* aSize, ULONG* aImageID,
                                 ULONG aFlags) {
  if (aData == nullptr || aSize == nullptr) {
    return TB_BUFFER_FAIL("Invalid argument", TB_RESULT_INVALID_ARGUMENT);
  }
  std::unique_lock lGuard(mData->mLock);
  if (mData->mQueue.empty()) {
    if ((aFlags & FLAG_NO_WAIT) != 0) {
      return TB_BUFFER_FAIL("No image in the queue", TB_RESULT_NO_AVAILABLE_DATA);
    }
    if ((aFlags & FLAG_ERROR_IF_EMPTY) != 0) {
      return TB_BUFFER_FAIL("The queue is empty", TB_RESULT_EMPTY_SEQUENCE);
    }
    // Remembered under the lock, so only an AbortRead that comes after this point ends the wait.
    // An earlier one has no effect on this read.
    const ULONGLONG lAbortCount = mData->mAbortCount;
    mData->mQueued.wait(lGuard, [&] {
      return !mData->mQueue.empty() || mData->mAbortCount != lAbortCount;
    });
    // An abort wins even if an image arrived at the same time; that image stays queued for the
    // next read.
    if (mData->mAbortCount != lAbortCount) {
      return TB_BUFFER_FAIL("Read aborted", TB_RESULT_ABORTED);
    }
  }
  TbFrame* lFrame = mData->mQueue.front();
  mData->mQueue.pop_front();
  mData->mLocked.push_back(lFrame);
  mData->mLastRead = lFrame->mInfo;
  *aData = lFrame->mMemory.get();
  *aSize = lFrame->mInfo.mSize;
  if (aImageID != nullptr) *aImageID = lFrame->mInfo.mImageID;
  return TB_RESULT_OK;
}

ULONG TbImageBuffer::LockForRead(const UCHAR** aData, ULONG* aSize, ULONG aFlags) {
  return LockForRead(aData, aSize, nullptr, aFlags);
}

ULONG TbImageBuffer::GetLockedCount() const {
  std::lock_guard lGuard(mData->mLock);
  return static_cast<ULONG>(mData->mLocked.size());
}

// With duplicate identifiers the one locked first is released, so each lock needs its own call.
ULONG TbImageBuffer::SignalReadEnd(ULONG aImageID) {
  std::lock_guard lGuard(mData->mLock);
  for (auto lAt = mData->mLocked.begin(); lAt != mData->mLocked.end(); ++lAt) {
    if ((*lAt)->mInfo.mImageID == aImageID) {
      mData->mFree.push_back(*lAt);
      mData->mLocked.erase(lAt);
      return TB_RESULT_OK;
    }
  }
  return TB_BUFFER_FAIL("No locked image with this identifier", TB_RESULT_NOT_FOUND);
}

// Releases the image locked last. With several locked at once, the overload with an identifier
// picks a particular one.
ULONG TbImageBuffer::SignalReadEnd() {
  std::lock_guard lGuard(mData->mLock);
  if (mData->mLocked.empty()) return TB_BUFFER_FAIL("No image is locked", TB_RESULT_STATE_ERROR);
  mData->mFree.push_back(mData->mLocked.back());
  mData->mLocked.pop_back();
  return TB_RESULT_OK;
}

void TbImageBuffer::AbortRead() {
  {
    std::lock_guard lGuard(mData->mLock);
    ++mData->mAbortCount;
  }
  mData->mQueued.notify_all();
}

// The record has its own lock because failures are reported both with and without mLock held;
// taking mLock here would deadlock the former.
ULONG TbImageBuffer::SetErrorInfo(const TbErrorInfo& aRecord) const {
  std::lock_guard lHold(mData->mRecordLock);
  return TbErrorInterface::SetErrorInfo(aRecord);
}

// Copies the other record before taking this buffer's record lock, so that the lock is not held
// during the call into aOther.
ULONG TbImageBuffer::SetErrorInfo(const TbErrorInterface& aOther) const {
  TbErrorInfo lRecord;
  aOther.GetErrorInfo(&lRecord);
  return SetErrorInfo(lRecord);
}

ULONG TbImageBuffer::SetErrorInfo(const char* aMessage, ULONG aCode, const char* aFile, ULONG aLine,
                                  ULONG aSystemError) const {
  std::lock_guard lHold(mData->mRecordLock);
  return TbErrorInterface::SetErrorInfo(aMessage, aCode, aFile, aLine, aSystemError);
}

ULONG TbImageBuffer::GetErrorInfo(TbErrorInfo* aDestination) const {
  std::lock_guard lHold(mData->mRecordLock);
  return TbErrorInterface::GetErrorInfo(aDestination);
}

ULONG TbImageBuffer::ClearErrorInfo() const {
  std::lock_guard lHold(mData->mRecordLock);
  return TbErrorInterface::ClearErrorInfo();
}

// Writes the oldest queued image and leaves it in the queue. An aFlag of 0 gives raw bytes,
// converted if another pixel type is asked for; 1 gives a bitmap.
ULONG TbImageBuffer::Save(const char* aFileName, const LONGLONG& aPixelTypeID, ULONG aFlag) const {
  if (aFileName == nullptr) return TB_BUFFER_FAIL("Invalid file name", TB_RESULT_INVALID_ARGUMENT);
  // A copy, so that writers need not wait for the file.
  std::vector<UCHAR> lImage;
  UINT lSizeX = 0;
  UINT lSizeY = 0;
  LONGLONG lType = 0;
  {
    std::lock_guard lGuard(mData->mLock);
    if (mData->mQueue.empty()) {
      return TB_BUFFER_FAIL("No image in the queue", TB_RESULT_NO_AVAILABLE_DATA);
    }
    const TbFrame& lFrame = *mData->mQueue.front();
    lImage.assign(lFrame.mMemory.get(), lFrame.mMemory.get() + mData->mBufferSize);
    lSizeX = mData->mSizeX;
    lSizeY = mData->mSizeY;
    lType = mData->mPixelType;
  }
  // A pixel type of 0 stands for the buffer's own.
  const bool lOwnType = aPixelTypeID == 0 || aPixelTypeID == lType;
  const ULONG lSize = static_cast<ULONG>(lImage.size());
  ULONG lResult = TB_RESULT_OK;
  if (aFlag == 1) {
    if (!lOwnType) {
      return TB_BUFFER_FAIL("Bitmaps are written in the buffer's pixel type",
                            TB_RESULT_INVALID_ARGUMENT);
    }
    lResult = SaveBitmap(aFileName, lImage.data(), lSize, lSizeX, lSizeY, lType, 0, nullptr);
  } else if (aFlag != 0) {
    return TB_BUFFER_FAIL("Unknown file format", TB_RESULT_INVALID_ARGUMENT);
  } else if (lOwnType) {
    lResult = SaveRaw(aFileName, lImage.data(), lSize);
  } else {
    const ULONG lOutSize = TbPixelTypeFactory::GetPixelType(aPixelTypeID).GetBufferSizeFor(lSizeX, lSizeY);
    std::vector<UCHAR> lConverted(lOutSize == 0xFFFFFFFFu ? 0 : lOutSize);
    lResult = TbPixelTypeFactory::GetConverter(lType, aPixelTypeID)
                  .Convert(nullptr, lImage.data(), lSize, lConverted.data(), lOutSize, lSizeX,
                           lSizeY, 0, 0);
    if (lResult == TB_RESULT_OK) lResult = SaveRaw(aFileName, lConverted.data(), lOutSize);
  }
  if (lResult != TB_RESULT_OK) {
    const std::string lText = std::string("Could not save the image to ") + aFileName;
    return TB_BUFFER_FAIL(lText.c_str(), lResult);
  }
  return TB_RESULT_OK;
}

// Queues the file's image as a writer would, so the queue limit and mDropNew apply to it too. Raw
// files carry no dimensions, so the buffer's own are assumed.
ULONG TbImageBuffer::Load(const char* aFileName, const LONGLONG& aPixelTypeID, ULONG aFlag) {
  if (aFileName == nullptr) return TB_BUFFER_FAIL("Invalid file name", TB_RESULT_INVALID_ARGUMENT);
  if (aFlag != 0) return TB_BUFFER_FAIL("Only raw files are read", TB_RESULT_NOT_SUPPORTED);
  UINT lSizeX = 0;
  UINT lSizeY = 0;
  LONGLONG lType = 0;
  {
    std::lock_guard lGuard(mData->mLock);
    lSizeX = mData->mSizeX;
    lSizeY = mData->mSizeY;
    lType = mData->mPixelType;
  }
  const LONGLONG lFileType = aPixelTypeID == 0 ? lType : aPixelTypeID;
  if (!TbPixelTypeFactory::HasPixelType(lFileType)) {
    return TB_BUFFER_FAIL("Unknown pixel type", TB_RESULT_UNSUPPORTED_CONVERSION);
  }
  std::ifstream lFile(aFileName, std::ios::binary);
  if (!lFile) {
    const std::string lText = std::string("Could not open ") + aFileName;
    return TB_BUFFER_FAIL(lText.c_str(), TB_RESULT_CANNOT_OPEN_FILE);
  }
  const std::vector<UCHAR> lBytes(std::istreambuf_iterator<char>(lFile), {});
  const ULONG lExpected = TbPixelTypeFactory::GetPixelType(lFileType).GetBufferSizeFor(lSizeX, lSizeY);
  // The length is the only check on the contents: one byte more or less than an image of this type
  // and size is refused.
  if (lFile.bad() || lBytes.size() != lExpected) {
    const std::string lText = std::string("The file ") + aFileName +
                              " does not hold one image of the buffer's size";
    return TB_BUFFER_FAIL(lText.c_str(), TB_RESULT_CORRUPTED_FILE);
  }
  UCHAR* lFrame = nullptr;
  ULONG lFrameSize = 0;
  ULONG lResult = LockForWrite(&lFrame, &lFrameSize);
  // LockForWrite has already recorded the error.
  if (lResult != TB_RESULT_OK) return lResult;
  if (lFileType == lType) {
    std::copy(lBytes.begin(), lBytes.end(), lFrame);
  } else {
    lResult = TbPixelTypeFactory::GetConverter(lFileType, lType)
                  .Convert(nullptr, lBytes.data(), lExpected, lFrame, lFrameSize, lSizeX, lSizeY,
                           0, 0);
    if (lResult != TB_RESULT_OK) {
      // Without this the frame would stay in mWriting, and SetCapacity would refuse from then on.
      AbortWrite(lFrame);
      return TB_BUFFER_FAIL("The file's pixel type cannot be converted", lResult);
    }
  }
  ImageInfo lInfo;
  lInfo.mSize = lFrameSize;
  return SignalWriteEnd(lFrame, lInfo);
}
