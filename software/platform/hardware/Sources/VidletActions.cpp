/*
 * Turns an action request packet into a VidletAction and sends the answer back to the address and
 * port it came from.
 */
#include "VidletActions.h"

#include <cstring>

#include "VidletDevice.h"

namespace tbhardware {

bool ReadVidletAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort,
                      USHORT aFirst, USHORT aLast, VidletAction& aAction) {
  Hdr_Command lHeader;
  if (!TbReadCommandHeader(aData, aSize, lHeader) || lHeader.mType != TB_CMD_ACTION ||
      lHeader.mFlags != TB_CMD_FLAGS_REQUEST) {
    return false;
  }
  const USHORT lCode = lHeader.GetAction();
  if (lCode < aFirst || lCode > aLast) return false;
  aAction.mHeader = lHeader;
  // Points into aData without copying, so the action is usable only as long as the packet buffer.
  aAction.mPayload = aData + Hdr_Command::SIZE;
  aAction.mSize = aSize - Hdr_Command::SIZE;
  aAction.mSrcAddr = aSrcAddr;
  aAction.mSrcPort = aSrcPort;
  return true;
}

void AnswerVidletAction(VidletDevice& aDevice, const VidletAction& aAction, ULONG aResult,
                        const UCHAR* aPayload, ULONG aSize) {
  std::vector<UCHAR> lAnswer(Hdr_Command::SIZE + 4 + aSize);
  Hdr_Command lHeader;
  lHeader.mType = TB_CMD_ACTION;
  lHeader.mFlags = 0;
  // The request ID and action code are echoed, so the sender can match the answer to its request.
  lHeader.mRequestID = aAction.mHeader.mRequestID;
  // Counts what follows the header: the 4-byte result plus the payload, so 12 payload bytes give
  // 16.
  lHeader.mLength = static_cast<USHORT>(4 + aSize);
  lHeader.SetAction(aAction.mHeader.GetAction());
  TbWriteCommandHeader(lHeader, lAnswer.data());
  TbPutLE32(lAnswer.data() + Hdr_Command::SIZE, aResult);
  if (aSize != 0) std::memcpy(lAnswer.data() + Hdr_Command::SIZE + 4, aPayload, aSize);
  aDevice.SendFromDevice(lAnswer.data(), static_cast<ULONG>(lAnswer.size()), aAction.mSrcAddr,
                         aAction.mSrcPort, TB_ENGINE_CMD_PORT);
}

}  // namespace tbhardware
