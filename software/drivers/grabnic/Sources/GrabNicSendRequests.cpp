// The control requests that send a datagram for the caller and those that wait for one: the
// device's commands and answers, discovery, BOOTP, interrupts, the data port and plain UDP.
#include <algorithm>
#include <cstring>

#include "GrabNicDevice.h"
#include "KernelStall.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"
#include "UDP.h"
#include "Win32Trace.h"

namespace {

// 14 + 20 + 8 = 42 bytes, so a transmit buffer of 2048 bytes leaves 2006 for the payload.
constexpr ULONG kUdpHeaders = ETH_HEADER_SIZE + IP_HEADER_SIZE + UDP_HEADER_SIZE;
constexpr USHORT kCommandSourcePort = 2;
constexpr USHORT kDetectSourcePort = 5;
constexpr USHORT kInterruptSourcePort = 6;
constexpr USHORT kCommandPort = 20200;
constexpr USHORT kInterruptPort = 20201;
constexpr USHORT kDataPort = 20202;
constexpr USHORT kBootpServerPort = 67;
constexpr USHORT kBootpClientPort = 68;

}  // namespace

// Builds the datagram in place in a ring buffer. The transmit spin lock is held from TakeTxBuffer
// to ReleaseTxBuffer, so the checks that can fail come first, and nothing in between may return
// early or block.
ULONG GrabNicDevice::SendDatagram(const Ethernet::EthAddress& aDestinationMac, const IP::IPAddress& aDestinationIp,
                                  USHORT aSourcePort, USHORT aDestinationPort, const UCHAR* aPayload,
                                  ULONG aLength) {
  IP::IPAddress lHost;
  if (!GetHostAddress(lHost)) return TB_STATUS_NOT_CONNECTED;
  if (aLength + kUdpHeaders > mRing.GetTxBufferSize()) return TB_STATUS_INVALID_ARGUMENT;
  void* lBuffer = TakeTxBuffer(true);
  // Also the result when the link is up but the ring gave back no buffer in time.
  if (lBuffer == nullptr) return TB_STATUS_LINK_DOWN;
  UDP lDatagram(static_cast<UCHAR*>(lBuffer), mRing.GetTxBufferSize());
  lDatagram.Init(mAdapterMac, aDestinationMac, lHost, aDestinationIp, aSourcePort, aDestinationPort, aLength);
  std::memcpy(lDatagram.GetUDPData(), aPayload, aLength);
  return mRing.ReleaseTxBuffer(lBuffer, lDatagram.GetSize(), false);
}

ULONG GrabNicDevice::SendToDevice(Context& aContext, USHORT aSourcePort, USHORT aDestinationPort,
                                  const UCHAR* aPayload, ULONG aLength) {
  ULONG lStatus = VerifyDeviceEthernetAddress(aContext);
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  return SendDatagram(aContext.GetDeviceEthAddress(), aContext.GetDeviceIPAddress(), aSourcePort, aDestinationPort,
                      aPayload, aLength);
}

// Sends, waits or does both, as the two lengths ask: without input it only waits for an answer,
// without output it only sends. Command and answer share mBuffer, so the command has to be copied
// into the ring before Pop writes there.
ULONG GrabNicDevice::IoctlPacket(ControlCall& aCall, bool aBroadcast) {
  ContextPtr lContext = FindConnection(aCall.mFile, "GrabNicDevice::IoctlPacket");
  if (!lContext) return TB_STATUS_INTERNAL_ERROR;
  if (!lContext->IsConnected()) return TB_STATUS_NOT_CONNECTED;
  aCall.mBoost = 7;
  if (aCall.mInputLength > 0) {
    ULONG lStatus;
    if (aBroadcast) {
      // The broadcast itself does not use the device's address, yet a failed check still stops it.
      lStatus = VerifyDeviceEthernetAddress(*lContext.Get());
      if (lStatus == TB_STATUS_SUCCESS)
        lStatus = SendDatagram(Ethernet::BROADCAST, IP::BROADCAST_IP, kCommandSourcePort, kCommandPort,
                               aCall.mBuffer, aCall.mInputLength);
    } else {
      lStatus = SendToDevice(*lContext.Get(), kCommandSourcePort, kCommandPort, aCall.mBuffer, aCall.mInputLength);
    }
    if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  }
  if (aCall.mOutputLength == 0) return TB_STATUS_SUCCESS;
  KeStallExecutionProcessor(mParameters.mGeneral.mAnswerReplyDelayUs);
  // Asks for a receive pass now, so that frames already in the ring need not wait for the next
  // interrupt or poll.
  CallFromPassive(WORK_RECEIVE, nullptr);
  // Goes in as the room in the buffer and comes back as the size of the answer; mBytes is set only
  // when Pop succeeds.
  ULONG lLength = aCall.mOutputLength;
  ULONG lStatus = lContext->GetAnswerFifo().Pop(aCall.mBuffer, &lLength);
  if (lStatus == TB_STATUS_SUCCESS) aCall.mBytes = lLength;
  return lStatus;
}

// Needs no connection: the request is broadcast, and the answers come from mDetectQueue, which
// belongs to the device and not to one handle's context.
ULONG GrabNicDevice::IoctlDetect(ControlCall& aCall) {
  aCall.mBoost = 1;
  if (aCall.mInputLength > 0) {
    ULONG lStatus = SendDatagram(Ethernet::BROADCAST, IP::BROADCAST_IP, kDetectSourcePort, kCommandPort,
                                 aCall.mBuffer, aCall.mInputLength);
    if (lStatus == TB_STATUS_LINK_DOWN) OutputDebugStringA("GrabNicDevice::IoctlDetect - TB_STATUS_LINK_DOWN\n");
    if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  }
  if (aCall.mOutputLength == 0) return TB_STATUS_SUCCESS;
  // The delay gives a request just sent time to be answered; a call that only collects further
  // answers skips it.
  if (aCall.mInputLength > 0) KeStallExecutionProcessor(mParameters.mGeneral.mAnswerReplyDelayUs);
  CallFromPassive(WORK_RECEIVE, nullptr);
  ULONG lLength = aCall.mOutputLength;
  ULONG lStatus = mDetectQueue.Pop(aCall.mBuffer, &lLength);
  if (lStatus == TB_STATUS_SUCCESS) aCall.mBytes = lLength;
  return lStatus;
}

// Goes from the server port to the client port, as a BOOTP reply does, and by broadcast, since a
// client may not have an address yet.
ULONG GrabNicDevice::IoctlBootp(ControlCall& aCall) {
  aCall.mBoost = 1;
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  return SendDatagram(Ethernet::BROADCAST, IP::BROADCAST_IP, kBootpServerPort, kBootpClientPort, aCall.mBuffer,
                      aCall.mInputLength);
}

ULONG GrabNicDevice::IoctlPacketIrq(ControlCall& aCall) {
  ContextPtr lContext = FindConnection(aCall.mFile, "GrabNicDevice::IoctlPacketIrq");
  if (!lContext) return TB_STATUS_INTERNAL_ERROR;
  if (!lContext->IsConnected()) return TB_STATUS_NOT_CONNECTED;
  aCall.mBoost = 7;
  if (aCall.mInputLength > 0) {
    ULONG lStatus =
        SendToDevice(*lContext.Get(), kInterruptSourcePort, kInterruptPort, aCall.mBuffer, aCall.mInputLength);
    if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  }
  if (aCall.mOutputLength == 0) return TB_STATUS_SUCCESS;
  CallFromPassive(WORK_RECEIVE, nullptr);
  // Unlike in IoctlPacket, a failed Pop does not fail the call: the caller sees from the byte
  // count that nothing came.
  ULONG lLength = aCall.mOutputLength;
  // No interrupt within the handle's wait is an answer too: nothing came.
  if (lContext->IrqFifoPop(aCall.mFile, aCall.mBuffer, &lLength) == TB_STATUS_SUCCESS) aCall.mBytes = lLength;
  return TB_STATUS_SUCCESS;
}

ULONG GrabNicDevice::IoctlPacketData(ControlCall& aCall) {
  ContextPtr lContext = FindConnection(aCall.mFile, "GrabNicDevice::IoctlPacketData");
  if (!lContext) return TB_STATUS_INTERNAL_ERROR;
  if (!lContext->IsConnected()) return TB_STATUS_NOT_CONNECTED;
  // Has to come before the header is copied and its size subtracted: the lengths are unsigned, so
  // an input shorter than the header would wrap to a huge payload length.
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  aCall.mBoost = 7;
  IoctlPacketDataInput lHeader;
  std::memcpy(&lHeader, aCall.mBuffer, sizeof(lHeader));
  // The channel moves both ports by the same amount: channel 2 sends to 20202 + 2 = 20204.
  const auto lSource = static_cast<USHORT>(lContext->GetSourcePort() + lHeader.mChannel);
  const auto lDestination = static_cast<USHORT>(kDataPort + lHeader.mChannel);
  return SendToDevice(*lContext.Get(), lSource, lDestination, aCall.mBuffer + sizeof(lHeader),
                      aCall.mInputLength - sizeof(lHeader));
}

// The destination and both ports come from the header in front of the payload, so no connection is
// looked up. The Ethernet address is resolved before any transmit buffer is taken, as that step
// can fail.
ULONG GrabNicDevice::IoctlSendTo(ControlCall& aCall) {
  if (!SizesFit(aCall)) return TB_STATUS_INVALID_ARGUMENT;
  IoctlSendToInput lHeader;
  std::memcpy(&lHeader, aCall.mBuffer, sizeof(lHeader));
  IP::IPAddress lDestination;
  std::memcpy(lDestination.mBytes, lHeader.mDestinationIPAddress, 4);
  Ethernet::EthAddress lMac;
  ULONG lStatus = mArp.ResolveEthAddress(lDestination, lMac);
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  return SendDatagram(lMac, lDestination, lHeader.mSourcePort, lHeader.mDestinationPort,
                      aCall.mBuffer + sizeof(lHeader), aCall.mInputLength - sizeof(lHeader));
}
