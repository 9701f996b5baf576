// How an image of S bytes goes out in P-byte packets: the stream is the image, padding up to a
// multiple of 32 and the 32-byte trailer, cut into P-byte pieces (P a multiple of 32), so the
// trailer always lies whole in the last packet and no packet reaches past the image. When the
// image's remainder leaves no room for the trailer, the last packet holds the trailer alone.
// On the wire the last packet's trailer comes right behind its image bytes and its padding
// behind the trailer: receivers take the trailer as the last 32 bytes the length field names.
#pragma once

#include "Win32Types.h"

struct EnginePacketPiece {
  ULONG mImageOffset;
  ULONG mImageLength;  // image bytes carried
  ULONG mPadding;      // padding bytes behind them
  bool mLast;          // the trailer follows the padding
  // The data header's length field: the image bytes, plus the trailer in the last packet or the
  // padding in the one before a trailer-only last packet.
  ULONG LengthField() const;
  // The bytes behind the data header.
  ULONG StreamBytes() const;
};

class EngineImageLayout {
 public:
  static constexpr ULONG TRAILER_SIZE = 32;
  // Zero, or not a multiple of 32: refused.
  static bool IsValidPacketSize(ULONG aPacketSize);

  EngineImageLayout(ULONG aImageSize, ULONG aPacketSize);
  ULONG GetPacketCount() const { return mCount; }
  // Packet aIndex (below the count).
  EnginePacketPiece GetPiece(ULONG aIndex) const;

 private:
  ULONG mImageSize;
  ULONG mPacketSize;
  ULONG mPadded;  // image size raised to a multiple of 32
  ULONG mCount;
};
