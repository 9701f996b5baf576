// The device's image stream sender: one block cut into data packets of the device's packet
// size, sent at a set bandwidth, kept in a bounded history for resend requests, and impaired
// on demand by a seeded pattern of loss, duplicates and reordering.
//
// Resends and the stream share one link: resent packets count against the bandwidth, and
// while a block streams its loop answers the queued resend requests between two packets, so
// neither starves the other and the device never sends faster than it was set to. Requests
// are queued under a lock of their own: the engine thread that reads them never waits for the
// stream's batches, which would let them pile up in the socket until their blocks had left
// the history.
//
// Packets leave in batches (one system call for up to BATCH of them), so the sender costs far
// less per packet than any receiver; the impairments still decide packet by packet, and a
// batch goes out before every pause of the pacing, so it never sends ahead of its bandwidth
// by more than one batch.
//
// Cutting: every packet but the last carries P image bytes; the last carries the rest of the
// image and the trailer. When the rest and the trailer do not fit one packet, the rest is
// padded with zeros to P bytes and the trailer travels alone in a last packet. The image is
// never read past its end. Packets are type 1 (trailer in the last packet).
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <random>
#include <vector>

#include "TbEngineExtension.h"
#include "VidletPacer.h"
#include "VidletSockets.h"
#include "Win32Clock.h"
#include "Win32Types.h"

namespace tbhardware {

class VidletDevice;

struct VidletImpairments {
  double mLoss = 0.0;       // probability that a packet is not sent
  double mDuplicate = 0.0;  // probability that a packet is sent twice
  double mReorder = 0.0;    // probability that a packet goes out after the next one
  ULONG mSeed = 1;
};

class VidletImageSender : public TbEngineExtension {
 public:
  static constexpr USHORT ACTION_RESEND = 29;
  // The history keeps the most recent blocks up to this many bytes (at least two blocks).
  static constexpr ULONGLONG HISTORY_BYTES = 64ull * 1024 * 1024;
  // Resend requests waiting for an answer; more are dropped and counted.
  static constexpr size_t RESEND_QUEUE = 16384;
  static constexpr ULONG BATCH = 64;

  explicit VidletImageSender(VidletDevice& aDevice);
  ~VidletImageSender() override;

  // Bytes per second; 0 sends as fast as the socket takes them.
  void SetBandwidth(ULONGLONG aBytesPerSecond);
  void SetImpairments(const VidletImpairments& aImpairments);
  // Where resent packets go instead of to the asker (a multicast group); address 0: the asker.
  void SetResendTarget(ULONG aAddress, USHORT aPort);

  // Sends block aBlockID of aSize bytes to aAddress:aPort with payloads of aPacketSize bytes.
  ULONG Send(const UCHAR* aImage, ULONG aSize, ULONG aAddress, USHORT aPort, ULONG aBlockID,
             ULONG aPacketSize);

  // Resend requests (action 29) on the data port.
  bool OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) override;

  struct Counters {
    ULONGLONG mPackets = 0;   // sent, duplicates included
    ULONGLONG mDropped = 0;   // left out by the impairments
    ULONGLONG mResends = 0;   // resend requests answered
    ULONGLONG mUnknown = 0;   // resend requests for blocks no longer held
    ULONGLONG mOverflow = 0;  // resend requests dropped while the queue was full
  };
  Counters GetCounters() const;

  // The packet count and one packet of a block, as Send cuts it (tests, benchmark).
  static ULONG PacketCount(ULONG aSize, ULONG aPacketSize);
  static ULONG BuildPacket(const UCHAR* aImage, ULONG aSize, ULONG aBlockID, ULONG aPacketSize,
                           ULONG aPacketID, ULONG aTimestamp, bool aResent, UCHAR* aOut);

 private:
  struct Held {
    ULONG mBlockID;
    ULONG mPacketSize;
    ULONG mTimestamp;
    std::vector<UCHAR> mImage;
  };

  struct Resend {
    ULONG mBlockID;
    ULONG mPacketID;
    ULONG mAddress;
    USHORT mPort;
  };

  // Puts a packet into the batch as the impairments decide (lock held).
  void Emit(const UCHAR* aPacket, ULONG aSize, ULONG aAddress, USHORT aPort);
  void Queue(const UCHAR* aPacket, ULONG aSize, ULONG aAddress, USHORT aPort);
  // Sends the batch (lock held).
  void Flush();
  // Books aBytes on the link; the time to wait before they go (0: send now).
  tbplatform::Nanoseconds Reserve(ULONG aBytes);
  // Answers the queued resend requests, oldest first (mLock held).
  void AnswerResends();
  // Sends the packet the reordering held back, if any (lock held).
  void SendHeldBack();

  VidletDevice& mDevice;
  mutable std::mutex mLock;  // the stream: history, pacing, impairments, the batch
  std::deque<Held> mHistory;
  ULONGLONG mHistoryBytes = 0;
  VidletPacer mPacer;
  VidletImpairments mImpairments;
  std::mt19937 mRandom{1};
  std::vector<UCHAR> mHeldBack;  // a packet waiting to go out after the next one
  ULONG mHeldAddress = 0;
  USHORT mHeldPort = 0;
  mutable std::mutex mQueueLock;  // the resend requests waiting; taken after mLock, never before
  std::deque<Resend> mResendQueue;
  std::atomic<size_t> mQueued{0};  // mResendQueue's size, read without its lock
  ULONGLONG mOverflow = 0;         // under mQueueLock
  std::deque<Resend> mAnswering;   // the requests being answered (mLock held)
  struct Queued {
    size_t mOffset;
    ULONG mSize;
    ULONG mAddress;
    USHORT mPort;
  };
  std::vector<UCHAR> mBatchBytes;
  std::vector<Queued> mBatch;
  ULONG mResendAddress = 0;  // under mLock
  USHORT mResendPort = 0;
  std::atomic<ULONG> mSending{0};  // blocks being streamed: their loops answer the queued resends
  Counters mCounters;
};

}  // namespace tbhardware
