/*
 * Models a decoder chip as a register map in which three status registers read from the current
 * Signal instead of from storage. The bus side sets a pointer and then reads or writes, each
 * transfer moving it one register on; writes are logged and reads counted for the caller to
 * inspect. mAt repeats the base class's pointer, so the two must move together. FittedTVP5145 ties
 * a chip's life to its place on a unit.
 */
#include "VidletTVP5145Chip.h"

#include <memory>

#include "VidletUnit.h"

namespace tbhardware {

bool VidletTVP5145Chip::IsStatus(UCHAR aRegister) {
  return aRegister == STATUS_1 || aRegister == STATUS_GAIN || aRegister == STATUS_STANDARD;
}

UCHAR VidletTVP5145Chip::StatusOf(UCHAR aRegister) const {
  switch (aRegister) {
    case STATUS_1: return mSignal.mStatus;
    case STATUS_GAIN: return mSignal.mGain;
    // Stands for STATUS_STANDARD: callers ask IsStatus first, so no other register gets here.
    default: return mSignal.mStandard;
  }
}

void VidletTVP5145Chip::SetPointer(UCHAR aRegister) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mAt = aRegister;
  VidletI2CChip::SetPointer(aRegister);
}

void VidletTVP5145Chip::Write(UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Logged before the status check, so an ignored write also appears in the trace.
  mWrites.emplace_back(mAt, aValue);
  if (IsStatus(mAt)) {
    // The base class's Write would store the value, so just its pointer is moved, 0x81 to 0x82, to
    // stay level with mAt.
    VidletI2CChip::SetPointer(static_cast<UCHAR>(mAt + 1));
  } else {
    VidletI2CChip::Write(aValue);
  }
  ++mAt;
}

UCHAR VidletTVP5145Chip::Read() {
  std::lock_guard<std::mutex> lGuard(mLock);
  const UCHAR lRegister = mAt++;
  ++mReads[lRegister];
  // Called for status registers too, because it moves the base class's pointer; its value is then
  // dropped.
  const UCHAR lValue = VidletI2CChip::Read();
  return IsStatus(lRegister) ? StatusOf(lRegister) : lValue;
}

void VidletTVP5145Chip::PowerOn() {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Signal, write log and read counts outlast a power-on.
  for (int i = 0; i < 256; ++i) Set(static_cast<UCHAR>(i), 0);
  ++mPowerOns;
}

void VidletTVP5145Chip::SetSignal(const Signal& aSignal) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mSignal = aSignal;
}

std::vector<VidletTVP5145Chip::Transfer> VidletTVP5145Chip::GetWrites() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mWrites;
}

void VidletTVP5145Chip::ClearWrites() {
  std::lock_guard<std::mutex> lGuard(mLock);
  mWrites.clear();
}

UCHAR VidletTVP5145Chip::Value(UCHAR aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return IsStatus(aRegister) ? StatusOf(aRegister) : Get(aRegister);
}

void VidletTVP5145Chip::Preset(UCHAR aRegister, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  Set(aRegister, aValue);
}

ULONG VidletTVP5145Chip::CountReads(UCHAR aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mReads[aRegister];
}

ULONG VidletTVP5145Chip::GetPowerOnCount() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mPowerOns;
}

namespace {

// The chip on the unit's I2C bus, or behind its video controller only.
class FittedTVP5145 : public VidletDecoder {
 public:
  FittedTVP5145(VidletUnit& aUnit, bool aBehindController) : mUnit(aUnit), mBehindController(aBehindController) {
    // Behind the controller the chip is not attached to the bus, so its address finds nothing
    // there; the decoder port gets the chip in both cases.
    if (!mBehindController) mUnit.GetI2CBus().Attach(VidletTVP5145Chip::ADDRESS, &mChip);
    mUnit.GetDecoderPort().Fit(&mChip, mBehindController);
  }
  ~FittedTVP5145() override {
    mUnit.GetDecoderPort().Fit(nullptr, false);
    if (!mBehindController) mUnit.GetI2CBus().Attach(VidletTVP5145Chip::ADDRESS, nullptr);
  }

 private:
  VidletUnit& mUnit;
  bool mBehindController;
  VidletTVP5145Chip mChip;
};

const VidletDecoderRegistration sOnBus("TVP5145", [](VidletUnit& aUnit) {
  return std::make_unique<FittedTVP5145>(aUnit, false);
});
const VidletDecoderRegistration sBehindController("TVP5145 controller", [](VidletUnit& aUnit) {
  return std::make_unique<FittedTVP5145>(aUnit, true);
});

}  // namespace

}  // namespace tbhardware
