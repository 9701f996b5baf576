/*
 * Runs queued hooks one at a time on its own thread: Queue stores the type before it signals the
 * count, and Function takes it out under the gate but dispatches it after release.
 */
#include "MILDriver.h"

namespace tbmil {

HookThread::HookThread(MILDriver& aOwner) : TbThread(PRIORITY_NORMAL), mOwner(aOwner) {}

HookThread::~HookThread() {
  if (IsRunning()) {
    TbThread::StopThread();
    mStopEvent.Signal();
    WaitUntilSignaled();
  }
}

void HookThread::Queue(LONG aType) {
  {
    TbGateLock lHold(mQueueGate);
    mQueue.push_back(aType);
  }
  mQueueCount.Signal(1);
}

ULONG HookThread::Function() {
  TbSynchro::Vector lWait;
  lWait.AddSynchro(mStopEvent);
  lWait.AddSynchro(mQueueCount);
  // The stop event is listed first, so it wins over hooks still queued; a failed wait ends the
  // loop too.
  while (TbSynchro::WaitUntilSignaled(lWait, false) == TbSynchro::OBJECT_0 + 1) {
    LONG lType = 0;
    {
      TbGateLock lHold(mQueueGate);
      if (mQueue.empty()) continue;
      lType = mQueue.front();
      mQueue.pop_front();
    }
    mOwner.DispatchHook(lType);
  }
  return 0;
}

}  // namespace tbmil
