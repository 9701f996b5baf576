// The image sender's cutting of a block into packets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TbStreamRecords.h"
#include "VidletImageSender.h"
#include "Win32Clock.h"

namespace {

using tbhardware::VidletImageSender;

struct Cut {
  ULONG mSize, mPacketSize, mCount, mLastLength;
};

TEST(ImageSender, CutsBlocksWithoutReadingPastTheImage) {
  const Cut kCuts[] = {
      {900, 1024, 1, 932},          // image, trailer in one packet
      {1000000, 1440, 695, 672},    // 640 image bytes and the trailer last
      {307200, 1024, 301, 32},      // an exact multiple: the trailer alone
      {1990, 1000, 3, 32},          // 990 left over: padded to 1000, then the trailer alone
  };
  for (const Cut& lCut : kCuts) {
    std::vector<UCHAR> lImage(lCut.mSize);  // exactly sized: the sanitizer sees any overread
    for (ULONG i = 0; i < lCut.mSize; ++i) lImage[i] = static_cast<UCHAR>(i * 13);
    ASSERT_EQ(VidletImageSender::PacketCount(lCut.mSize, lCut.mPacketSize), lCut.mCount);
    std::vector<UCHAR> lStream;
    std::vector<UCHAR> lPacket(HDR_DATA_SIZE + lCut.mPacketSize);
    for (ULONG k = 0; k < lCut.mCount; ++k) {
      const ULONG lBytes = VidletImageSender::BuildPacket(lImage.data(), lCut.mSize, 9,
                                                          lCut.mPacketSize, k, 0, false,
                                                          lPacket.data());
      Hdr_Data lHeader;
      ASSERT_TRUE(TbReadDataHeader(lPacket.data(), lBytes, lHeader));
      EXPECT_EQ(lHeader.mPacketID, k);
      EXPECT_EQ(lHeader.mBlockID, 9u);
      EXPECT_EQ(lHeader.mLength, lBytes - HDR_DATA_SIZE);
      EXPECT_EQ((lHeader.mFlags & FLAG_DATA_LAST) != 0, k + 1 == lCut.mCount);
      if (k + 1 == lCut.mCount) {
        EXPECT_EQ(lHeader.mLength, lCut.mLastLength) << lCut.mSize;
        ImageTrailer lTrailer;
        ASSERT_TRUE(TbReadImageTrailer(lPacket.data() + lBytes - IMAGE_TRAILER_SIZE,
                                       IMAGE_TRAILER_SIZE, lTrailer));
        EXPECT_TRUE(TbImageTrailerMarkersIntact(lTrailer));
        EXPECT_EQ(lTrailer.mImageID, 9);
        lStream.insert(lStream.end(), lPacket.begin() + HDR_DATA_SIZE,
                       lPacket.begin() + lBytes - IMAGE_TRAILER_SIZE);
      } else {
        EXPECT_EQ(lHeader.mLength, lCut.mPacketSize);
        lStream.insert(lStream.end(), lPacket.begin() + HDR_DATA_SIZE, lPacket.begin() + lBytes);
      }
    }
    // The image, then only zeros of padding.
    ASSERT_GE(lStream.size(), lImage.size());
    EXPECT_TRUE(std::equal(lImage.begin(), lImage.end(), lStream.begin()));
    for (size_t i = lImage.size(); i < lStream.size(); ++i) ASSERT_EQ(lStream[i], 0) << i;
  }
}

}  // namespace
