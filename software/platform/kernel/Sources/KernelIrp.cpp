/*
 * Finishes a request packet: it checks the rules for completion, copies buffered output to the
 * caller and runs the completion callback, which takes over the packet.
 */
#include <algorithm>
#include <cstring>

#include "KernelIo.h"
#include "KernelIrql.h"

void IoCompleteRequest(IRP* aIrp, CCHAR /*aPriorityBoost*/) {
  tbkernel::AssertIrqlAtMost(DISPATCH_LEVEL, "IoCompleteRequest above DISPATCH_LEVEL");
  tbkernel::Assert(!aIrp->mCompleted, "IoCompleteRequest on a completed request");
  tbkernel::Assert(aIrp->IoStatus.Status != STATUS_PENDING, "IoCompleteRequest with STATUS_PENDING");
  aIrp->mCompleted = true;
  if (aIrp->mCopyOut && aIrp->mUserOutput != nullptr) {
    // Never more than the caller's output, whatever the driver claims.
    std::size_t lCount = std::min<std::size_t>(aIrp->IoStatus.Information, aIrp->mUserOutputLength);
    // If the driver claims 100 bytes, the caller has room for 64 and the buffer holds 80, then 64
    // are copied and reported.
    lCount = std::min(lCount, aIrp->mSystemBuffer.size());
    if (lCount > 0) std::memcpy(aIrp->mUserOutput, aIrp->mSystemBuffer.data(), lCount);
    aIrp->IoStatus.Information = lCount;
  }
  aIrp->mLocked.clear();
  // Moved out first because the callback may delete the packet, which would otherwise destroy the
  // function while it runs.
  std::function<void(IRP*)> lOnComplete = std::move(aIrp->mOnComplete);
  if (lOnComplete) lOnComplete(aIrp);  // takes the packet
}
