/*
 * Exposes the frame rates, running time and image counters of a TbPerfMonitor to COM clients.
 * FinalConstruct attaches no monitor, so each access first goes through Monitor(), which records
 * error 28 when none is held. After that test the methods forward to the monitor and return S_OK,
 * except that the two counter puts also check their value.
 */
#include "PerfMonitor.h"

#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

HRESULT PerfMonitor::FinalConstruct() {
  OutputDebugString("PerfMonitor::FinalConstruct()\n");
  BindKeeper(Self());
  return ObjectRoot::FinalConstruct();
}

void PerfMonitor::FinalRelease() {
  ReleaseObject();
  ObjectRoot::FinalRelease();
  OutputDebugString("PerfMonitor::FinalRelease()\n");
}

HRESULT PerfMonitor::SetError(ULONG aCode, const char* aText) {
  return ReportError(aCode, aText, "TbComComp.TbPerfMonitor.1");
}

HRESULT PerfMonitor::SetError(ULONG aCode) { return aCode == 0 ? S_OK : SetError(aCode, TrabonStatusMessage(aCode)); }

// Only the pointer is returned, so on NULL the caller must itself return the HRESULT of 28 to
// match the error recorded here.
TbPerfMonitor* PerfMonitor::Monitor() {
  TbPerfMonitor* lMonitor = GetObject();
  if (lMonitor == nullptr) SetError(28, "Object is not initialized");
  return lMonitor;
}

HRESULT PerfMonitor::get_AverageFrameRate(DOUBLE* aValue) {
  // The out pointer is tested before the monitor: a NULL pointer gives E_POINTER with no error
  // recorded, even when no monitor is held.
  if (aValue == nullptr) return E_POINTER;
  TbPerfMonitor* lMonitor = Monitor();
  if (lMonitor == nullptr) return TbHResultOfCode(28);
  *aValue = lMonitor->GetAverageFrameRate();
  return S_OK;
}

HRESULT PerfMonitor::get_FrameRate(DOUBLE* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbPerfMonitor* lMonitor = Monitor();
  if (lMonitor == nullptr) return TbHResultOfCode(28);
  *aValue = lMonitor->GetFrameRate();
  return S_OK;
}

HRESULT PerfMonitor::get_RunningTime(DOUBLE* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbPerfMonitor* lMonitor = Monitor();
  if (lMonitor == nullptr) return TbHResultOfCode(28);
  *aValue = lMonitor->GetRunningTime();
  return S_OK;
}

HRESULT PerfMonitor::get_ImageCount(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbPerfMonitor* lMonitor = Monitor();
  if (lMonitor == nullptr) return TbHResultOfCode(28);
  *aValue = static_cast<LONG>(lMonitor->GetImageCount());
  return S_OK;
}

// Writing the counter can only reset it: 0 calls ResetImageCount, while 5, for example, fails with
// 18 and leaves the count alone. The monitor is tested first, so without one even a bad value
// gives 28.
HRESULT PerfMonitor::put_ImageCount(LONG aValue) {
  TbPerfMonitor* lMonitor = Monitor();
  if (lMonitor == nullptr) return TbHResultOfCode(28);
  if (aValue != 0) return SetError(18, "Invalid image count");
  lMonitor->ResetImageCount();
  return S_OK;
}

HRESULT PerfMonitor::get_BadImageCount(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbPerfMonitor* lMonitor = Monitor();
  if (lMonitor == nullptr) return TbHResultOfCode(28);
  *aValue = static_cast<LONG>(lMonitor->GetBadImageCount());
  return S_OK;
}

// Follows the same rule as put_ImageCount, but resets only the bad images; the two counters are
// reset by separate calls.
HRESULT PerfMonitor::put_BadImageCount(LONG aValue) {
  TbPerfMonitor* lMonitor = Monitor();
  if (lMonitor == nullptr) return TbHResultOfCode(28);
  if (aValue != 0) return SetError(18, "Invalid bad image count");
  lMonitor->ResetBadImageCount();
  return S_OK;
}

// Goes to the monitor's own Reset rather than through the two counter puts.
HRESULT PerfMonitor::Reset() {
  TbPerfMonitor* lMonitor = Monitor();
  if (lMonitor == nullptr) return TbHResultOfCode(28);
  lMonitor->Reset();
  return S_OK;
}

HRESULT PerfMonitor::StartContinuous() {
  TbPerfMonitor* lMonitor = Monitor();
  if (lMonitor == nullptr) return TbHResultOfCode(28);
  lMonitor->StartContinuous();
  return S_OK;
}

HRESULT PerfMonitor::StopContinuous() {
  TbPerfMonitor* lMonitor = Monitor();
  if (lMonitor == nullptr) return TbHResultOfCode(28);
  lMonitor->StopContinuous();
  return S_OK;
}

// Running and AddImage test for a monitor too: without one they would call through NULL.
HRESULT PerfMonitor::get_Running(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbPerfMonitor* lMonitor = Monitor();
  if (lMonitor == nullptr) return TbHResultOfCode(28);
  *aValue = lMonitor->IsRunning() ? 1 : 0;
  return S_OK;
}

// Any non-zero aOK counts as a good image, so both 1 and the COM truth value -1 are passed on as
// true.
HRESULT PerfMonitor::AddImage(LONG aOK) {
  TbPerfMonitor* lMonitor = Monitor();
  if (lMonitor == nullptr) return TbHResultOfCode(28);
  lMonitor->AddImage(aOK != 0);
  return S_OK;
}
