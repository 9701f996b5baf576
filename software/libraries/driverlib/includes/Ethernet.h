// Views over one Ethernet frame: each view holds the frame's first byte (null when the frame
// is not a valid packet of its kind), the bytes that belong to the frame (the received length
// when parsing, the buffer's capacity when building) and the verify flag. A parsing view
// checks every length against those bytes, so no accessor reads past what was received.
// Header fields are big-endian and are read and written byte by byte.
#pragma once

#include <cstring>

#include "Win32Types.h"

inline constexpr ULONG ETH_HEADER_SIZE = 14;
inline constexpr USHORT ETH_TYPE_IP = 0x0800;
inline constexpr USHORT ETH_TYPE_ARP = 0x0806;

class Ethernet {
 public:
  struct EthAddress {
    UCHAR mBytes[6];
    bool operator==(const EthAddress& aOther) const {
      return std::memcmp(mBytes, aOther.mBytes, 6) == 0;
    }
  };
  static_assert(sizeof(EthAddress) == 6);
  static constexpr EthAddress BROADCAST{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

  Ethernet() = default;
  // Over a frame buffer of aLength bytes; with aVerify the frame must hold an Ethernet header.
  Ethernet(UCHAR* aFrame, ULONG aLength, bool aVerify = false);
  virtual ~Ethernet() = default;
  virtual ULONG GetSize() const { return ETH_HEADER_SIZE; }

  void InitRawPointer(UCHAR* aFrame, ULONG aLength);
  void Init(const EthAddress& aSource, USHORT aType);  // to the broadcast address
  void Init(const EthAddress& aSource, const EthAddress& aDestination, USHORT aType);
  void InitConstFields(USHORT aType);
  void SetEthSrcAddress(const EthAddress& aAddress);
  void SetEthDstAddress(const EthAddress& aAddress);
  EthAddress GetEthSrcAddress() const;
  EthAddress GetEthDstAddress() const;
  USHORT GetEthProtocol() const;
  bool IsEthBroadcast() const;

  UCHAR* GetFrame() const { return mFrame; }
  ULONG GetFrameLength() const { return mLength; }
  bool IsValid() const { return mFrame != nullptr; }

 protected:
  void Invalidate() { mFrame = nullptr; }

  UCHAR* mFrame = nullptr;
  ULONG mLength = 0;
  bool mVerify = false;
};
