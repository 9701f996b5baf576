// The basic kernel types the drivers are written in, on the fixed-width aliases of the
// user-mode layer (a kernel ULONG is 32 bits as well).
#pragma once

#include "Win32Types.h"

using VOID = void;
using PVOID = void*;
using BOOLEAN = UCHAR;
using CCHAR = char;
using NTSTATUS = LONG;
using KIRQL = UCHAR;
using PKIRQL = KIRQL*;

inline constexpr KIRQL PASSIVE_LEVEL = 0;
inline constexpr KIRQL APC_LEVEL = 1;
inline constexpr KIRQL DISPATCH_LEVEL = 2;
// Interrupt service routines run above dispatch level; one device level is enough here.
inline constexpr KIRQL DEVICE_LEVEL = 5;
inline constexpr KIRQL HIGH_LEVEL = 31;

inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_TIMEOUT = 0x00000102;
inline constexpr NTSTATUS STATUS_PENDING = 0x00000103;
inline constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = static_cast<NTSTATUS>(0xC000009Au);

// A signed 64-bit count of 100-ns units, readable as two 32-bit halves.
union LARGE_INTEGER {
  struct {
    ULONG LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;
static_assert(sizeof(LARGE_INTEGER) == 8);

union ULARGE_INTEGER {
  struct {
    ULONG LowPart;
    ULONG HighPart;
  } u;
  ULONGLONG QuadPart;
};
static_assert(sizeof(ULARGE_INTEGER) == 8);
