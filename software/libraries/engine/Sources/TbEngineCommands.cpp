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
  ULONG lLength = ClippedReadLength(aHeader);
  UCHAR* lAnswer = mData->mAnswer;
  std::memset(lAnswer, 0, Hdr_Command::SIZE + lLength);
  Hdr_Command lOut = aHeader;
  lOut.mFlags = 0;
  lOut.mLength = static_cast<USHORT>(lLength);
  TbWriteCommandHeader(lOut, lAnswer);
  // The address is not advanced: every word holds the register at the one address. A length
  // that is not a multiple of 4 leaves its last bytes zero.
  for (ULONG lOffset = 0; lOffset + 4 <= lLength; lOffset += 4) {
    TbStore32(lAnswer + Hdr_Command::SIZE + lOffset, mData->mRegisters.Read32(aHeader.mAddress));
  }
  SendPacket(lAnswer, Hdr_Command::SIZE + lLength, aSrcAddr, aSrcPort, GetCmdPort());
}

void TbEngine::ProcessCmdRegisterWrite(const Hdr_Command& aHeader, const UCHAR* aData,
                                       ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) {
  if (aSize < TB_CMD_REGISTER_WRITE_MIN_SIZE || aSize > TB_CMD_WRITE_MAX_SIZE) return;
  ULONG lPayload = WritePayload(aHeader, aSize);
  ULONG lLast = 0;
  for (ULONG lOffset = 0; lOffset + 4 <= lPayload; lOffset += 4) {
    lLast = TbLoad32(aData + Hdr_Command::SIZE + lOffset);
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
  ULONG lLength = ClippedReadLength(aHeader);
  UCHAR* lAnswer = mData->mAnswer;
  std::memset(lAnswer, 0, Hdr_Command::SIZE + lLength);
  Hdr_Command lOut = aHeader;
  lOut.mFlags = 0;
  lOut.mLength = static_cast<USHORT>(lLength);
  TbWriteCommandHeader(lOut, lAnswer);
  for (ULONG lOffset = 0; lOffset + 2 <= lLength; lOffset += 2) {
    TbStore16(lAnswer + Hdr_Command::SIZE + lOffset, mData->mConfig.Read16(aHeader.mAddress));
  }
  SendPacket(lAnswer, Hdr_Command::SIZE + lLength, aSrcAddr, aSrcPort, GetCmdPort());
}

void TbEngine::ProcessCmdConfigWrite(const Hdr_Command& aHeader, const UCHAR* aData, ULONG aSize,
                                     ULONG aSrcAddr, USHORT aSrcPort) {
  if (aSize < TB_CMD_CONFIG_WRITE_MIN_SIZE || aSize > TB_CMD_WRITE_MAX_SIZE) return;
  ULONG lPayload = WritePayload(aHeader, aSize);
  USHORT lLast = 0;
  for (ULONG lOffset = 0; lOffset + 2 <= lPayload; lOffset += 2) {
    lLast = TbLoad16(aData + Hdr_Command::SIZE + lOffset);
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
