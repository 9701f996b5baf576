// The diagnosis of data channel 0: the device sends continuously, the grab thread keeps four
// grabs outstanding in a ring of flat buffers and hands every completed one to the processing
// thread, which counts it by its completion code and status block.
//
// Buffers move free -> pending (grab thread) -> done -> free (processing thread). Every
// buffer is owned by the thread object from construction to destruction, whichever list holds
// it.
#pragma once

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "TbBuffer.h"
#include "TbDiagnosticStatistics.h"
#include "TbEvent.h"
#include "TbGate.h"
#include "TbSemaphore.h"
#include "TbThread.h"

class TbGrabber;

class DiagnosticThread : public TbThread {
 public:
  static constexpr LONG GRAB_SLOTS = 4;

  class ProcessingThread : public TbThread {
   public:
    explicit ProcessingThread(DiagnosticThread& aOwner);
    ~ProcessingThread() override;
    ULONG Function() override;

   private:
    DiagnosticThread& mOwner;
  };

  // aBufferCount + GRAB_SLOTS buffers of aImageSize bytes.
  DiagnosticThread(TbGrabber& aGrabber, ULONG aImageSize, ULONG aBufferCount);
  ~DiagnosticThread() override;
  DiagnosticThread(const DiagnosticThread&) = delete;
  DiagnosticThread& operator=(const DiagnosticThread&) = delete;

  // Clears the statistics and starts both threads.
  ULONG StartThread() override;
  // Returns once both threads have ended.
  ULONG StopThread() override;
  ULONG Function() override;

  ULONG StartGrab(ULONG aFlags);
  void QueueForProcessing(TbSimpleBuffer* aBuffer);
  bool WaitForProcessing(TbSimpleBuffer** aBuffer, ULONG aTimeout);
  void ReleaseBuffer(TbSimpleBuffer* aBuffer);

  ULONG GetBufferCount() const { return static_cast<ULONG>(mBuffers.size()); }
  ULONG GetBufferSize() const { return mImageSize; }
  // Buffers on the free list (all of them once a run has ended).
  ULONG GetFreeCount();
  // Waits up to aMilliseconds until this run has evaluated aCount images.
  bool WaitForEvaluated(ULONG aCount, ULONG aMilliseconds);

  // Guards mStatistics, which the user interface reads for display, report and lists.
  TbGate mStatisticsLock;
  DiagnosticStatistics mStatistics;
  // The run's first image alone, counted as mStatistics counts it (for inspection; guarded
  // by mStatisticsLock as well): whether a run's start loses packets is told by this image,
  // whatever a busy machine did to the images after it.
  DiagnosticStatistics mFirstImage;

 private:
  void Evaluate(TbSimpleBuffer& aBuffer, DiagnosticIdTracker& aTracker);

  TbGrabber& mGrabber;
  ULONG mImageSize;
  TbEvent mStopEvent{true, false};
  TbSemaphore mGrabSlots{GRAB_SLOTS, GRAB_SLOTS};
  TbGate mFreeLock;
  std::list<TbSimpleBuffer*> mFreeBuffers;
  std::list<TbSimpleBuffer*> mPendingBuffers;  // grab thread only
  std::list<TbSimpleBuffer*> mDoneBuffers;
  TbGate mDoneLock;
  // Every buffer can be done at once, so the count reaches the ring's size.
  std::unique_ptr<TbSemaphore> mDoneCount;
  std::unique_ptr<ProcessingThread> mProcessingThread;
  bool mDivideIDs = false;
  ULONG mIDDivisor = 0;

  struct Block {
    std::vector<UCHAR> mMemory;
    std::unique_ptr<TbSimpleBuffer> mBuffer;
  };
  std::vector<Block> mBuffers;

  std::mutex mEvaluatedLock;
  std::condition_variable mEvaluatedChanged;
  ULONG mEvaluated = 0;
};
