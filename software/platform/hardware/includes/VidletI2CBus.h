// The device's I2C bus (port 3): chips by 7-bit address, each a map of 256 8-bit registers
// with a register pointer. One transfer writes then reads (docs/device-protocol.md); a chip
// that is not on the bus answers 12. Decoder models derive from VidletI2CChip.
#pragma once

#include <map>
#include <mutex>

#include "TbEngineExtension.h"
#include "VidletActions.h"

namespace tbhardware {

class VidletI2CChip {
 public:
  virtual ~VidletI2CChip() = default;
  // The first written byte of a transfer sets the pointer; each further byte is written at it.
  virtual void SetPointer(UCHAR aRegister) { mPointer = aRegister; }
  virtual void Write(UCHAR aValue) { OnWrite(mPointer, aValue), mRegisters[mPointer++] = aValue; }
  virtual UCHAR Read() { return mRegisters[mPointer++]; }
  // Unlocked: once the chip is on a bus, through the bus's GetRegister and SetRegister.
  UCHAR Get(UCHAR aRegister) const { return mRegisters[aRegister]; }
  void Set(UCHAR aRegister, UCHAR aValue) { mRegisters[aRegister] = aValue; }

 protected:
  // Before a register takes a written value: models react to their control registers here.
  virtual void OnWrite(UCHAR aRegister, UCHAR aValue) { (void)aRegister, (void)aValue; }

 private:
  UCHAR mRegisters[256] = {};
  UCHAR mPointer = 0;
};

class VidletI2CBus : public TbEngineExtension {
 public:
  explicit VidletI2CBus(VidletDevice& aDevice);
  ~VidletI2CBus() override;

  // Puts aChip (not owned; null removes) at aAddress.
  void Attach(UCHAR aAddress, VidletI2CChip* aChip);
  bool IsEmpty() const;
  void Clear();
  // A register of the chip at aAddress, read or set under the bus's lock, so a test or a
  // model beside the engine thread never meets a transfer half done. False without a chip.
  bool GetRegister(UCHAR aAddress, UCHAR aRegister, UCHAR& aValue) const;
  bool SetRegister(UCHAR aAddress, UCHAR aRegister, UCHAR aValue);

  bool OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) override;

 private:
  VidletDevice& mDevice;
  mutable std::mutex mLock;
  std::map<UCHAR, VidletI2CChip*> mChips;
};

}  // namespace tbhardware
