#include "VidletPulnixRegisterCamera.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sTMC6700(VidletPulnixRegisterCamera::NAME_TMC6700,
                                        [] { return std::make_unique<VidletPulnixRegisterCamera>(); });
const VidletCameraRegistration sTMC1000(VidletPulnixRegisterCamera::NAME_TMC1000,
                                        [] { return std::make_unique<VidletPulnixRegisterCamera>(); });

constexpr UCHAR BANK_BYTE = 0xA8;
constexpr UCHAR WRITE_FLAG = 0x40;

bool IsBankByte(UCHAR aByte) { return (aByte & 0xFC) == BANK_BYTE; }

// The frame's size from its first byte: a bank select, a write or a read.
ULONG FrameSize(const UCHAR* aHeader) {
  if (IsBankByte(aHeader[0])) return 1;
  if ((aHeader[0] & 0xC0) == WRITE_FLAG) return 3;
  if ((aHeader[0] & 0xC0) == 0) return 2;
  return 0;
}

// The bits the camera keeps of a written value.
UCHAR WritableBits(UCHAR aRegister) {
  switch (aRegister) {
    case 0x06: return 0xFD;
    case 0x07: return 0x7F;
    default: return 0xFF;
  }
}

std::array<UCHAR, VidletPulnixRegisterCamera::REGISTERS> Factory() {
  std::array<UCHAR, VidletPulnixRegisterCamera::REGISTERS> lRegisters{};
  lRegisters[0x01] = 0x0A;  // VCA gain 80, bits reversed
  lRegisters[0x02] = 0x67;  // ADC offset 230, bits reversed
  lRegisters[0x03] = 0xFF;  // ADC reference top 255
  lRegisters[0x06] = 0x01;  // external white balance, RGB output
  lRegisters[0x07] = 0x40;  // gamma, free run, dial 0
  lRegisters[0x0B] = 0x01;  // manual direct shutter 256
  lRegisters[0x3F] = 0x01;  // asynchronous direct shutter 256
  for (int lPreset = 1; lPreset <= 9; ++lPreset) {
    const int lValue = 256 >> (lPreset - 1);
    const int lLow = 0x0C + 2 * (9 - lPreset);
    lRegisters[lLow] = static_cast<UCHAR>(lValue & 0xFF);
    lRegisters[lLow + 1] = static_cast<UCHAR>(lValue >> 8);
  }
  for (int lPreset = 1; lPreset <= 8; ++lPreset) {
    const int lValue = 1 << (lPreset - 1);
    const int lLow = 0x2E + 2 * (8 - lPreset);
    lRegisters[lLow] = static_cast<UCHAR>(lValue & 0xFF);
    lRegisters[lLow + 1] = static_cast<UCHAR>(lValue >> 8);
  }
  // "Preset 1" x 32, BB in 0x1E up to RR in 0x26.
  const UCHAR lMatrix[9] = {0x34, 0xF0, 0xFC, 0xFC, 0x2A, 0xFA, 0xF0, 0xF8, 0x38};
  for (int lAt = 0; lAt < 9; ++lAt) lRegisters[0x1E + lAt] = lMatrix[lAt];
  return lRegisters;
}

}  // namespace

VidletPulnixRegisterCamera::VidletPulnixRegisterCamera() : VidletFramedPeer(std::make_unique<VidletLengthFramer>(1, FrameSize)) {
  SetCameraLine(VidletLineOf(LINE));
  for (auto& lBank : mBanks) lBank = Factory();
}

UCHAR VidletPulnixRegisterCamera::Register(int aBank, UCHAR aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aBank >= 1 && aBank <= BANKS && aRegister < REGISTERS ? mBanks[aBank - 1][aRegister] : 0;
}

void VidletPulnixRegisterCamera::Preset(int aBank, UCHAR aRegister, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aBank >= 1 && aBank <= BANKS && aRegister < REGISTERS) mBanks[aBank - 1][aRegister] = aValue;
}

int VidletPulnixRegisterCamera::GetActiveBank() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mActiveBank;
}

ULONG VidletPulnixRegisterCamera::CountWrites() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mWrites;
}

void VidletPulnixRegisterCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  if (aFrame.size() == 1) {
    mActiveBank = (aFrame[0] & 0x03) + 1;
    return;
  }
  const UCHAR lBankByte = aFrame.back();
  if (!IsBankByte(lBankByte)) return;  // not a frame this camera takes: no answer
  auto& lBank = mBanks[lBankByte & 0x03];
  const UCHAR lRegister = aFrame[0] & 0x3F;
  if (aFrame.size() == 3) {
    lBank[lRegister] = aFrame[1] & WritableBits(lRegister);
    ++mWrites;
    return;
  }
  aReply.push_back({VidletBytes{lBank[lRegister]}, mDelayMs});
}

void VidletPulnixRegisterCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

// The protocol has no refusal: a camera that will not take a frame stays silent.
VidletBytes VidletPulnixRegisterCamera::RefusalOf(const VidletBytes&) const { return {}; }

}  // namespace tbhardware
