// The driver's ARP table: the IP addresses it needed, asked for with ARP requests when an
// entry is missing or stale, learnt from every ARP packet the device receives from a host in
// the table (requests and answers alike: the standard merge rule, which gratuitous ARP relies
// on). Entries are valid for 30 s after they were learnt and are never removed.
#pragma once

#include "ARP.h"
#include "KWaitObjects.h"
#include "KernelSpinLock.h"
#include "LinkedList.h"
#include "PacketEngine.h"
#include "Timeout.h"

// The ARP manager group of the registry.
struct ARPParameters {
  ULONG mRetryDelayMs = 1000;  // 0 to 30000
  ULONG mRetryMax = 8;         // 2 to 16
  // Brings the values into their ranges; false when one was out of range.
  bool Clamp();
};

class ARPEntry : public LinkedListItem {
 public:
  static constexpr ULONG VALIDITY_MS = 30000;

  struct GetParameters {
    PacketEngine* mEngine = nullptr;
    ULONG mRetryMax = 8;
    LONGLONG mRetryDelay = -10000000;  // relative kernel time
    Ethernet::EthAddress mOwnEth{};
    IP::IPAddress mOwnIp{};
  };

  explicit ARPEntry(const IP::IPAddress& aAddress);

  // Not yet learnt, or learnt longer ago than the validity: false, and the event is cleared
  // so that the next answer sets it again.
  bool IsValid();
  ULONG GetEthAddress(const GetParameters& aParameters, Ethernet::EthAddress& aAddress);
  void SetEthAddress(const Ethernet::EthAddress& aAddress);

  const IP::IPAddress& GetIpAddress() const { return mIp; }
  ULONG GetRequestsSent() const { return mRequestsSent; }

 private:
  Ethernet::EthAddress ReadEthAddress();

  IP::IPAddress mIp;
  Ethernet::EthAddress mEth{};
  KEvent mEvent{NotificationEvent, false};
  Timeout mValidity;
  KSPIN_LOCK mLock;  // the address and the validity, written by the receive pass
  ULONG mRequestsSent = 0;
};

class ARPManager {
 public:
  explicit ARPManager(PacketEngine* aEngine);
  virtual ~ARPManager() = default;

  bool LoadParameters(const ARPParameters& aParameters);
  // The sender of the requests; the device keeps it current.
  void SetOwnAddresses(const Ethernet::EthAddress& aEth, const IP::IPAddress& aIp);

  // Waits: passive level only. TB_STATUS_SUCCESS for a valid entry, STATUS_SUCCESS when an
  // answer came while waiting, TB_STATUS_TIMEOUT when none came, TB_STATUS_NOT_ENOUGH_MEMORY.
  ULONG GetEthAddress(const IP::IPAddress& aAddress, Ethernet::EthAddress& aEth);
  // The same as one driver status: TB_STATUS_SUCCESS whenever the address is known, for callers
  // that test for it (an answer that came while waiting would otherwise pass as a status of 0).
  ULONG ResolveEthAddress(const IP::IPAddress& aAddress, Ethernet::EthAddress& aEth);
  // True when the packet's sender IP is in the table (its entry is refreshed).
  bool ProcessPacket(const ARP& aPacket);

  ARPEntry* Find(const IP::IPAddress& aAddress);
  const ARPEntry::GetParameters& GetParametersInUse() const { return mParameters; }

 private:
  LinkedListHead mEntries;
  ARPEntry::GetParameters mParameters;
};
