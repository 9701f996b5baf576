// The receive time-outs proposed for a device entry from the image size, the link, the packet
// size and the longest time that one image request may take.
#pragma once

#include "Win32Types.h"

struct TbTimeoutInputs {
  ULONG mImageSize = 0;     // bytes
  int mLinkType = -1;       // 0 Gigabit Ethernet, 1 Fast Ethernet, other: no selection
  ULONG mPacketSize = 0;    // bytes
  ULONG mMaximumTime = 0;   // ms, the whole request
  bool mLineScan = false;
  ULONG mLines = 1;         // lines per image in line-scan mode
};

struct TbTimeoutResults {
  ULONG mFirstPacket = 0;
  ULONG mPacket = 0;
  ULONG mRequest = 0;
};

// The shortest packet time-out proposed, ms.
inline constexpr ULONG kMinimumPacketTimeout = 20;

// An image that takes longer on the link than the whole request gives a first-packet time-out
// of 0; without packets (no image or packet size) or without bytes per line the packet
// time-out is the whole request time.
TbTimeoutResults TbCalculateTimeouts(const TbTimeoutInputs& aInputs);
