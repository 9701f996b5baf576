// How a camera cuts the bytes it receives into frames. A peer declares its rule once and then
// sees whole frames only: a byte inside a frame is never taken for a command of its own (a
// payload byte 0x05 inside a binary frame is not an ENQ).
//
// Standard rules: a terminator ("\r\n"), a start byte and an end byte with a trailer after the
// end (STX ... ETX CRC CRC), a header whose bytes give the frame's size (a length field), and a
// frame per request that a scripted peer knows. Each may also take lone control bytes (ENQ,
// ACK) as frames of their own between frames. Bytes between frames that start none are noise
// and are dropped; so is a frame cut short by noise on the line (Reset).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Win32Types.h"

namespace tbhardware {

using VidletBytes = std::vector<UCHAR>;

class VidletSerialFramer {
 public:
  virtual ~VidletSerialFramer() = default;
  // Takes one byte; true when it completed a frame, which is then in aFrame.
  bool Take(UCHAR aByte, VidletBytes& aFrame);
  // Forgets a frame begun.
  void Reset() { mFrame.clear(); }
  // Bytes that are a frame by themselves when they come between frames.
  void SetControlBytes(const VidletBytes& aBytes) { mControl = aBytes; }

 protected:
  // With mFrame holding the bytes so far (the new one last): whether the frame is complete,
  // and whether the bytes so far can still become a frame (else they are dropped).
  enum class Progress { MORE, COMPLETE, NOISE };
  virtual Progress Judge(const VidletBytes& aFrame) const = 0;

 private:
  VidletBytes mFrame;
  VidletBytes mControl;
};

// Frames end with aTerminator ("\r\n", "\r"); the terminator is part of the frame.
class VidletTerminatedFramer : public VidletSerialFramer {
 public:
  explicit VidletTerminatedFramer(VidletBytes aTerminator) : mTerminator(std::move(aTerminator)) {}

 protected:
  Progress Judge(const VidletBytes& aFrame) const override;

 private:
  VidletBytes mTerminator;
};

// Frames begin with aStart and end aTrailer bytes after aEnd (STX ... ETX and a two-byte CRC:
// 0x02, 0x03, 2). An end byte inside the payload would end the frame early: protocols with
// such payloads count their length instead (VidletLengthFramer).
class VidletDelimitedFramer : public VidletSerialFramer {
 public:
  VidletDelimitedFramer(UCHAR aStart, UCHAR aEnd, ULONG aTrailer) : mStart(aStart), mEnd(aEnd), mTrailer(aTrailer) {}

 protected:
  Progress Judge(const VidletBytes& aFrame) const override;

 private:
  UCHAR mStart;
  UCHAR mEnd;
  ULONG mTrailer;
};

// Frames of a size that their first aHeaderSize bytes give: aSizeOf(header) is the whole
// frame's size (0: no such frame, noise). With aStart not -1 a frame begins with that byte.
class VidletLengthFramer : public VidletSerialFramer {
 public:
  using SizeOf = std::function<ULONG(const UCHAR* aHeader)>;
  VidletLengthFramer(ULONG aHeaderSize, SizeOf aSizeOf, int aStart = -1)
      : mHeaderSize(aHeaderSize), mSizeOf(std::move(aSizeOf)), mStart(aStart) {}
  // Frames of one size.
  static std::unique_ptr<VidletLengthFramer> Fixed(ULONG aSize, int aStart = -1);
  // A length byte at aAt counting the bytes after the header, with aExtra bytes (a checksum, an
  // end byte) after those.
  static std::unique_ptr<VidletLengthFramer> LengthByte(ULONG aAt, ULONG aExtra, int aStart = -1);

 protected:
  Progress Judge(const VidletBytes& aFrame) const override;

 private:
  ULONG mHeaderSize;
  SizeOf mSizeOf;
  int mStart;
};

// Frames are the requests a scripted peer knows, each exactly as written.
class VidletRequestFramer : public VidletSerialFramer {
 public:
  void Add(const VidletBytes& aRequest) { mRequests.push_back(aRequest); }

 protected:
  Progress Judge(const VidletBytes& aFrame) const override;

 private:
  std::vector<VidletBytes> mRequests;
};

}  // namespace tbhardware
