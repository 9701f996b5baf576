// The command port's register and configuration commands.
#include <algorithm>
#include <cstring>

#include "TbEngine.h"
#include "TbEngineData.h"
#include "TbEngineExtension.h"
#include "Win32Trace.h"

namespace {

// The answer to a read holds 10 + length bytes, the length clipped to what an answer holds.
ULONG ClippedReadLength(const Hdr_Command& aHeader) {
  return std::min<ULONG>(aHeader.mLength, TB_CMD_READ_MAX_VALUES);
}

// Builds the answer to a read in aAnswer: the request's header with flags 0 and the clipped
// length, then one value of aWidth bytes from aRead for every aWidth bytes of that length (the
// address is not advanced). A length that is not a whole number of values leaves its last bytes
// zero. Returns the answer's size.
template <typename tRead>
ULONG BuildReadAnswer(const Hdr_Command& aHeader, ULONG aWidth, tRead aRead, UCHAR* aAnswer) {
  ULONG lLength = ClippedReadLength(aHeader);
  std::memset(aAnswer, 0, Hdr_Command::SIZE + lLength);
  Hdr_Command lOut = aHeader;
  lOut.mFlags = 0;
  lOut.mLength = static_cast<USHORT>(lLength);
  TbWriteCommandHeader(lOut, aAnswer);
  for (ULONG lOffset = 0; lOffset + aWidth <= lLength; lOffset += aWidth) {
    UCHAR* lValue = aAnswer + Hdr_Command::SIZE + lOffset;
    if (aWidth == 4) {
      TbPutLE32(lValue, aRead());
    } else {
      TbPutLE16(lValue, static_cast<USHORT>(aRead()));
    }
  }
  return Hdr_Command::SIZE + lLength;
}

// The values a write takes: those the length field announces and the packet holds.
ULONG WritePayload(const Hdr_Command& aHeader, ULONG aSize) {
  return std::min<ULONG>(aHeader.mLength, aSize - Hdr_Command::SIZE);
}

}  // namespace

void TbEngine::ProcessCommandPacket(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr,
                                    USHORT aSrcPort) {
  Hdr_Command lHeader;
  if (!TbReadCommandHeader(aData, aSize, lHeader)) return;
  if (lHeader.mFlags != TB_CMD_FLAGS_REQUEST) return;
  switch (lHeader.mType) {
    case TB_CMD_REGISTER_READ:
      ProcessCmdRegisterRead(lHeader, aSize, aSrcAddr, aSrcPort);
      break;
    case TB_CMD_REGISTER_WRITE:
      ProcessCmdRegisterWrite(lHeader, aData, aSize, aSrcAddr, aSrcPort);
      break;
    case TB_CMD_CONFIG_READ:
      ProcessCmdConfigRead(lHeader, aSize, aSrcAddr, aSrcPort);
      break;
    case TB_CMD_CONFIG_WRITE:
      ProcessCmdConfigWrite(lHeader, aData, aSize, aSrcAddr, aSrcPort);
      break;
    case TB_CMD_ACTION:
      ProcessAction(aData, aSize, aSrcAddr, aSrcPort);
      break;
    default:
      break;
  }
}

void TbEngine::ProcessCmdRegisterRead(const Hdr_Command& aHeader, ULONG aSize, ULONG aSrcAddr,
                                      USHORT aSrcPort) {
  if (aSize != Hdr_Command::SIZE) return;
  tbplatform::TraceF("ProcessCmdRegisterRead: 0x%08x\n", aHeader.mAddress);
  TbVisitExtensions(*mData, [&](TbEngineExtension& aExtension) {
    aExtension.OnRegisterRead(aHeader.mAddress);
    return false;
  });
  ULONG lSize = BuildReadAnswer(
      aHeader, 4, [&] { return mData->mRegisters.Read32(aHeader.mAddress); }, mData->mAnswer);
  SendPacket(mData->mAnswer, lSize, aSrcAddr, aSrcPort, GetCmdPort());
}

void TbEngine::ProcessCmdRegisterWrite(const Hdr_Command& aHeader, const UCHAR* aData,
                                       ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) {
  if (aSize < TB_CMD_REGISTER_WRITE_MIN_SIZE || aSize > TB_CMD_WRITE_MAX_SIZE) return;
  if (!MayControl(aSrcAddr)) return;
  ULONG lPayload = WritePayload(aHeader, aSize);
  ULONG lLast = 0;
  for (ULONG lOffset = 0; lOffset + 4 <= lPayload; lOffset += 4) {
    lLast = TbGetLE32(aData + Hdr_Command::SIZE + lOffset);
    mData->mRegisters.Write32(aHeader.mAddress, lLast);
  }
  tbplatform::TraceF("ProcessCmdRegisterWrite: 0x%08x = 0x%08x\n", aHeader.mAddress, lLast);
  OnRegisterWrite(aHeader.mAddress);
  TbVisitExtensions(*mData, [&](TbEngineExtension& aExtension) {
    aExtension.OnRegisterWrite(aHeader.mAddress);
    return false;
  });
  SendShortAnswer(aHeader, aSrcAddr, aSrcPort);
}

void TbEngine::ProcessCmdConfigRead(const Hdr_Command& aHeader, ULONG aSize, ULONG aSrcAddr,
                                    USHORT aSrcPort) {
  if (aSize != Hdr_Command::SIZE) return;
  tbplatform::TraceF("ProcessCmdConfigRead: 0x%08x\n", aHeader.mAddress);
  TbVisitExtensions(*mData, [&](TbEngineExtension& aExtension) {
    aExtension.OnConfigRead(aHeader.mAddress);
    return false;
  });
  ULONG lSize = BuildReadAnswer(
      aHeader, 2, [&] { return static_cast<ULONG>(mData->mConfig.Read16(aHeader.mAddress)); },
      mData->mAnswer);
  SendPacket(mData->mAnswer, lSize, aSrcAddr, aSrcPort, GetCmdPort());
}

void TbEngine::ProcessCmdConfigWrite(const Hdr_Command& aHeader, const UCHAR* aData, ULONG aSize,
                                     ULONG aSrcAddr, USHORT aSrcPort) {
  if (aSize < TB_CMD_CONFIG_WRITE_MIN_SIZE || aSize > TB_CMD_WRITE_MAX_SIZE) return;
  if (!MayControl(aSrcAddr)) return;
  ULONG lPayload = WritePayload(aHeader, aSize);
  USHORT lLast = 0;
  for (ULONG lOffset = 0; lOffset + 2 <= lPayload; lOffset += 2) {
    lLast = TbGetLE16(aData + Hdr_Command::SIZE + lOffset);
    mData->mConfig.Write16(aHeader.mAddress, lLast);
  }
  tbplatform::TraceF("ProcessCmdConfigWrite: 0x%08x = 0x%04x\n", aHeader.mAddress, lLast);
  TbVisitExtensions(*mData, [&](TbEngineExtension& aExtension) {
    aExtension.OnConfigWrite(aHeader.mAddress);
    return false;
  });
  SendShortAnswer(aHeader, aSrcAddr, aSrcPort);
}

// The 10-byte answer of writes and of the module reset: the request's header with flags and
// length 0.
void TbEngine::SendShortAnswer(const Hdr_Command& aHeader, ULONG aSrcAddr, USHORT aSrcPort) {
  Hdr_Command lOut = aHeader;
  lOut.mFlags = 0;
  lOut.mLength = 0;
  UCHAR lAnswer[Hdr_Command::SIZE];
  TbWriteCommandHeader(lOut, lAnswer);
  SendPacket(lAnswer, sizeof(lAnswer), aSrcAddr, aSrcPort, GetCmdPort());
}
