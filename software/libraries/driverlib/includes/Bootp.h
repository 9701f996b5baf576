// BOOTP messages at the UDP data: the driver's own BOOTREQUEST and its BOOTREPLY to a device.
#pragma once

#include "UDP.h"

inline constexpr ULONG BOOTP_FIXED_SIZE = 236;  // up to the magic cookie
inline constexpr ULONG BOOTP_OPTIONS_OFFSET = 240;
inline constexpr ULONG BOOTP_REQUEST_SIZE = 300;
inline constexpr USHORT BOOTP_SERVER_PORT = 67;
inline constexpr USHORT BOOTP_CLIENT_PORT = 68;
inline constexpr UCHAR BOOTREQUEST = 1;
inline constexpr UCHAR BOOTREPLY = 2;
inline constexpr UCHAR BOOTP_MAGIC_COOKIE[4] = {99, 130, 83, 99};

class Bootp : public UDP {
 public:
  Bootp() = default;
  Bootp(UCHAR* aFrame, ULONG aCapacity) : UDP(aFrame, aCapacity) {}
  explicit Bootp(const UDP& aPacket);

  void Init(const EthAddress& aSourceMac);
  // The reply to aRequest, as large as the request's UDP data; invalid when it does not fit.
  void Init(const EthAddress& aSourceMac, const IPAddress& aServerIp, const IPAddress& aYourIp,
            const Bootp& aRequest);

  bool CmpBootpClientHwAddr(const EthAddress& aAddress) const;
  UCHAR GetBootpOpcode() const { return GetUDPData()[0]; }
  IPAddress GetBootpYourIpAddr() const;
  // Copies at most aMaximum data bytes of the first option aCode; returns its length byte,
  // 0 when the message has no options, no cookie, or no such option.
  UCHAR GetBootpOption(UCHAR aCode, UCHAR* aOut, UCHAR aMaximum) const;

 protected:
  bool Verify();
};
