// The Philips SAA 7113 and SAA 7115 decoders of a module with several video channels: one chip
// per channel on the I2C bus (SAA 7113 at 0x25, 0x24, 0x26, 0x27; SAA 7115 at 0x20 to 0x23 for
// channels 0 to 3), and the decoder blocks of each channel (block base + channel): 0x10 source
// and general, 0x20 picture, 0x30 gain, 0x40 (SAA 7115) or 0x50 (SAA 7113) filters, 0x60
// synchronisation (SAA 7115 only) and 0x70 status.
//
// From the chip's description (register map): the status block reads the chip's status, its
// parameter 0 the detected standard (1: 60 Hz, 640 x 480; 2 and 3: 50 Hz, 720 x 576) and 7 the
// interlaced flag. Where the description is silent (how the block parameters lie in the chip's
// registers), saving block b + channel writes each parameter n of it to chip register
// (b & 0xF0) + n as its low byte, in the parameters' order; every register powers on 0.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "VidletDecoderPort.h"

namespace tbhardware {

class VidletUnit;

class VidletSAAChip : public VidletResettableChip {
 public:
  using Transfer = std::pair<UCHAR, UCHAR>;  // register, value

  void SetPointer(UCHAR aRegister) override;
  void Write(UCHAR aValue) override;
  UCHAR Read() override;
  void PowerOn() override;
  std::vector<Transfer> GetWrites() const;
  void ClearWrites();
  UCHAR Value(UCHAR aRegister) const;

 private:
  mutable std::mutex mLock;
  UCHAR mAt = 0;
  std::vector<Transfer> mWrites;
};

class VidletSAADecoder : public VidletDecoder, public VidletDecoderBlocks {
 public:
  static constexpr UCHAR ADDRESSES_7113[4] = {0x25, 0x24, 0x26, 0x27};
  static constexpr UCHAR ADDRESSES_7115[4] = {0x20, 0x21, 0x22, 0x23};

  struct Status {
    UCHAR mStandard = 2;
    bool mFlags[8] = {false, true, true, true, true, false, false, true};  // 1 to 7; 7 interlaced
  };

  // aChannels chips (1 to 4) fitted on aUnit: on its bus, and their blocks in its description.
  VidletSAADecoder(VidletUnit& aUnit, bool aSAA7115, USHORT aChannels);
  ~VidletSAADecoder() override;

  std::vector<ULONG> GetBlockTypes() const override;
  USHORT GetChannelCount() const override { return mChannels; }
  bool Load(ULONG aType, std::vector<tbprotocol::BlockValue>& aValues) override;
  ULONG Save(ULONG aType, const std::vector<tbprotocol::BlockValue>& aValues) override;

  VidletSAAChip& Chip(USHORT aChannel) { return *mChips[aChannel]; }
  void SetStatus(USHORT aChannel, const Status& aStatus);
  // Takes block aType out of the module (a module built without it), before the PC connects.
  void RemoveBlock(ULONG aType);
  // Saving the blocks of aChannel fails with 12 while set.
  void SetFailing(USHORT aChannel, bool aFailing);
  // A block parameter as the device holds it (0 when unknown).
  LONGLONG Value(ULONG aType, UCHAR aIdentifier) const;
  // The blocks saved so far, in order.
  std::vector<ULONG> GetSaves() const;

 private:
  VidletUnit& mUnit;
  bool mSAA7115;
  USHORT mChannels;
  std::vector<std::unique_ptr<VidletSAAChip>> mChips;
  mutable std::mutex mLock;
  std::map<ULONG, std::map<UCHAR, LONGLONG>> mBlocks;
  std::vector<Status> mStatus;
  std::vector<bool> mFailing;
  std::vector<ULONG> mSaves;
};

}  // namespace tbhardware
