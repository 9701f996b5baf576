// Memory that the drivers' request records can name: their user addresses are 32 bits wide,
// so the grabber driver receives straight into memory only below 4 GiB. When none is left
// there the memory comes from anywhere, and a driver channel receives through a block of its
// own and copies.
#pragma once

#include <cstddef>

// Page-aligned and zero-filled; null without memory.
void* TbAllocateLowMemory(size_t aSize);
// aSize as allocated.
void TbFreeLowMemory(void* aMemory, size_t aSize);
