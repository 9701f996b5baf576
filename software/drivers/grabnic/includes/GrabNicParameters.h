// The registry parameters of one adapter, read group by group from
// \Registry\Machine\System\CurrentControlSet\Services\GrabNic\Parameters\<MAC>, with the
// adapter's MAC address as "00-0A-1B-2C-3D-4E". Each group opens (and creates) the key itself;
// a group with a value out of range or unparsable is named in the list of groups to report.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ARPManager.h"
#include "ContextList.h"
#include "GrabNicRing.h"
#include "NameServer.h"
#include "UDPManager.h"

struct GeneralParameters {
  ULONG mAnswerReplyDelayUs = 32;   // 1 to 128
  ULONG mDetectQueueSize = 16384;   // bytes, 4096 to 60000
  bool mDeviceSharing = true;
  bool mDhcpClientEnabled = false;
  bool mDHCPEnabled = false;
  ULONG mForceSpeed = 0;            // 0 to 3
  bool mHighMemoryEnabled = false;
  ULONG mIntelFifoMode = 0;         // 0 to 2
  ULONG mPollingDelayMs = 10;       // 1 to 30000
  bool mIntOnSmallPackets = true;
  ULONG mSmallPacketsSize = 512;    // bytes, 1 to 4095
  bool mSseMemcpy = false;
  ULONG mSseBlockSize = 0;          // 0 to 2
  ULONG mSsePrefetch = 0;           // 0 to 7
  bool mMmxMemcpy = false;
};

struct GrabNicParameters {
  ARPParameters mArp;
  ContextListParameters mContexts;
  NameServerParameters mNameServer;
  RingParameters mRing;
  UDPParameters mUdp;
  GeneralParameters mGeneral;
  // The values of the Table sub-key (MAC text, IP text), read only with DHCPEnabled on.
  std::vector<std::pair<std::string, std::string>> mTable;
};

// Group names as the event log gives them.
inline constexpr const char* GROUP_ARP = "ARP manager parameters";
inline constexpr const char* GROUP_CONTEXTS = "context list parameters";
inline constexpr const char* GROUP_NAME_SERVER = "name server parameters";
inline constexpr const char* GROUP_RING = "ring parameters";
inline constexpr const char* GROUP_UDP = "UDP manager parameters";
inline constexpr const char* GROUP_GENERAL = "general parameters";
inline constexpr const char* GROUP_TABLE = "DHCP table";

// "\Registry\Machine\System\CurrentControlSet\Services\GrabNic\Parameters\00-0A-1B-2C-3D-4E".
std::string GrabNicParameterKey(const Ethernet::EthAddress& aAdapter);

// Every group in order: ARP, connections, name server, ring, UDP, general, then the table.
// Values come back as read (clamped, defaulted); aReported gets the groups to report, in that
// order. A first pool address not below the last gives both their defaults.
GrabNicParameters LoadGrabNicParameters(const Ethernet::EthAddress& aAdapter,
                                        std::vector<std::string>& aReported);
