// The command ports: serial ports 1 and 2 and the I2C bus on port 3.
#include <algorithm>
#include <cstring>

#include "TbComAssert.h"
#include "TbDevice.h"
#include "TbDeviceProtocol.h"
#include "TbSystemSerialLink.h"
#include "Win32Clock.h"

// A macro, so that __FILE__ and __LINE__ name the place of the failure and not a helper's. It
// yields the result of SetErrorInfo, which the callers return directly.
#define TB_DEVICE_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, 0)

using tbplatform::Clock;
using tbplatform::kMillisecond;

namespace {
// How long ReceiveAnswer looks for bytes, and how often it asks.
constexpr DWORD kReceiveWaitMs = 20;
constexpr DWORD kPollMs = 5;
}  // namespace

// The common entry check of the serial calls: connection, port number, capability, then the system
// link. aState is set only on success. Callers hold mPortLock, as the state they get is shared.
ULONG TbDevice::CheckSerialPort(ULONG aPort, SerialPort*& aState) {
  ULONG lResult = CheckConnected();
  if (lResult != TB_RESULT_OK) return lResult;
  if (aPort != PORT_SERIAL_1 && aPort != PORT_SERIAL_2) {
    return TB_DEVICE_FAIL("Invalid port", TB_RESULT_INVALID_ARGUMENT);
  }
  const ULONG lCapability = aPort == PORT_SERIAL_1 ? TB_CAPABILITY_SERIAL_1 : TB_CAPABILITY_SERIAL_2;
  if ((mCapabilities & lCapability) == 0) {
    return TB_DEVICE_FAIL("The device has no such serial port", TB_RESULT_NOT_SUPPORTED);
  }
  // While linked, port 1 belongs to the system port. The link's own callbacks go around this check
  // by calling SerialWrite and FetchSerial directly.
  if (aPort == PORT_SERIAL_1 && mSystemSerialPort) {
    return TB_DEVICE_FAIL("The serial port is linked to a system serial port",
                          TB_RESULT_STATE_ERROR);
  }
  // Port 1 uses element 0 and port 2 element 1.
  aState = &mSerial[aPort - 1];
  return TB_RESULT_OK;
}

// The text is parsed before anything is sent, so an invalid configuration leaves the device's line
// as it is. EnableSystemSerialPort calls this with mPortLock already held, which is why the mutex
// has to be recursive.
ULONG TbDevice::ConfigPort(ULONG aPort, const TbString& aConfig) {
  std::lock_guard<std::recursive_mutex> lGuard(mPortLock);
  SerialPort* lState = nullptr;
  ULONG lResult = CheckSerialPort(aPort, lState);
  if (lResult != TB_RESULT_OK) return lResult;
  tbprotocol::SerialLine lLine;
  if (!tbprotocol::ParseSerialLine(aConfig.c_str_ascii(), lLine)) {
    return TB_DEVICE_FAIL("Invalid port configuration", TB_RESULT_INVALID_ARGUMENT);
  }
  lLine.mPort = static_cast<UCHAR>(aPort);
  UCHAR lPayload[16];
  const ULONG lSize = tbprotocol::WriteSerialLine(lPayload, sizeof(lPayload), lLine);
  return Action(TB_ACTION_SERIAL_LINE, lPayload, lSize, nullptr);
}

ULONG TbDevice::ResetAnswerQueue(ULONG aPort) {
  std::lock_guard<std::recursive_mutex> lGuard(mPortLock);
  if (aPort == PORT_I2C) {
    const ULONG lResult = CheckConnected();
    // The I2C bus has no queue; only the prepared registers are forgotten and nothing is sent. The
    // next read of a chip then starts at register 0.
    if (lResult == TB_RESULT_OK) mI2CRegister.clear();
    return lResult;
  }
  SerialPort* lState = nullptr;
  const ULONG lResult = CheckSerialPort(aPort, lState);
  if (lResult != TB_RESULT_OK) return lResult;
  return TakeSerialOffsets(TB_ACTION_SERIAL_RESET, aPort, *lState);
}

// The reset and the plain query are both answered with the device's two stream offsets, so the
// caller only chooses the action. The state changes only after a valid answer.
ULONG TbDevice::TakeSerialOffsets(USHORT aAction, ULONG aPort, SerialPort& aState) {
  const UCHAR lPayload[1] = {static_cast<UCHAR>(aPort)};
  std::vector<UCHAR> lAnswer;
  const ULONG lResult = Action(aAction, lPayload, 1, &lAnswer);
  if (lResult != TB_RESULT_OK) return lResult;
  tbprotocol::SerialOffsets lOffsets;
  if (!tbprotocol::ReadSerialOffsets(lAnswer.data(), static_cast<ULONG>(lAnswer.size()), lOffsets)) {
    return TB_DEVICE_FAIL("Invalid answer from the device", TB_RESULT_DEVICE_ERROR);
  }
  // Our writes go on at the device's next offset, whoever wrote last.
  aState.mTxOffset = lOffsets.mWrite;
  aState.mRxOffset = lOffsets.mRead;
  // The queued bytes belong to the old read position; kept, they would be delivered ahead of the
  // new ones.
  aState.mQueue.clear();
  return TB_RESULT_OK;
}

ULONG TbDevice::TakeSerialStreams() {
  std::lock_guard<std::recursive_mutex> lGuard(mPortLock);
  for (ULONG lPort = PORT_SERIAL_1; lPort <= PORT_SERIAL_2; ++lPort) {
    SerialPort& lState = mSerial[lPort - 1];
    // Drops the queue and the offsets of an earlier connection, also for a port that the device
    // does not have.
    lState = SerialPort();
    const ULONG lCapability = lPort == PORT_SERIAL_1 ? TB_CAPABILITY_SERIAL_1 : TB_CAPABILITY_SERIAL_2;
    if ((mCapabilities & lCapability) == 0) continue;
    // The device's streams outlive a connection: ours go on where they stand, or the device
    // would take our first bytes for repeats and our reads would start among old bytes.
    const ULONG lResult = TakeSerialOffsets(TB_ACTION_SERIAL_OFFSETS, lPort, lState);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}

// Sends the data in pieces of at most TB_PROTOCOL_MAX_SERIAL bytes, each with its offset in the
// stream. The port is used as an index without a check, so callers have validated it and hold
// mPortLock. A size of 0 writes nothing.
ULONG TbDevice::SerialWrite(ULONG aPort, const UCHAR* aData, UINT aSize) {
  SerialPort& lState = mSerial[aPort - 1];
  // After a failed write it is open whether the device took the piece. If 20 bytes at offset 100
  // failed, the device now reports 120 or 100, and the new data goes on from there. The failed
  // bytes are not sent again here; their caller got the error.
  if (lState.mTxUnsure) {
    // Only the write side: the bytes already received stay ours to read.
    const UCHAR lPort[1] = {static_cast<UCHAR>(aPort)};
    std::vector<UCHAR> lAnswer;
    const ULONG lResult = Action(TB_ACTION_SERIAL_OFFSETS, lPort, 1, &lAnswer);
    if (lResult != TB_RESULT_OK) return lResult;
    tbprotocol::SerialOffsets lOffsets;
    if (!tbprotocol::ReadSerialOffsets(lAnswer.data(), static_cast<ULONG>(lAnswer.size()), lOffsets)) {
      return TB_DEVICE_FAIL("Invalid answer from the device", TB_RESULT_DEVICE_ERROR);
    }
    lState.mTxOffset = lOffsets.mWrite;
    lState.mTxUnsure = false;
  }
  UCHAR lPayload[16 + TB_PROTOCOL_MAX_SERIAL];
  for (UINT lDone = 0; lDone < aSize;) {
    tbprotocol::SerialData lData;
    lData.mPort = static_cast<UCHAR>(aPort);
    lData.mOffset = lState.mTxOffset;
    lData.mBytes = aData + lDone;
    lData.mCount = static_cast<USHORT>(std::min<UINT>(aSize - lDone, TB_PROTOCOL_MAX_SERIAL));
    const ULONG lSize = tbprotocol::WriteSerialWrite(lPayload, sizeof(lPayload), lData);
    const ULONG lResult = Action(TB_ACTION_SERIAL_WRITE, lPayload, lSize, nullptr);
    if (lResult != TB_RESULT_OK) {
      lState.mTxUnsure = true;
      return lResult;
    }
    // Moves on only after the device has confirmed the piece, so offset and data stay in step.
    lState.mTxOffset += lData.mCount;
    lDone += lData.mCount;
  }
  return TB_RESULT_OK;
}

// Writes and then reads in one device action. aRead may be null when aReadCount is 0, as in
// SendCommand.
ULONG TbDevice::I2CTransfer(UCHAR aChip, const UCHAR* aWrite, UCHAR aWriteCount, UCHAR* aRead,
                            UCHAR aReadCount) {
  tbprotocol::I2CTransfer lTransfer;
  lTransfer.mChip = aChip;
  lTransfer.mWriteCount = aWriteCount;
  lTransfer.mReadCount = aReadCount;
  lTransfer.mWriteBytes = aWrite;
  UCHAR lPayload[8 + TB_PROTOCOL_MAX_I2C];
  const ULONG lSize = tbprotocol::WriteI2CTransfer(lPayload, sizeof(lPayload), lTransfer);
  if (lSize == 0) return TB_DEVICE_FAIL("Invalid I2C transfer", TB_RESULT_INVALID_ARGUMENT);
  std::vector<UCHAR> lAnswer;
  const ULONG lResult = Action(TB_ACTION_I2C_TRANSFER, lPayload, lSize, &lAnswer);
  if (lResult != TB_RESULT_OK) return lResult;
  tbprotocol::Reader lIn(lAnswer.data(), static_cast<ULONG>(lAnswer.size()));
  UCHAR lCount = 0;
  const UCHAR* lBytes = nullptr;
  // The answer is a count followed by that many bytes. Any count but the requested one is refused,
  // so aRead is filled completely or not at all.
  if (!lIn.U8(lCount) || lCount != aReadCount ||
      (lCount != 0 && (lBytes = lIn.Bytes(lCount)) == nullptr)) {
    return TB_DEVICE_FAIL("Invalid answer from the device", TB_RESULT_DEVICE_ERROR);
  }
  if (lCount != 0) std::memcpy(aRead, lBytes, lCount);
  return TB_RESULT_OK;
}

// For I2C aInfo is the chip's address, at most 0x7F; the serial ports ignore it.
ULONG TbDevice::SendCommand(ULONG aPort, const void* aData, UINT aSize, ULONG aInfo) {
  TB_COM_ASSERT(aData != 0 || aSize == 0);
  std::lock_guard<std::recursive_mutex> lGuard(mPortLock);
  const UCHAR* lBytes = static_cast<const UCHAR*>(aData);
  if (aPort == PORT_I2C) {
    ULONG lResult = CheckConnected();
    if (lResult != TB_RESULT_OK) return lResult;
    if ((mCapabilities & TB_CAPABILITY_I2C) == 0) {
      return TB_DEVICE_FAIL("The device has no I2C bus", TB_RESULT_NOT_SUPPORTED);
    }
    // The size limit also matters for the cast to one byte below.
    if (aSize == 0 || aSize > TB_PROTOCOL_MAX_I2C || aInfo > 0x7F) {
      return TB_DEVICE_FAIL("Invalid I2C transfer", TB_RESULT_INVALID_ARGUMENT);
    }
    const UCHAR lChip = static_cast<UCHAR>(aInfo);
    lResult = I2CTransfer(lChip, lBytes, static_cast<UCHAR>(aSize), nullptr, 0);
    // A one-byte command prepares the register that the next read returns.
    if (lResult == TB_RESULT_OK && aSize == 1) mI2CRegister[lChip] = lBytes[0];
    return lResult;
  }
  SerialPort* lState = nullptr;
  const ULONG lResult = CheckSerialPort(aPort, lState);
  if (lResult != TB_RESULT_OK) return lResult;
  return SerialWrite(aPort, lBytes, aSize);
}

// Asks once for the bytes from mRxOffset on and appends them to the queue, without waiting for
// more to arrive. Callers hold mPortLock.
ULONG TbDevice::FetchSerial(ULONG aPort, SerialPort& aState) {
  tbprotocol::SerialReadRequest lRequest;
  lRequest.mPort = static_cast<UCHAR>(aPort);
  lRequest.mCapacity = static_cast<USHORT>(TB_PROTOCOL_MAX_SERIAL);
  lRequest.mOffset = aState.mRxOffset;
  UCHAR lPayload[16];
  const ULONG lSize = tbprotocol::WriteSerialReadRequest(lPayload, sizeof(lPayload), lRequest);
  std::vector<UCHAR> lAnswer;
  const ULONG lResult = Action(TB_ACTION_SERIAL_READ, lPayload, lSize, &lAnswer);
  if (lResult != TB_RESULT_OK) return lResult;
  tbprotocol::SerialData lData;
  if (!tbprotocol::ReadSerialReadAnswer(lAnswer.data(), static_cast<ULONG>(lAnswer.size()),
                                        lData)) {
    return TB_DEVICE_FAIL("Invalid answer from the device", TB_RESULT_DEVICE_ERROR);
  }
  // The device may have dropped bytes it could not keep; the answer's offset says where its
  // bytes stand.
  aState.mQueue.insert(aState.mQueue.end(), lData.mBytes, lData.mBytes + lData.mCount);
  // Counts from the answer's offset, not from the requested one. If 100 was requested and the
  // answer holds 10 bytes from 150, the next request starts at 160; adding to the old offset would
  // give 110 and point at bytes that are gone.
  aState.mRxOffset = lData.mOffset + lData.mCount;
  return TB_RESULT_OK;
}

// Fetches once and counts what is then queued, so the device may hold more than this tells. A
// failed fetch is not reported, the bytes already queued still count. An invalid port, the I2C
// port among them, gives 0.
ULONG TbDevice::GetAnswerQueueSize(ULONG aPort) {
  std::lock_guard<std::recursive_mutex> lGuard(mPortLock);
  SerialPort* lState = nullptr;
  if (CheckSerialPort(aPort, lState) != TB_RESULT_OK) return 0;
  FetchSerial(aPort, *lState);
  return static_cast<ULONG>(lState->mQueue.size());
}

// *aSize is the buffer's capacity on entry and the number of bytes on return; it is cleared early,
// so a failure leaves 0. aInfo is the chip address for I2C and the time-out in ms for a serial
// read with a prompt byte. mPortLock is held during the whole wait, so other port calls wait too.
ULONG TbDevice::ReceiveAnswer(ULONG aPort, void* aBuffer, UINT* aSize, ULONG aInfo, UCHAR aFlag) {
  TB_COM_ASSERT(aSize != 0);
  TB_COM_ASSERT(aBuffer != 0 || *aSize == 0);
  std::lock_guard<std::recursive_mutex> lGuard(mPortLock);
  const UINT lCapacity = *aSize;
  *aSize = 0;
  UCHAR* lOut = static_cast<UCHAR*>(aBuffer);
  if (aPort == PORT_I2C) {
    ULONG lResult = CheckConnected();
    if (lResult != TB_RESULT_OK) return lResult;
    if ((mCapabilities & TB_CAPABILITY_I2C) == 0) {
      return TB_DEVICE_FAIL("The device has no I2C bus", TB_RESULT_NOT_SUPPORTED);
    }
    if (lCapacity == 0 || lCapacity > TB_PROTOCOL_MAX_I2C || aInfo > 0x7F) {
      return TB_DEVICE_FAIL("Invalid I2C transfer", TB_RESULT_INVALID_ARGUMENT);
    }
    const UCHAR lChip = static_cast<UCHAR>(aInfo);
    // The register stays prepared after the read, so repeated reads start at the same one. A chip
    // without a prepared register is read from register 0.
    const UCHAR lRegister = mI2CRegister[lChip];
    lResult = I2CTransfer(lChip, &lRegister, 1, lOut, static_cast<UCHAR>(lCapacity));
    if (lResult == TB_RESULT_OK) *aSize = lCapacity;
    return lResult;
  }
  SerialPort* lState = nullptr;
  ULONG lResult = CheckSerialPort(aPort, lState);
  if (lResult != TB_RESULT_OK) return lResult;

  // With a prompt byte the caller's time-out counts; else our short look.
  const auto lHasPrompt = [&] {
    return std::find(lState->mQueue.begin(), lState->mQueue.end(), aFlag) != lState->mQueue.end();
  };
  // A flag of 0 means no prompt, so a zero byte cannot serve as one, and aInfo is ignored then.
  const DWORD lWaitMs = aFlag != 0 ? aInfo : kReceiveWaitMs;
  const tbplatform::Nanoseconds lDeadline = Clock::DeadlineAfterMs(lWaitMs);
  for (;;) {
    const size_t lBefore = lState->mQueue.size();
    if (lBefore < lCapacity) {
      lResult = FetchSerial(aPort, *lState);
      if (lResult != TB_RESULT_OK) return lResult;
    }
    const size_t lAfter = lState->mQueue.size();
    // Without a prompt the read ends when the buffer can be filled or a round brings nothing new:
    // 0 to 6 bytes goes on, 6 to 6 ends. With a prompt a pause does not end it; only the prompt,
    // enough bytes or the deadline does.
    const bool lDone = aFlag != 0 ? lHasPrompt() || lAfter >= lCapacity
                                  : lAfter >= lCapacity || (lAfter > 0 && lAfter == lBefore);
    // Checked after the fetch, so even a time-out of 0 looks once.
    if (lDone || Clock::Now() >= lDeadline) break;
    Clock::SleepFor(kPollMs * kMillisecond);
  }
  // Bytes behind the prompt are handed out too if they fit; the rest stays queued for the next
  // call. When the deadline passes with some bytes there, they are returned as a success without
  // the prompt. Only an empty result, or a capacity of 0, is a time-out.
  const UINT lCount = static_cast<UINT>(std::min<size_t>(lCapacity, lState->mQueue.size()));
  if (lCount == 0) return TB_DEVICE_FAIL("No answer from the serial port", TB_RESULT_TIMEOUT);
  std::memcpy(lOut, lState->mQueue.data(), lCount);
  lState->mQueue.erase(lState->mQueue.begin(), lState->mQueue.begin() + lCount);
  *aSize = lCount;
  return TB_RESULT_OK;
}

// Hands port 1 over to a system serial port. A second call while linked fails in CheckSerialPort.
// aSystemPort is only checked for 1 to 16 here; the path to open comes from
// GetSystemSerialPortPath.
ULONG TbDevice::EnableSystemSerialPort(ULONG aPort, USHORT aSystemPort, const TbString& aConfig) {
  std::unique_lock<std::recursive_mutex> lGuard(mPortLock);
  SerialPort* lState = nullptr;
  ULONG lResult = CheckSerialPort(aPort, lState);
  if (lResult != TB_RESULT_OK) return lResult;
  if (aPort != PORT_SERIAL_1 || aSystemPort < 1 || aSystemPort > 16) {
    return TB_DEVICE_FAIL("Invalid serial port link", TB_RESULT_INVALID_ARGUMENT);
  }
  // The device port takes the line settings that the terminal program will use.
  lResult = ConfigPort(aPort, aConfig);
  if (lResult != TB_RESULT_OK) return lResult;
  // The first callback carries bytes to the device, the second fetches them from it. Both take
  // mPortLock and then test mSystemSerialPort, so one that gets the lock after the link was ended
  // leaves the port alone.
  auto lLink = std::make_unique<TbSystemSerialLink>(
      [this, aPort](const UCHAR* aData, UINT aSize) {
        std::lock_guard<std::recursive_mutex> lPort(mPortLock);
        return mSystemSerialPort ? SerialWrite(aPort, aData, aSize) : TB_RESULT_STATE_ERROR;
      },
      [this, aPort](std::vector<UCHAR>& aBytes) {
        std::lock_guard<std::recursive_mutex> lPort(mPortLock);
        if (!mSystemSerialPort) return TB_RESULT_STATE_ERROR;
        SerialPort& lPortState = mSerial[aPort - 1];
        const ULONG lFetched = FetchSerial(aPort, lPortState);
        // Hands over the queue without copying; the clear then drops what the caller's vector held
        // before. Bytes queued earlier are passed on even when the fetch failed.
        aBytes.swap(lPortState.mQueue);
        lPortState.mQueue.clear();
        return lFetched;
      });
  std::string lError;
  // Set before Open, as a callback that comes before the flag would be turned away with
  // TB_RESULT_STATE_ERROR.
  mSystemSerialPort = true;
  if (!lLink->Open(lError)) {
    mSystemSerialPort = false;
    // The lock is released before the link is destroyed: a callback waiting for mPortLock could
    // not finish while this thread holds it, and a destructor that waits for the callback would
    // then never return.
    lGuard.unlock();
    lLink.reset();
    return TB_DEVICE_FAIL(lError.c_str(), TB_RESULT_NOT_SUPPORTED);
  }
  mSystemLink = std::move(lLink);
  return TB_RESULT_OK;
}

// Clears the flag and takes the link out under the lock, then destroys it outside, for the same
// reason as in EnableSystemSerialPort. Without a link it just clears the flag.
void TbDevice::CloseSystemLink() {
  std::unique_ptr<TbSystemSerialLink> lLink;
  {
    std::lock_guard<std::recursive_mutex> lGuard(mPortLock);
    mSystemSerialPort = false;
    lLink = std::move(mSystemLink);
  }
  lLink.reset();
}

ULONG TbDevice::DisableSystemSerialPort() {
  CloseSystemLink();
  return TB_RESULT_OK;
}

// The lock keeps CloseSystemLink from taking the link away between the test and the use. The path
// is empty when nothing is linked.
TbString TbDevice::GetSystemSerialPortPath() const {
  std::lock_guard<std::recursive_mutex> lGuard(mPortLock);
  return mSystemLink ? TbString(mSystemLink->GetPath().c_str()) : TbString();
}

bool TbDevice::IsSystemSerialPortEnabled() const { return mSystemSerialPort; }
