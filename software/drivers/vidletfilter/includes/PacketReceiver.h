// What the adapter hands every frame to: the look-ahead question, the whole received frame,
// and each frame the system's stack sends. True from the receive calls means the frame is
// taken and never reaches the stack.
#pragma once

#include "Win32Types.h"

namespace vidletfilter {

class PacketReceiver {
 public:
  virtual bool ParsePacket(const UCHAR* aFrame, ULONG aLength) { (void)aFrame, (void)aLength; return true; }
  virtual bool ReceivePacket(UCHAR* aFrame, ULONG aLength) = 0;
  virtual bool SendPacket(const UCHAR* aFrame, ULONG aLength) { (void)aFrame, (void)aLength; return false; }
  virtual ~PacketReceiver() = default;
};

}  // namespace vidletfilter
