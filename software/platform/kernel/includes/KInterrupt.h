// The kit's interrupt object: connects a service routine to a device's interrupt line and
// runs routines under the interrupt's lock (Synchronize), so that they never overlap the
// service routine. Derived classes (the network adapter layer) inherit Synchronize.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "KNtStatus.h"
#include "KPciFunction.h"

class KInterrupt {
 public:
  using ServiceRoutine = std::function<bool()>;

  KInterrupt() = default;
  virtual ~KInterrupt();
  KInterrupt(const KInterrupt&) = delete;
  KInterrupt& operator=(const KInterrupt&) = delete;

  // The routine returns true when the interrupt was its device's. Connecting twice fails.
  NTSTATUS Connect(KPciFunction& aFunction, ServiceRoutine aRoutine);
  // After it returns no service routine runs or will run.
  void Disconnect();
  bool IsConnected() const;

  // Runs aRoutine under the interrupt lock when connected, directly otherwise.
  bool Synchronize(const std::function<bool()>& aRoutine);

  // How often the line fired, and how often the routine claimed it.
  ULONG AssertCount() const;
  ULONG ClaimedCount() const;

 private:
  struct Line {
    // Recursive: a register write inside a synchronised routine may make the device assert
    // its line at once, on the same thread, as a real interrupt would preempt the writer.
    std::recursive_mutex mLock;
    ServiceRoutine mRoutine;
    std::atomic<ULONG> mAsserts{0};
    std::atomic<ULONG> mClaimed{0};
  };

  std::shared_ptr<Line> mLine;
  KPciFunction* mFunction = nullptr;
};
