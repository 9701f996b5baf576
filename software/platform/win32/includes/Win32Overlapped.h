// Overlapped requests: the record a caller hands to an asynchronous file or device request,
// and the completion side that the I/O stand-ins of this tree use to finish it.
//
// While a request is pending, Internal holds OVERLAPPED_PENDING (the value of the kernel's
// STATUS_PENDING, named apart so that both headers can meet); on completion it holds 0 for
// success or OVERLAPPED_ERROR_FLAG | the error, and InternalHigh the bytes transferred. (The
// system keeps a kernel status there; this layer keeps the 32-bit error GetLastError gives,
// a driver's own 0xE801xxxx statuses included, above which the flag sits.)
#pragma once

#include "Win32Handle.h"

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

inline constexpr ULONG_PTR OVERLAPPED_PENDING = 0x00000103;
inline constexpr ULONG_PTR OVERLAPPED_ERROR_FLAG = ULONG_PTR{1} << 32;
static_assert(sizeof(ULONG_PTR) == 8, "the error flag sits above a 32-bit error");

inline bool HasOverlappedIoCompleted(const OVERLAPPED* aOverlapped) {
  return __atomic_load_n(&aOverlapped->Internal, __ATOMIC_ACQUIRE) != OVERLAPPED_PENDING;
}

// The result of the request on aFile that used aOverlapped. A pending request with aWait
// FALSE fails with ERROR_IO_INCOMPLETE; with aWait TRUE it waits without limit on the
// record's event, or on aFile itself when the record has none.
BOOL GetOverlappedResult(HANDLE aFile, LPOVERLAPPED aOverlapped, LPDWORD aBytesTransferred,
                         BOOL aWait);

namespace tbplatform {

// A request on aFile (an IoObject handle, or null) has been taken and will complete later:
// the record becomes pending, and its event and aFile become not signalled.
void StartOverlapped(HANDLE aFile, LPOVERLAPPED aOverlapped);
// Completes it, from any thread: the result into the record, then the event and aFile
// are signalled. aError is a Win32 error, ERROR_SUCCESS for success.
void CompleteOverlapped(HANDLE aFile, LPOVERLAPPED aOverlapped, DWORD aError, DWORD aBytes);

}  // namespace tbplatform
