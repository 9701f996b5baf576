// An in-process Ethernet segment: every frame one port transmits reaches every other
// attached port (a hub; the adapters' own receive filters decide what they keep).
//
// Deliveries are serialised: the first transmitter delivers queued frames one by one with no
// lock held; a frame transmitted meanwhile, by another thread or by a receiver from inside
// its own delivery, is queued and delivered by that same loop. So a receiver that answers at
// once never recurses into the segment, and frames keep their order.
//
// Impairments are seeded and apply to each transmitted frame: loss drops it for everybody,
// duplication delivers it twice, reordering holds it back until the next frame has gone, and
// a delay holds it until the clock seam has moved on by that much (frames become due on the
// next Transmit or Pump). A capture, when set, records each frame as transmitted, before the
// impairments.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "TbPcapWriter.h"
#include "TbWirePort.h"
#include "Win32Clock.h"

struct TbWireImpairment {
  double mLoss = 0;       // probability that a frame is lost
  double mDuplicate = 0;  // probability that it arrives twice
  double mReorder = 0;    // probability that it is held back behind the next frame
  tbplatform::Nanoseconds mDelay = 0;
  std::uint32_t mSeed = 1;
};

struct TbSegmentStatistics {
  std::uint64_t mTransmitted = 0;
  std::uint64_t mDelivered = 0;  // frame arrivals at ports
  std::uint64_t mLost = 0;
  std::uint64_t mDuplicated = 0;
  std::uint64_t mReordered = 0;
  std::uint64_t mDelayed = 0;
};

class TbEthernetSegment {
 public:
  class Port;

  TbEthernetSegment();
  ~TbEthernetSegment();
  TbEthernetSegment(const TbEthernetSegment&) = delete;
  TbEthernetSegment& operator=(const TbEthernetSegment&) = delete;

  // A new port, attached and with its link up. Ports must not outlive the segment.
  std::unique_ptr<Port> CreatePort();

  void SetImpairment(const TbWireImpairment& aImpairment);
  void SetCapture(TbPcapWriter* aWriter);
  // Delivers the frames whose delay has passed and any frame held back for reordering.
  void Pump();
  TbSegmentStatistics Statistics() const;

  class Port : public TbWirePort {
   public:
    ~Port() override;
    bool Transmit(const std::uint8_t* aFrame, std::size_t aLength) override;
    bool IsLinkUp() const override;
    // Waits for a delivery running on another thread; not to be called from a receiver.
    void SetReceiver(Receiver aReceiver) override;
    // A test can pull the cable; a port whose link is down neither sends nor receives.
    void SetLinkUp(bool aUp);

   private:
    friend class TbEthernetSegment;
    explicit Port(TbEthernetSegment& aSegment) : mSegment(aSegment) {}
    TbEthernetSegment& mSegment;
    Receiver mReceiver;
    bool mLinkUp = true;
  };

 private:
  struct Frame {
    std::vector<std::uint8_t> mBytes;
    const Port* mSource;
    tbplatform::Nanoseconds mDue;
  };

  void Enqueue(const Port* aSource, const std::uint8_t* aFrame, std::size_t aLength);
  void ReleaseDue(tbplatform::Nanoseconds aNow);
  void DeliverQueued(std::unique_lock<std::mutex>& aHold);
  void WaitForDeliveriesElsewhere(std::unique_lock<std::mutex>& aHold);
  void Detach(Port* aPort);

  mutable std::mutex mLock;
  std::condition_variable mIdle;
  std::vector<Port*> mPorts;
  std::deque<Frame> mReady;
  std::vector<Frame> mDelayed;
  std::vector<Frame> mHeldBack;
  std::vector<Port*> mTargets;  // the deliverer's scratch
  bool mDelivering = false;
  std::thread::id mDeliverer;
  TbWireImpairment mImpairment;
  std::mt19937 mRandom{1};
  TbPcapWriter* mCapture = nullptr;
  TbSegmentStatistics mStatistics;
};
