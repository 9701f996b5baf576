// Several PCs on one device: the group, the master's hold and the memberships of a connection
// (docs/device-protocol.md, "Several PCs on one device").
#include <cstdio>
#include <cstring>
#include <string>

#include "LinkUDP.h"
#include "TbCommandHeader.h"
#include "TbDevice.h"
#include "TbDeviceLink.h"
#include "TbDeviceProtocol.h"
#include "TbErrorInfo.h"
#include "TbMulticastGroup.h"
#include "TbParameterAccess.h"

#define TB_DEVICE_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, 0)

namespace {

constexpr ULONG kMulticast = 1;
constexpr ULONG kHasMaster = 28;

std::string GroupText(USHORT aGroup) {
  return "[224.64." + std::to_string(aGroup & 0xFF) + "." + std::to_string(aGroup >> 8) + "]";
}

}  // namespace

bool TbReadMulticastGroup(const TbString& aText, USHORT& aGroup) {
  // Four numbers in brackets; the first two are always 224.64, the last two name the group.
  const std::string lText = aText.c_str_ascii();
  unsigned lNumbers[4] = {};
  int lEnd = 0;
  if (std::sscanf(lText.c_str(), "[%u.%u.%u.%u]%n", &lNumbers[0], &lNumbers[1], &lNumbers[2],
                  &lNumbers[3], &lEnd) != 4 ||
      static_cast<size_t>(lEnd) != lText.size()) {
    return false;
  }
  for (unsigned lNumber : lNumbers) {
    if (lNumber > 255) return false;
  }
  aGroup = static_cast<USHORT>(lNumbers[2] | (lNumbers[3] << 8));
  return true;
}

bool TbDevice::ReceivesGroup() const {
  return mTransmissionMode == kMulticast && mGroup != 0 &&
         !(mMaster && (mFlags & FLAG_MULTICAST_NO_DATA) != 0);
}

ULONG TbDevice::StartMulticast(USHORT aEntryGroup) {
  mGroup = 0;
  mHoldsDevice = false;
  if (mTransmissionMode != kMulticast) return TB_RESULT_OK;
  const USHORT lGroup = aEntryGroup != 0 ? aEntryGroup : mIdentifiedGroup;
  if (lGroup == 0) {
    return TB_DEVICE_FAIL("Multicast needs a group: the entry names none and the device has none",
                          TB_RESULT_INVALID_ARGUMENT);
  }
  mGroup = lGroup;
  if (!mMaster) {
    // A slave receives the stream as the master set it up. The register commands need the
    // connection; a failure below ends it again.
    mConnected = true;
    ULONG lPacketSize = 0;
    ULONG lResult = ReadRegisters(REGISTER_PACKET_SIZE, &lPacketSize, 1);
    // Not connected while the parameter takes it: connected, it would write it back.
    mConnected = false;
    if (lResult != TB_RESULT_OK) return lResult;
    TbParameterRepository::SetParameter(ULONG{ID_PACKET_SIZE}, lPacketSize & 0xFFFF, false);
    return TB_RESULT_OK;
  }
  UCHAR lPayload[8];
  TbPutLE32(lPayload, kMulticast);
  TbPutLE16(lPayload + 4, lGroup);
  // The device takes triggers only from the master's data socket of channel 0: port G when it
  // receives the group, else the entry's data port (0: any of this PC's ports). GrabNic sends
  // from port G when it has the group, and from its own ports otherwise; the filter always
  // from its own.
  ULONG lMode = 0;
  mConfig.GetAccessMode(&lMode);
  USHORT lDataPort = 0;
  if (lMode == TbConfig::MODE_UDP) {
    lDataPort = ReceivesGroup() ? lGroup : static_cast<USHORT>(TbGetParameterValue(*this, ID_PC_DATA_PORT));
  } else if (lMode == TbConfig::MODE_DRV && ReceivesGroup()) {
    lDataPort = lGroup;
  }
  TbPutLE16(lPayload + 6, lDataPort);
  const ULONG lResult = Action(TB_ACTION_TAKE_MASTER, lPayload, sizeof(lPayload), nullptr);
  if (lResult == kHasMaster) {
    return TB_DEVICE_FAIL("The device already has a master", TB_RESULT_STATE_ERROR);
  }
  if (lResult != TB_RESULT_OK) return lResult;
  mHoldsDevice = true;
  return TB_RESULT_OK;
}

ULONG TbDevice::JoinGroup(ULONG aId) {
  // On the host's address toward the device, where its stream arrives: the link's sockets are
  // bound to any address as well, and the entry's adapter may name one the stream does not
  // come through (or none this host has, on loopback).
  char lDevice[16];
  std::snprintf(lDevice, sizeof(lDevice), "%u.%u.%u.%u", mDeviceAddress & 0xFF,
                (mDeviceAddress >> 8) & 0xFF, (mDeviceAddress >> 16) & 0xFF, mDeviceAddress >> 24);
  auto lJoin = std::make_unique<LinkUDP>(false, false);
  lJoin->SetMulticastGroup(TbString(GroupText(mGroup).c_str()));
  try {
    // Its own socket on a port of the system's: the membership is the host's, so the
    // channel's socket on port G + c receives the group's datagrams.
    lJoin->Open(TbAdapterID(), lDevice, static_cast<USHORT>(TB_ENGINE_DATA_PORT + aId), 0, 0);
  } catch (const TbErrorInfo& aError) {
    return SetErrorInfo(aError);
  }
  mJoins.push_back(std::move(lJoin));
  return TB_RESULT_OK;
}

void TbDevice::StopMulticast() {
  mJoins.clear();  // each leaves its group as it closes
  if (mHoldsDevice && mLink) Action(TB_ACTION_RELEASE_MASTER, nullptr, 0, nullptr, 1);
  mHoldsDevice = false;
  mGroup = 0;
}
