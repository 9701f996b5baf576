// The imaging host library as the MIL digitizer adapter meets it: only the three functions it
// imports by ordinal, under the names MilOrdinal<n>, with those functions' arguments. The
// host's calling convention (stdcall on 32-bit Windows) means nothing on x86-64.
//
// Ordinal 106 answers the inquiry the test set (SetMessageAnswer; 0 at start: boxes shown).
// Ordinals 133 and 134 put host data into a host buffer made by CreateBuffer: the buffer's own
// size is copied from the data, as the host knows the size of its buffers. Every put is
// recorded, also one into an identifier the host does not know (which copies nothing).
// Thread-safe: the adapter puts frames from its processing thread.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "Win32Types.h"

extern "C" {
// Control aType of the host application; *aValue receives the answer.
void MilOrdinal106(LONG aType, LONG* aValue);
// The whole of aData into buffer aBuffer (one band).
void MilOrdinal133(LONG aBuffer, const void* aData);
// aData into buffer aBuffer as colour data of format aFormat, band aBand (-1: all bands).
void MilOrdinal134(LONG aBuffer, LONG aFormat, LONG aBand, const void* aData);
}

namespace tbmilhost {

struct Put {
  int mOrdinal = 0;  // 133 or 134
  LONG mBuffer = 0;
  LONG mFormat = 0;  // 134 only
  LONG mBand = 0;    // 134 only
  std::size_t mCopied = 0;  // bytes copied (0 for an unknown buffer)
};

// The answer ordinal 106 gives from now on, and the inquiries it was asked (type each).
void SetMessageAnswer(LONG aAnswer);
std::vector<LONG> TakeInquiries();
// A host buffer of aSize bytes (zeroed) under aBuffer, replacing one of that identifier.
void CreateBuffer(LONG aBuffer, std::size_t aSize);
void FreeBuffer(LONG aBuffer);
// The bytes of buffer aBuffer (empty when unknown).
std::vector<UCHAR> BufferData(LONG aBuffer);
// The puts since the last call, in order.
std::vector<Put> TakePuts();
// How many puts went into aBuffer since it was made.
std::size_t PutCount(LONG aBuffer);
// Called with the buffer before each put, outside the host's lock (a test holds a slow
// consumer there); none by default.
void SetPutHandler(std::function<void(LONG aBuffer)> aHandler);
// No buffers, no records, answer 0, no put handler.
void Reset();

}  // namespace tbmilhost
