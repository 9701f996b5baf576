/*
 * Checks, builds and reads BOOTP messages in the buffer of a UDP packet. A message made from an
 * existing packet is verified when verification is on, and is invalidated if it fails. One Init
 * writes a client's request, the other turns a received request into the server's reply.
 */
#include "Bootp.h"

#include <algorithm>

Bootp::Bootp(const UDP& aPacket) : UDP(aPacket) {
  if (mVerify && mFrame != nullptr) Verify();
}

bool Bootp::Verify() {
  const UCHAR* lMessage = GetUDPData();
  USHORT lSource = GetUDPSrcPort();
  USHORT lDestination = GetUDPDstPort();
  bool lPorts = (lSource == BOOTP_CLIENT_PORT && lDestination == BOOTP_SERVER_PORT) ||
                (lSource == BOOTP_SERVER_PORT && lDestination == BOOTP_CLIENT_PORT);
  bool lValid = GetUDPDataSize() >= BOOTP_FIXED_SIZE && (lMessage[0] == BOOTREQUEST || lMessage[0] == BOOTREPLY) &&
                lMessage[1] == 1 && lMessage[2] == 6 && lPorts;
  if (!lValid) Invalidate();
  return lValid;
}

void Bootp::Init(const EthAddress& aSourceMac) {
  UDP::Init(aSourceMac, IPAddress{{0, 0, 0, 0}}, BOOTP_CLIENT_PORT, BOOTP_SERVER_PORT, BOOTP_REQUEST_SIZE);
  UCHAR* lMessage = GetUDPData();
  std::memset(lMessage, 0, BOOTP_REQUEST_SIZE);
  lMessage[0] = BOOTREQUEST;
  lMessage[1] = 1;
  lMessage[2] = 6;
  std::memcpy(lMessage + 28, aSourceMac.mBytes, 6);
  std::memcpy(lMessage + BOOTP_FIXED_SIZE, BOOTP_MAGIC_COOKIE, 4);
  // The end option directly after the cookie: the request carries no options.
  lMessage[BOOTP_OPTIONS_OFFSET] = 255;
}

void Bootp::Init(const EthAddress& aSourceMac, const IPAddress& aServerIp, const IPAddress& aYourIp,
                 const Bootp& aRequest) {
  // Read before UDP::Init writes the new headers. Together with the memmove below, this lets the
  // reply be built in the same buffer as the request.
  ULONG lSize = aRequest.GetUDPDataSize();
  if (ETH_HEADER_SIZE + IP_HEADER_SIZE + UDP_HEADER_SIZE + lSize > mLength || lSize < BOOTP_FIXED_SIZE) {
    Invalidate();
    return;
  }
  UDP::Init(aSourceMac, aServerIp, BOOTP_SERVER_PORT, BOOTP_CLIENT_PORT, lSize);
  UCHAR* lMessage = GetUDPData();
  std::memmove(lMessage, aRequest.GetUDPData(), BOOTP_FIXED_SIZE);
  // Clears the whole options area, cookie included, so none of the client's options are echoed.
  std::memset(lMessage + BOOTP_FIXED_SIZE, 0, lSize - BOOTP_FIXED_SIZE);
  lMessage[0] = BOOTREPLY;
  lMessage[3] = 0;
  std::memcpy(lMessage + 16, aYourIp.mBytes, 4);
  std::memcpy(lMessage + 20, aServerIp.mBytes, 4);
}

bool Bootp::CmpBootpClientHwAddr(const EthAddress& aAddress) const {
  return std::memcmp(GetUDPData() + 28, aAddress.mBytes, 6) == 0;
}

IP::IPAddress Bootp::GetBootpYourIpAddr() const {
  IPAddress lAddress;
  std::memcpy(lAddress.mBytes, GetUDPData() + 16, 4);
  return lAddress;
}

// Returns the option's length as present in the message, which can exceed what was copied: 6 bytes
// with aMaximum 4 copies 4 and returns 6. A result of 0 means absent or empty.
UCHAR Bootp::GetBootpOption(UCHAR aCode, UCHAR* aOut, UCHAR aMaximum) const {
  const UCHAR* lMessage = GetUDPData();
  ULONG lEnd = GetUDPDataSize();
  if (lEnd <= BOOTP_OPTIONS_OFFSET || std::memcmp(lMessage + BOOTP_FIXED_SIZE, BOOTP_MAGIC_COOKIE, 4) != 0) {
    return 0;
  }
  ULONG lAt = BOOTP_OPTIONS_OFFSET;
  while (lAt < lEnd) {
    UCHAR lCode = lMessage[lAt];
    if (lCode == 255) break;
    if (lCode == 0) {
      ++lAt;
      continue;
    }
    // A code in the last byte has no length byte after it, so the walk ends here.
    if (lAt + 1 >= lEnd) break;
    UCHAR lLength = lMessage[lAt + 1];
    if (lCode == aCode) {
      // An option that claims more bytes than the message holds counts only what is there.
      ULONG lPresent = std::min<ULONG>(lLength, lEnd - (lAt + 2));
      std::memcpy(aOut, lMessage + lAt + 2, std::min<ULONG>(lPresent, aMaximum));
      return static_cast<UCHAR>(lPresent);
    }
    lAt += 2 + lLength;
  }
  return 0;
}
