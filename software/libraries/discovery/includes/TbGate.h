// TbGate: the re-entrant lock that guards shared containers and device links; TbGateLock:
// the scoped holder every caller takes it through.
#pragma once

#include "Win32Types.h"

struct TbGateData;

class TbGate {
 public:
  TbGate();
  ~TbGate();
  TbGate(const TbGate&) = delete;
  TbGate& operator=(const TbGate&) = delete;

  // Blocks until the gate is free or already held by the calling thread.
  void Enter();
  // Gives back one entry; the gate is free once the holder has left as often as it entered.
  void Leave();

 private:
  TbGateData* mData;
};

class TbGateLock {
 public:
  explicit TbGateLock(TbGate* aGate) : mGate(aGate) {
    if (mGate != nullptr) mGate->Enter();
  }
  explicit TbGateLock(TbGate& aGate) : TbGateLock(&aGate) {}
  ~TbGateLock() { Release(false); }
  TbGateLock(const TbGateLock&) = delete;
  TbGateLock& operator=(const TbGateLock&) = delete;

  // Leaves the gate unless aDetach is true (the caller keeps the entry and will leave the
  // gate itself), then forgets it.
  void Release(bool aDetach = false) {
    if (mGate != nullptr && !aDetach) mGate->Leave();
    mGate = nullptr;
  }

 private:
  TbGate* mGate;
};
