/*
 * Answers the serial actions of a PC for two ports, passing bytes between the requests and the
 * line of each port. OnAction reads the packet, takes the lock and hands over to one method per
 * action, so the port state changes under that lock. Both directions count bytes with running
 * offsets, which lets the PC repeat a request without data being written twice or lost. A port
 * exists for the PC only while a peer is attached to its line.
 */
#include "VidletSerialBridge.h"

#include <vector>

#include "TbResultCodes.h"
#include "VidletDevice.h"

namespace tbhardware {

VidletSerialBridge::VidletSerialBridge(VidletDevice& aDevice) : mDevice(aDevice) {}

VidletSerialBridge::~VidletSerialBridge() = default;

void VidletSerialBridge::SetPeer(ULONG aPort, VidletSerialPeer* aPeer) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aPort == 1 || aPort == 2) mPorts[aPort - 1].mLine.SetPeer(aPeer);
}

bool VidletSerialBridge::HasPort(ULONG aPort) const {
  // The describe answer asks from the device's receive thread while a program attaches peers.
  std::lock_guard<std::mutex> lGuard(mLock);
  return (aPort == 1 || aPort == 2) && mPorts[aPort - 1].mLine.GetPeer() != nullptr;
}

// Reads the port state without locking: OnAction already holds mLock, which is not recursive.
VidletSerialBridge::Port* VidletSerialBridge::PortOf(UCHAR aPort) {
  if (aPort != 1 && aPort != 2) return nullptr;
  Port* lPort = &mPorts[aPort - 1];
  return lPort->mLine.GetPeer() != nullptr ? lPort : nullptr;
}

bool VidletSerialBridge::OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr,
                                  USHORT aSrcPort) {
  VidletAction lAction;
  if (!ReadVidletAction(aData, aSize, aSrcAddr, aSrcPort, TB_ACTION_SERIAL_LINE,
                        TB_ACTION_SERIAL_OFFSETS, lAction)) {
    // False means the packet is no serial action, and nothing was answered. Once it is read as
    // one, the result is true even if the answer is an error.
    return false;
  }
  std::lock_guard<std::mutex> lGuard(mLock);
  switch (lAction.mHeader.GetAction()) {
    case TB_ACTION_SERIAL_LINE:
      AnswerVidletAction(mDevice, lAction, Line(lAction));
      break;
    case TB_ACTION_SERIAL_WRITE:
      AnswerVidletAction(mDevice, lAction, Write(lAction));
      break;
    case TB_ACTION_SERIAL_READ:
      Read(lAction);
      break;
    case TB_ACTION_SERIAL_RESET:
      Reset(lAction);
      break;
    default:
      // Asking changes nothing: a PC that only connects leaves the streams to the one that
      // talks.
      if (Port* lPort = NamedPort(lAction)) AnswerOffsets(lAction, *lPort);
      // NamedPort has already answered with the error when it returns null, so a second answer
      // here would be one too many.
      break;
  }
  return true;
}

ULONG VidletSerialBridge::Line(const VidletAction& aAction) {
  tbprotocol::SerialLine lLine;
  // The line is checked before the port, so bad settings for an absent port give the invalid
  // argument result.
  if (!tbprotocol::ReadSerialLine(aAction.mPayload, aAction.mSize, lLine) ||
      !tbprotocol::IsValidSerialLine(lLine)) {
    return TB_RESULT_INVALID_ARGUMENT;
  }
  Port* lPort = PortOf(lLine.mPort);
  if (lPort == nullptr) return TB_RESULT_NOT_FOUND;
  lPort->mLine.Configure(lLine);
  return TB_RESULT_OK;
}

ULONG VidletSerialBridge::Write(const VidletAction& aAction) {
  tbprotocol::SerialData lData;
  if (!tbprotocol::ReadSerialWrite(aAction.mPayload, aAction.mSize, lData)) {
    return TB_RESULT_INVALID_ARGUMENT;
  }
  Port* lPort = PortOf(lData.mPort);
  if (lPort == nullptr) return TB_RESULT_NOT_FOUND;
  // Bytes before our next offset arrived already (a repeated request); a gap is refused.
  const LONG lAhead = static_cast<LONG>(lData.mOffset - lPort->mTxNext);
  if (lAhead > 0) return TB_RESULT_INVALID_ARGUMENT;
  const ULONG lSkip = static_cast<ULONG>(-static_cast<LONGLONG>(lAhead));
  // A request that holds only old bytes is answered as a success, since its first answer may have
  // been lost.
  if (lSkip >= lData.mCount) return TB_RESULT_OK;
  const ULONG lNew = lData.mCount - lSkip;
  lPort->mTxNext += lNew;
  lPort->mLine.Write(lData.mBytes + lSkip, lNew);
  return TB_RESULT_OK;
}

void VidletSerialBridge::Read(const VidletAction& aAction) {
  tbprotocol::SerialReadRequest lRequest;
  if (!tbprotocol::ReadSerialReadRequest(aAction.mPayload, aAction.mSize, lRequest)) {
    AnswerVidletAction(mDevice, aAction, TB_RESULT_INVALID_ARGUMENT);
    return;
  }
  Port* lPort = PortOf(lRequest.mPort);
  if (lPort == nullptr) {
    AnswerVidletAction(mDevice, aAction, TB_RESULT_NOT_FOUND);
    return;
  }
  // Everything before the asked offset has reached the PC; it cannot have more than arrived.
  VidletSerialLine& lLine = lPort->mLine;
  // The asked offset doubles as an acknowledgement. With base 50, 20 bytes arrived and offset 60
  // asked, 10 bytes are dropped and the answer starts at 60.
  const LONG lConsumed = static_cast<LONG>(lRequest.mOffset - lLine.GetBase());
  if (lConsumed > static_cast<LONG>(lLine.CountArrived())) {
    AnswerVidletAction(mDevice, aAction, TB_RESULT_INVALID_ARGUMENT);
    return;
  }
  if (lConsumed > 0) lLine.Consume(static_cast<ULONG>(lConsumed));
  const std::vector<UCHAR> lBytes = lLine.PeekArrived(lRequest.mCapacity);
  tbprotocol::SerialData lData;
  // An offset older than the base consumes nothing and is answered from the base. The PC must
  // therefore read the offset in the answer to see where the bytes begin.
  lData.mOffset = lLine.GetBase();
  lData.mBytes = lBytes.data();
  lData.mCount = static_cast<USHORT>(lBytes.size());
  UCHAR lPayload[16 + TB_PROTOCOL_MAX_SERIAL];
  const ULONG lSize = tbprotocol::WriteSerialReadAnswer(lPayload, sizeof(lPayload), lData);
  AnswerVidletAction(mDevice, aAction, TB_RESULT_OK, lPayload, lSize);
}

// Reads only the port number at the start of the payload. On failure it sends the answer itself
// and returns null, so callers just stop.
VidletSerialBridge::Port* VidletSerialBridge::NamedPort(const VidletAction& aAction) {
  tbprotocol::Reader lIn(aAction.mPayload, aAction.mSize);
  UCHAR lNumber = 0;
  Port* lPort = lIn.U8(lNumber) ? PortOf(lNumber) : nullptr;
  if (lPort == nullptr) {
    AnswerVidletAction(mDevice, aAction, lIn.Ok() ? TB_RESULT_NOT_FOUND : TB_RESULT_INVALID_ARGUMENT);
  }
  return lPort;
}

void VidletSerialBridge::Reset(const VidletAction& aAction) {
  Port* lPort = NamedPort(aAction);
  if (lPort == nullptr) return;
  // Only the bytes towards the PC are dropped; mTxNext goes on, and the answer tells the PC where
  // to continue.
  lPort->mLine.Reset();
  AnswerOffsets(aAction, *lPort);
}

void VidletSerialBridge::AnswerOffsets(const VidletAction& aAction, Port& aPort) {
  tbprotocol::SerialOffsets lOffsets;
  // Points past the bytes that have arrived, so a PC that starts from here skips what was meant
  // for an earlier reader.
  lOffsets.mRead = aPort.mLine.GetBase() + aPort.mLine.CountArrived();
  lOffsets.mWrite = aPort.mTxNext;
  UCHAR lPayload[8];
  const ULONG lSize = tbprotocol::WriteSerialOffsets(lPayload, sizeof(lPayload), lOffsets);
  AnswerVidletAction(mDevice, aAction, TB_RESULT_OK, lPayload, lSize);
}

}  // namespace tbhardware
