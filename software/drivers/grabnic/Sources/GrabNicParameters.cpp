/*
 * Reads one adapter's settings from the registry into a GrabNicParameters. Each group has a table
 * of rows, and ReadGroup reads the group's values under the adapter's key. LoadGrabNicParameters
 * then fetches them by row number, so a table and its indexes must change together. A group that
 * does not read properly is named in aReported, and loading goes on.
 */
#include "GrabNicParameters.h"

#include <cstdio>

#include "KRegistryKey.h"
#include "ParameterList.h"

namespace {

using Kind = ParameterEntry::Kind;

// The numbers in a row are the default, the maximum and the minimum, in that order: the retry
// count is 8 by default and may lie between 2 and 16.
const ParameterEntry kArpTable[] = {
    {"ARPRetryDelay", "ms", 1000, 30000, 0, Kind::NUMBER},
    {"ARPRetryMax", "", 8, 16, 2, Kind::NUMBER},
};

// The row order matters even for MultiDevice: it occupies index 4, and RequestTimeout is fetched
// as index 5. Removing the row would shift that index.
const ParameterEntry kContextTable[] = {
    {"AnswerFifoSize", "byte", 8192, 60000, 4096, Kind::NUMBER},
    {"AnswerTimeout", "ms", 1000, 30000, 1, Kind::NUMBER},
    {"FirstPacketTimeout", "ms", 0, 600000000, 0, Kind::NUMBER},
    {"MaxConnection", "", 64, 512, 1, Kind::NUMBER},
    {"MultiDevice", "", 1, 1, 0, Kind::NUMBER},  // part of the group; nothing uses it
    {"RequestTimeout", "ms", 60000, 600000000, 1, Kind::NUMBER},
};

// Address rows carry their default as text in the second column and have no limits. The limits of
// DHCPFirst and DHCPLast are checked row by row, so 200 and 100 both pass here although they are
// in the wrong order.
const ParameterEntry kNameServerTable[] = {
    {"Address", "192.168.2.1", 0, 0, 0, Kind::ADDRESS},
    {"DHCPFirst", "", 16, 253, 1, Kind::NUMBER},
    {"DHCPLast", "", 31, 254, 2, Kind::NUMBER},
    {"NetMask", "255.255.255.0", 0, 0, 0, Kind::ADDRESS},
};

const ParameterEntry kRingTable[] = {
    {"Dma64KProtect", "", 0, 1, 0, Kind::FLAG},
    {"IntThreshold", "", 2, 2, 0, Kind::NUMBER},
    {"RxBufferQty", "", 256, 1024, 16, Kind::NUMBER},
    {"RxBufferSize", "byte", 8192, 16384, 256, Kind::NUMBER},
    {"TxBufferSize", "byte", 4096, 16384, 1024, Kind::NUMBER},
};

const ParameterEntry kUdpTable[] = {
    {"UDPRxFifoSize", "byte", 8192, 60000, 4096, Kind::NUMBER},
    {"UDPRxTimeout", "ms", 1000, 30000, 1, Kind::NUMBER},
};

// DhcpClientEnabled and DHCPEnabled are separate settings at indexes 3 and 4. The first decides
// where the device gets its own address, the second whether the address table is loaded.
const ParameterEntry kGeneralTable[] = {
    {"AnswerReplyDelay", "us", 32, 128, 1, Kind::NUMBER},
    {"DetectQueueSize", "byte", 16384, 60000, 4096, Kind::NUMBER},
    {"DeviceSharing", "", 1, 1, 0, Kind::FLAG},
    {"DhcpClientEnabled", "", 0, 1, 0, Kind::FLAG},
    {"DHCPEnabled", "", 0, 1, 0, Kind::FLAG},
    {"ForceSpeed", "", 0, 3, 0, Kind::NUMBER},
    {"HighMemoryEnabled", "", 0, 1, 0, Kind::FLAG},
    {"IntelFifoMode", "", 0, 2, 0, Kind::NUMBER},
    {"PollingDelay", "ms", 10, 30000, 1, Kind::NUMBER},
    {"IntOnSmallPackets", "", 1, 1, 0, Kind::FLAG},
    {"SmallPacketsSize", "byte", 512, 4095, 1, Kind::NUMBER},
    {"Enable SSE memcpy", "", 0, 1, 0, Kind::FLAG},
    {"Enable SSE Block Size", "", 0, 2, 0, Kind::NUMBER},
    {"Enable SSE Prefetch", "", 0, 7, 0, Kind::NUMBER},
    {"Enable MMX memcpy", "", 0, 1, 0, Kind::FLAG},
};

// N is deduced from the table, so the row count handed to the list follows when rows are added.
template <std::size_t N>
ParameterList ReadGroup(const std::string& aKey, const ParameterEntry (&aTable)[N], const char* aGroup,
                        std::vector<std::string>& aReported) {
  ParameterList lList(aTable, static_cast<ULONG>(N));
  KRegistryKey lKey(aKey, true);
  if (!lList.Read(lKey)) aReported.emplace_back(aGroup);
  return lList;
}

}  // namespace

std::string GrabNicParameterKey(const Ethernet::EthAddress& aAdapter) {
  // Six pairs of digits, five dashes and the terminator take 12 + 5 + 1 = 18 characters. The bytes
  // 0, 1, 10, 11, 12, 255 give 00-01-0A-0B-0C-FF.
  char lText[18];
  std::snprintf(lText, sizeof(lText), "%02X-%02X-%02X-%02X-%02X-%02X", aAdapter.mBytes[0], aAdapter.mBytes[1],
                aAdapter.mBytes[2], aAdapter.mBytes[3], aAdapter.mBytes[4], aAdapter.mBytes[5]);
  return std::string("\\Registry\\Machine\\System\\CurrentControlSet\\Services\\GrabNic\\Parameters\\") + lText;
}

GrabNicParameters LoadGrabNicParameters(const Ethernet::EthAddress& aAdapter, std::vector<std::string>& aReported) {
  const std::string lKey = GrabNicParameterKey(aAdapter);
  GrabNicParameters lOut;

  ParameterList lArp = ReadGroup(lKey, kArpTable, GROUP_ARP, aReported);
  lOut.mArp.mRetryDelayMs = lArp.GetValue(0);
  lOut.mArp.mRetryMax = lArp.GetValue(1);

  ParameterList lContexts = ReadGroup(lKey, kContextTable, GROUP_CONTEXTS, aReported);
  lOut.mContexts.mAnswerFifoSize = lContexts.GetValue(0);
  lOut.mContexts.mAnswerTimeoutMs = lContexts.GetValue(1);
  lOut.mContexts.mFirstPacketTimeoutMs = lContexts.GetValue(2);
  lOut.mContexts.mMaxConnection = lContexts.GetValue(3);
  lOut.mContexts.mRequestTimeoutMs = lContexts.GetValue(5);

  ParameterList lNames = ReadGroup(lKey, kNameServerTable, GROUP_NAME_SERVER, aReported);
  lOut.mNameServer.mAddress = lNames.GetAddress(0);
  lOut.mNameServer.mFirst = lNames.GetValue(1);
  lOut.mNameServer.mLast = lNames.GetValue(2);
  lOut.mNameServer.mNetMask = lNames.GetAddress(3);
  // Both ends are replaced together, since one default next to one configured value could again be
  // out of order. First 200 and last 100 fall back to the defaults, and so do equal values, so a
  // configured range that is kept spans at least two addresses.
  if (lOut.mNameServer.mFirst >= lOut.mNameServer.mLast) {
    lOut.mNameServer.mFirst = NameServer::DEFAULT_FIRST;
    lOut.mNameServer.mLast = NameServer::DEFAULT_LAST;
    // If ReadGroup has just reported this group, its name is the last entry, so looking at the end
    // of the list is enough to avoid naming it twice.
    if (aReported.empty() || aReported.back() != GROUP_NAME_SERVER) aReported.emplace_back(GROUP_NAME_SERVER);
  }

  ParameterList lRing = ReadGroup(lKey, kRingTable, GROUP_RING, aReported);
  lOut.mRing.mDma64KProtect = lRing.GetFlag(0);
  lOut.mRing.mIntThreshold = lRing.GetValue(1);
  lOut.mRing.mRxBufferQty = lRing.GetValue(2);
  lOut.mRing.mRxBufferSize = lRing.GetValue(3);
  lOut.mRing.mTxBufferSize = lRing.GetValue(4);

  ParameterList lUdp = ReadGroup(lKey, kUdpTable, GROUP_UDP, aReported);
  lOut.mUdp.mRxFifoSize = lUdp.GetValue(0);
  lOut.mUdp.mRxTimeoutMs = lUdp.GetValue(1);

  ParameterList lGeneral = ReadGroup(lKey, kGeneralTable, GROUP_GENERAL, aReported);
  GeneralParameters& lG = lOut.mGeneral;
  lG.mAnswerReplyDelayUs = lGeneral.GetValue(0);
  lG.mDetectQueueSize = lGeneral.GetValue(1);
  lG.mDeviceSharing = lGeneral.GetFlag(2);
  lG.mDhcpClientEnabled = lGeneral.GetFlag(3);
  lG.mDHCPEnabled = lGeneral.GetFlag(4);
  lG.mForceSpeed = lGeneral.GetValue(5);
  lG.mHighMemoryEnabled = lGeneral.GetFlag(6);
  lG.mIntelFifoMode = lGeneral.GetValue(7);
  lG.mPollingDelayMs = lGeneral.GetValue(8);
  lG.mIntOnSmallPackets = lGeneral.GetFlag(9);
  lG.mSmallPacketsSize = lGeneral.GetValue(10);
  lG.mSseMemcpy = lGeneral.GetFlag(11);
  lG.mSseBlockSize = lGeneral.GetValue(12);
  lG.mSsePrefetch = lGeneral.GetValue(13);
  lG.mMmxMemcpy = lGeneral.GetFlag(14);

  // The table is read only when LoadRegistryParameters is going to load it into the name server.
  if (lG.mDHCPEnabled) {
    KRegistryKey lTable(lKey + "\\Table", false);  // not created when absent
    lOut.mTable = lTable.StringValues();
  }
  return lOut;
}
