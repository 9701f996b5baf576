// Actions (identify, module reset, and those left to the extensions), the interrupt port and
// the data port.
#include <cstring>

#include "TbDeviceProtocol.h"
#include "TbEngine.h"
#include "TbEngineData.h"
#include "TbEngineExtension.h"
#include "Win32Trace.h"

void TbEngine::ProcessPacket(const UCHAR* aData, ULONG aSize, USHORT aDstPort, ULONG aSrcAddr,
                             USHORT aSrcPort) {
  if (aDstPort == GetCmdPort()) {
    ProcessCommandPacket(aData, aSize, aSrcAddr, aSrcPort);
  } else if (aDstPort == GetIrqPort()) {
    ProcessIrqPacket(aData, aSize, aSrcAddr, aSrcPort);
  } else if (aDstPort == GetDataPort()) {
    ProcessDataPacket(aData, aSize, aSrcAddr, aSrcPort);
  }
}

void TbEngine::ProcessAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) {
  Hdr_Command lHeader;
  if (!TbReadCommandHeader(aData, aSize, lHeader)) return;
  // A trigger redirects the stream to its sender: the guard decides before any extension sees it.
  if (lHeader.GetAction() == TB_ACTION_TRIGGER && !MayControl(aSrcAddr)) return;
  bool lHandled = TbVisitExtensions(*mData, [&](TbEngineExtension& aExtension) {
    return aExtension.OnAction(aData, aSize, aSrcAddr, aSrcPort);
  });
  if (lHandled) return;
  switch (lHeader.GetAction()) {
    case TB_ACTION_IDENTIFY:
      ProcessIdentify(lHeader, aSrcAddr, aSrcPort);
      break;
    case TB_ACTION_MODULE_RESET:
      ResetModule(lHeader.mRequestID, aSrcAddr, aSrcPort);
      break;
    default:
      TbVisitExtensions(*mData, [&](TbEngineExtension& aExtension) {
        aExtension.OnUnknownAction(aData, aSize, aSrcAddr, aSrcPort);
        return false;
      });
      break;
  }
}

void TbEngine::ProcessIdentify(const Hdr_Command& aHeader, ULONG aSrcAddr, USHORT aSrcPort) {
  TbIdentifyAnswer lAnswer;
  // Without the adapter's addresses (no adapter, link down) the device stays silent.
  if (GetAddresses(lAnswer.mEthernet, lAnswer.mIP) != TB_RESULT_OK) return;
  lAnswer.mRequestID = aHeader.mRequestID;
  lAnswer.mModuleID = GetModuleID();
  lAnswer.mSubID = GetSubID();
  lAnswer.mVersionMinor = GetVersionMinor();
  lAnswer.mVersionMajor = GetVersionMajor();
  // The group g stands for 224.64.(g & 0xFF).(g >> 8): the answer's two bytes, low byte first.
  const USHORT lGroup = GetMulticastGroup();
  if (lGroup != 0) {
    lAnswer.mMulticast[0] = static_cast<UCHAR>(lGroup & 0xFF);
    lAnswer.mMulticast[1] = static_cast<UCHAR>(lGroup >> 8);
    lAnswer.mTransmissionMode = 1;
  }
  UCHAR lBytes[TB_IDENTIFY_ANSWER_SIZE];
  TbWriteIdentifyAnswer(lAnswer, lBytes);
  SendPacket(lBytes, sizeof(lBytes), aSrcAddr, aSrcPort, GetCmdPort());
}

void TbEngine::ResetModule(USHORT aRequestID, ULONG aSrcAddr, USHORT aSrcPort) {
  TbVisitExtensions(*mData, [](TbEngineExtension& aExtension) {
    aExtension.OnModuleReset();
    return false;
  });
  Hdr_Command lAnswer;
  lAnswer.mType = TB_CMD_ACTION;
  lAnswer.mRequestID = aRequestID;
  lAnswer.SetAction(TB_ACTION_MODULE_RESET);
  SendShortAnswer(lAnswer, aSrcAddr, aSrcPort);
}

// The engine's interrupt-port sizes are those of the interrupt packet layout.
static_assert(TB_IRQ_PACKET_MIN_SIZE == TB_IRQ_SIZE && TB_IRQ_ACK_SIZE == TB_IRQ_SIZE);

void TbEngine::ProcessIrqPacket(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr,
                                USHORT aSrcPort) {
  if (aData == nullptr || aSize < TB_IRQ_PACKET_MIN_SIZE) return;
  Hdr_Command lHeader;
  TbReadCommandHeader(aData, aSize, lHeader);
  namespace F = tbprotocol::InterruptField;
  USHORT lWord6 = TbGetLE16(aData + F::SOURCE);
  tbplatform::TraceF("ProcessIrqPacket: 0x%02x 0x%04x\n", lHeader.mType, lWord6);
  UCHAR lAck[TB_IRQ_ACK_SIZE] = {};
  Hdr_Command lOut;
  lOut.mType = TB_CMD_IRQ_ACK;
  lOut.mRequestID = lHeader.mRequestID;
  lOut.mLength = TB_IRQ_ACK_SIZE;
  lOut.SetAction(lWord6);
  TbWriteCommandHeader(lOut, lAck);
  TbPutLE32(lAck + F::STATUS, TbGetLE32(aData + F::STATUS));
  SendPacket(lAck, sizeof(lAck), aSrcAddr, aSrcPort, GetIrqPort());
}

void TbEngine::ProcessDataPacket(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr,
                                 USHORT aSrcPort) {
  // The flags byte is not looked at here; answers still leave from the command port.
  if (aData == nullptr || aSize < Hdr_Command::SIZE || aData[0] != TB_CMD_ACTION) return;
  ProcessAction(aData, aSize, aSrcAddr, aSrcPort);
}
