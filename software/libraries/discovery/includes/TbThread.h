// TbThread: the base of every worker thread of the system. A derived class overrides
// Function, which loops until IsStopping; the owner calls StopThread, wakes the body, waits
// on the thread (it is a TbSynchro on the thread's handle) and only then destroys it.
#pragma once

#include "TbSynchro.h"

struct TbThreadData;

class TbThread : public TbSynchro {
 public:
  // Not in the order of the system's priorities: 2 is idle, below 0. Values outside 0 to 6
  // are handed to the system unchanged.
  enum Priority : ULONG {
    PRIORITY_LOWEST = 0,
    PRIORITY_BELOW_NORMAL = 1,
    PRIORITY_IDLE = 2,
    PRIORITY_NORMAL = 3,
    PRIORITY_ABOVE_NORMAL = 4,
    PRIORITY_HIGHEST = 5,
    PRIORITY_TIME_CRITICAL = 6,
  };

  explicit TbThread(const Priority& aPriority);
  // Waits without limit for a started thread to end.
  ~TbThread() override;

  // 0 when the body still runs 10 ms after the start. A body that has already ended by then
  // gives 29 "Cannot start system thread", even when it ended normally; callers rely on this.
  // The 10 ms pass on the clock seam: on the manual virtual clock the start returns only once
  // the body ends or the test advances time.
  virtual ULONG StartThread();
  // Only asks the body to stop: 0 while the thread runs, 29 when it does not.
  virtual ULONG StopThread();
  virtual ULONG SuspendThread();
  virtual ULONG ResumeThread();
  virtual bool IsRunning() const;
  virtual bool IsStopping() const;
  // Stored only when the system accepts it (or no thread runs); the start does not apply it.
  virtual ULONG SetPriority(const Priority& aPriority);
  virtual Priority GetPriority() const;
  virtual ULONG GetThreadID() const;
  // The body's exit code itself; 28 with a record when there is none to give.
  virtual ULONG GetExitCode() const;
  // The body; its result is the thread's exit code.
  virtual ULONG Function() = 0;

  // The system sleep, through the clock seam.
  static void Sleep(ULONG aMilliseconds);
  static ULONG GetCurrentThreadID();

 private:
  static DWORD Entry(void* aThread);

  TbThreadData* mData;
};
