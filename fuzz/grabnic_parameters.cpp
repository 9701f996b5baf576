// GrabNic's registry parameters: values of any name the driver reads, as numbers or as text,
// then the groups loaded as the driver loads them. Whatever the registry holds, every value
// comes back in its range, the address pool's first index below its last, and a second load
// reports the same groups.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzScratchFile.h"
#include "GrabNicParameters.h"
#include "KRegistryKey.h"

namespace {

const char* const kNames[] = {
    "ARPRetryDelay", "ARPRetryMax", "AnswerFifoSize", "AnswerTimeout", "FirstPacketTimeout",
    "MaxConnection", "MultiDevice", "RequestTimeout", "Address", "DHCPFirst", "DHCPLast", "NetMask",
    "Dma64KProtect", "IntThreshold", "RxBufferQty", "RxBufferSize", "TxBufferSize", "UDPRxFifoSize",
    "UDPRxTimeout", "AnswerReplyDelay", "DetectQueueSize", "DeviceSharing", "DhcpClientEnabled",
    "DHCPEnabled", "ForceSpeed", "HighMemoryEnabled", "IntelFifoMode", "PollingDelay",
    "IntOnSmallPackets", "SmallPacketsSize", "Enable SSE memcpy", "Enable SSE Block Size",
    "Enable SSE Prefetch", "Enable MMX memcpy",
};
constexpr std::size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);
const Ethernet::EthAddress kAdapter{{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}};

bool In(ULONG aValue, ULONG aLow, ULONG aHigh) { return aValue >= aLow && aValue <= aHigh; }

void Check(GrabNicParameters aLoaded) {
  if (!aLoaded.mArp.Clamp() || !aLoaded.mContexts.Clamp() || !aLoaded.mRing.Clamp() || !aLoaded.mUdp.Clamp()) {
    std::abort();
  }
  const NameServerParameters& lNames = aLoaded.mNameServer;
  if (!In(lNames.mFirst, 1, 253) || !In(lNames.mLast, 2, 254) || lNames.mFirst >= lNames.mLast) std::abort();
  const GeneralParameters& lG = aLoaded.mGeneral;
  if (!In(lG.mAnswerReplyDelayUs, 1, 128) || !In(lG.mDetectQueueSize, 4096, 60000) || !In(lG.mForceSpeed, 0, 3) ||
      !In(lG.mIntelFifoMode, 0, 2) || !In(lG.mPollingDelayMs, 1, 30000) || !In(lG.mSmallPacketsSize, 1, 4095) ||
      !In(lG.mSseBlockSize, 0, 2) || !In(lG.mSsePrefetch, 0, 7)) {
    std::abort();
  }
}

}  // namespace

// Records of [name index] [kind] [length] [bytes]: kind even writes a number of the first four
// bytes, odd a text; a name index past the names writes into the DHCP table instead.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  const std::string& lPath = FuzzScratchPath(0);
  std::remove(lPath.c_str());
  tbkernel::SetRegistryLocation(lPath);
  const std::string lKey = GrabNicParameterKey(kAdapter);
  {
    KRegistryKey lParameters(lKey, true);
    KRegistryKey lTable(lKey + "\\Table", true);
    std::size_t lAt = 0;
    while (lAt + 3 <= aSize) {
      const std::size_t lIndex = aData[lAt];
      const bool lNumber = (aData[lAt + 1] & 1) == 0;
      std::size_t lLength = aData[lAt + 2];
      lAt += 3;
      if (lLength > aSize - lAt) lLength = aSize - lAt;
      const std::string lBytes(reinterpret_cast<const char*>(aData + lAt), lLength);
      lAt += lLength;
      if (lIndex >= kNameCount) {
        lTable.WriteValue(("00-0A-1B-00-00-" + std::to_string(lIndex)).c_str(), lBytes);
        continue;
      }
      if (lNumber) {
        ULONG lValue = 0;
        for (std::size_t i = 0; i < 4 && i < lBytes.size(); ++i) {
          lValue |= static_cast<ULONG>(static_cast<unsigned char>(lBytes[i])) << (8 * i);
        }
        lParameters.WriteValue(kNames[lIndex], lValue);
      } else {
        lParameters.WriteValue(kNames[lIndex], lBytes);
      }
    }
  }
  std::vector<std::string> lReported;
  Check(LoadGrabNicParameters(kAdapter, lReported));
  std::vector<std::string> lAgain;
  Check(LoadGrabNicParameters(kAdapter, lAgain));
  if (lAgain != lReported) std::abort();
  return 0;
}
