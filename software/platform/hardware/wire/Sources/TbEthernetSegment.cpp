/*
 * Joins ports in memory the way a shared Ethernet wire does, adding loss, duplication, reordering
 * and delay when asked. A transmitted frame goes through Enqueue, which drops it or puts it in the
 * ready, delayed or held-back queue, and DeliverQueued then hands ready frames to the other ports.
 * One lock guards queues, ports and statistics, but receivers run with it released, on whichever
 * thread is delivering. Nothing here runs on a timer, so delayed frames move on only when a later
 * Transmit or Pump finds them due.
 */
#include "TbEthernetSegment.h"

#include <algorithm>

using tbplatform::Clock;

TbEthernetSegment::TbEthernetSegment() = default;

TbEthernetSegment::~TbEthernetSegment() = default;

std::unique_ptr<TbEthernetSegment::Port> TbEthernetSegment::CreatePort() {
  std::unique_ptr<Port> lPort(new Port(*this));
  std::lock_guard<std::mutex> lHold(mLock);
  // The list holds a bare pointer while the caller owns the port; the port's destructor takes it
  // off again, so the segment must outlive its ports.
  mPorts.push_back(lPort.get());
  return lPort;
}

void TbEthernetSegment::SetImpairment(const TbWireImpairment& aImpairment) {
  std::lock_guard<std::mutex> lHold(mLock);
  mImpairment = aImpairment;
  mRandom.seed(aImpairment.mSeed);
}

// The writer is not owned: it must stay alive until another call replaces it or clears it with
// null.
void TbEthernetSegment::SetCapture(TbPcapWriter* aWriter) {
  std::lock_guard<std::mutex> lHold(mLock);
  mCapture = aWriter;
}

TbSegmentStatistics TbEthernetSegment::Statistics() const {
  std::lock_guard<std::mutex> lHold(mLock);
  return mStatistics;
}

void TbEthernetSegment::Enqueue(const Port* aSource, const std::uint8_t* aFrame,
                                std::size_t aLength) {
  ++mStatistics.mTransmitted;
  // Captured before the rolls take effect, so the capture also holds frames that are then lost,
  // and holds a duplicated frame once.
  if (mCapture != nullptr) mCapture->Write(aFrame, aLength);
  std::uniform_real_distribution<double> lRoll(0.0, 1.0);
  // Roll every impairment for every frame, so one seed gives one sequence of outcomes
  // whatever the probabilities are.
  bool lLost = lRoll(mRandom) < mImpairment.mLoss;
  bool lDuplicate = lRoll(mRandom) < mImpairment.mDuplicate;
  bool lReorder = lRoll(mRandom) < mImpairment.mReorder;
  if (lLost) {
    ++mStatistics.mLost;
    return;
  }
  Frame lFrame{std::vector<std::uint8_t>(aFrame, aFrame + aLength), aSource,
               Clock::Now() + mImpairment.mDelay};
  int lCopies = lDuplicate ? 2 : 1;
  if (lDuplicate) ++mStatistics.mDuplicated;
  // Both copies share one set of rolls: a frame both duplicated and reordered adds one to
  // mDuplicated and two to mReordered.
  for (int i = 0; i < lCopies; ++i) {
    if (lReorder) {
      ++mStatistics.mReordered;
      mHeldBack.push_back(lFrame);
    } else if (mImpairment.mDelay > 0) {
      ++mStatistics.mDelayed;
      mDelayed.push_back(lFrame);
    } else {
      mReady.push_back(lFrame);
    }
  }
  // A held-back frame goes right behind the next frame that is not held back.
  if (!lReorder && !mHeldBack.empty()) {
    for (Frame& lHeld : mHeldBack) {
      if (mImpairment.mDelay > 0) {
        mDelayed.push_back(std::move(lHeld));
      } else {
        mReady.push_back(std::move(lHeld));
      }
    }
    mHeldBack.clear();
  }
}

void TbEthernetSegment::ReleaseDue(tbplatform::Nanoseconds aNow) {
  // Frames not yet due stay in front and due ones go behind, both in their old order: with due
  // times 5, 12, 8 and aNow 8, 12 stays and 5, then 8, become ready.
  auto lSplit = std::stable_partition(mDelayed.begin(), mDelayed.end(),
                                      [aNow](const Frame& lFrame) { return lFrame.mDue > aNow; });
  for (auto lAt = lSplit; lAt != mDelayed.end(); ++lAt) mReady.push_back(std::move(*lAt));
  mDelayed.erase(lSplit, mDelayed.end());
}

// Takes aHold locked and gives it back locked. A receiver that transmits gets here again and
// returns at once, so replies are queued instead of nesting.
void TbEthernetSegment::DeliverQueued(std::unique_lock<std::mutex>& aHold) {
  if (mDelivering) return;  // the running loop takes the new frames
  mDelivering = true;
  mDeliverer = std::this_thread::get_id();
  while (!mReady.empty()) {
    Frame lFrame = std::move(mReady.front());
    mReady.pop_front();
    // Receivers change only while nobody delivers (SetReceiver and Detach wait), so they
    // can be called with the lock released.
    mTargets.clear();
    for (Port* lPort : mPorts) {
      if (lPort != lFrame.mSource && lPort->mLinkUp && lPort->mReceiver) mTargets.push_back(lPort);
    }
    // Counts receptions, not frames: one frame reaching three ports adds three.
    mStatistics.mDelivered += mTargets.size();
    aHold.unlock();
    for (Port* lPort : mTargets) lPort->mReceiver(lFrame.mBytes.data(), lFrame.mBytes.size());
    aHold.lock();
  }
  mDelivering = false;
  mDeliverer = std::thread::id();
  mIdle.notify_all();
}

void TbEthernetSegment::Pump() {
  std::unique_lock<std::mutex> lHold(mLock);
  ReleaseDue(Clock::Now());
  for (Frame& lHeld : mHeldBack) mReady.push_back(std::move(lHeld));
  mHeldBack.clear();
  DeliverQueued(lHold);
}

void TbEthernetSegment::WaitForDeliveriesElsewhere(std::unique_lock<std::mutex>& aHold) {
  // The delivering thread would wait here for itself and never wake.
  if (mDelivering && mDeliverer == std::this_thread::get_id()) return;
  mIdle.wait(aHold, [this] { return !mDelivering; });
}

void TbEthernetSegment::Detach(Port* aPort) {
  std::unique_lock<std::mutex> lHold(mLock);
  WaitForDeliveriesElsewhere(lHold);
  aPort->mReceiver = nullptr;
  mPorts.erase(std::remove(mPorts.begin(), mPorts.end(), aPort), mPorts.end());
  for (auto* lQueue : {&mDelayed, &mHeldBack}) {
    for (Frame& lFrame : *lQueue) {
      // The frame still goes out after its sender is gone. A later port could get the same address
      // and would then be taken for the sender and skipped.
      if (lFrame.mSource == aPort) lFrame.mSource = nullptr;
    }
  }
  for (Frame& lFrame : mReady) {
    if (lFrame.mSource == aPort) lFrame.mSource = nullptr;
  }
}

TbEthernetSegment::Port::~Port() { mSegment.Detach(this); }

// True means the segment accepted the frame, even if it was then lost or no port was listening.
bool TbEthernetSegment::Port::Transmit(const std::uint8_t* aFrame, std::size_t aLength) {
  if (aFrame == nullptr || aLength < MIN_FRAME || aLength > MAX_FRAME) return false;
  std::unique_lock<std::mutex> lHold(mSegment.mLock);
  if (!mLinkUp) return false;
  mSegment.ReleaseDue(Clock::Now());
  mSegment.Enqueue(this, aFrame, aLength);
  mSegment.DeliverQueued(lHold);
  return true;
}

bool TbEthernetSegment::Port::IsLinkUp() const {
  std::lock_guard<std::mutex> lHold(mSegment.mLock);
  return mLinkUp;
}

void TbEthernetSegment::Port::SetReceiver(Receiver aReceiver) {
  std::unique_lock<std::mutex> lHold(mSegment.mLock);
  mSegment.WaitForDeliveriesElsewhere(lHold);
  mReceiver = std::move(aReceiver);
}

void TbEthernetSegment::Port::SetLinkUp(bool aUp) {
  std::lock_guard<std::mutex> lHold(mSegment.mLock);
  // Does not wait for a running delivery, so a frame whose targets are already chosen can still
  // arrive after the link goes down.
  mLinkUp = aUp;
}
