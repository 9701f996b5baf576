#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "TbImageBuffer.h"
#include "TbPixelType.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {

constexpr ULONG kNoWait = TbImageBuffer::FLAG_NO_WAIT;

// Queues one image whose bytes all hold aFill.
void Write(TbImageBuffer& aBuffer, ULONG aImageID, UCHAR aFill, ULONG aStatus = 0) {
  UCHAR* lData = nullptr;
  ULONG lSize = 0;
  ASSERT_EQ(aBuffer.LockForWrite(&lData, &lSize), 0u);
  ASSERT_EQ(lSize, aBuffer.GetBufferSize());
  std::memset(lData, aFill, lSize);
  TbImageBuffer::ImageInfo lInfo;
  lInfo.mImageID = aImageID;
  lInfo.mStatus = aStatus;
  lInfo.mSize = lSize;
  lInfo.mLostPacketCount = aImageID * 10;
  lInfo.mSubChannelID = static_cast<UCHAR>(aImageID);
  ASSERT_EQ(aBuffer.SignalWriteEnd(lData, lInfo), 0u);
}

// The identifiers of the queued images, oldest first, read and released.
std::vector<ULONG> Drain(TbImageBuffer& aBuffer) {
  std::vector<ULONG> lIDs;
  const UCHAR* lData = nullptr;
  ULONG lSize = 0;
  ULONG lID = 0;
  while (aBuffer.LockForRead(&lData, &lSize, &lID, kNoWait) == 0) {
    lIDs.push_back(lID);
    EXPECT_EQ(aBuffer.SignalReadEnd(), 0u);
  }
  return lIDs;
}

TEST(ImageBufferTest, SizesAndFormat) {
  TbImageBuffer lUnset(1, 1, TbPixelTypeID::GRAYSCALE_8);
  EXPECT_EQ(lUnset.GetBufferSize(), 1u);  // the main program's "never sized"
  EXPECT_EQ(lUnset.GetErrorInfo(nullptr), 0u);

  TbImageBuffer lBuffer(640, 480, TbPixelTypeID::GRAYSCALE_12);
  EXPECT_EQ(lBuffer.GetBufferSize(), 640u * 480u * 2u);
  EXPECT_EQ(lBuffer.GetSizeX(), 640u);
  EXPECT_EQ(lBuffer.GetSizeY(), 480u);
  EXPECT_EQ(lBuffer.GetFormat().GetTypeID(), TbPixelTypeID::GRAYSCALE_12);
  EXPECT_EQ(lBuffer.GetQueueSize(), 1u);
  EXPECT_FALSE(lBuffer.GetQueueMode());

  ASSERT_EQ(lBuffer.SetCapacity(100, 10, TbPixelTypeID::RGB_32), 0u);
  EXPECT_EQ(lBuffer.GetBufferSize(), 4000u);

  // An unknown pixel type leaves a buffer that no writer can fill.
  EXPECT_EQ(lBuffer.SetCapacity(100, 10, 0x7777), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lBuffer.GetBufferSize(), 0u);
  UCHAR* lData = nullptr;
  ULONG lSize = 0;
  EXPECT_EQ(lBuffer.LockForWrite(&lData, &lSize), TB_RESULT_STATE_ERROR);
}

// A full queue either loses its oldest image or the new one; shrinking keeps the newest.
TEST(ImageBufferTest, QueueModesAndSizes) {
  struct Case {
    bool mDropNew;
    std::vector<ULONG> mKept;
  };
  for (const Case& lCase : {Case{false, {3, 4, 5}}, Case{true, {1, 2, 3}}}) {
    TbImageBuffer lBuffer(8, 2, TbPixelTypeID::GRAYSCALE_8);
    ASSERT_EQ(lBuffer.SetQueueSize(3), 0u);
    ASSERT_EQ(lBuffer.SetQueueMode(lCase.mDropNew), 0u);
    for (ULONG lID = 1; lID <= 5; ++lID) Write(lBuffer, lID, static_cast<UCHAR>(lID));
    EXPECT_EQ(lBuffer.GetQueueItemCount(), 3u);
    EXPECT_EQ(lBuffer.GetDroppedCount(), 2u);
    EXPECT_EQ(Drain(lBuffer), lCase.mKept);
    EXPECT_LE(lBuffer.GetFrameCount(), 4u);  // frames are reused, not piled up
  }

  TbImageBuffer lBuffer(8, 2, TbPixelTypeID::GRAYSCALE_8);
  EXPECT_EQ(lBuffer.SetQueueSize(0), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lBuffer.SetQueueSize(257), TB_RESULT_INVALID_ARGUMENT);
  ASSERT_EQ(lBuffer.SetQueueSize(256), 0u);
  for (ULONG lID = 1; lID <= 6; ++lID) Write(lBuffer, lID, 0);
  ASSERT_EQ(lBuffer.SetQueueSize(2), 0u);
  EXPECT_EQ(Drain(lBuffer), (std::vector<ULONG>{5, 6}));
  for (ULONG lID = 1; lID <= 2; ++lID) Write(lBuffer, lID, 0);
  ASSERT_EQ(lBuffer.ClearQueue(), 0u);
  EXPECT_EQ(lBuffer.GetQueueItemCount(), 0u);
}

// A locked image stays unchanged while writers go on; images are released by identifier or
// last-locked first; the getters describe the last locked image or a named one.
TEST(ImageBufferTest, LockedImagesAndTheirInformation) {
  TbImageBuffer lBuffer(4, 4, TbPixelTypeID::GRAYSCALE_8);
  const UCHAR* lData = nullptr;
  ULONG lSize = 0;
  EXPECT_EQ(lBuffer.LockForRead(&lData, &lSize, kNoWait), TB_RESULT_NO_AVAILABLE_DATA);
  EXPECT_EQ(lBuffer.LockForRead(&lData, &lSize, TbImageBuffer::FLAG_ERROR_IF_EMPTY),
            TB_RESULT_EMPTY_SEQUENCE);
  EXPECT_EQ(lBuffer.SignalReadEnd(), TB_RESULT_STATE_ERROR);

  ASSERT_EQ(lBuffer.SetQueueSize(2), 0u);
  Write(lBuffer, 7, 0x77, 3);
  Write(lBuffer, 8, 0x88);
  EXPECT_EQ(lBuffer.GetReadLostPacketCount(8), 80u);  // queued, not yet read
  EXPECT_EQ(lBuffer.GetReadSubChannelID(8), 8);
  EXPECT_EQ(lBuffer.GetReadLostPacketCount(99), 0u);
  EXPECT_EQ(lBuffer.GetErrorInfo(nullptr), TB_RESULT_NOT_FOUND);

  const UCHAR* lFirst = nullptr;
  ULONG lFirstID = 0;
  ASSERT_EQ(lBuffer.LockForRead(&lFirst, &lSize, &lFirstID, kNoWait), 0u);
  EXPECT_EQ(lFirstID, 7u);
  EXPECT_EQ(lSize, 16u);
  EXPECT_EQ(lBuffer.GetReadImageID(), 7u);
  EXPECT_EQ(lBuffer.GetReadImageStatus(), 3u);
  const UCHAR* lSecond = nullptr;
  ASSERT_EQ(lBuffer.LockForRead(&lSecond, &lSize, kNoWait), 0u);
  EXPECT_EQ(lBuffer.GetReadImageID(), 8u);
  EXPECT_EQ(lBuffer.GetReadImageStatus(7), 3u);  // still locked, found by identifier
  EXPECT_EQ(lBuffer.GetLockedCount(), 2u);

  // Writers fill the queue over and over; the locked images are out of their reach.
  for (ULONG lID = 20; lID < 30; ++lID) Write(lBuffer, lID, 0xEE);
  for (ULONG lAt = 0; lAt < 16; ++lAt) {
    EXPECT_EQ(lFirst[lAt], 0x77);
    EXPECT_EQ(lSecond[lAt], 0x88);
  }
  EXPECT_EQ(lBuffer.SignalReadEnd(99), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(lBuffer.SignalReadEnd(7), 0u);
  EXPECT_EQ(lBuffer.GetLockedCount(), 1u);
  EXPECT_EQ(lBuffer.SignalReadEnd(), 0u);  // image 8
  EXPECT_EQ(lBuffer.GetLockedCount(), 0u);
  EXPECT_EQ(lBuffer.GetReadImageID(), 8u);  // the last read stays described

  // No resizing while an image is in use.
  ASSERT_EQ(lBuffer.LockForRead(&lData, &lSize, kNoWait), 0u);
  EXPECT_EQ(lBuffer.SetCapacity(8, 8, TbPixelTypeID::GRAYSCALE_8), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(lBuffer.GetBufferSize(), 16u);
  ASSERT_EQ(lBuffer.SignalReadEnd(), 0u);
  EXPECT_EQ(lBuffer.SetCapacity(8, 8, TbPixelTypeID::GRAYSCALE_8), 0u);
  EXPECT_EQ(lBuffer.GetQueueItemCount(), 0u);

  // Writes of frames the buffer did not hand out are refused.
  UCHAR lForeign[16] = {};
  EXPECT_EQ(lBuffer.SignalWriteEnd(lForeign, TbImageBuffer::ImageInfo{}), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lBuffer.AbortWrite(lForeign), TB_RESULT_INVALID_ARGUMENT);
  UCHAR* lFrame = nullptr;
  ASSERT_EQ(lBuffer.LockForWrite(&lFrame, &lSize), 0u);
  EXPECT_EQ(lBuffer.AbortWrite(lFrame), 0u);
  EXPECT_EQ(lBuffer.GetQueueItemCount(), 0u);
}

// A waiting reader is woken by a new image, or by AbortRead, which does not stick.
TEST(ImageBufferTest, WaitingReadersWakeForImagesAndAborts) {
  TbImageBuffer lBuffer(4, 1, TbPixelTypeID::GRAYSCALE_8);
  ULONG lResult = 99;
  ULONG lID = 0;
  std::thread lReader([&] {
    const UCHAR* lData = nullptr;
    ULONG lSize = 0;
    lResult = lBuffer.LockForRead(&lData, &lSize, &lID, 0);
  });
  Write(lBuffer, 42, 1);
  lReader.join();
  EXPECT_EQ(lResult, 0u);
  EXPECT_EQ(lID, 42u);
  EXPECT_EQ(lBuffer.SignalReadEnd(42), 0u);

  // The abort must reach a reader that is already waiting; keep aborting until it left.
  std::atomic<bool> lDone = false;
  std::thread lAborted([&] {
    const UCHAR* lData = nullptr;
    ULONG lSize = 0;
    lResult = lBuffer.LockForRead(&lData, &lSize, 0);
    lDone = true;
  });
  EXPECT_TRUE(tbplatform::Clock::PollUntil(
      [&] {
        lBuffer.AbortRead();
        return lDone.load();
      },
      120 * tbplatform::kSecond));
  lAborted.join();
  EXPECT_EQ(lResult, TB_RESULT_ABORTED);
  const UCHAR* lData = nullptr;
  ULONG lSize = 0;
  EXPECT_EQ(lBuffer.LockForRead(&lData, &lSize, kNoWait), TB_RESULT_NO_AVAILABLE_DATA);
  Write(lBuffer, 43, 1);
  EXPECT_EQ(lBuffer.LockForRead(&lData, &lSize, 0), 0u);
  EXPECT_EQ(lBuffer.SignalReadEnd(), 0u);
}

// A writer filling a small queue as fast as it can never touches an image a reader holds:
// every locked image reads back as the one that was queued under its identifier.
TEST(ImageBufferTest, ConcurrentWriterNeverChangesALockedImage) {
  TbImageBuffer lBuffer(64, 16, TbPixelTypeID::GRAYSCALE_8);
  ASSERT_EQ(lBuffer.SetQueueSize(4), 0u);
  constexpr ULONG kImages = 2000;
  std::atomic<bool> lWriting = true;
  std::thread lWriter([&] {
    for (ULONG lID = 1; lID <= kImages; ++lID) Write(lBuffer, lID, static_cast<UCHAR>(lID));
    lWriting = false;
  });
  ULONG lRead = 0;
  ULONG lLastID = 0;
  while (lWriting || lBuffer.GetQueueItemCount() != 0) {
    const UCHAR* lData = nullptr;
    ULONG lSize = 0;
    ULONG lID = 0;
    if (lBuffer.LockForRead(&lData, &lSize, &lID, kNoWait) != 0) continue;
    ++lRead;
    EXPECT_GT(lID, lLastID);  // oldest first, never twice
    lLastID = lID;
    std::this_thread::yield();  // let the writer run over the queue meanwhile
    for (ULONG lAt = 0; lAt < lSize; ++lAt) {
      if (lData[lAt] != static_cast<UCHAR>(lID)) {
        ADD_FAILURE() << "image " << lID << " changed at byte " << lAt;
        break;
      }
    }
    ASSERT_EQ(lBuffer.SignalReadEnd(), 0u);
  }
  lWriter.join();
  EXPECT_GT(lRead, 0u);
  EXPECT_EQ(lRead + lBuffer.GetDroppedCount(), kImages);
  EXPECT_LE(lBuffer.GetFrameCount(), 6u);
}

// Readers polling an empty queue fail on two threads at once and read back what failed.
TEST(ImageBufferTest, ReadersOnSeveralThreadsReadTheirFailuresSafely) {
  TbImageBuffer lBuffer(4, 3, 0x10001);
  std::atomic<bool> lWrong{false};
  auto lReader = [&] {
    for (int lRound = 0; lRound < 500; ++lRound) {
      const UCHAR* lData = nullptr;
      ULONG lSize = 0;
      if (lBuffer.LockForRead(&lData, &lSize, TbImageBuffer::FLAG_NO_WAIT) != TB_RESULT_NO_AVAILABLE_DATA) lWrong = true;
      TbErrorInfo lInfo;
      if (lBuffer.GetErrorInfo(&lInfo) != TB_RESULT_NO_AVAILABLE_DATA ||
          std::strcmp(lInfo.mMessage, "No image in the queue") != 0) {
        lWrong = true;
      }
    }
  };
  std::thread lFirst(lReader);
  std::thread lSecond(lReader);
  lFirst.join();
  lSecond.join();
  EXPECT_FALSE(lWrong);
}

}  // namespace
