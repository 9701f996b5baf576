// Probing the caller's memory before a driver uses it: a range is the caller's when every byte
// of it lies in a mapping of the process with the access asked for. Record fields that carry
// user addresses are 32 bits wide, so such memory lies below 4 GiB (mapped with MAP_32BIT).
#pragma once

#include "KMemory.h"

namespace tbkernel {

// False for an empty range, one that wraps, or one with a byte outside such mappings.
bool ProbeUserMemory(const void* aAddress, ULONG aLength, bool aWrite);
// The range a 32-bit user address and length stand for, probed; an invalid descriptor when the
// probe fails. As a locked range on the system this stands in for, it stays valid for the
// driver until the descriptor goes: the driver reaches the pages through a second mapping of
// its own, so a caller that unmaps its memory while a request pends loses only that memory.
// The caller's anonymous pages become shared ones for this (their contents stay); memory of
// any other kind is handed out as it is.
KMemory ProbeAndLockUserAddress(ULONG aAddress, ULONG aLength, bool aWrite);

}  // namespace tbkernel
