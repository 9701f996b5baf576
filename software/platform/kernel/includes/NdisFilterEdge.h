// The NDIS edge of a layered (filter) driver, reduced to what a filter of Ethernet frames
// sees: it is bound below to an adapter and above to the system's protocols. Frames come up
// from the adapter either whole or as a header with a look-ahead (the rest fetched by a
// transfer), and go down from the protocols; the filter answers each with a status and, for
// a frame it does not take, passes it on through IndicateUp / SendDown.
#pragma once

#include <functional>

#include "KernelIo.h"

inline constexpr ULONG NDIS_STATUS_SUCCESS = 0x00000000u;
inline constexpr ULONG NDIS_STATUS_NOT_ACCEPTED = 0x00010003u;
inline constexpr ULONG NDIS_STATUS_FAILURE = 0xC0000001u;
inline constexpr ULONG NDIS_STATUS_RESOURCES = 0xC000009Au;
inline constexpr ULONG NdisMedium802_3 = 0;
inline constexpr ULONG NdisMediumWan = 3;

class KNdisFilterAdapter {
 public:
  // Fetches aLength bytes of the frame from aOffset behind the look-ahead's start into
  // aDestination; the bytes transferred.
  using TransferData = std::function<ULONG(ULONG aOffset, UCHAR* aDestination, ULONG aLength)>;
  using FrameSink = std::function<void(const UCHAR* aFrame, ULONG aLength)>;

  virtual ~KNdisFilterAdapter() = default;

  virtual ULONG OnInitialize(ULONG aMedium, DRIVER_OBJECT* aDriver) = 0;
  virtual void OnHalt() = 0;
  // A frame from the protocols above; the filter sends it down itself.
  virtual ULONG OnSend(const UCHAR* aFrame, ULONG aLength) = 0;
  // A whole received frame: NDIS_STATUS_NOT_ACCEPTED when the filter took it, else it was
  // indicated up.
  virtual ULONG OnReceive(UCHAR* aFrame, ULONG aLength) = 0;
  virtual ULONG OnReceive(const UCHAR* aHeader, ULONG aHeaderSize, const UCHAR* aLookAhead, ULONG aLookAheadSize,
                          ULONG aPacketSize, const TransferData& aTransfer) = 0;

  // The binding's two sides.
  void SetUpper(FrameSink aUpper) { mUpper = std::move(aUpper); }
  void SetLower(FrameSink aLower) { mLower = std::move(aLower); }

 protected:
  void IndicateUp(const UCHAR* aFrame, ULONG aLength) {
    if (mUpper) mUpper(aFrame, aLength);
  }
  void SendDown(const UCHAR* aFrame, ULONG aLength) {
    if (mLower) mLower(aFrame, aLength);
  }

 private:
  FrameSink mUpper;
  FrameSink mLower;
};
