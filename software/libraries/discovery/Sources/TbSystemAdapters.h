// The host's network adapters as the system lists them: every interface with a six-byte
// hardware address except loopback, in interface-index order so that an index names the same
// adapter from one call to the next. Adapters that are down or have no IPv4 address are
// listed too; they carry no UDP traffic of ours.
#pragma once

#include <string>
#include <vector>

#include "Win32Types.h"

struct TbSystemAdapter {
  std::string mName;
  unsigned mIndex = 0;
  UCHAR mMAC[6] = {};
  bool mUp = false;
  bool mHasAddress = false;
  UCHAR mAddress[4] = {};  // first IPv4 address, network order
};

// False when the system refuses its list.
bool TbListSystemAdapters(std::vector<TbSystemAdapter>& aAdapters);
