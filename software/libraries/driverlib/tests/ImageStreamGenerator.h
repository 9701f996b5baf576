// Our own sender of the image stream, for tests and the benchmark: one image cut into data
// packets (header and payload) as a device sends it, with the trailer whole in the last
// packet of a type-1 stream. The trailer's image ID is the device's image counter, another
// counter than the block ID: it runs 40000 ahead of it, so a receiver that mixes the two up
// shows it.
#pragma once

#include <cstdlib>
#include <vector>

#include "TbStreamRecords.h"

class ImageStreamGenerator {
 public:
  using Packet = std::vector<UCHAR>;

  ImageStreamGenerator(ULONG aImageSize, ULONG aPacketSize, ULONG aBlockId, UCHAR aType = HDR_DATA_TYPE_TRAILER)
      : mImage(aImageSize), mPacketSize(aPacketSize), mBlockId(aBlockId), mType(aType),
        mTrailer(TbMakeImageTrailer(0, 3, ImageIdOf(aBlockId), 0x1234567)) {
    for (ULONG i = 0; i < aImageSize; ++i) mImage[i] = static_cast<UCHAR>(i * 7 + aBlockId + (i >> 9));
    Build();
  }

  static constexpr ULONG IMAGE_ID_AHEAD = 40000;
  // The trailer's image ID that the generator gives block aBlockId.
  static USHORT ImageIdOf(ULONG aBlockId) { return static_cast<USHORT>(aBlockId + IMAGE_ID_AHEAD); }

  // Rebuilds the packets after a change of the trailer or the image.
  void Build() {
    std::vector<UCHAR> lStream = mImage;
    if (mType == HDR_DATA_TYPE_TRAILER) {
      UCHAR lTrailer[IMAGE_TRAILER_SIZE];
      TbWriteImageTrailer(lTrailer, mTrailer);
      lStream.insert(lStream.end(), lTrailer, lTrailer + IMAGE_TRAILER_SIZE);
      ULONG lRest = static_cast<ULONG>(mImage.size() % mPacketSize);
      // The trailer travels whole in the last packet: sizes that would split it are no stream.
      if (lRest != 0 && lRest + IMAGE_TRAILER_SIZE > mPacketSize) std::abort();
    }
    mPackets.clear();
    ULONG lCount = static_cast<ULONG>((lStream.size() + mPacketSize - 1) / mPacketSize);
    if (lCount == 0) lCount = 1;
    for (ULONG k = 0; k < lCount; ++k) {
      ULONG lFrom = k * mPacketSize;
      ULONG lBytes = std::min<ULONG>(mPacketSize, static_cast<ULONG>(lStream.size()) - lFrom);
      bool lLast = k + 1 == lCount;
      Hdr_Data lHeader{mType, static_cast<UCHAR>(lLast ? FLAG_DATA_LAST : 0), static_cast<USHORT>(k),
                       static_cast<USHORT>(lBytes), mBlockId};
      Packet lPacket(HDR_DATA_SIZE + lBytes);
      TbWriteDataHeader(lPacket.data(), lHeader);
      std::copy(lStream.begin() + lFrom, lStream.begin() + lFrom + lBytes, lPacket.begin() + HDR_DATA_SIZE);
      mPackets.push_back(std::move(lPacket));
    }
  }

  // The packet as an answer to a resend request.
  Packet Resent(ULONG aPacketId) const {
    Packet lPacket = mPackets.at(aPacketId);
    lPacket[1] |= FLAG_DATA_RESENT;
    return lPacket;
  }

  std::vector<UCHAR> mImage;
  ULONG mPacketSize;
  ULONG mBlockId;
  UCHAR mType;
  ImageTrailer mTrailer;
  std::vector<Packet> mPackets;
};
