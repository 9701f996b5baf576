/*
 * Stands between the device's registers and a chip: writing the address register reads the chip,
 * writing the data register writes it, and the status register then reports done or error. Start
 * sets that status, and OnRegisterRead can hold it back for a set number of reads. The port also
 * answers load and save requests for the blocks given to SetBlocks, and a separate registry
 * creates decoders by name. One lock guards the port's state and is held during calls into the
 * chip and the blocks.
 */
#include "VidletDecoderPort.h"

#include <map>

#include "TbGrabberRegisters.h"
#include "TbResultCodes.h"
#include "VidletActions.h"
#include "VidletDevice.h"

namespace tbhardware {

namespace {

// Registers are 4 bytes apart, so index 3, the status, lies 12 bytes after the base.
constexpr ULONG kControllerRegister(ULONG aIndex) { return TB_REGISTER_VIDEO_CONTROLLER + 4 * aIndex; }
constexpr ULONG kAddress = kControllerRegister(0);
constexpr ULONG kData = kControllerRegister(1);
constexpr ULONG kStatus = kControllerRegister(3);
constexpr ULONG kError = 0x10;
constexpr ULONG kDone = 0x20;

std::map<std::string, VidletDecoderFactory>& Decoders() {
  static std::map<std::string, VidletDecoderFactory> sDecoders;
  return sDecoders;
}

}  // namespace

VidletDecoderPort::VidletDecoderPort(VidletDevice& aDevice) : mDevice(aDevice) {}

VidletDecoderPort::~VidletDecoderPort() = default;

// The port keeps the bare pointer and does not delete the chip, which must stay alive while it is
// fitted. With aBehindController false a reset still powers the chip on, but the controller
// registers do not reach it.
void VidletDecoderPort::Fit(VidletResettableChip* aChip, bool aBehindController) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mChip = aChip;
  mBehindController = aBehindController;
}

void VidletDecoderPort::SetBlocks(VidletDecoderBlocks* aBlocks) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mBlocks = aBlocks;
}

std::vector<ULONG> VidletDecoderPort::GetBlockTypes() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mBlocks != nullptr ? mBlocks->GetBlockTypes() : std::vector<ULONG>();
}

USHORT VidletDecoderPort::GetChannelCount() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mBlocks != nullptr ? mBlocks->GetChannelCount() : USHORT{0};
}

// Returns false without answering when the request is not for these blocks, which leaves it to
// another handler; true means an answer was sent.
bool VidletDecoderPort::OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) {
  VidletAction lAction;
  if (!ReadVidletAction(aData, aSize, aSrcAddr, aSrcPort, TB_ACTION_BLOCK_LOAD, TB_ACTION_BLOCK_SAVE, lAction)) {
    return false;
  }
  std::lock_guard<std::mutex> lGuard(mLock);
  if (mBlocks == nullptr) return false;
  if (lAction.mHeader.GetAction() == TB_ACTION_BLOCK_SAVE) {
    ULONG lType = 0;
    std::vector<tbprotocol::BlockValue> lValues;
    if (!tbprotocol::ReadBlock(lAction.mPayload, lAction.mSize, lType, lValues)) return false;
    std::vector<tbprotocol::BlockValue> lKnown;
    // Load serves as a test here: the values it reads are dropped, and a refusal leaves the
    // request unanswered.
    if (!mBlocks->Load(lType, lKnown)) return false;  // another block of the device
    AnswerVidletAction(mDevice, lAction, mBlocks->Save(lType, lValues));
    return true;
  }
  tbprotocol::Reader lIn(lAction.mPayload, lAction.mSize);
  ULONG lType = 0;
  std::vector<tbprotocol::BlockValue> lValues;
  if (!lIn.U32(lType) || !mBlocks->Load(lType, lValues)) return false;
  std::vector<UCHAR> lPayload(TB_PROTOCOL_MAX_PACKET);
  const ULONG lSize = tbprotocol::WriteBlock(lPayload.data(), static_cast<ULONG>(lPayload.size()), lType, lValues);
  // A size of 0 from WriteBlock is reported as an overflow, and the answer then has no payload.
  AnswerVidletAction(mDevice, lAction, lSize != 0 ? TB_RESULT_OK : TB_RESULT_OVERFLOW, lPayload.data(), lSize);
  return true;
}

void VidletDecoderPort::SetStatusReads(ULONG aReads) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelay = aReads;
}

void VidletDecoderPort::SetNeverDone(bool aNeverDone) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mNeverDone = aNeverDone;
}

void VidletDecoderPort::SetFailing(bool aFailing) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mFailing = aFailing;
}

ULONG VidletDecoderPort::GetResetCount() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mResets;
}

ULONG VidletDecoderPort::GetStatusReadCount() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mStatusReads;
}

void VidletDecoderPort::SetStatus(ULONG aStatus) { mDevice.WriteRegister(kStatus, aStatus); }

// Callers hold mLock. With a delay of 0 the status is done at once; with a delay of 2 it stays 0
// until OnRegisterRead has counted two status reads.
void VidletDecoderPort::Start() {
  if (mFailing) {
    SetStatus(kError);
    return;
  }
  mPending = mDelay;
  SetStatus(mNeverDone || mPending != 0 ? 0 : kDone);
}

void VidletDecoderPort::OnRegisterRead(ULONG aAddress) {
  if (aAddress != kStatus) return;
  std::lock_guard<std::mutex> lGuard(mLock);
  ++mStatusReads;
  // The zero test comes first so that the counter cannot wrap below 0. A port set to fail or never
  // to finish does not turn to done here.
  if (mPending != 0 && --mPending == 0 && !mNeverDone && !mFailing) SetStatus(kDone);
}

void VidletDecoderPort::OnRegisterWrite(ULONG aAddress) {
  ULONG lValue = 0;
  if (mDevice.ReadRegister(aAddress, &lValue) != TB_RESULT_OK) return;
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aAddress == REGISTER_RESET) {
    const bool lAsserted = (lValue & RESET_ASSERTED) != 0;
    // A reset counts when the bit goes from asserted to released, so writing it released twice
    // adds nothing. This comes before the chip check: resets are counted even with no chip fitted.
    if (mResetAsserted && !lAsserted) {
      ++mResets;
      if (mChip != nullptr) mChip->PowerOn();
    }
    mResetAsserted = lAsserted;
    return;
  }
  if (mChip == nullptr || !mBehindController) return;
  if (aAddress == kStatus) {
    // Acknowledging clears the status; anything else written there is kept as written.
    if ((lValue & kDone) != 0) SetStatus(0);
    return;
  }
  ULONG lRegister = 0;
  if (aAddress == kAddress) {
    mDevice.ReadRegister(kAddress, &lRegister);
    mChip->SetPointer(static_cast<UCHAR>(lRegister));
    // The data register is filled before Start reports done, so a reader that waits for done finds
    // the new value.
    if (!mFailing) mDevice.WriteRegister(kData, static_cast<ULONG>(mChip->Read()));
    Start();
  } else if (aAddress == kData) {
    // The write goes to the chip register named by the low byte of the address register, set by an
    // earlier write.
    mDevice.ReadRegister(kAddress, &lRegister);
    if (!mFailing) {
      mChip->SetPointer(static_cast<UCHAR>(lRegister));
      mChip->Write(static_cast<UCHAR>(lValue));
    }
    Start();
  }
}

bool VidletDecoderRegistry::Add(const std::string& aName, VidletDecoderFactory aFactory) {
  // The first decoder under a name stays; a second one is refused.
  if (aName.empty() || Decoders().count(aName) != 0) return false;
  Decoders()[aName] = std::move(aFactory);
  return true;
}

std::unique_ptr<VidletDecoder> VidletDecoderRegistry::Fit(const std::string& aName, VidletUnit& aUnit) {
  auto lFound = Decoders().find(aName);
  return lFound == Decoders().end() ? nullptr : lFound->second(aUnit);
}

bool VidletDecoderRegistry::Has(const std::string& aName) { return Decoders().count(aName) != 0; }

std::vector<std::string> VidletDecoderRegistry::GetNames() {
  std::vector<std::string> lNames;
  for (const auto& lEntry : Decoders()) lNames.push_back(lEntry.first);
  return lNames;
}

}  // namespace tbhardware
