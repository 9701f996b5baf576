// A device whose hardware blocks live in memory: blocks of the library's parameter table that
// never reach a device, counting their transfers, logging their writes and refusing one
// parameter when asked. For tests of the block operations and of what calls them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "TbDevice.h"

namespace tbtest {

// A block of the library's parameter table that never reaches a device: it counts its
// transfers, logs its writes and can refuse one parameter.
class MemoryBlock : public TbDeviceExtension {
 public:
  explicit MemoryBlock(ULONG aType) : TbDeviceExtension(nullptr, aType) {
    RegisterCallback(TB_CALLBACK_SET, &MemoryBlock::OnSet, this);
  }
  ULONG LoadFromDevice() override {
    ++mLoads;
    return mFailLoad ? SetErrorInfo("load refused", TB_RESULT_TIMEOUT, __FILE__, __LINE__, 0) : 0;
  }
  ULONG SaveToDevice() override {
    ++mSaves;
    return 0;
  }

  int mLoads = 0;
  int mSaves = 0;
  bool mFailLoad = false;
  LONG mRefused = -1;  // the identifier whose write is refused
  std::vector<std::pair<ULONG, LONGLONG>> mWrites;

 private:
  static ULONG OnSet(ULONG, ULONG, ULONG aIdentifier, const char*, void* aContext, INT,
                     const char*, LONGLONG aValue, double) {
    auto* lSelf = static_cast<MemoryBlock*>(aContext);
    if (static_cast<LONG>(aIdentifier) == lSelf->mRefused) {
      return TB_RESULT_INVALID_ARGUMENT;
    }
    lSelf->mWrites.emplace_back(aIdentifier, aValue);
    return 0;
  }
};

// A device whose blocks are MemoryBlocks of the types it is given.
class BlockDevice : public TbDevice {
 public:
  explicit BlockDevice(std::vector<ULONG> aTypes) {
    for (ULONG lType : aTypes) mBlocks[lType] = std::make_unique<MemoryBlock>(lType);
  }
  bool HasExtension(ULONG aType) const override { return mBlocks.count(aType) != 0; }
  TbDeviceExtension& GetExtension(ULONG aType) override {
    // An absent block is a test fault: the operations must ask first.
    EXPECT_TRUE(HasExtension(aType)) << aType;
    return *mBlocks.at(aType);
  }
  ULONG GetExtensionCountByType(ULONG aBase) const override {
    ULONG lCount = 0;
    for (const auto& lBlock : mBlocks) lCount += lBlock.first >= aBase && lBlock.first < aBase + 16 ? 1 : 0;
    return lCount;
  }
  MemoryBlock& At(ULONG aType) { return *mBlocks.at(aType); }

 private:
  std::map<ULONG, std::unique_ptr<MemoryBlock>> mBlocks;
};

}  // namespace tbtest
