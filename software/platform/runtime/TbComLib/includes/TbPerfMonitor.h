// Frame statistics of one image stream: good and bad image counts, the current and the
// average frame rate, and the running time.
//
// Choices of this implementation:
// - The image count counts good images; bad images are counted apart. Rates count both.
// - The current frame rate spans the last 16 images and falls to 0 when no image came for a
//   second. The average frame rate is all images over the running time.
// - The running time runs from StartContinuous (or the last Reset while running) to now, or to
//   StopContinuous; it is 0 before the first start.
// - Time comes from the clock seam. Every operation takes the monitor's lock, so an owner may
//   count images while other threads read.
#pragma once

#include <array>
#include <mutex>

#include "TbObject.h"
#include "Win32Clock.h"
#include "Win32Types.h"

class TbPerfMonitor : public TbObject {
 public:
  TbPerfMonitor();
  virtual ~TbPerfMonitor();
  TbPerfMonitor(const TbPerfMonitor&) = delete;
  TbPerfMonitor& operator=(const TbPerfMonitor&) = delete;

  virtual void AddImage(bool aGood);
  virtual ULONG GetImageCount() const;
  virtual ULONG GetBadImageCount() const;
  virtual double GetFrameRate() const;
  virtual double GetAverageFrameRate() const;
  // Seconds.
  virtual double GetRunningTime() const;
  virtual bool IsRunning() const;

  // Counts and rates start again; a running measurement restarts its time.
  virtual void Reset();
  virtual void ResetImageCount();
  virtual void ResetBadImageCount();
  virtual void StartContinuous();
  virtual void StopContinuous();

 private:
  static constexpr size_t kRateWindow = 16;

  double RunningSeconds(tbplatform::Nanoseconds aNow) const;

  mutable std::mutex mLock;
  bool mRunning = false;
  bool mStarted = false;
  tbplatform::Nanoseconds mStart = 0;
  tbplatform::Nanoseconds mStop = 0;
  ULONG mImageCount = 0;
  ULONG mBadImageCount = 0;
  ULONGLONG mAllImages = 0;  // since the last Reset, for the average
  std::array<tbplatform::Nanoseconds, kRateWindow> mTimes{};
  size_t mTimeCount = 0;  // valid entries of mTimes, at most kRateWindow
  size_t mTimeNext = 0;   // ring position of the next entry
};
