// The thread the engine runs on.
//
// The engine is a thread object: its body receives and answers packets. This is the small part
// of the thread class the engine relies on (start, stop request, the two flags, priority and a
// timed wait for the end), kept behind one name so the engine can sit on the tree's thread
// class once that lands.
#pragma once

#include "TbErrorInterface.h"
#include "Win32Types.h"

struct TbEngineThreadData;

class TbEngineThreadBase : public TbErrorInterface {
 public:
  using Priority = ULONG;
  static constexpr Priority PRIORITY_NORMAL = 3;
  static constexpr Priority PRIORITY_TIME_CRITICAL = 6;

  explicit TbEngineThreadBase(const Priority& aPriority);
  // Waits without limit for a running body to end.
  ~TbEngineThreadBase() override;

  TbEngineThreadBase(const TbEngineThreadBase&) = delete;
  TbEngineThreadBase& operator=(const TbEngineThreadBase&) = delete;

  // 0 when the body still runs 10 ms after the start; 29 "Cannot start system thread" otherwise.
  virtual ULONG StartThread();
  // Sets the stopping flag and returns 0 while the body runs; 29 when no body runs. Never waits.
  virtual ULONG StopThread();
  virtual bool IsRunning() const;
  virtual bool IsStopping() const;
  virtual ULONG SetPriority(const Priority& aPriority);
  virtual Priority GetPriority() const;
  // 0 when the body has ended (or never ran), 30 "Wait returned because of a time-out".
  virtual ULONG WaitUntilSignaled(ULONG aMilliseconds);

 protected:
  // The body; it loops until IsStopping.
  virtual ULONG Function() = 0;

 private:
  static void Entry(TbEngineThreadBase* aThread);
  TbEngineThreadData* mThreadData;
};
