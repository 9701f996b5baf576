/*
 * The simple buffer keeps the caller's pointer, size and id; its constructor does not copy the
 * memory.
 */
#include "TbBuffer.h"

const ULONG TbBuffer::FLAG_NO_WAIT = 0x1;
const ULONG TbBuffer::FLAG_ERROR_IF_EMPTY = 0x2;

TbBuffer::~TbBuffer() = default;

TbSimpleBuffer::TbSimpleBuffer(void* aMemory, ULONG aSize, ULONG aId)
    : mMemory(static_cast<UCHAR*>(aMemory)), mSize(aSize), mId(aId), mEvent(true, false) {}

TbSimpleBuffer::~TbSimpleBuffer() = default;
