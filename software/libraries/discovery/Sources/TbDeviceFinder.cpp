/*
 * Finds devices by sending a request on network adapters and collecting the answers, sets a
 * device's IP address, and lets the user pick a device. Find turns the mode into a socket search
 * or a driver search; both walk the adapters in turn and pass what they read to ProcessAnswer,
 * which parses it, drops duplicates, calls the callback and fills the list. SetIP is a separate
 * path that checks its texts, builds one packet and sends it without waiting for a reply. The
 * chooser factory is shared between finders under a mutex.
 */
#include "TbDeviceFinder.h"

#include <cstring>
#include <mutex>

#include "LinkDrv.h"
#include "LinkUDP.h"
#include "TbAddressText.h"
#include "TbDeviceChooser.h"
#include "TbDiscoveryPackets.h"
#include "TbDriverControl.h"
#include "Win32Clock.h"

namespace {

std::mutex gChooserLock;
TbDeviceChooserFactory gChooserFactory;

// Returns a copy, so the factory runs outside the lock. A factory that itself calls
// TbSetDeviceChooserFactory would otherwise deadlock on this non-recursive mutex.
TbDeviceChooserFactory CurrentChooserFactory() {
  std::lock_guard<std::mutex> lHold(gChooserLock);
  return gChooserFactory;
}

const char* const kBroadcast = "[255.255.255.255]";
// Room for the answers of many devices at once: they all answer the one broadcast together,
// and a buffer of a few datagrams drops the answers that come while the first is handled.
constexpr ULONG kReceiveBufferSize = 64 * 1024;

}  // namespace

// The caller gets the previous factory back and can restore it later. Setting an empty factory
// makes SelectDevice use the built-in dialog again.
TbDeviceChooserFactory TbSetDeviceChooserFactory(TbDeviceChooserFactory aFactory) {
  std::lock_guard<std::mutex> lHold(gChooserLock);
  TbDeviceChooserFactory lPrevious = std::move(gChooserFactory);
  gChooserFactory = std::move(aFactory);
  return lPrevious;
}

// The system's sockets need no start-up here, unlike the platform the finder was made for.
TbDeviceFinder::TbDeviceFinder() = default;

TbDeviceFinder::~TbDeviceFinder() = default;

// aEntry is written only when the chooser ends with TB_CHOOSER_IDOK. A cancelled chooser and a
// factory that returns null both end in TB_RESULT_NOT_FOUND.
ULONG TbDeviceFinder::SelectDevice(DeviceEntry& aEntry, void* aParentWindow, const char* aTitle) {
  TbDeviceChooserFactory lFactory = CurrentChooserFactory();
  std::unique_ptr<TbDeviceChooser> lChooser =
      lFactory ? lFactory(aParentWindow) : TbMakeDeviceFinderChooser(aParentWindow);
  if (lChooser != nullptr) {
    if (aTitle != nullptr) lChooser->SetTitle(aTitle);
    if (lChooser->DoModal() == TB_CHOOSER_IDOK) {
      aEntry = lChooser->GetSelectedEntry();
      return SetErrorInfo("", TB_RESULT_OK, __FILE__, __LINE__, 0);
    }
  }
  return SetErrorInfo("No device was found!", TB_RESULT_NOT_FOUND, __FILE__, __LINE__, 0);
}

ULONG TbDeviceFinder::Find(ULONG aMode, DeviceList& aList, ULONG aTimeout, bool aFlush,
                           FindCallback aCallback, void* aContext) {
  // The list is cleared before the mode is looked at, so an unsupported mode empties it too.
  if (aFlush) aList.clear();
  ULONG lResult;
  switch (aMode) {
    case MODE_UDP:
      lResult = FindUDP(aList, aTimeout, aCallback, aContext);
      break;
    case MODE_DRV:
      lResult = FindDriver(false, aList, aTimeout, aCallback, aContext);
      break;
    case MODE_FILTER:
      lResult = FindDriver(true, aList, aTimeout, aCallback, aContext);
      break;
    default:
      return TB_RESULT_NOT_SUPPORTED;
  }
  if (lResult != TB_RESULT_OK) return lResult;
  // Judges the whole list, not just this search: without aFlush, entries from an earlier search
  // give TB_RESULT_OK even when nothing new answered.
  return aList.empty() ? TB_RESULT_NO_AVAILABLE_DATA : TB_RESULT_OK;
}

ULONG TbDeviceFinder::FindUDP(DeviceList& aList, ULONG aTimeout, FindCallback aCallback,
                              void* aContext) {
  UCHAR lRequest[TB_DISCOVERY_REQUEST_SIZE];
  TbBuildDiscoveryRequest(lRequest);
  TbAdapterID lAdapter;
  for (ULONG lIndex = 0; LinkUDP::GetAdapterID(lIndex, lAdapter); ++lIndex) {
    // An adapter that is down or has no address cannot carry the search: the next one can.
    ULONG lHostAddress = 0;
    if (!LinkUDP::GetAdapterAddress(lAdapter, lHostAddress)) continue;
    LinkUDP lLink(true, false);
    try {
      lLink.Open(lAdapter, kBroadcast, TB_DEVICE_COMMAND_PORT, kReceiveBufferSize, 0);
    } catch (const TbErrorInfo& aError) {
      // An adapter that cannot carry the search ends it; other failures end Find.
      if (aError.mCode == TB_RESULT_NETWORK_ERROR) return TB_RESULT_OK;
      return SetErrorInfo(aError);
    }
    try {
      lLink.Send(reinterpret_cast<const char*>(lRequest), sizeof(lRequest), kBroadcast,
                 TB_DEVICE_COMMAND_PORT);
      // The timeout goes to each Receive, not to the search as a whole, so an adapter on which
      // answers keep coming is read for longer than aTimeout.
      for (;;) {
        UCHAR lAnswer[TB_DISCOVERY_ANSWER_SIZE] = {};
        int lLength = lLink.Receive(reinterpret_cast<char*>(lAnswer), sizeof(lAnswer), aTimeout, 0);
        if (lLength <= 0) break;
        if (!ProcessAnswer(MODE_UDP, lAdapter, aList, aCallback, aContext, lAnswer,
                           static_cast<ULONG>(lLength))) {
          // Leaves the reading loop only; the search goes on with the next adapter.
          break;
        }
      }
    } catch (const TbErrorInfo& aError) {
      return SetErrorInfo(aError);
    }
  }
  return TB_RESULT_OK;
}

// Serves both driver modes, which differ in the adapters listed, the way the link is opened and
// the mode stored in the entries.
ULONG TbDeviceFinder::FindDriver(bool aFilter, DeviceList& aList, ULONG aTimeout,
                                 FindCallback aCallback, void* aContext) {
  const ULONG lMode = aFilter ? MODE_FILTER : MODE_DRV;
  UCHAR lRequest[TB_DISCOVERY_REQUEST_SIZE];
  TbBuildDiscoveryRequest(lRequest);
  TbAdapterID lAdapter;
  for (ULONG lInstance = 0; LinkDrv::GetAdapterID(lInstance, aFilter, lAdapter); ++lInstance) {
    LinkDrv lLink;
    try {
      if (aFilter) {
        lLink.OpenFilter(lAdapter);
      } else {
        lLink.Open(lAdapter);
      }
    } catch (const TbErrorInfo& aError) {
      // The driver cannot be reached at all: nothing more to search.
      if (aError.mCode == TB_RESULT_DRIVER_ERROR) return TB_RESULT_OK;
      return SetErrorInfo(aError);
    }
    try {
      // Must come before the request, or it could discard answers to this very search. The last
      // argument is true here, with failures caught as exceptions; the IOCTL_DETECT calls pass
      // false and have their return value tested.
      lLink.IoControl(IOCTL_DETECT_FLUSH, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, true);
    } catch (const TbErrorInfo& aError) {
      return SetErrorInfo(aError);
    }
    ULONG lBytes = 0;
    if (!lLink.IoControl(IOCTL_DETECT, lRequest, sizeof(lRequest), nullptr, 0, &lBytes, nullptr, 0,
                         false)) {
      continue;
    }
    // The whole timeout is spent here, because the loop below stops at the first read that fails
    // instead of waiting for more. Three adapters at 100 ms therefore take at least 300 ms.
    Sleep(aTimeout);
    for (;;) {
      UCHAR lFrame[TB_DRIVER_DETECT_BUFFER_SIZE] = {};
      if (!lLink.IoControl(IOCTL_DETECT, nullptr, 0, lFrame, sizeof(lFrame), &lBytes, nullptr, 0,
                           false)) {
        break;
      }
      // A frame without room for its headers carries no answer.
      if (lBytes <= TB_DRIVER_FRAME_HEADER_SIZE || lBytes > sizeof(lFrame)) continue;
      if (!ProcessAnswer(lMode, lAdapter, aList, aCallback, aContext,
                         lFrame + TB_DRIVER_FRAME_HEADER_SIZE,
                         lBytes - TB_DRIVER_FRAME_HEADER_SIZE)) {
        break;
      }
    }
  }
  return TB_RESULT_OK;
}

// Returns whether to go on reading. Unreadable answers and duplicates return true without reaching
// the callback, so false comes from the callback alone.
bool TbDeviceFinder::ProcessAnswer(ULONG aMode, const TbAdapterID& aAdapter, DeviceList& aList,
                                   FindCallback aCallback, void* aContext, const UCHAR* aAnswer,
                                   ULONG aLength) {
  DeviceEntry lEntry;
  lEntry.mAccessMode = aMode;
  lEntry.mAdapterID = aAdapter;
  if (!TbReadDiscoveryAnswer(aAnswer, aLength, lEntry)) return true;
  if (lEntry.mName.empty()) {
    TbString lName;
    GetName(lEntry.mAddressMAC, lName);  // keeps no names; the answer's stays
  }
  if (aList.Contains(lEntry)) return true;
  // The callback runs before the entry is in aList, and the entry is added even if the callback
  // returns false.
  const bool lGoOn = aCallback == nullptr || aCallback(lEntry, aContext);
  aList.push_back(lEntry);
  return lGoOn;
}

// Checks all the texts and the mode before opening a link, so bad input sends nothing. Mask and
// gateway may be empty. TB_RESULT_OK means the packet was sent, not that the device took the
// address.
ULONG TbDeviceFinder::SetIP(ULONG aMode, const TbAdapterID& aAdapter, const TbString& aMAC,
                            const TbString& aIP, const TbString& aSubnetMask,
                            const TbString& aGateway) {
  TbSetIPAnswer lAnswer{};
  if (!aSubnetMask.empty()) {
    if (!TbReadIPText(aSubnetMask.c_str_ascii(), lAnswer.mSubnetMask)) {
      return SetErrorInfo("Subnet mask should be in the form [aaa.bbb.ccc.ddd]!",
                          TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
    }
    lAnswer.mHasSubnetMask = true;
  }
  if (!aGateway.empty() && !TbReadIPText(aGateway.c_str_ascii(), lAnswer.mGateway)) {
    return SetErrorInfo("Gateway should be in the form [aaa.bbb.ccc.ddd]!",
                        TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (!TbReadMACText(aMAC.c_str_ascii(), lAnswer.mDeviceMAC)) {
    return SetErrorInfo("MAC address should be in the form AA:BB:CC:DD:EE:FF or AA-BB-CC-DD-EE-FF!",
                        TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (!TbReadIPText(aIP.c_str_ascii(), lAnswer.mAddress)) {
    return SetErrorInfo("IP address should be in the form [aaa.bbb.ccc.ddd]!",
                        TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aMode != MODE_DRV && aMode != MODE_UDP && aMode != MODE_FILTER) {
    return SetErrorInfo("Specified device mode is not available!", TB_RESULT_INVALID_ARGUMENT,
                        __FILE__, __LINE__, 0);
  }

  ULONG lHostAddress = 0;
  ULONG lHostMask = 0;
  // MODE_FILTER shares the socket path with MODE_UDP, here and when sending.
  const bool lFound = aMode == MODE_DRV
                          ? LinkDrv::GetAdapterAddress(aAdapter, false, lHostAddress, lHostMask)
                          : LinkUDP::GetAdapterAddress(aAdapter, lHostAddress);
  // The four bytes keep their order in memory: 192, 168, 1, 5 arrive as 192, 168, 1, 5. Having no
  // host address is not an error; the field then keeps its initial value.
  if (lFound) std::memcpy(lAnswer.mHostAddress, &lHostAddress, 4);
  UCHAR lPacket[TB_SET_IP_ANSWER_SIZE];
  TbBuildSetIPAnswer(lAnswer, lPacket);

  try {
    if (aMode == MODE_DRV) {
      LinkDrv lLink;
      lLink.Open(aAdapter);
      lLink.IoControl(IOCTL_BOOTP, lPacket, sizeof(lPacket), nullptr, 0, nullptr, nullptr, 0, true);
    } else {
      LinkUDP lLink(true, false);
      // Sent as a broadcast, since the device may not have an address yet.
      lLink.Open(aAdapter, kBroadcast, TB_BOOTP_CLIENT_PORT, kReceiveBufferSize, 0);
      lLink.Send(reinterpret_cast<const char*>(lPacket), sizeof(lPacket), kBroadcast,
                 TB_BOOTP_CLIENT_PORT);
    }
  } catch (const TbErrorInfo& aError) {
    return SetErrorInfo(aError);
  }
  return TB_RESULT_OK;
}

ULONG TbDeviceFinder::SetName(const TbString& /*aMAC*/, const TbString& /*aName*/) {
  return TB_RESULT_NOT_SUPPORTED;
}

ULONG TbDeviceFinder::GetName(const TbString& /*aMAC*/, TbString& /*aName*/) {
  return TB_RESULT_NOT_SUPPORTED;
}
