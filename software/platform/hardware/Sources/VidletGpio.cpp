/*
 * Keeps the parameter blocks of the device's GPIO and reports rising inputs to the PC as
 * interrupts. OnAction loads and saves blocks; a saved program is parsed into lines that
 * ApplyProgram evaluates against the inputs. SetInputs evaluates the program again and queues
 * interrupts, which SenderThread sends and repeats until OnInterruptPort sees the acknowledgement
 * or the maximum number of sends is reached. mLock guards the blocks, the program and the queue,
 * and code that holds it must not call a method that takes it again.
 */
#include "VidletGpio.h"

#include <algorithm>

#include "TbGrabberRegisters.h"
#include "TbResultCodes.h"
#include "VidletDevice.h"

using tbplatform::Clock;
using tbplatform::kMillisecond;

namespace tbhardware {

namespace {

constexpr ULONG kLookUpTable = 0x1000;
constexpr ULONG kGpioPort = 0x1005;
constexpr ULONG kGpioInterrupts = 0x1006;
constexpr ULONG kInterPacketDelay = 0x1007;
// GPIO port parameters.
constexpr UCHAR kPortSet = 0, kPortClear = 1, kPortWrite = 3, kPortOutputs = 4, kPortInputs = 5;
constexpr UCHAR kProgram = 8;
constexpr int kLines = 16;

// A decimal number 0 to 15 that takes the whole text.
bool LineNumber(const std::string& aText, int& aNumber) {
  if (aText.empty() || aText.size() > 2) return false;
  aNumber = 0;
  for (const char lDigit : aText) {
    if (lDigit < '0' || lDigit > '9') return false;
    aNumber = aNumber * 10 + (lDigit - '0');
  }
  // A leading zero is refused, so a line has one spelling: "7" and "15" pass, "07" and "16" do
  // not.
  return aNumber < kLines && (aText.size() == 1 || aText[0] != '0');
}

tbprotocol::BlockValue Integer(UCHAR aIdentifier) {
  tbprotocol::BlockValue lValue;
  lValue.mIdentifier = aIdentifier;
  lValue.mKind = TB_VALUE_INTEGER;
  return lValue;
}

}  // namespace

// The identifiers created here are the parameters a PC may save, as Save refuses one that is not
// in the block. The pulse generators take the block types from 0 up, with parameters 0 to 4. The
// sender thread starts last because it uses the other members.
VidletGpio::VidletGpio(VidletDevice& aDevice) : mDevice(aDevice) {
  for (ULONG i = 0; i < PULSE_GENERATOR_COUNT; ++i) {
    for (UCHAR lId = 0; lId <= 4; ++lId) mBlocks[i][lId] = Integer(lId);
  }
  for (UCHAR lId = 0; lId <= 7; ++lId) mBlocks[kLookUpTable][lId] = Integer(lId);
  tbprotocol::BlockValue lProgram;
  lProgram.mIdentifier = 8;
  lProgram.mKind = TB_VALUE_TEXT;
  mBlocks[kLookUpTable][8] = lProgram;
  for (UCHAR lId = 0; lId <= 5; ++lId) mBlocks[kGpioPort][lId] = Integer(lId);
  for (UCHAR lId = 0; lId <= 3; ++lId) mBlocks[kGpioInterrupts][lId] = Integer(lId);
  mBlocks[kInterPacketDelay][0] = Integer(0);
  mSender = std::thread([this] { SenderThread(); });
}

VidletGpio::~VidletGpio() {
  {
    std::lock_guard<std::mutex> lGuard(mLock);
    // Set under the lock, so the sender cannot test the flag, miss the change and then sleep
    // through the notification.
    mStopping = true;
  }
  mWake.notify_all();
  mSender.join();
}

void VidletGpio::SetCameraInput(UCHAR aIdentifier, LONG aValue) {
  // Parameters 0 to 4 belong to the pulse generator and cannot be replaced here or removed below.
  // Camera inputs share block 0 with it under higher identifiers.
  if (aIdentifier <= 4) return;
  std::lock_guard<std::mutex> lGuard(mLock);
  tbprotocol::BlockValue lValue = Integer(aIdentifier);
  lValue.mInteger = aValue;
  mBlocks[0][aIdentifier] = lValue;
}

void VidletGpio::RemoveCameraInput(UCHAR aIdentifier) {
  if (aIdentifier <= 4) return;
  std::lock_guard<std::mutex> lGuard(mLock);
  mBlocks[0].erase(aIdentifier);
}

std::vector<ULONG> VidletGpio::GetBlockTypes() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  std::vector<ULONG> lTypes;
  for (const auto& lBlock : mBlocks) lTypes.push_back(lBlock.first);
  return lTypes;
}

LONGLONG VidletGpio::GetValue(ULONG aType, UCHAR aIdentifier) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  auto lBlock = mBlocks.find(aType);
  // An unknown block or parameter gives 0, which looks the same as a stored 0.
  if (lBlock == mBlocks.end()) return 0;
  auto lValue = lBlock->second.find(aIdentifier);
  return lValue != lBlock->second.end() ? lValue->second.mInteger : 0;
}

// Gives the stored states whether or not the outputs are enabled; GetDrivenOutputs gives 0 while
// they are disabled.
USHORT VidletGpio::GetOutputs() const {
  return static_cast<USHORT>(GetValue(kGpioPort, kPortOutputs));
}

USHORT VidletGpio::GetDrivenOutputs() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Read from the map directly because GetValue would lock mLock a second time. The constructor
  // created both entries, so at finds them.
  return mOutputsEnabled ? static_cast<USHORT>(mBlocks.at(kGpioPort).at(kPortOutputs).mInteger) : USHORT{0};
}

bool VidletGpio::AreOutputsEnabled() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mOutputsEnabled;
}

USHORT VidletGpio::GetLookUpOutputs() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mLookUpOutputs;
}

void VidletGpio::OnRegisterWrite(ULONG aAddress) {
  if (aAddress != TB_REGISTER_GPIO_OUTPUT) return;
  ULONG lValue = 0;
  if (mDevice.ReadRegister(aAddress, &lValue) != TB_RESULT_OK) return;
  std::lock_guard<std::mutex> lGuard(mLock);
  mOutputsEnabled = (lValue & TB_GPIO_OUTPUT_ENABLED) != 0;
}

// Reads lines such as "Q3=I1", where output 3 follows input 1, or "Q4=1", where output 4 is
// constantly high. Blank lines are skipped, and an empty text gives an empty program. After a
// false return aProgram may hold the lines read so far, so it must not be used.
bool VidletGpio::ParseProgram(const std::string& aText, std::vector<LookUpLine>& aProgram) {
  aProgram.clear();
  size_t lAt = 0;
  while (lAt < aText.size()) {
    size_t lEnd = aText.find('\n', lAt);
    if (lEnd == std::string::npos) return false;  // every line ends
    std::string lLine = aText.substr(lAt, lEnd - lAt);
    lAt = lEnd + 1;
    if (!lLine.empty() && lLine.back() == '\r') lLine.pop_back();
    if (lLine.empty()) continue;
    const size_t lEqual = lLine.find('=');
    int lOutput = 0;
    // In "Q12=I3" the equals sign is at index 3, so the number is the 2 characters from index 1.
    if (lLine[0] != 'Q' || lEqual == std::string::npos || !LineNumber(lLine.substr(1, lEqual - 1), lOutput)) {
      return false;
    }
    const std::string lTerm = lLine.substr(lEqual + 1);
    // An input of -1 marks a line that gives a constant.
    LookUpLine lParsed{static_cast<UCHAR>(lOutput), -1, false};
    int lInput = 0;
    if (lTerm == "0" || lTerm == "1") {
      lParsed.mConstant = lTerm == "1";
    } else if (!lTerm.empty() && lTerm[0] == 'I' && LineNumber(lTerm.substr(1), lInput)) {
      lParsed.mInput = lInput;
    } else {
      return false;
    }
    aProgram.push_back(lParsed);
  }
  return true;
}

// Callers hold mLock. An output that no line names is low, and a later line for the same output
// replaces an earlier one. With inputs 0x0002 the line "Q3=I1" sets bit 3 and gives 0x0008.
void VidletGpio::ApplyProgram() {
  USHORT lOutputs = 0;
  for (const LookUpLine& lLine : mProgram) {
    const bool lHigh = lLine.mInput >= 0 ? ((mInputs >> lLine.mInput) & 1) != 0 : lLine.mConstant;
    const USHORT lBit = static_cast<USHORT>(1u << lLine.mOutput);
    lOutputs = static_cast<USHORT>(lHigh ? lOutputs | lBit : lOutputs & ~lBit);
  }
  mLookUpOutputs = lOutputs;
}

size_t VidletGpio::GetUnacknowledgedCount() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mPending.size();
}

// Answers a load or save of an unknown block type with TB_RESULT_NOT_FOUND instead of passing it
// on, so a handler for other blocks must see the packet first.
bool VidletGpio::OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) {
  VidletAction lAction;
  if (!ReadVidletAction(aData, aSize, aSrcAddr, aSrcPort, TB_ACTION_BLOCK_LOAD,
                        TB_ACTION_BLOCK_SAVE, lAction)) {
    return false;
  }
  if (lAction.mHeader.GetAction() == TB_ACTION_BLOCK_SAVE) {
    // Called without mLock, which Save takes itself.
    const ULONG lResult = Save(lAction.mPayload, lAction.mSize);
    AnswerVidletAction(mDevice, lAction, lResult);
    return true;
  }
  tbprotocol::Reader lIn(lAction.mPayload, lAction.mSize);
  ULONG lType = 0;
  if (!lIn.U32(lType)) {
    AnswerVidletAction(mDevice, lAction, TB_RESULT_INVALID_ARGUMENT);
    return true;
  }
  // The values are copied under the lock, so the answer is built from one consistent state after
  // the lock is released.
  std::vector<tbprotocol::BlockValue> lValues;
  {
    std::lock_guard<std::mutex> lGuard(mLock);
    auto lBlock = mBlocks.find(lType);
    if (lBlock == mBlocks.end()) {
      AnswerVidletAction(mDevice, lAction, TB_RESULT_NOT_FOUND);
      return true;
    }
    for (const auto& lValue : lBlock->second) lValues.push_back(lValue.second);
  }
  std::vector<UCHAR> lPayload(TB_PROTOCOL_MAX_PACKET);
  const ULONG lSize = tbprotocol::WriteBlock(lPayload.data(), static_cast<ULONG>(lPayload.size()),
                                             lType, lValues);
  AnswerVidletAction(mDevice, lAction, lSize != 0 ? TB_RESULT_OK : TB_RESULT_OVERFLOW,
                     lPayload.data(), lSize);
  return true;
}

ULONG VidletGpio::Save(const UCHAR* aPayload, ULONG aSize) {
  ULONG lType = 0;
  std::vector<tbprotocol::BlockValue> lValues;
  if (!tbprotocol::ReadBlock(aPayload, aSize, lType, lValues)) return TB_RESULT_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> lGuard(mLock);
  auto lBlock = mBlocks.find(lType);
  if (lBlock == mBlocks.end()) return TB_RESULT_NOT_FOUND;
  // All or nothing: every value must name a parameter of the block, of its kind; the port's
  // states belong to the hardware.
  bool lWrite = false;
  for (const tbprotocol::BlockValue& lValue : lValues) {
    auto lStored = lBlock->second.find(lValue.mIdentifier);
    if (lStored == lBlock->second.end() || lStored->second.mKind != lValue.mKind) {
      return TB_RESULT_INVALID_ARGUMENT;
    }
    if (lType == kGpioPort && (lValue.mIdentifier == kPortOutputs || lValue.mIdentifier == kPortInputs)) {
      return TB_RESULT_INVALID_ARGUMENT;
    }
    // The set and clear values take effect when the write parameter is in the request, whatever
    // its value; without it they are just stored.
    if (lType == kGpioPort && lValue.mIdentifier == kPortWrite) lWrite = true;
  }
  // A program that does not parse changes nothing, the block's other values included.
  std::vector<LookUpLine> lProgram;
  bool lNewProgram = false;
  for (const tbprotocol::BlockValue& lValue : lValues) {
    if (lType != kLookUpTable || lValue.mIdentifier != kProgram) continue;
    // If a request holds several programs the last one counts, since ParseProgram clears its
    // result first; the store loop below also ends with the last text.
    if (!ParseProgram(lValue.mText, lProgram)) return TB_RESULT_INVALID_ARGUMENT;
    lNewProgram = true;
  }
  for (const tbprotocol::BlockValue& lValue : lValues) lBlock->second[lValue.mIdentifier] = lValue;
  if (lNewProgram) {
    mProgram = std::move(lProgram);
    // Evaluated at once, so the outputs match the present inputs without waiting for the next
    // SetInputs.
    ApplyProgram();
  }
  if (lWrite) {
    Block& lPort = lBlock->second;
    // Clear wins over set: with outputs 0x0005, set 0x0002 and clear 0x0001 the result is 0x0006.
    // The mask below keeps the 16 lines.
    const LONGLONG lOutputs =
        (lPort[kPortOutputs].mInteger | lPort[kPortSet].mInteger) & ~lPort[kPortClear].mInteger;
    lPort[kPortOutputs].mInteger = lOutputs & 0xFFFF;
  }
  return TB_RESULT_OK;
}

bool VidletGpio::OnInterruptPort(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr,
                                 USHORT aSrcPort) {
  tbprotocol::InterruptPacket lPacket;
  if (!tbprotocol::ReadInterruptPacket(aData, aSize, lPacket)) return false;
  std::lock_guard<std::mutex> lGuard(mLock);
  if (lPacket.mType == TB_IRQ_TYPE_INTERRUPT && lPacket.mFlags == TB_CMD_FLAGS_REQUEST &&
      lPacket.mSource == TB_IRQ_SOURCE_SUBSCRIBE) {
    // The latest subscriber replaces the one before, and interrupts still pending go to it as
    // well.
    mTargetAddress = aSrcAddr;
    mTargetPort = aSrcPort;
    return false;  // the engine acknowledges the subscription
  }
  if (lPacket.mType != TB_IRQ_TYPE_ACK) return false;
  // An acknowledgement with an unknown ID removes nothing but is still consumed. The sender is not
  // woken for this; it finds the entry gone on its next pass.
  mPending.erase(std::remove_if(mPending.begin(), mPending.end(),
                                [&](const Pending& aPending) {
                                  return aPending.mRequestID == lPacket.mRequestID;
                                }),
                 mPending.end());
  return true;
}

void VidletGpio::SetInputs(USHORT aState) {
  {
    std::lock_guard<std::mutex> lGuard(mLock);
    // Worked out before mInputs is overwritten. Going from 0x0001 to 0x0003 gives 0x0002, so just
    // input 1 counts as rising.
    const USHORT lRising = static_cast<USHORT>(aState & ~mInputs);
    mInputs = aState;
    mBlocks[kGpioPort][kPortInputs].mInteger = aState;
    ApplyProgram();
    const Block& lEnabled = mBlocks[kGpioInterrupts];
    // Inputs 0 to 3 match parameters 0 to 3 of the interrupt block, where a value of 0 turns the
    // input's interrupt off.
    for (UCHAR lInput = 0; lInput < 4; ++lInput) {
      if ((lRising & (1u << lInput)) == 0 || lEnabled.at(lInput).mInteger == 0) continue;
      // The event is dropped, not kept for a later subscriber.
      if (mTargetAddress == 0) continue;  // nobody listens
      Pending lPending;
      lPending.mRequestID = mNextInterrupt++;
      lPending.mStatus = tbprotocol::MakeGpioStatus(lInput, aState);
      // Nanoseconds become microseconds, and the 32-bit value wraps after about 71 minutes.
      lPending.mTime = static_cast<ULONG>(Clock::Now() / 1000);
      // Due at once, so the sender's next pass sends it without a delay.
      lPending.mDue = Clock::Now();
      mPending.push_back(lPending);
    }
  }
  mWake.notify_all();
}

// Works with mLock held, sending included, and hands the lock to the wait so that other methods
// can run meanwhile. A pass sends what is due, finds the earliest next time and removes what has
// been sent often enough.
void VidletGpio::SenderThread() {
  std::unique_lock<std::mutex> lLock(mLock);
  while (!mStopping) {
    const tbplatform::Nanoseconds lNow = Clock::Now();
    tbplatform::Nanoseconds lNext = tbplatform::kForever;
    for (Pending& lPending : mPending) {
      if (lPending.mDue <= lNow) {
        tbprotocol::InterruptPacket lPacket;
        lPacket.mType = TB_IRQ_TYPE_INTERRUPT;
        lPacket.mFlags = 0;
        lPacket.mRequestID = lPending.mRequestID;
        lPacket.mSource = TB_IRQ_SOURCE_GPIO;
        lPacket.mStatus = lPending.mStatus;
        lPacket.mTime = lPending.mTime;
        UCHAR lBytes[TB_IRQ_INTERRUPT_SIZE];
        const ULONG lSize = tbprotocol::WriteInterruptPacket(lBytes, lPacket);
        mDevice.SendFromDevice(lBytes, lSize, mTargetAddress, mTargetPort, TB_ENGINE_IRQ_PORT);
        ++lPending.mSends;
        // Stays in the queue after sending, to be repeated unless it is acknowledged first.
        lPending.mDue = lNow + RESEND_INTERVAL_MS * kMillisecond;
      }
      lNext = std::min(lNext, lPending.mDue);
    }
    // An interrupt goes right after its last permitted send, acknowledged or not.
    mPending.erase(std::remove_if(mPending.begin(), mPending.end(),
                                  [](const Pending& aPending) {
                                    return aPending.mSends >= MAXIMUM_SENDS;
                                  }),
                   mPending.end());
    // Counted after the removal, so a new interrupt from SetInputs changes the count and ends the
    // wait before lNext. If the queue was empty at the start of the pass, lNext is kForever and
    // the sender sleeps until a new interrupt or the stop.
    const size_t lCount = mPending.size();
    Clock::WaitUntil(mWake, lLock, lNext, [&] { return mStopping || mPending.size() != lCount; });
  }
}

}  // namespace tbhardware
