// What a faulty or hostile device sends for one image, as a table that every receive path
// runs: the packets of a good stream with one of them cut, padded, lying about its length,
// duplicated as a bare header, grown past any packet size, or sent out of its place. No path
// may report such an image as good unless it holds exactly the bytes sent.
#pragma once

#include <vector>

#include "ImageStreamGenerator.h"

struct MalformedStream {
  const char* mName;
  // Whether the answers to the resend requests (the good packets) make the image whole.
  bool mRecovers;
  // The packets as they arrive, from the good stream.
  std::vector<ImageStreamGenerator::Packet> (*mMake)(const ImageStreamGenerator& aStream);
};

namespace malformed {

using Packets = std::vector<ImageStreamGenerator::Packet>;

// The packet the cases change: inside the image, neither the first nor the last.
constexpr size_t kVictim = 3;

inline void SetLength(ImageStreamGenerator::Packet& aPacket, USHORT aLength) {
  aPacket[4] = static_cast<UCHAR>(aLength);
  aPacket[5] = static_cast<UCHAR>(aLength >> 8);
}

inline Packets CutMiddle(const ImageStreamGenerator& aStream) {
  Packets lOut = aStream.mPackets;
  lOut[kVictim].resize(HDR_DATA_SIZE + 100);  // its length field still names the whole packet
  return lOut;
}

inline Packets LyingMiddleLength(const ImageStreamGenerator& aStream) {
  Packets lOut = aStream.mPackets;
  SetLength(lOut[kVictim], 100);
  return lOut;
}

inline Packets CutFirst(const ImageStreamGenerator& aStream) {
  Packets lOut = aStream.mPackets;
  lOut[0].resize(HDR_DATA_SIZE + 100);
  return lOut;
}

// Cut and its length field rewritten to match: a receiver that learns the packet size from
// it is misled about every offset of the image.
inline Packets CutFirstNamingItsLength(const ImageStreamGenerator& aStream) {
  Packets lOut = CutFirst(aStream);
  SetLength(lOut[0], 100);
  return lOut;
}

inline Packets HeaderOnlyDuplicate(const ImageStreamGenerator& aStream) {
  Packets lOut = aStream.mPackets;
  ImageStreamGenerator::Packet lBare(lOut[kVictim].begin(), lOut[kVictim].begin() + HDR_DATA_SIZE);
  lOut.insert(lOut.begin() + kVictim, lBare);
  return lOut;
}

// 20 KB of zeros in the victim's place, beyond any packet size; the real one is lost.
inline Packets Oversized(const ImageStreamGenerator& aStream) {
  Packets lOut = aStream.mPackets;
  lOut[kVictim].resize(HDR_DATA_SIZE + 20000);
  std::fill(lOut[kVictim].begin() + HDR_DATA_SIZE, lOut[kVictim].end(), 0);
  return lOut;
}

// The last packet overtakes the middle ones.
inline Packets EarlyLast(const ImageStreamGenerator& aStream) {
  Packets lOut = aStream.mPackets;
  ImageStreamGenerator::Packet lLast = lOut.back();
  lOut.pop_back();
  lOut.insert(lOut.begin() + kVictim, lLast);
  return lOut;
}

// A middle packet that says it is the last: the image seems to end inside itself.
inline Packets LastMarkOnAMiddlePacket(const ImageStreamGenerator& aStream) {
  Packets lOut = aStream.mPackets;
  lOut[kVictim][1] |= FLAG_DATA_LAST;
  lOut.resize(kVictim + 1);
  return lOut;
}

}  // namespace malformed

inline const MalformedStream kMalformedStreams[] = {
    {"ShortMiddlePacket", true, malformed::CutMiddle},
    {"LyingLengthField", true, malformed::LyingMiddleLength},
    {"ShortFirstPacket", true, malformed::CutFirst},
    {"ShortFirstPacketNamingItsLength", false, malformed::CutFirstNamingItsLength},
    {"HeaderOnlyDuplicate", true, malformed::HeaderOnlyDuplicate},
    {"OversizedDatagram", true, malformed::Oversized},
    {"EarlyLastPacket", true, malformed::EarlyLast},
    {"LastMarkOnAMiddlePacket", false, malformed::LastMarkOnAMiddlePacket},
};
