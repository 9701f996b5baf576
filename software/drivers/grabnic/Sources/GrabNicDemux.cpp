// What each received frame is: ARP, ICMP echo, IGMP query, a BOOTP request of a device, the
// adapter's own BOOTP answer, a command answer, a discovery answer, an interrupt, image data,
// or a datagram for a port user mode opened. Runs inside the controller, one frame at a time.
#include "ARP.h"
#include "GrabNicDevice.h"
#include "IGMP.h"
#include "KernelTime.h"
#include "Win32Trace.h"

namespace {

constexpr USHORT PORT_ANSWER = 2;
constexpr USHORT PORT_DISCOVERY = 5;
constexpr USHORT PORT_INTERRUPT = 6;
// First data port of a connection without a matching group port. The channel is the distance from
// it, so port 9 is channel 2.
constexpr USHORT PORT_DATA_DEFAULT = 7;
// A group covers this many ports from its own number on: group 5000 takes ports 5000 to 5015 as
// channels 0 to 15.
constexpr USHORT GROUP_PORTS = 16;
constexpr UCHAR DHCP_MESSAGE_TYPE = 53;

}  // namespace

// The result can be true just for image data, where it comes from the connection's
// ProcessDataPacket; all other frames give false. The connection is looked up by the sender's MAC
// address and may be empty.
bool GrabNicDevice::ProcessEthernet(UCHAR* aFrame, ULONG aLength) {
  Ethernet lFrame(aFrame, aLength, true);
  if (!lFrame.IsValid()) {
    ++mFramesDropped;
    return false;
  }
  ContextPtr lContext = mContexts.FindContext(lFrame.GetEthSrcAddress());
  switch (lFrame.GetEthProtocol()) {
    case ETH_TYPE_IP: return ProcessIP(lFrame, std::move(lContext));
    case ETH_TYPE_ARP: ProcessARP(lFrame); return false;
    default:
      ++mFramesDropped;
      OutputDebugString("GrabNicDevice::ProcessEthernet - Invalid protocol\n");
      return false;
  }
}

bool GrabNicDevice::ProcessIP(const Ethernet& aFrame, ContextPtr aContext) {
  IP lPacket(aFrame);
  if (!lPacket.IsValid()) {
    ++mFramesDropped;
    return false;
  }
  // A connection made with an IP address alone does not know its device's MAC address yet, so the
  // sender's IP address is tried second.
  if (!aContext) aContext = mContexts.FindContext(lPacket.GetIPSrcAddress());
  switch (lPacket.GetIPProtocol()) {
    case IP_PROTOCOL_UDP: return ProcessUDP(lPacket, aContext);
    case IP_PROTOCOL_ICMP: ProcessICMP(lPacket); return false;
    case IP_PROTOCOL_IGMP: ProcessIGMP(lPacket); return false;
    default:
      ++mFramesDropped;
      OutputDebugString("GrabNicDevice::ProcessIP - Invalid protocol\n");
      return false;
  }
}

// Requests and replies both go to mArp, which VerifyDeviceEthernetAddress asks for a device's MAC
// address. A request is answered just when the host has an address and the request asks for that
// one.
void GrabNicDevice::ProcessARP(const Ethernet& aFrame) {
  ARP lArp(aFrame);
  if (!lArp.IsValid()) {
    ++mFramesDropped;
    return;
  }
  IP::IPAddress lHost;
  switch (lArp.GetARPOperation()) {
    case ARP_REQUEST:
      // A request from a host we asked about refreshes its entry as well.
      mArp.ProcessPacket(lArp);
      if (GetHostAddress(lHost) && lArp.CmpARPDstAddress(lHost)) SendArpAnswer(lArp);
      break;
    case ARP_REPLY: mArp.ProcessPacket(lArp); break;
    default: break;
  }
}

// Echo requests end here: code 0 is answered and another code is dropped. Other messages go to the
// engines, and what they do not take is queued for IOCTL_GET_ICMP_PACKET.
void GrabNicDevice::ProcessICMP(const IP& aPacket) {
  ICMP lMessage(aPacket);
  if (!lMessage.IsValid()) {
    ++mFramesDropped;
    return;
  }
  if (lMessage.GetICMPType() == ICMP_ECHO_REQUEST) {
    if (lMessage.GetICMPCode() == 0) SendIcmpEcho(lMessage);
    return;
  }
  if (OfferToEngines(lMessage)) return;
  mIcmpQueue.Push(lMessage.GetIPData(), lMessage.GetIPDataSize());
}

// Sends one message for each connection with a multicast group. The resend count becomes 1 here,
// where a new connection starts with 2.
void GrabNicDevice::ProcessIGMP(const IP& aPacket) {
  IGMP lMessage(aPacket);
  if (!lMessage.IsValid()) {
    ++mFramesDropped;
    return;
  }
  for (ContextPtr lContext = mContexts.FindFirstMulticastContext(); lContext;
       lContext = mContexts.FindNextMulticastContext(lContext)) {
    SendIGMP(lContext->GetMulticastGroup());
    lContext->SetMulticastResendCount(1);
  }
}

// The opened ports come first, then the engines if wanted, and the sender gets an ICMP error if
// nobody takes the datagram. The first counter counts offers to the engines and the one after it
// refusals, so their difference is what the engines took.
bool GrabNicDevice::OfferToUdpManager(const UDP& aDatagram, bool aThenEngines) {
  if (mUdp.ProcessPacket(aDatagram)) return true;
  if (aThenEngines) {
    const ULONG lCounter = aDatagram.GetUDPDstPort() < PORT_DATA_DEFAULT ? STAT_LOW_PORT_TO_ENGINES : STAT_DATA_PORT_TO_ENGINES;
    mDeviceStatistics.Increment(lCounter);
    if (OfferToEngines(aDatagram)) return true;
    mDeviceStatistics.Increment(lCounter + 1);
  }
  SendICMPError(aDatagram);
  return false;
}

// aFound and the result are separate answers: a datagram can find its channel and still complete
// nothing. Callers look for another taker just when aFound is false.
bool GrabNicDevice::ProcessDataPacket(Context& aContext, ULONG aChannel, const UDP& aDatagram, bool* aFound) {
  return aContext.ProcessDataPacket(aChannel, aDatagram.GetUDPData(), aDatagram.GetUDPDataSize(), aFound);
}

// Counts on both sides of the routing, so a gap between the two counters shows a datagram that
// went in and did not come out.
bool GrabNicDevice::ProcessUDP(const IP& aPacket, const ContextPtr& aContext) {
  mDeviceStatistics.Increment(STAT_UDP);
  const bool lCompleted = RouteUDP(aPacket, aContext);
  mDeviceStatistics.Increment(STAT_UDP_DONE);
  return lCompleted;
}

bool GrabNicDevice::RouteUDP(const IP& aPacket, const ContextPtr& aContext) {
  UDP lDatagram(aPacket);
  if (!lDatagram.IsValid()) {
    ++mFramesDropped;
    return false;
  }
  const USHORT lPort = lDatagram.GetUDPDstPort();
  const UCHAR* lPayload = lDatagram.GetUDPData();
  const ULONG lLength = lDatagram.GetUDPDataSize();
  // A connected device's datagrams meet its connection first, then the opened ports, and only
  // then the engines; anybody else's meet the engines first.
  if (!aContext && OfferToEngines(lDatagram)) return false;

  if (aContext) {
    Context& lContext = *aContext.Get();
    const USHORT lGroup = lContext.GetMulticastGroup();
    bool lFound = false;
    // The group's ports come before the fixed ones, so a group that overlaps them wins. The sum is
    // computed as int and does not wrap: group 65530 ends at 65546. A port in the range without a
    // channel gets an ICMP error and is not offered further.
    if (lGroup != Context::NO_GROUP && lPort >= lGroup && lPort < lGroup + GROUP_PORTS) {
      bool lCompleted = ProcessDataPacket(lContext, lPort - lGroup, lDatagram, &lFound);
      if (!lFound) SendICMPError(lDatagram);
      return lCompleted;
    }
    switch (lPort) {
      case PORT_ANSWER:
        mDeviceStatistics.Increment(STAT_ANSWER_QUEUED);
        lContext.GetAnswerFifo().Push(lPayload, lLength);
        mDeviceStatistics.Increment(STAT_ANSWER_QUEUED + 1);
        return false;
      case PORT_DISCOVERY: mDetectQueue.Push(lDatagram.GetFrame(), lDatagram.GetFrameLength()); return false;
      case PORT_INTERRUPT:
        mDeviceStatistics.Increment(STAT_INTERRUPT_QUEUED);
        lContext.IrqFifoPush(lPayload, lLength);
        mDeviceStatistics.Increment(STAT_INTERRUPT_QUEUED + 1);
        return false;
      case BOOTP_SERVER_PORT: ProcessBootpRequest(lDatagram, aContext); return false;
      case BOOTP_CLIENT_PORT: return false;
      default: break;
    }
    // Ports 0, 1, 3 and 4 are left here. They must not reach the subtraction below, where they
    // would give a negative channel.
    if (lPort < PORT_DATA_DEFAULT) {
      OfferToUdpManager(lDatagram, true);
      return false;
    }
    // A port without a channel here may still belong to an opened port or an engine, unlike one in
    // the group's range.
    bool lCompleted = ProcessDataPacket(lContext, lPort - PORT_DATA_DEFAULT, lDatagram, &lFound);
    if (!lFound) OfferToUdpManager(lDatagram, true);
    return lCompleted;
  }

  switch (lPort) {
    // Answers and interrupts belong to a connection's queues, so without a connection there is
    // nowhere to put them.
    case PORT_ANSWER:
    case PORT_INTERRUPT: SendICMPError(lDatagram); return false;
    // Discovery answers are taken from any sender, because a device is found before anyone
    // connects to it. The whole frame is queued, headers included.
    case PORT_DISCOVERY: mDetectQueue.Push(lDatagram.GetFrame(), lDatagram.GetFrameLength()); return false;
    case BOOTP_SERVER_PORT: ProcessBootpRequest(lDatagram, ContextPtr()); return false;
    case BOOTP_CLIENT_PORT:
      if (mParameters.mGeneral.mDhcpClientEnabled) ProcessBootpAnswer(Bootp(lDatagram));
      return false;
    default:
      mDeviceStatistics.Increment(STAT_UDP_OTHERS_TO_MANAGER);
      if (!OfferToUdpManager(lDatagram, false)) mDeviceStatistics.Increment(STAT_UDP_OTHERS_NOT_TAKEN);
      mDeviceStatistics.Increment(STAT_UDP_OTHERS_DONE);
      return false;
  }
}

bool GrabNicDevice::IsDeviceBootpRequest(const Bootp& aRequest) const {
  // The devices send plain BOOTP requests; a host's DHCP client names its message type.
  UCHAR lType = 0;
  // A result of 0 means the option is absent; its value is not looked at.
  return aRequest.GetBootpOption(DHCP_MESSAGE_TYPE, &lType, 1) == 0;
}

// A sender with a recorded address is answered from the table without touching a connection.
// Otherwise the request needs a connection, either the sender's own or one that waits for a
// device, and fills in the addresses it lacks. As a DHCP client the driver sends no answer and
// just notes the restart.
void GrabNicDevice::ProcessBootpRequest(const UDP& aDatagram, ContextPtr aContext) {
  Bootp lRequest(aDatagram);
  if (!lRequest.IsValid() || lRequest.GetBootpOpcode() != BOOTREQUEST) return;
  const Ethernet::EthAddress lRequester = aDatagram.GetEthSrcAddress();
  const bool lClient = mParameters.mGeneral.mDhcpClientEnabled;

  if (!lClient && mAddressTable) {
    IP::IPAddress lRecorded = mNameServer.GetAddressFromPhyAddress(lRequester);
    if (!(lRecorded == NameServer::INVALID_ADDRESS)) {
      SendBootpAnswer(lRequest, lRecorded);
      return;
    }
  }
  if (!aContext) {
    // Only a device may bind a connection that waits to learn its device's address; a host's
    // DHCP client on the same wire is no device of ours.
    if (!IsDeviceBootpRequest(lRequest)) {
      ++mBootpRefused;
      return;
    }
    aContext = mContexts.FindContext();
    if (!aContext) {
      ++mBootpRefused;
      return;
    }
  }
  Context& lContext = *aContext.Get();
  if (!lClient) {
    bool lKnown = lContext.IsEthAddressKnown();
    // A connection that knows a different MAC address refuses the sender, unless the name server
    // has an address recorded for it.
    if (lKnown && !(lContext.GetDeviceEthAddress() == lRequester) &&
        mNameServer.GetAddressFromPhyAddress(lRequester) == NameServer::INVALID_ADDRESS) {
      ++mBootpRefused;
      return;
    }
    if (!lKnown) {
      lContext.SetDeviceEthAddress(lRequester);
      // An address the connection took at connect time now belongs to this device.
      if (lContext.IsIPAddressKnown()) RecordPair(lContext);
    }
    if (!lContext.IsIPAddressKnown()) {
      // Reached when the connection knows just its device's MAC address. If the pool is empty, the
      // request counts as refused and gets neither an answer nor a restart.
      IP::IPAddress lAddress = mNameServer.AllocateAddress(lRequester);
      if (lAddress == NameServer::INVALID_ADDRESS) {
        ++mBootpRefused;
        return;
      }
      lContext.SetDeviceIPAddress(lAddress);
    }
    SendBootpAnswer(lRequest, lContext.GetDeviceIPAddress());
  }
  DeviceRestarted(lContext);
}

void GrabNicDevice::DeviceRestarted(Context& aContext) {
  // A device repeats its request until answered: one restart per second at most.
  if (!aContext.AllowDeviceRestart(KeQueryInterruptTime(),
                                    static_cast<ULONGLONG>(BOOTP_RESET_INTERVAL_MS) * 10000))
    return;
  // The flag is set before the waiting requests end, so a caller woken by that already finds it.
  // It stays set until IOCTL_RESET_ACK.
  aContext.SetDeviceReset(true);
  aContext.GetChannels().AbordPendingRequest();
  aContext.GetAnswerFifo().Reset();
}
