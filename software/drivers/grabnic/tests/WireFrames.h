// Frames as the peers of a GrabNic adapter send them, built with the driver library's views,
// and a peer port on the in-process wire that keeps every frame it receives.
#pragma once

#include <cstring>
#include <mutex>
#include <vector>

#include "ARP.h"
#include "Bootp.h"
#include "ICMP.h"
#include "IGMP.h"
#include "InternetChecksum.h"
#include "TbByteOrder.h"
#include "TbEthernetSegment.h"
#include "UDP.h"

using Frame = std::vector<UCHAR>;

inline Frame UdpFrame(const Ethernet::EthAddress& aSourceMac, const Ethernet::EthAddress& aDestinationMac,
                      const IP::IPAddress& aSource, const IP::IPAddress& aDestination, USHORT aSourcePort,
                      USHORT aDestinationPort, const std::vector<UCHAR>& aPayload) {
  // Room for the headers and the payload: 4 bytes of payload take 14 + 20 + 8 + 4 = 46 bytes.
  Frame lFrame(ETH_HEADER_SIZE + IP_HEADER_SIZE + UDP_HEADER_SIZE + aPayload.size());
  UDP lView(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  lView.Init(aSourceMac, aDestinationMac, aSource, aDestination, aSourcePort, aDestinationPort,
             static_cast<ULONG>(aPayload.size()));
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!aPayload.empty()) std::memcpy(lView.GetUDPData(), aPayload.data(), aPayload.size());
  // The length the view reports decides what is sent. A resize that grows the vector can move its
  // bytes, so the view is not used after this.
  lFrame.resize(lView.GetSize());
  return lFrame;
}

inline Frame ArpRequest(const Ethernet::EthAddress& aSourceMac, const IP::IPAddress& aSource,
                        const IP::IPAddress& aTarget) {
  // More than the 42 bytes of an Ethernet header and an ARP message (14 + 28); the resize below
  // sets the final length.
  Frame lFrame(64);
  ARP lView(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  lView.Init(ARP_REQUEST, aSourceMac, aSource, aTarget);
  lFrame.resize(lView.GetSize());
  return lFrame;
}

// An echo request of aDataSize bytes of data; aOptionWords adds IP option words (NOPs).
inline Frame EchoRequest(const Ethernet::EthAddress& aSourceMac, const Ethernet::EthAddress& aDestinationMac,
                         const IP::IPAddress& aSource, const IP::IPAddress& aDestination, ULONG aDataSize,
                         UCHAR aCode = 0, ULONG aOptionWords = 0) {
  const ULONG lHeader = IP_HEADER_SIZE + 4 * aOptionWords;
  const ULONG lMessage = ICMP_HEADER_SIZE + aDataSize;
  // Zero-filled on purpose: fields not written below, such as the fragment offset, stay zero, and
  // both checksum fields must be zero while their sums are computed.
  Frame lFrame(ETH_HEADER_SIZE + lHeader + lMessage, 0);
  std::memcpy(lFrame.data(), aDestinationMac.mBytes, 6);
  std::memcpy(lFrame.data() + 6, aSourceMac.mBytes, 6);
  TbPutBE16(lFrame.data() + 12, ETH_TYPE_IP);
  UCHAR* lIp = lFrame.data() + ETH_HEADER_SIZE;
  // IP version 4 in the high half, the header length in 32-bit words in the low half: 20 bytes
  // give 0x45, two option words make 28 bytes and 0x47. The length has four bits, so aOptionWords
  // may be at most 10.
  lIp[0] = static_cast<UCHAR>(0x40 | (lHeader / 4));
  // The total length leaves out the Ethernet header: 56 data bytes give 20 + 8 + 56 = 84. It has
  // 16 bits, so without options aDataSize may be at most 65507.
  TbPutBE16(lIp + 2, static_cast<USHORT>(lHeader + lMessage));
  TbPutBE16(lIp + 4, 0x1234);
  lIp[8] = 64;
  lIp[9] = IP_PROTOCOL_ICMP;
  std::memcpy(lIp + 12, aSource.mBytes, 4);
  std::memcpy(lIp + 16, aDestination.mBytes, 4);
  for (ULONG i = IP_HEADER_SIZE; i < lHeader; ++i) lIp[i] = 1;  // NOP options
  // The header checksum covers the options as well, so it comes after them.
  TbPutBE16(lIp + 10, TbInternetChecksum(lIp, lHeader));
  UCHAR* lIcmp = lIp + lHeader;
  lIcmp[0] = ICMP_ECHO_REQUEST;
  lIcmp[1] = aCode;
  TbPutBE16(lIcmp + 4, 0x4242);  // identifier
  TbPutBE16(lIcmp + 6, 7);       // sequence
  // The bytes run 1, 4, 7 and so on and repeat only after 256, so a shifted echo does not compare
  // equal by accident.
  for (ULONG i = 0; i < aDataSize; ++i) lIcmp[ICMP_HEADER_SIZE + i] = static_cast<UCHAR>(i * 3 + 1);
  TbPutBE16(lIcmp + 2, TbInternetChecksum(lIcmp, lMessage));
  return lFrame;
}

// A device's plain BOOTP request; with aDhcpType a DHCP message-type option as hosts send.
inline Frame BootpRequest(const Ethernet::EthAddress& aSourceMac, UCHAR aDhcpType = 0) {
  Frame lFrame(ETH_HEADER_SIZE + IP_HEADER_SIZE + UDP_HEADER_SIZE + BOOTP_REQUEST_SIZE);
  Bootp lView(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  lView.Init(aSourceMac);
  if (aDhcpType != 0) {
    UCHAR* lOptions = lView.GetUDPData() + BOOTP_OPTIONS_OFFSET;
    // DHCP options are code, length and value: 53 is the message type, one byte long, and 255 ends
    // the list. With aDhcpType 1 (discover) the bytes are 53, 1, 1, 255.
    lOptions[0] = 53;
    lOptions[1] = 1;
    lOptions[2] = aDhcpType;
    lOptions[3] = 255;
  }
  lFrame.resize(lView.GetSize());
  return lFrame;
}

inline Frame IgmpQuery(const Ethernet::EthAddress& aSourceMac, const IP::IPAddress& aSource) {
  Frame lFrame(ETH_HEADER_SIZE + IP_HEADER_SIZE + IGMP_MESSAGE_SIZE, 0);
  IP lView(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  lView.Init(aSourceMac, Ethernet::EthAddress{{0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}}, aSource,
             IP::IPAddress{{224, 0, 0, 1}}, IP_PROTOCOL_IGMP, IGMP_MESSAGE_SIZE, 1, nullptr, 0);
  UCHAR* lMessage = lView.GetIPData();
  // 0x11 is a membership query, and the 100 after it allows 10 seconds to respond, in tenths. The
  // group field is not written: zero asks about all groups.
  lMessage[0] = 0x11;
  lMessage[1] = 100;
  TbPutBE16(lMessage + 2, TbInternetChecksum(lMessage, IGMP_MESSAGE_SIZE));
  lFrame.resize(lView.GetSize());
  return lFrame;
}

// A port on the in-process wire that keeps what reaches it.
class PeerPort {
 public:
  explicit PeerPort(TbEthernetSegment& aSegment) : mPort(aSegment.CreatePort()) {
    mPort->SetReceiver([this](const std::uint8_t* aFrame, std::size_t aLength) {
      // The callback and Take may run on different threads, so both hold the lock around mFrames.
      std::lock_guard<std::mutex> lHold(mLock);
      mFrames.emplace_back(aFrame, aFrame + aLength);
    });
  }
  // mFrames and mLock are destroyed before mPort, so the callback that uses them has to be
  // detached first.
  ~PeerPort() { mPort->SetReceiver(nullptr); }
  void Send(const Frame& aFrame) { mPort->Transmit(aFrame.data(), aFrame.size()); }
  std::vector<Frame> Take() {
    std::lock_guard<std::mutex> lHold(mLock);
    std::vector<Frame> lFrames;
    lFrames.swap(mFrames);
    return lFrames;
  }

 private:
  std::unique_ptr<TbEthernetSegment::Port> mPort;
  std::mutex mLock;
  std::vector<Frame> mFrames;
};
