/*
 * Models a decoder module as one register chip per video channel plus a map of parameter blocks
 * keyed by block base + channel. The constructor builds both and hooks them into the unit's I2C
 * bus and decoder port, and the destructor unhooks them. Save checks a block, keeps its values and
 * repeats them as register writes to the channel's chip; Load returns the kept values, or the
 * channel's Status for a status block. Decoder and chips have separate locks, and Save takes the
 * chip's while it holds the decoder's.
 */
#include "VidletSAADecoder.h"

#include "TbResultCodes.h"
#include "VidletUnit.h"

namespace tbhardware {

namespace {

// The parameters of each block base.
const std::map<ULONG, UCHAR>& ParameterCounts() {
  // Parameters are numbered from 0, so 12 means 0 to 11. Each count stays below 16, which keeps
  // base + parameter out of the next block's registers: 0x10 ends at 0x1B.
  static const std::map<ULONG, UCHAR> kCounts = {{0x10, 12}, {0x20, 4}, {0x30, 6}, {0x40, 8},
                                                 {0x50, 6},  {0x60, 3}, {0x70, 8}};
  return kCounts;
}

}  // namespace

void VidletSAAChip::SetPointer(UCHAR aRegister) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mAt = aRegister;
  VidletI2CChip::SetPointer(aRegister);
}

void VidletSAAChip::Write(UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Logs the register the value goes to, then moves on as the base class does; mAt is a UCHAR, so
  // 0xFF is followed by 0x00.
  mWrites.emplace_back(mAt++, aValue);
  VidletI2CChip::Write(aValue);
}

UCHAR VidletSAAChip::Read() {
  std::lock_guard<std::mutex> lGuard(mLock);
  // A read moves the pointer too. Without this step a write after a read would be logged under the
  // wrong register.
  ++mAt;
  return VidletI2CChip::Read();
}

void VidletSAAChip::PowerOn() {
  std::lock_guard<std::mutex> lGuard(mLock);
  // The counter is an int because a UCHAR would never reach 256. The write log and mAt are left as
  // they are.
  for (int i = 0; i < 256; ++i) Set(static_cast<UCHAR>(i), 0);
}

std::vector<VidletSAAChip::Transfer> VidletSAAChip::GetWrites() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mWrites;
}

void VidletSAAChip::ClearWrites() {
  std::lock_guard<std::mutex> lGuard(mLock);
  mWrites.clear();
}

UCHAR VidletSAAChip::Value(UCHAR aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return Get(aRegister);
}

// The channel count is clamped to 1 to 4, the length of the address tables. mChannels is declared
// before mStatus and mFailing, so both are sized with the clamped value.
VidletSAADecoder::VidletSAADecoder(VidletUnit& aUnit, bool aSAA7115, USHORT aChannels)
    : mUnit(aUnit), mSAA7115(aSAA7115), mChannels(aChannels < 1 ? 1 : aChannels > 4 ? 4 : aChannels),
      mStatus(mChannels), mFailing(mChannels, false) {
  for (USHORT lChannel = 0; lChannel < mChannels; ++lChannel) {
    mChips.push_back(std::make_unique<VidletSAAChip>());
    for (const auto& lBlock : ParameterCounts()) {
      // Leaves out 0x50 for the SAA 7115, and 0x40 and 0x60 for the SAA 7113.
      if (lBlock.first == (mSAA7115 ? 0x50u : 0x40u) || (!mSAA7115 && lBlock.first == 0x60)) continue;
      for (UCHAR lId = 0; lId < lBlock.second; ++lId) mBlocks[lBlock.first + lChannel][lId] = 0;
    }
    // The bus gets a plain pointer while mChips keeps ownership, so the destructor has to detach
    // each address.
    mUnit.GetI2CBus().Attach((mSAA7115 ? ADDRESSES_7115 : ADDRESSES_7113)[lChannel], mChips.back().get());
  }
  mUnit.GetDecoderPort().SetBlocks(this);
}

VidletSAADecoder::~VidletSAADecoder() {
  // Members are destroyed after this body, so the port and the bus let go of the blocks and chips
  // while these still exist.
  mUnit.GetDecoderPort().SetBlocks(nullptr);
  for (USHORT lChannel = 0; lChannel < mChannels; ++lChannel) {
    mUnit.GetI2CBus().Attach((mSAA7115 ? ADDRESSES_7115 : ADDRESSES_7113)[lChannel], nullptr);
  }
}

std::vector<ULONG> VidletSAADecoder::GetBlockTypes() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  std::vector<ULONG> lTypes;
  for (const auto& lBlock : mBlocks) lTypes.push_back(lBlock.first);
  return lTypes;
}

bool VidletSAADecoder::Load(ULONG aType, std::vector<tbprotocol::BlockValue>& aValues) {
  std::lock_guard<std::mutex> lGuard(mLock);
  auto lBlock = mBlocks.find(aType);
  if (lBlock == mBlocks.end()) return false;
  // The low four bits are the channel. Blocks are created just for fitted channels, so a type
  // found in mBlocks gives a valid index.
  const USHORT lChannel = static_cast<USHORT>(aType & 0x0F);
  for (const auto& lValue : lBlock->second) {
    tbprotocol::BlockValue lOut;
    lOut.mIdentifier = lValue.first;
    lOut.mInteger = lValue.second;
    if ((aType & 0xF0) == 0x70) {
      const Status& lStatus = mStatus[lChannel];
      // Parameter 0 is the standard's number and 1 to 7 are flags given as 0 or 1; the zeros
      // stored in mBlocks for a status block are not used.
      lOut.mInteger = lValue.first == 0 ? lStatus.mStandard : (lStatus.mFlags[lValue.first] ? 1 : 0);
    }
    aValues.push_back(lOut);
  }
  return true;
}

ULONG VidletSAADecoder::Save(ULONG aType, const std::vector<tbprotocol::BlockValue>& aValues) {
  std::lock_guard<std::mutex> lGuard(mLock);
  auto lBlock = mBlocks.find(aType);
  if (lBlock == mBlocks.end()) return TB_RESULT_NOT_FOUND;
  const USHORT lChannel = static_cast<USHORT>(aType & 0x0F);
  if (mFailing[lChannel]) return TB_RESULT_DEVICE_ERROR;
  // The whole list is checked before anything is stored, so one unknown or non-integer parameter
  // leaves block, chip and save list unchanged.
  for (const tbprotocol::BlockValue& lValue : aValues) {
    if (lBlock->second.count(lValue.mIdentifier) == 0 || lValue.mKind != TB_VALUE_INTEGER) {
      return TB_RESULT_INVALID_ARGUMENT;
    }
  }
  mSaves.push_back(aType);
  if ((aType & 0xF0) == 0x70) return TB_RESULT_OK;  // the status is the chip's
  VidletSAAChip& lChip = *mChips[lChannel];
  for (const tbprotocol::BlockValue& lValue : aValues) {
    lBlock->second[lValue.mIdentifier] = lValue.mInteger;
    // Saving parameter 2 of type 0x21 writes register 0x20 + 2 = 0x22 of chip 1. The pointer is
    // set for each parameter, so the list may have gaps. The chip gets the low byte (0x155 becomes
    // 0x55), while the block keeps the full value.
    lChip.SetPointer(static_cast<UCHAR>((aType & 0xF0) + lValue.mIdentifier));
    lChip.Write(static_cast<UCHAR>(lValue.mInteger & 0xFF));
  }
  return TB_RESULT_OK;
}

void VidletSAADecoder::SetStatus(USHORT aChannel, const Status& aStatus) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mStatus[aChannel] = aStatus;
}

void VidletSAADecoder::RemoveBlock(ULONG aType) {
  std::lock_guard<std::mutex> lGuard(mLock);
  // From here on Load returns false and Save reports not found for this type; the channel's chip
  // stays on the bus.
  mBlocks.erase(aType);
}

void VidletSAADecoder::SetFailing(USHORT aChannel, bool aFailing) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mFailing[aChannel] = aFailing;
}

LONGLONG VidletSAADecoder::Value(ULONG aType, UCHAR aIdentifier) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  auto lBlock = mBlocks.find(aType);
  if (lBlock == mBlocks.end()) return 0;
  auto lValue = lBlock->second.find(aIdentifier);
  return lValue != lBlock->second.end() ? lValue->second : 0;
}

std::vector<ULONG> VidletSAADecoder::GetSaves() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mSaves;
}

namespace {

const VidletDecoderRegistration sSAA7115("SAA 7115", [](VidletUnit& aUnit) {
  return std::make_unique<VidletSAADecoder>(aUnit, true, USHORT{2});
});
const VidletDecoderRegistration sSAA7113("SAA 7113", [](VidletUnit& aUnit) {
  return std::make_unique<VidletSAADecoder>(aUnit, false, USHORT{2});
});

}  // namespace

}  // namespace tbhardware
