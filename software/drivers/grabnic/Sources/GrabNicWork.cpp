// The work of a started device, all of it inside the controller at dispatch level: the
// interrupt service routine only reads the causes and queues the DPC; receive, transmit and
// poll passes drain the rings, send resend requests, check the receive time-outs and re-arm
// the one-shot poll timer, which enables the adapter's interrupts again.
#include "GrabNicDevice.h"

#include "KernelIrql.h"
#include "Win32Trace.h"

bool GrabNicDevice::ProcessInterrupt() {
  mDeviceStatistics.Increment(STAT_ISR);
  ULONG lCauses = mCard.DisableInterrupt();
  const ULONG kCauses[] = {CAUSE_RXDMT0, CAUSE_RXT0, CAUSE_TXQE, CAUSE_SRPD};
  for (ULONG i = 0; i < 4; ++i) {
    if ((lCauses & kCauses[i]) != 0) mDeviceStatistics.Increment(STAT_ISR_CAUSE + i);
  }
  ULONG lWork = 0;
  if (HasReceiveCause(lCauses)) lWork |= WORK_RECEIVE;
  if ((lCauses & CAUSE_TXQE) != 0) lWork |= WORK_TRANSMIT;
  if (lWork == 0) {
    mDeviceStatistics.Increment(STAT_ISR_NOT_CLAIMED);
    mCard.EnableInterrupt();  // not this adapter's
    return false;
  }
  mDeviceStatistics.Increment(STAT_ISR_CLAIMED);
  CallFromISR(lWork);
  mDeviceStatistics.Increment(STAT_ISR_QUEUED);
  return true;
}

void GrabNicDevice::ControllerCallback(ULONG aCode, IRP* aIrp) {
  mTracer.SetPoint(static_cast<USHORT>(aCode));  // the last work passes, for a dump
  switch (aCode) {
    case WORK_POLL: PollWork(); break;
    case WORK_RECEIVE: ReceiveWork(); break;
    case WORK_START_IRP: StartIrp(aIrp); break;
    case WORK_TRANSMIT: TransmitWork(); break;
    case WORK_RECEIVE_TRANSMIT:
      ReceiveWork();
      TransmitWork();
      break;
    case WORK_ABORT_UNUSED: AbortUnusedConnections(); break;
    case WORK_START_ENGINES: StartEngines(); break;
    default: break;
  }
}

void GrabNicDevice::ReceiveWork() {
  mTracer.SetPoint(TRACE_RECEIVE_WORK);
  ULONG lCauses = mCard.DisableInterrupt();
  TraceStep(TRACE_RECEIVE_WORK, STEP_INTERRUPTS_OFF);
  mRing.GetTxRing().Clean();
  TraceStep(TRACE_RECEIVE_WORK, STEP_TRANSMIT_CLEANED);
  ProcessRxRing();
  TraceStep(TRACE_RECEIVE_WORK, STEP_RECEIVE_RING);
  if ((lCauses & CAUSE_TXQE) != 0) {
    SendPendingResends();
    TraceStep(TRACE_RECEIVE_WORK, STEP_RESENDS);
  }
  EngineWork(SendOperation::REASON_RECEIVE);
  TraceStep(TRACE_RECEIVE_WORK, STEP_ENGINES);
  VerifyRxRequest();
  TraceStep(TRACE_RECEIVE_WORK, STEP_TIMEOUTS);
  RestartTimer();
  TraceStep(TRACE_RECEIVE_WORK, STEP_TIMER);
}

// Disabling the interrupts reads, and so clears, the causes: a cause read by a pass that did
// not do its work would be lost (frames would wait for the next frame, resend requests that
// found no transmit buffer for the next transmit interrupt), so every pass does the work of
// the causes it read.
bool GrabNicDevice::HasReceiveCause(ULONG aCauses) {
  return (aCauses & (CAUSE_RXDMT0 | CAUSE_RXT0 | CAUSE_SRPD)) != 0;
}

void GrabNicDevice::PollWork() {
  mTracer.SetPoint(TRACE_POLL_WORK);
  ++mPollPasses;
  ULONG lCauses = mCard.DisableInterrupt();
  TraceStep(TRACE_POLL_WORK, STEP_INTERRUPTS_OFF);
  mRing.GetTxRing().Clean();
  TraceStep(TRACE_POLL_WORK, STEP_TRANSMIT_CLEANED);
  // An engine waits for packets without a request the receivers know of: its frames are
  // taken by every poll pass, so one whose cause went astray does not wait for the next frame.
  if (IsRxRequestPending() || HasReceiveCause(lCauses) || mEngines.GetContext(0)) ProcessRxRing();
  TraceStep(TRACE_POLL_WORK, STEP_RECEIVE_RING);
  if ((lCauses & CAUSE_TXQE) != 0) {
    SendPendingResends();
    TraceStep(TRACE_POLL_WORK, STEP_RESENDS);
  }
  EngineWork(SendOperation::REASON_POLL);
  TraceStep(TRACE_POLL_WORK, STEP_ENGINES);
  VerifyRxRequest();
  TraceStep(TRACE_POLL_WORK, STEP_TIMEOUTS);
  RestartTimer();
  TraceStep(TRACE_POLL_WORK, STEP_TIMER);
}

void GrabNicDevice::TransmitWork() {
  mTracer.SetPoint(TRACE_TRANSMIT_WORK);
  ULONG lCauses = mCard.DisableInterrupt();
  TraceStep(TRACE_TRANSMIT_WORK, STEP_INTERRUPTS_OFF);
  mRing.GetTxRing().Clean();
  TraceStep(TRACE_TRANSMIT_WORK, STEP_TRANSMIT_CLEANED);
  if (HasReceiveCause(lCauses)) {
    ProcessRxRing();
    TraceStep(TRACE_TRANSMIT_WORK, STEP_RECEIVE_RING);
  }
  SendPendingResends();
  TraceStep(TRACE_TRANSMIT_WORK, STEP_RESENDS);
  EngineWork(SendOperation::REASON_TRANSMIT);
  TraceStep(TRACE_TRANSMIT_WORK, STEP_ENGINES);
  VerifyRxRequest();
  TraceStep(TRACE_TRANSMIT_WORK, STEP_TIMEOUTS);
  RestartTimer();
  TraceStep(TRACE_TRANSMIT_WORK, STEP_TIMER);
}

void GrabNicDevice::SendPendingResends() {
  mTracer.SetPoint(TRACE_SEND_PENDING_RESENDS);
  mDeviceStatistics.Increment(STAT_RESEND_ROUND);
  for (ULONG i = 0;; ++i) {
    ContextPtr lContext = mContexts.GetContext(i);
    if (!lContext) break;
    if (lContext->IsConnected() && lContext->GetChannels().IsRequestPending()) {
      lContext->GetChannels().SendResendRequests();
      TraceStep(TRACE_SEND_PENDING_RESENDS, STEP_CONNECTION);
    }
  }
  mDeviceStatistics.Increment(STAT_RESEND_ROUND + 1);
}

void GrabNicDevice::StartRxRequest() {
  mTracer.SetPoint(TRACE_START_RX_REQUEST);
  mCard.DisableInterrupt();
  TraceStep(TRACE_START_RX_REQUEST, STEP_INTERRUPTS_OFF);
  ProcessRxRing();
  TraceStep(TRACE_START_RX_REQUEST, STEP_RECEIVE_RING);
  VerifyRxRequest();
  TraceStep(TRACE_START_RX_REQUEST, STEP_TIMEOUTS);
  RestartTimer();
  TraceStep(TRACE_START_RX_REQUEST, STEP_TIMER);
}

void GrabNicDevice::ProcessRxRing() {
  mTracer.SetPoint(TRACE_PROCESS_RX_RING);
  // The copy routines may use SIMD registers; user space keeps them per thread, so there is
  // no processor state to save here.
  ULONG lTaken = 0;
  for (;;) {
    ULONG lErrors = mRing.GetRxErrors();
    const UCHAR* lBuffer = mRing.LockRxBuffer();
    if (lBuffer == nullptr) {
      if (mRing.GetRxErrors() != lErrors) continue;  // a bad descriptor was given back: look on
      break;
    }
    bool lCompleted =
        ProcessEthernet(const_cast<UCHAR*>(lBuffer) + GrabNicRing::RX_FRAME_OFFSET, mRing.GetRxLength());
    mRing.ReleaseRxBuffer();
    ++lTaken;
    ++mFramesReceived;
    TraceStep(TRACE_PROCESS_RX_RING, STEP_FRAME);
    if (lCompleted) break;  // the rest waits for the next pass
  }
  if (lTaken == 0) {
    mCard.SendXOn();
    TraceStep(TRACE_PROCESS_RX_RING, STEP_XON);
  }
}

void GrabNicDevice::VerifyRxRequest() {
  mTracer.SetPoint(TRACE_VERIFY_RX_REQUEST);
  for (ULONG i = 0;; ++i) {
    ContextPtr lContext = mContexts.GetContext(i);
    if (!lContext) break;
    if (lContext->IsConnected() && lContext->GetChannels().IsRequestPending()) {
      lContext->GetChannels().VerifyTimeout();
      TraceStep(TRACE_VERIFY_RX_REQUEST, STEP_CONNECTION);
    }
  }
}

bool GrabNicDevice::IsRxRequestPending() {
  for (ULONG i = 0;; ++i) {
    ContextPtr lContext = mContexts.GetContext(i);
    if (!lContext) return false;
    if (lContext->IsConnected() && lContext->IsWaitingPacket()) return true;
  }
}

ULONG GrabNicDevice::GetPollPeriodMs() {
  bool lFast = mContexts.IsFastSerialModeEnabled();
  return !lFast || mParameters.mGeneral.mIntOnSmallPackets ? mParameters.mGeneral.mPollingDelayMs
                                                          : FAST_SERIAL_POLL_MS;
}

void GrabNicDevice::RestartTimer() {
  KeCancelTimer(&mPollTimer);
  if (ReadAcquire(&mStarted) == 0) return;  // stopped: no timer, interrupts stay off
  LARGE_INTEGER lDue;
  lDue.QuadPart = tbkernel::RelativeMs(GetPollPeriodMs());
  KeSetTimer(&mPollTimer, lDue, &mPollDpc);
  mCard.EnableInterrupt();
}

void GrabNicDevice::RequestWork(PKDPC, PVOID aContext, PVOID, PVOID) {
  auto* lDevice = static_cast<GrabNicDevice*>(aContext);
  if (ReadAcquire(&lDevice->mStarted) == 0) return;
  FastStats& lStatistics = lDevice->mDeviceStatistics;
  if (!lDevice->mFirstPoll) {
    lStatistics.Increment(STAT_FIRST_TIMER);
    lDevice->mFirstPoll = true;
    LARGE_INTEGER lDue;
    lDue.QuadPart = tbkernel::RelativeMs(lDevice->mParameters.mGeneral.mPollingDelayMs);
    KeSetTimer(&lDevice->mPollTimer, lDue, &lDevice->mPollDpc);
    lStatistics.Increment(STAT_FIRST_TIMER + 1);
    return;
  }
  lStatistics.Increment(STAT_POLL_QUEUED);
  lDevice->CallFromDPC(WORK_POLL, nullptr);
  lStatistics.Increment(STAT_POLL_QUEUED + 1);
}
