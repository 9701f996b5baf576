/*
 * Plays an I2C bus for a device: a transfer request from the network is decoded, run against the
 * chip attached at its address and answered with the bytes read. Tests or other code can reach the
 * same chips directly through GetRegister and SetRegister. One mutex covers the chip map and the
 * chip accesses made here.
 */
#include "VidletI2CBus.h"

#include "TbResultCodes.h"

namespace tbhardware {

VidletI2CBus::VidletI2CBus(VidletDevice& aDevice) : mDevice(aDevice) {}

VidletI2CBus::~VidletI2CBus() = default;

// The map keeps the bare pointer and never deletes it, so a chip must outlive its place on the
// bus; a null pointer detaches. A second chip at the same address replaces the first.
void VidletI2CBus::Attach(UCHAR aAddress, VidletI2CChip* aChip) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aChip == nullptr) {
    mChips.erase(aAddress);
  } else {
    mChips[aAddress] = aChip;
  }
}

void VidletI2CBus::Clear() {
  std::lock_guard<std::mutex> lGuard(mLock);
  mChips.clear();
}

bool VidletI2CBus::IsEmpty() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mChips.empty();
}

bool VidletI2CBus::GetRegister(UCHAR aAddress, UCHAR aRegister, UCHAR& aValue) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  auto lFound = mChips.find(aAddress);
  if (lFound == mChips.end()) return false;
  aValue = lFound->second->Get(aRegister);
  return true;
}

bool VidletI2CBus::SetRegister(UCHAR aAddress, UCHAR aRegister, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  auto lFound = mChips.find(aAddress);
  if (lFound == mChips.end()) return false;
  lFound->second->Set(aRegister, aValue);
  return true;
}

// False means the packet is no I2C transfer; true means it was answered, be it with an error.
bool VidletI2CBus::OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) {
  VidletAction lAction;
  if (!ReadVidletAction(aData, aSize, aSrcAddr, aSrcPort, TB_ACTION_I2C_TRANSFER,
                        TB_ACTION_I2C_TRANSFER, lAction)) {
    return false;
  }
  tbprotocol::I2CTransfer lTransfer;
  if (!tbprotocol::ReadI2CTransfer(lAction.mPayload, lAction.mSize, lTransfer)) {
    AnswerVidletAction(mDevice, lAction, TB_RESULT_INVALID_ARGUMENT);
    return true;
  }
  // Held to the end, so no other access through the bus can move the chip's pointer between the
  // writes and the reads.
  std::lock_guard<std::mutex> lGuard(mLock);
  auto lFound = mChips.find(lTransfer.mChip);
  if (lFound == mChips.end()) {
    AnswerVidletAction(mDevice, lAction, TB_RESULT_DEVICE_ERROR);
    return true;
  }
  VidletI2CChip& lChip = *lFound->second;
  for (UCHAR i = 0; i < lTransfer.mWriteCount; ++i) {
    // The first byte written selects the register and the rest are data: 10, 5, 6 gives
    // SetPointer(10), Write(5), Write(6).
    if (i == 0) {
      lChip.SetPointer(lTransfer.mWriteBytes[0]);
    } else {
      lChip.Write(lTransfer.mWriteBytes[i]);
    }
  }
  UCHAR lAnswer[1 + TB_PROTOCOL_MAX_I2C];
  lAnswer[0] = lTransfer.mReadCount;
  for (UCHAR i = 0; i < lTransfer.mReadCount; ++i) lAnswer[1 + i] = lChip.Read();
  AnswerVidletAction(mDevice, lAction, TB_RESULT_OK, lAnswer, 1u + lTransfer.mReadCount);
  return true;
}

}  // namespace tbhardware
