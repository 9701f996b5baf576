// The adapter's multicast receive filter as a connection sees it: a group number in, the
// receive-address slot that holds it out.
#pragma once

#include "Win32Types.h"

class MulticastFilter {
 public:
  static constexpr ULONG NO_SLOT = 0xFFFFFFFFu;

  // aGroup = x + 256 × y of the group 224.64.x.y; NO_SLOT when every slot is taken.
  virtual ULONG AddMulticastGroup(USHORT aGroup) = 0;
  virtual void RemoveMulticastGroup(ULONG aSlot) = 0;
  virtual ~MulticastFilter() = default;
};
