// What every sender of the drivers asks for a transmit buffer: lock one, write the frame into
// it, release it with the frame's length. No wait is allowed between the two calls.
#pragma once

#include "Win32Types.h"

class PacketEngine {
 public:
  // NULL when no buffer can be had (no link, ring busy).
  virtual void* LockTxBuffer(bool aUnused) = 0;
  // Sends the buffer handed out by the last LockTxBuffer. TB_STATUS_SUCCESS when the frame
  // was queued for the wire; an error status (which the caller returns) when it was dropped.
  // A length of 0 gives the buffer back without sending anything.
  virtual ULONG ReleaseTxBuffer(void* aBuffer, ULONG aLength, bool aUnused) = 0;
  // Bytes a locked buffer holds, the bound for the frame builders.
  virtual ULONG GetTxBufferSize() const = 0;
  virtual ~PacketEngine() = default;
};
