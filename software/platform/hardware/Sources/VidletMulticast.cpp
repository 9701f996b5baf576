/*
 * Keeps track of which host is the device's master and, from that, where images go and who may
 * trigger or write the stream registers. OnAction takes and releases the mastership;
 * GetGroupTarget, MayTrigger and MayWrite then judge by the state it left. Without a master,
 * everyone may trigger and write, and there is no group target.
 */
#include "VidletMulticast.h"

#include "TbByteOrder.h"
#include "TbDeviceProtocol.h"
#include "TbEngineGrabber.h"
#include "TbResultCodes.h"
#include "VidletActions.h"
#include "VidletDevice.h"

namespace tbhardware {

namespace {
constexpr ULONG kTakeSize = 8;  // u32 mode; u16 group (0: keep word 6); u16 data port of channel 0
}  // namespace

// The first octet sits in the lowest byte, which is network order on a little-endian host: group
// 0x0102 gives 224.64.2.1.
ULONG VidletMulticast::GroupAddress(USHORT aGroup) {
  return 224u | (64u << 8) | (static_cast<ULONG>(aGroup & 0xFF) << 16) |
         (static_cast<ULONG>(aGroup >> 8) << 24);
}

bool VidletMulticast::OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr,
                               USHORT aSrcPort) {
  VidletAction lAction;
  if (!ReadVidletAction(aData, aSize, aSrcAddr, aSrcPort, TB_ACTION_TAKE_MASTER,
                        TB_ACTION_RELEASE_MASTER, lAction)) {
    return false;
  }
  std::unique_lock<std::mutex> lGuard(mLock);
  // A holder is known by address and command port together, so another socket on the same host
  // does not count as the master.
  const bool lHolder = mHeld && mMasterAddress == aSrcAddr && mMasterCommandPort == aSrcPort;
  if (lAction.mHeader.GetAction() == TB_ACTION_RELEASE_MASTER) {
    // Only the holder lets go; the device goes back to unicast for whoever triggers next.
    const ULONG lResult = lHolder || !mHeld ? TB_RESULT_OK : RESULT_HAS_MASTER;
    if (lHolder) {
      mHeld = false;
      mMode = 0;
    }
    lGuard.unlock();
    AnswerVidletAction(mDevice, lAction, lResult);
    return true;
  }
  if (lAction.mSize < kTakeSize) {
    lGuard.unlock();
    AnswerVidletAction(mDevice, lAction, TB_RESULT_INVALID_ARGUMENT);
    return true;
  }
  // The holder itself passes and may take again, to change its mode, group or data port.
  if (mHeld && !lHolder) {
    lGuard.unlock();
    AnswerVidletAction(mDevice, lAction, RESULT_HAS_MASTER);
    return true;
  }
  const ULONG lMode = TbGetLE32(lAction.mPayload);
  const USHORT lGroup = TbGetLE16(lAction.mPayload + 4);
  // Group 0 in the request keeps the device's present group, and multicast mode is refused if that
  // is 0 too.
  const USHORT lGroupNow = lGroup != 0 ? lGroup : mDevice.GetMulticastGroup();
  if (lMode > 4 || (lMode == MODE_MULTICAST && lGroupNow == 0)) {
    lGuard.unlock();
    AnswerVidletAction(mDevice, lAction, TB_RESULT_INVALID_ARGUMENT);
    return true;
  }
  mHeld = true;
  mMasterAddress = aSrcAddr;
  mMasterCommandPort = aSrcPort;
  mMasterDataPort = TbGetLE16(lAction.mPayload + 6);
  mMode = lMode;
  // Released before the device is called: the mutex is not recursive, so a call that led back into
  // this object would block.
  lGuard.unlock();
  if (lGroup != 0) mDevice.WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, lGroup);
  AnswerVidletAction(mDevice, lAction, TB_RESULT_OK);
  return true;
}

bool VidletMulticast::GetGroupTarget(ULONG aChannel, ULONG& aAddress, USHORT& aPort) const {
  {
    std::lock_guard<std::mutex> lGuard(mLock);
    if (!mHeld || mMode != MODE_MULTICAST) return false;
  }
  const USHORT lGroup = mDevice.GetMulticastGroup();
  if (lGroup == 0) return false;
  aAddress = GroupAddress(lGroup);
  // Each channel has its own port, counted up from the group number: group 5000, channel 1 gives
  // port 5001.
  aPort = static_cast<USHORT>(lGroup + aChannel);
  return true;
}

bool VidletMulticast::MayTrigger(ULONG aSrcAddr, USHORT aSrcPort) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (!mHeld) return true;
  // A master that gave data port 0 may trigger from any port of its address.
  return aSrcAddr == mMasterAddress && (mMasterDataPort == 0 || aSrcPort == mMasterDataPort);
}

bool VidletMulticast::MayWrite(ULONG aRegister, ULONG aSrcAddr, USHORT aSrcPort) const {
  if (!IsStreamRegister(aRegister)) return true;
  std::lock_guard<std::mutex> lGuard(mLock);
  return !mHeld || (aSrcAddr == mMasterAddress && aSrcPort == mMasterCommandPort);
}

bool VidletMulticast::IsStreamRegister(ULONG aRegister) {
  // A 16-bit write may land on either half of a register.
  const ULONG lWord = aRegister & ~3u;
  return lWord == TbEngine::REGISTER_PACKET_SIZE ||
         (lWord >= TbEngineGrabber::REGISTER_IMAGE_SIZE && lWord <= TbEngineGrabber::REGISTER_DEPTH) ||
         (lWord >= 0x40 && lWord <= 0x58);
}

}  // namespace tbhardware
