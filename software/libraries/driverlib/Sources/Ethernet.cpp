/*
 * Reads and writes the Ethernet header directly in a frame buffer that the caller supplies:
 * destination at byte 0, source at byte 6, type at byte 12. The accessors check no length, so the
 * buffer must hold the whole header before they are used.
 */
#include "Ethernet.h"

#include "TbByteOrder.h"

Ethernet::Ethernet(UCHAR* aFrame, ULONG aLength, bool aVerify)
    : mFrame(aFrame), mLength(aLength), mVerify(aVerify) {
  // Without aVerify even a null or short frame is accepted unchecked.
  if (aVerify && (aFrame == nullptr || aLength < ETH_HEADER_SIZE)) Invalidate();
}

void Ethernet::InitRawPointer(UCHAR* aFrame, ULONG aLength) {
  mFrame = aFrame;
  mLength = aLength;
  mVerify = false;
}

void Ethernet::Init(const EthAddress& aSource, USHORT aType) { Init(aSource, BROADCAST, aType); }

void Ethernet::Init(const EthAddress& aSource, const EthAddress& aDestination, USHORT aType) {
  SetEthDstAddress(aDestination);
  SetEthSrcAddress(aSource);
  InitConstFields(aType);
}

// Stored high byte first: 0x0800 becomes the bytes 08 00.
void Ethernet::InitConstFields(USHORT aType) { TbPutBE16(mFrame + 12, aType); }

void Ethernet::SetEthSrcAddress(const EthAddress& aAddress) { std::memcpy(mFrame + 6, aAddress.mBytes, 6); }

void Ethernet::SetEthDstAddress(const EthAddress& aAddress) { std::memcpy(mFrame, aAddress.mBytes, 6); }

Ethernet::EthAddress Ethernet::GetEthSrcAddress() const {
  EthAddress lAddress;
  std::memcpy(lAddress.mBytes, mFrame + 6, 6);
  return lAddress;
}

Ethernet::EthAddress Ethernet::GetEthDstAddress() const {
  EthAddress lAddress;
  std::memcpy(lAddress.mBytes, mFrame, 6);
  return lAddress;
}

USHORT Ethernet::GetEthProtocol() const { return TbGetBE16(mFrame + 12); }

bool Ethernet::IsEthBroadcast() const { return GetEthDstAddress() == BROADCAST; }
