// The control requests of the handles: size checks, the requests that answer at once from the
// device's state, and the dispatch of every code.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "GrabNicDevice.h"
#include "InterPacketDelay.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"
#include "TbDriverRequests.h"
#include "TbDriverTimeouts.h"
#include "TbNic8254xRegisters.h"

namespace {

// Byte offset in the register window where a dump starts: output word i comes from 0x2000 + 4 * i.
constexpr ULONG kDumpFirstRegister = 0x2000;
constexpr ULONG kNotSet = 0xFFFFFFFFu;  // above every time-out a word can set

// Must give the same number as in Create and Close, or a port opened here would not be closed with
// its handle.
ULONG OwnerOf(const FILE_OBJECT* aFile) {
  return static_cast<ULONG>(reinterpret_cast<uintptr_t>(aFile->FsContext2));
}

// Fields beyond a short input stay zero and input beyond the record is ignored: 4 bytes for an
// 8-byte record leave its last 4 bytes at 0. The copy also keeps the record intact while the
// shared buffer is overwritten with the answer.
template <typename Record>
Record ReadRecord(const UCHAR* aBuffer, ULONG aLength) {
  Record lRecord{};
  std::memcpy(&lRecord, aBuffer, std::min<ULONG>(aLength, sizeof(Record)));
  return lRecord;
}

}  // namespace

// The limits come from the request table, and a code that is not in it does not fit. For a request
// marked mNoOutput the output length must be exactly 0, not just large enough.
bool GrabNicDevice::SizesFit(const ControlCall& aCall) {
  const TbControlRequest* lRequest = TbFindControlRequest(aCall.mCode);
  if (lRequest == nullptr) return false;
  if (aCall.mInputLength < lRequest->mMinimumInput) return false;
  if (aCall.mOutputLength < lRequest->mMinimumOutput) return false;
  return !lRequest->mNoOutput || aCall.mOutputLength == 0;
}

// A context is found for any open handle, connected or not, so callers that need a connection
// check IsConnected themselves. The log names the same place for all callers; aOperation tells
// them apart.
ContextPtr GrabNicDevice::FindConnection(FILE_OBJECT* aFile, const char* aOperation) {
  ContextPtr lContext = mContexts.FindContext(aFile);
  if (!lContext) LogEvent(MESSAGE_INTERNAL_ERROR, TB_STATUS_INTERNAL_ERROR, PLACE_CONNECT, aOperation);
  return lContext;
}

// Handlers return a status and leave byte count and priority boost in lCall. The IRP is completed
// here, in one place, unless the handler has pended it.
NTSTATUS GrabNicDevice::DeviceControl(IRP* aIrp) {
  mTracer.SetPoint(TRACE_DEVICE_CONTROL);
  IO_STACK_LOCATION& lStack = aIrp->mStack;
  ControlCall lCall{aIrp,
                    lStack.FileObject,
                    lStack.Parameters.DeviceIoControl.IoControlCode,
                    static_cast<UCHAR*>(aIrp->AssociatedIrp.SystemBuffer),
                    lStack.Parameters.DeviceIoControl.InputBufferLength,
                    lStack.Parameters.DeviceIoControl.OutputBufferLength};
  // Without a system buffer there is no input to read. The output length is cleared just for
  // METHOD_BUFFERED, where the output uses that same buffer; the other methods describe their
  // output elsewhere and keep its length.
  if (lCall.mBuffer == nullptr) {
    lCall.mInputLength = 0;
    if (IoGetMethodFromCtlCode(lCall.mCode) == METHOD_BUFFERED) lCall.mOutputLength = 0;
  }
  ULONG lStatus = DispatchControl(lCall);
  // A pended IRP may already be completed by other work at this moment, so neither it nor its
  // status may be touched here.
  if (lStatus == static_cast<ULONG>(STATUS_PENDING)) {
    TraceStep(TRACE_DEVICE_CONTROL, STEP_PENDED);
    return STATUS_PENDING;
  }
  CompleteIrp(aIrp, lStatus, lCall.mBytes, lCall.mBoost);
  TraceStep(TRACE_DEVICE_CONTROL, STEP_COMPLETED);
  return static_cast<NTSTATUS>(lStatus);
}

ULONG GrabNicDevice::DispatchControl(ControlCall& aCall) {
  // Bits 2 to 13 of a control code hold its function number, which gives each function its own
  // trace point: 0x222004 shifted right by 2 and masked gives 0x801.
  mTracer.SetPoint(static_cast<USHORT>(TRACE_CONTROL_CODE + ((aCall.mCode >> 2) & 0xFFF)));
  switch (aCall.mCode) {
    case IOCTL_CONNECT:
      return IoctlConnect(aCall.mFile, aCall.mBuffer, aCall.mInputLength, aCall.mBuffer, aCall.mOutputLength,
                          &aCall.mBytes);
    case IOCTL_PACKET: return IoctlPacket(aCall, false);
    case IOCTL_PACKET_BROADCAST: return IoctlPacket(aCall, true);
    case IOCTL_DETECT: return IoctlDetect(aCall);
    case IOCTL_DETECT_FLUSH:
      mDetectQueue.Reset();
      return TB_STATUS_SUCCESS;
    case IOCTL_BOOTP: return IoctlBootp(aCall);
    case IOCTL_PACKET_IRQ: return IoctlPacketIrq(aCall);
    case IOCTL_PACKET_DATA: return IoctlPacketData(aCall);
    case IOCTL_SEND_TO: return IoctlSendTo(aCall);
    case IOCTL_OPEN_UDP_PORT: return IoctlOpenUdpPort(aCall);
    case IOCTL_RECEIVE_FROM: return IoctlReceiveFrom(aCall);
    case IOCTL_GET_ICMP_PACKET: return IoctlGetIcmpPacket(aCall);
    case IOCTL_DEVICE_INFO: return IoctlDeviceInfo(aCall);
    case IOCTL_DUMP_REGISTERS: return IoctlDumpRegisters(aCall);
    case IOCTL_RESET_DRIVER:
    case IOCTL_RESET_RING: {
      // A handle that is not connected may reset too, as only the context is required. The ring
      // reset leaves waiting answers alone, while the driver reset empties their queue before the
      // request pends.
      ContextPtr lContext = FindConnection(aCall.mFile, "GrabNicDevice::IoctlReset");
      if (!lContext) return TB_STATUS_INTERNAL_ERROR;
      // A reader waiting for an answer ends with TB_STATUS_DEVICE_RESET.
      if (aCall.mCode == IOCTL_RESET_DRIVER) lContext->GetAnswerFifo().Reset();
      return static_cast<ULONG>(Pend(aCall.mIrp));
    }
    case IOCTL_READ: return TB_STATUS_NOT_IMPLEMENTED;
    case IOCTL_RESET_ACK: {
      ContextPtr lContext = FindConnection(aCall.mFile, "GrabNicDevice::IoctlResetAck");
      if (!lContext) return TB_STATUS_INTERNAL_ERROR;
      if (!lContext->IsConnected()) return TB_STATUS_NOT_CONNECTED;
      // Takes back the flag that DeviceRestarted sets when the device asks for its address again.
      lContext->SetDeviceReset(false);
      return TB_STATUS_SUCCESS;
    }
    case IOCTL_SET_TIMEOUT: return IoctlSetTimeout(aCall);
    case IOCTL_OUTPUT_CHANNEL: return IoctlOutputChannel(aCall);
    case IOCTL_FAST_SERIAL_MODE: return IoctlFastSerialMode(aCall);
    case IOCTL_READ_DATA: return IoctlReadData(aCall);
    case IOCTL_RECEIVER_ABORT: {
      if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
      ContextPtr lContext = FindConnection(aCall.mFile, "GrabNicDevice::IoctlReceiverAbort");
      if (!lContext) return TB_STATUS_INTERNAL_ERROR;
      if (!lContext->IsConnected()) return TB_STATUS_NOT_CONNECTED;
      return static_cast<ULONG>(Pend(aCall.mIrp));
    }
    case IOCTL_ENGINE_SET_MAX_BANDWIDTH: return IoctlSetMaxBandwidth(aCall);
    case IOCTL_ENGINE_CONNECT: return IoctlEngineConnect(aCall);
    case IOCTL_ENGINE_PACKET_RECEIVE: return IoctlEnginePacketReceive(aCall);
    case IOCTL_ENGINE_PACKET_SEND: return IoctlEnginePacketSend(aCall);
    case IOCTL_ENGINE_SEND_DATA: return IoctlEngineSendData(aCall);
    case IOCTL_ENGINE_ABORT: return IoctlEngineAbort(aCall);
    case IOCTL_READ_DATA2:
    case IOCTL_READ_DATA3: return IoctlReadDataLocked(aCall);
    case IOCTL_READ_TO_HIGH_MEM: return IoctlReadToHighMem(aCall);
    default: return TB_STATUS_INVALID_ARGUMENT;
  }
}

// With mFlag set the caller's port is opened. Otherwise Open gets a pointer to the record's port
// and can put its own choice there, which goes back with the record. On failure the byte count is
// 0, so the caller receives no record.
ULONG GrabNicDevice::IoctlOpenUdpPort(ControlCall& aCall) {
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  auto lRecord = ReadRecord<IoctlUDPPortData>(aCall.mBuffer, aCall.mInputLength);
  ULONG lStatus = lRecord.mFlag != 0 ? mUdp.Open(OwnerOf(aCall.mFile), lRecord.mPort)
                                     : mUdp.Open(OwnerOf(aCall.mFile), &lRecord.mPort);
  lRecord.mFlag = lStatus == TB_STATUS_SUCCESS ? 1 : 0;
  std::memcpy(aCall.mBuffer, &lRecord, sizeof(lRecord));
  aCall.mBytes = lStatus == TB_STATUS_SUCCESS ? sizeof(lRecord) : 0;
  return lStatus;
}

ULONG GrabNicDevice::IoctlReceiveFrom(ControlCall& aCall) {
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  USHORT lPort;
  // The port is taken out first, because the datagram and its header are written over the same
  // buffer.
  std::memcpy(&lPort, aCall.mBuffer, sizeof(lPort));
  // Asks for a receive pass before looking at the port, so that frames the card still holds have a
  // chance to arrive there.
  CallFromPassive(WORK_RECEIVE, nullptr);
  const ULONG lHeader = sizeof(IoctlReceiveFromOutput);
  // The table's minimum output has to cover the header, as a smaller length would wrap to a huge
  // one here. ReceiveFrom takes this as the room for the payload and returns the payload's size in
  // it.
  ULONG lLength = aCall.mOutputLength - lHeader;
  IP::IPAddress lSource{};
  USHORT lSourcePort = 0;
  ULONG lStatus = mUdp.ReceiveFrom(OwnerOf(aCall.mFile), lPort, aCall.mBuffer + lHeader, &lLength, &lSource,
                                   &lSourcePort);
  // Set before the status check, so a failed receive is completed with the same boost.
  aCall.mBoost = 7;
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  IoctlReceiveFromOutput lOutput{};
  std::memcpy(lOutput.mSourceIPAddress, lSource.mBytes, 4);
  lOutput.mSourcePort = lSourcePort;
  std::memcpy(aCall.mBuffer, &lOutput, lHeader);
  aCall.mBytes = lHeader + lLength;
  return TB_STATUS_SUCCESS;
}

// lLength goes in as the room in the buffer and comes back as the size of the message. If Pop
// fails, no bytes are reported.
ULONG GrabNicDevice::IoctlGetIcmpPacket(ControlCall& aCall) {
  ULONG lLength = aCall.mOutputLength;
  ULONG lStatus = mIcmpQueue.Pop(aCall.mBuffer, &lLength);
  if (lStatus == TB_STATUS_SUCCESS) aCall.mBytes = lLength;
  return lStatus;
}

ULONG GrabNicDevice::IoctlDeviceInfo(ControlCall& aCall) {
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  IoctlDeviceInfoOutput lInfo{};
  std::memcpy(lInfo.mEthAddress, mAdapterMac.mBytes, 6);
  lInfo.mLinkUp = mCard.IsLinkPresent() ? 1 : 0;
  IP::IPAddress lHost;
  // Without a host address both the address and the mask stay zero, and the request still
  // succeeds. The mask comes from the same source as the address: the DHCP side for a client,
  // otherwise the name server.
  if (GetHostAddress(lHost)) {
    const IP::IPAddress& lMask =
        mParameters.mGeneral.mDhcpClientEnabled ? GetNetMask() : mNameServer.GetNetMask();
    std::memcpy(lInfo.mHostIPAddress, lHost.mBytes, 4);
    std::memcpy(lInfo.mSubnetMask, lMask.mBytes, 4);
  }
  // The MAC address alone, or the whole record.
  aCall.mBytes = aCall.mOutputLength >= sizeof(lInfo) ? static_cast<ULONG>(sizeof(lInfo)) : 6;
  std::memset(aCall.mBuffer, 0, aCall.mOutputLength);
  // A short answer is the first 6 bytes of the record, so mEthAddress has to stay its first
  // member.
  std::memcpy(aCall.mBuffer, &lInfo, aCall.mBytes);
  return TB_STATUS_SUCCESS;
}

ULONG GrabNicDevice::IoctlDumpRegisters(ControlCall& aCall) {
  // Reading clears the statistics registers (MPC, GPRC, GPTC and the others) as on the chip.
  const ULONG lInWindow = (nic8254x::WINDOW_SIZE - kDumpFirstRegister) / 4;
  // Whole registers only, and none beyond the window: an output of 10 bytes gets 2 registers and
  // reports 8 bytes. An output length of 0 reads nothing and so clears nothing.
  const ULONG lCount = std::min(aCall.mOutputLength / 4, lInWindow);
  for (ULONG i = 0; i < lCount; ++i) {
    ULONG lValue = mRegisters.ReadUlong(kDumpFirstRegister + 4 * i);
    std::memcpy(aCall.mBuffer + 4 * i, &lValue, 4);
  }
  aCall.mBytes = lCount * 4;
  return TB_STATUS_SUCCESS;
}

ULONG GrabNicDevice::IoctlSetTimeout(ControlCall& aCall) {
  ContextPtr lContext = FindConnection(aCall.mFile, "GrabNicDevice::IoctlSetTimeout");
  if (!lContext) return TB_STATUS_INTERNAL_ERROR;
  // The marks tell a time-out the caller set from one left out, so the connection keeps its
  // present value for the latter.
  ULONG lTimeouts[TB_TIMEOUT_WORD_COUNT] = {kNotSet, kNotSet, kNotSet, kNotSet, kNotSet};
  ULONG lStatus = TbApplyTimeouts(aCall.mBuffer, aCall.mInputLength, lTimeouts);
  // An input below 16 bytes changes no time-out; the caller just gets the status.
  if (aCall.mInputLength < 16) return lStatus;
  ChannelList& lChannels = lContext->GetChannels();
  if (lTimeouts[0] != kNotSet) lContext->GetAnswerFifo().SetTimeout(lTimeouts[0]);
  if (lTimeouts[1] != kNotSet) lChannels.SetFirstPacketTimeout(lTimeouts[1]);
  if (lTimeouts[2] != kNotSet) lChannels.SetPacketTimeout(lTimeouts[2]);
  if (lTimeouts[3] != kNotSet) lChannels.SetRequestTimeout(lTimeouts[3]);
  // This time-out belongs to the calling handle. The four above are set on the connection and so
  // hold for all handles sharing it.
  if (lTimeouts[4] != kNotSet) lContext->SetIrqFifoTimeout(aCall.mFile, lTimeouts[4]);
  return lStatus;
}

// The answer holds the channel from before the call and a set flag, so sending it back restores
// that channel. With channel 3 remembered, setting 5 returns 3, and a second call with that record
// sets 3 again.
ULONG GrabNicDevice::IoctlOutputChannel(ControlCall& aCall) {
  ContextPtr lContext = FindConnection(aCall.mFile, "GrabNicDevice::IoctlOutputChannel");
  if (!lContext) return TB_STATUS_INTERNAL_ERROR;
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  auto lRecord = ReadRecord<IoctlOutputChannelData>(aCall.mBuffer, aCall.mInputLength);
  const ULONG lRemembered = lContext->GetOutputChannel();
  if (lRecord.mSetFlag != 0) {
    lContext->SetOutputChannel(lRecord.mValue);
  } else {
    lRecord.mSetFlag = 1;
  }
  lRecord.mValue = lRemembered;
  std::memcpy(aCall.mBuffer, &lRecord, sizeof(lRecord));
  aCall.mBytes = sizeof(lRecord);
  return TB_STATUS_SUCCESS;
}

// Any value but 0 turns the mode on, for the whole connection and so for the handles that share
// it.
ULONG GrabNicDevice::IoctlFastSerialMode(ControlCall& aCall) {
  ContextPtr lContext = FindConnection(aCall.mFile, "GrabNicDevice::IoctlFastSerialMode");
  if (!lContext) return TB_STATUS_INTERNAL_ERROR;
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  auto lRecord = ReadRecord<IoctlFastSerialModeInput>(aCall.mBuffer, aCall.mInputLength);
  lContext->SetFastSerialMode(lRecord.mEnable != 0);
  return TB_STATUS_SUCCESS;
}

// The delay is set on the card, so it holds for the whole adapter and not just for the calling
// handle. Values that ComputeInterPacketDelay refuses leave the present delay in force.
ULONG GrabNicDevice::IoctlSetMaxBandwidth(ControlCall& aCall) {
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  auto lRecord = ReadRecord<IoctlEngineBandwidthInput>(aCall.mBuffer, aCall.mInputLength);
  ULONG lDelay = 0;
  if (!ComputeInterPacketDelay(lRecord.mBandwidth, lRecord.mPacketSize, &lDelay)) return TB_STATUS_INVALID_ARGUMENT;
  mCard.SetInterPacketDelay(lDelay);
  return TB_STATUS_SUCCESS;
}
