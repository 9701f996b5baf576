// One data channel of a device over the host's network stack: a socket that receives the
// channel's image stream and feeds the driver library's data receiver (the one receive path
// of the system), sends its resend requests and the trigger, and completes each receive
// request by signalling its result event.
//
// The receive thread reads the stream in one of two ways. When the process may open a packet
// socket, from a mapped receive ring (TPACKET_V3) whose filter lets only the device's stream
// of this channel in: a wake-up brings a block of packets and no system call per packet; the
// UDP socket then stays bound for the port and the requests, and drops what reaches it. A
// block may hold more small frames than there are receives queued: once a pass has completed
// every receive, the next packet stays in the ring until the caller queues a receive (2 ms at
// most), so that a stream of small frames is not cut to the receives one block can meet.
// Otherwise from the socket, in batches, until it is empty before it waits again; its buffer
// is taken beyond the system's maximum when permitted, and a receive whose image needs more
// buffer than was obtained is warned about once, naming the sysctl. Either way the thread waits
// for packets until the receiver's next deadline (the oldest request's time-outs, on the clock
// seam), not by a fixed period: a stream at a camera's pace wakes it for its packets only. A
// receive queued on an idle channel wakes it to take the new deadlines; resend requests the
// budget held back, and a virtual clock (tests), are looked at every 4 ms. Resend requests are gathered while the
// receive thread hands a batch of packets over and leave together, one system call for the
// lot. An optional busy poll (off by default) keeps reading an empty socket for a while
// before the thread sleeps: fewer wake-ups for more processor time. Packets of an image that was already
// received whole are dropped before the receiver sees them: a late copy (a resend answered
// twice, a duplicate) would otherwise become the first packet of the next request, which then
// takes the finished image again. A device that restarted counts its blocks from 0 again:
// the first packet of such a block, or a request that timed out, ends the dropping.
//
// The ring's blocks go to the thread when full or when their retire time has passed since
// their first packet. That time follows the stream: about the time the device takes to send
// one image (measured from the kernel's stamps of an image's first and last packets), between
// 4 and 16 ms, so an image at a camera's pace costs about one wake-up, and a single image
// waits no longer than it does now; a stream whose images need resends keeps 4 ms, since each
// answer waits for its block as well. A change opens a new ring (a tenth of a second of the
// kernel's time, while the old ring is not read), so it is made when many images agree, once
// as a stream starts, and only at rates the old ring outlasts that.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "DataReceiver.h"
#include "RequestManager.h"
#include "RetryEngine.h"
#include "TbDataChannel.h"
#include "TbErrorInterface.h"
#include "TbPacketRing.h"
#include "Win32Types.h"

class TbResultEvent;
class TbSharedMemory;

class TbUdpDataChannel : public TbDataChannel, public RequestManager, public RetryEngine {
 public:
  TbUdpDataChannel(ULONG aChannel, ULONG aDeviceAddress);
  ~TbUdpDataChannel() override;

  // Binds the socket (aPort 0: the system picks) and starts the receive thread. aShared: the
  // port carries a multicast group's stream, which other receivers of the group on this host
  // bind as well (each gets every datagram of the group).
  ULONG Open(USHORT aPort, const TbErrorInterface& aError, bool aShared = false);
  void Close();
  void SetTimeouts(ULONG aFirstPacket, ULONG aPacket, ULONG aRequest) override;
  void SetPacketSize(ULONG aBytes) override;

  ULONG Receive(void* aBuffer, ULONG aSize, TbSharedMemory& aStatus, TbResultEvent& aEvent,
                const TbErrorInterface& aError, const DataReceiverSetting* aSetting = nullptr) override;
  ULONG Trigger(ULONG aTriggerWord, USHORT aRequestID, const TbErrorInterface& aError) override;
  // Ends every pending receive with 1 (aborted).
  void Abort() override;
  USHORT GetPort() const;
  // The stream arrives through the mapped ring (else through the socket).
  bool UsesPacketRing() const { return mUsesRing; }
  // Whether later opens may use the ring (tests of the socket path); by default they may.
  static void SetPacketRingAllowed(bool aAllowed);
  // What the kernel dropped for every channel of the process (TbGetTransportDrops).
  static std::uint64_t GetTransportDrops();
  // The socket path's busy poll for later opens: how long (µs) an empty socket is read again
  // before the thread waits; 0 (the default) waits at once.
  static void SetBusyPoll(ULONG aMicroseconds);

  void CompleteRequest(PVOID aRequestToken, ULONG aResult, ULONG aByteCount) override;
  UCHAR* LockTxBuffer(ULONG aSize, ULONG aChannel) override;
  bool ReleaseTxBuffer(UCHAR* aPayload, ULONG aSize) override;

 private:
  void Run();
  void RunSocket();
  void RunRing();
  // One wake-up of the ring path: the ready blocks (aReady) handed over, the time-outs checked,
  // the next wait chosen; packets held for a receive wait for it a little.
  void ServeRing(bool aReady, int* aWaitMs);
  // How long the device takes to send an image, for the ring's retire time (receive thread).
  void NoteTiming(const UCHAR* aPacket, ULONG aLength);
  // The ring replaced by one with the retire time aRetireMs once the old one is read to its
  // end; false when the channel closes meanwhile.
  bool SwitchRing(unsigned aRetireMs, int* aWaitMs);
  bool OpenRing();
  // This channel's share of GetTransportDrops (lock held).
  std::uint64_t TransportDrops();
  // One datagram's payload from the device's port for this channel (lock held).
  void Deliver(const UCHAR* aPacket, ULONG aLength);
  // The receive thread's periodic work (lock held).
  void Tick();
  // How long the thread may wait for packets before the receiver has a deadline to check
  // (lock held): waits follow the receiver's time-outs, not a fixed period.
  int WaitMs();
  // Wakes the receive thread to look at its deadlines again.
  void Poke();
  // After the wake descriptor woke the thread: false when the channel closes.
  bool TakeWake();
  bool SendToDevice(const UCHAR* aData, ULONG aSize);
  // Sends the gathered resend requests (lock held).
  void FlushRequests();
  // The busy poll: whether the socket became readable within its time.
  bool SpinUntilReadable() const;
  // A packet of an image already received whole (lock held); a device that started over
  // is recognised and its blocks are taken again.
  bool IsLateCopy(const UCHAR* aPacket, ULONG aLength);

  // What a receive request hands the receiver as its token.
  struct Pending {
    TbResultEvent* mEvent;
    TbSharedMemory* mStatus;
  };
  // A result to signal once the lock is released.
  struct Completed {
    TbResultEvent* mEvent;
    ULONG mResult;
  };
  // The lock over the receiver for one section of work; the results completed in it are
  // signalled after the lock is released. A caller woken by its result takes the lock at
  // once for its next receive: woken inside the section, it would sleep on the lock again
  // until the receive thread had handed over the rest of its batch.
  class Section {
   public:
    explicit Section(TbUdpDataChannel& aChannel) : mChannel(aChannel), mGuard(aChannel.mLock) {}
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

   private:
    TbUdpDataChannel& mChannel;
    std::unique_lock<std::mutex> mGuard;
  };

  const ULONG mChannel;
  const ULONG mDeviceAddress;
  int mSocket = -1;
  int mWake = -1;
  std::atomic<bool> mClosing{false};
  bool mWaitingLong = false;  // the receive thread waits past its check period (lock held)
  TbPacketRing mRing;  // replaced by the receive thread under the lock
  std::atomic<bool> mUsesRing{false};
  // The image being timed and the retire time the images want (receive thread only).
  bool mImageOpen = false;
  ULONG mImageBlock = 0;
  std::uint64_t mImageStart = 0;
  std::uint64_t mImageBytes = 0;
  bool mImageResent = false;  // resent packets came since the last image ended
  unsigned mRetireWanted = TbPacketRing::DEFAULT_RETIRE_MS;
  unsigned mRetireVotes = 0;
  std::chrono::steady_clock::time_point mRetireChanged{};
  std::uint64_t mRingDrops = 0;  // the kernel's drops of the rings read so far (lock held)
  bool mListed = false;  // among the open channels GetTransportDrops asks
  int mReceiveBuffer = 0;  // what the socket obtained, in the kernel's count
  bool mBufferWarned = false;
  std::thread mThread;
  std::mutex mLock;  // the receiver, the transmit buffer and the completed results (taken by a Section)
  std::condition_variable mPushed;  // a receive was queued (the ring path waits for one)
  DataReceiver mReceiver;
  // Resend requests waiting for the end of the batch of packets that caused them.
  static constexpr ULONG REQUEST_BATCH = 64;
  static constexpr ULONG REQUEST_ROOM = 32;  // above the resend request's 18 bytes
  UCHAR mTx[REQUEST_BATCH][REQUEST_ROOM] = {};
  ULONG mTxSizes[REQUEST_BATCH] = {};
  ULONG mTxCount = 0;
  ULONG mBusyPoll = 0;  // µs, the socket path's
  Pending mPending[DataReceiver::MAX_REQUESTS + 1] = {};
  ULONG mNextPending = 0;
  // A section completes each pending request at most once, and a refused one.
  static constexpr ULONG COMPLETED_ROOM = DataReceiver::MAX_REQUESTS + 1;
  Completed mCompleted[COMPLETED_ROOM] = {};
  ULONG mCompletedCount = 0;
  // The block ID of the last image received whole: later copies of its packets (repeated
  // resends, duplicates) must not start the next request with a finished image.
  bool mHaveCompleted = false;
  ULONG mLastCompleted = 0;
};
