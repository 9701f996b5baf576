/*
 * Counts good and bad images and derives two rates: a current one from a ring of recent arrival
 * times, and an average over the time between start and stop. AddImage feeds both, whether or not
 * the monitor is running. The public methods take mLock themselves, while RunningSeconds relies on
 * its caller holding it.
 */
#include "TbPerfMonitor.h"

using tbplatform::Clock;
using tbplatform::Nanoseconds;

TbPerfMonitor::TbPerfMonitor() = default;
TbPerfMonitor::~TbPerfMonitor() = default;

void TbPerfMonitor::AddImage(bool aGood) {
  const Nanoseconds lNow = Clock::Now();
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aGood) {
    ++mImageCount;
  } else {
    ++mBadImageCount;
  }
  // Kept apart from the two counts, so clearing one of those does not disturb the average rate.
  ++mAllImages;
  mTimes[mTimeNext] = lNow;
  mTimeNext = (mTimeNext + 1) % kRateWindow;
  if (mTimeCount < kRateWindow) ++mTimeCount;
}

ULONG TbPerfMonitor::GetImageCount() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mImageCount;
}

ULONG TbPerfMonitor::GetBadImageCount() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mBadImageCount;
}

double TbPerfMonitor::GetFrameRate() const {
  const Nanoseconds lNow = Clock::Now();
  std::lock_guard<std::mutex> lGuard(mLock);
  if (mTimeCount < 2) return 0.0;
  // Adding kRateWindow keeps the index from going below zero: with mTimeNext at 0 the newest time
  // is in the last slot.
  const Nanoseconds lLast = mTimes[(mTimeNext + kRateWindow - 1) % kRateWindow];
  const Nanoseconds lFirst = mTimes[(mTimeNext + kRateWindow - mTimeCount) % kRateWindow];
  // The rate drops to 0 once no image has come for over a second; equal times would divide by
  // zero.
  if (lNow - lLast > tbplatform::kSecond || lLast <= lFirst) return 0.0;
  // Three images span two intervals: over 0.1 s that gives 20 per second.
  return static_cast<double>(mTimeCount - 1) * 1e9 / static_cast<double>(lLast - lFirst);
}

double TbPerfMonitor::RunningSeconds(Nanoseconds aNow) const {
  if (!mStarted) return 0.0;
  // After a stop the time stays frozen at mStop.
  const Nanoseconds lEnd = mRunning ? aNow : mStop;
  return lEnd > mStart ? static_cast<double>(lEnd - mStart) / 1e9 : 0.0;
}

double TbPerfMonitor::GetAverageFrameRate() const {
  const Nanoseconds lNow = Clock::Now();
  std::lock_guard<std::mutex> lGuard(mLock);
  const double lSeconds = RunningSeconds(lNow);
  return lSeconds > 0.0 ? static_cast<double>(mAllImages) / lSeconds : 0.0;
}

double TbPerfMonitor::GetRunningTime() const {
  const Nanoseconds lNow = Clock::Now();
  std::lock_guard<std::mutex> lGuard(mLock);
  return RunningSeconds(lNow);
}

bool TbPerfMonitor::IsRunning() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mRunning;
}

void TbPerfMonitor::Reset() {
  const Nanoseconds lNow = Clock::Now();
  std::lock_guard<std::mutex> lGuard(mLock);
  mImageCount = 0;
  mBadImageCount = 0;
  mAllImages = 0;
  mTimeCount = 0;
  mTimeNext = 0;
  // While running, the period starts again with the counts; after a stop the measured time is
  // kept.
  if (mRunning) mStart = lNow;
}

void TbPerfMonitor::ResetImageCount() {
  std::lock_guard<std::mutex> lGuard(mLock);
  mImageCount = 0;
}

void TbPerfMonitor::ResetBadImageCount() {
  std::lock_guard<std::mutex> lGuard(mLock);
  mBadImageCount = 0;
}

void TbPerfMonitor::StartContinuous() {
  // Must come before the guard: Reset locks mLock itself, and a std::mutex cannot be locked twice
  // by one thread.
  Reset();
  std::lock_guard<std::mutex> lGuard(mLock);
  mRunning = true;
  mStarted = true;
  mStart = Clock::Now();
}

void TbPerfMonitor::StopContinuous() {
  const Nanoseconds lNow = Clock::Now();
  std::lock_guard<std::mutex> lGuard(mLock);
  // A second stop must not move the first one's time.
  if (!mRunning) return;
  mRunning = false;
  mStop = lNow;
}
