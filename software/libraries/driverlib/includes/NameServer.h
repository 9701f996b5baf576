// The addresses the grabber driver hands out in its BOOTP answers: a pool of host numbers
// inside the PC's own subnet, handed out in increasing order and never handed back, and the
// recorded pairs (the fixed table of the registry and every address given out), newest first.
// The PC's own address and the subnet's network and broadcast addresses are never handed out
// from the pool. The assignment list has its own lock.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "IP.h"
#include "KernelSpinLock.h"

// The name server group of the registry, parsed.
struct NameServerParameters {
  IP::IPAddress mAddress{{192, 168, 2, 1}};
  ULONG mFirst = 16;  // 1 to 253
  ULONG mLast = 31;   // 2 to 254
  IP::IPAddress mNetMask{{255, 255, 255, 0}};
};

class NameServer {
 public:
  static constexpr IP::IPAddress INVALID_ADDRESS{{0, 0, 0, 0}};
  static constexpr ULONG DEFAULT_FIRST = 16;
  static constexpr ULONG DEFAULT_LAST = 31;

  NameServer();
  virtual ~NameServer();
  NameServer(const NameServer&) = delete;
  NameServer& operator=(const NameServer&) = delete;

  // False when a value was out of range or the first index not below the last (both then
  // take their defaults); the next index starts at the first in every case.
  bool LoadParameters(const NameServerParameters& aParameters);
  // One (name, data) pair per table value: MAC address text, IP address text. Adds every pair
  // that parses, outside the subnet too; false when any did not parse.
  bool LoadTable(const std::vector<std::pair<std::string, std::string>>& aValues);

  IP::IPAddress GetFirstAddress() const;
  IP::IPAddress GetAddressFromPhyAddress(const Ethernet::EthAddress& aEth);
  IP::IPAddress AddAddress(const Ethernet::EthAddress& aEth, const IP::IPAddress& aIp,
                           bool aCheckSubnet);
  IP::IPAddress AllocateAddress(const Ethernet::EthAddress& aEth);

  const IP::IPAddress& GetServerAddress() const { return mServer; }
  const IP::IPAddress& GetNetMask() const { return mNetMask; }
  ULONG GetNextIndex() const { return mNextIndex; }

 private:
  struct Assignment {
    Assignment* mNext;
    IP::IPAddress mIp;
    Ethernet::EthAddress mEth;
  };

  IP::IPAddress GetAddressFromIndex(ULONG aIndex) const;
  bool IsAddressReservedLocked(const IP::IPAddress& aIp) const;
  // The PC's own address, or the subnet's network or broadcast address.
  bool IsSpecialAddress(const IP::IPAddress& aIp) const;
  IP::IPAddress AddAddressLocked(const Ethernet::EthAddress& aEth, const IP::IPAddress& aIp,
                                 bool aCheckSubnet);
  void RemoveAddressLocked(const IP::IPAddress& aIp);
  void RemoveAddressLocked(const Ethernet::EthAddress& aEth);
  void Free();

  IP::IPAddress mNetMask{{255, 255, 255, 0}};
  IP::IPAddress mServer{{192, 168, 2, 1}};
  ULONG mFirstIndex = DEFAULT_FIRST;
  ULONG mLastIndex = DEFAULT_LAST;
  ULONG mNextIndex = DEFAULT_FIRST;
  Assignment* mAssignments = nullptr;
  KSPIN_LOCK mLock;
};
