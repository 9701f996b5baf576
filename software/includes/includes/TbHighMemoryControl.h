// How user mode reaches the high-memory driver's numbered buffers: the driver's control
// device "\\.\NLoopHighMem" maps a buffer (allocated on first use) into the caller's memory
// and releases it again. The high-memory driver is outside the system; this door is ours, and
// the buffers are the same ones the grabber driver fills through IOCTL_READ_TO_HIGH_MEM.
#pragma once

#include <cstddef>

#include "TbDriverControl.h"
#include "Win32Types.h"

inline constexpr const char* TB_HIGH_MEMORY_USER_NAME = "\\\\.\\NLoopHighMem";
inline constexpr const char* TB_HIGH_MEMORY_LINK_NAME = "\\DosDevices\\NLoopHighMem";

// Input HighMemoryBufferInput, output HighMemoryMapOutput: buffer mIndex of at least mSize
// bytes, allocated when the driver has none of that index or a smaller one.
inline constexpr ULONG IOCTL_HIGH_MEMORY_MAP = TbControlCode(0x900);
// Input HighMemoryBufferInput (mSize unused): the driver forgets the buffer.
inline constexpr ULONG IOCTL_HIGH_MEMORY_RELEASE = TbControlCode(0x901);

struct HighMemoryBufferInput {
  ULONG mIndex;
  ULONG mSize;
};
static_assert(sizeof(HighMemoryBufferInput) == 8);
static_assert(offsetof(HighMemoryBufferInput, mSize) == 4);

struct HighMemoryMapOutput {
  ULONGLONG mAddress;  // where the caller reaches the buffer
};
static_assert(sizeof(HighMemoryMapOutput) == 8);
