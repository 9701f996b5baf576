// The concrete engine: binds a TbEngine to one adapter of the grabber driver GrabNic and does
// all its packet traffic through the driver's engine requests on one handle. The adapter index
// is the position of the driver's device interface in the enumeration of present interfaces.
//
// Image blocks go out through the driver's send-data request, straight from the caller's
// buffer, which the caller keeps (with its completion block and event) until the event is
// signalled. Choices of ours:
//  - Every send builds its own request record, so sends from several threads never mix their
//    destinations.
//  - The engine's own completion block serves one send at a time: a send without its own
//    TbEngineSharedMemory while another such send is in flight is refused with 28.
//  - With a multicast group g the block goes to the group's address and to port g, where the
//    group's receivers take their first channel.
//  - Without a result event a send waits for its own completion.
//  - Request records carry 32-bit addresses: a buffer the driver cannot reach is refused
//    with 18 (memory from VirtualAlloc always fits).
//  - Only the host that connected and the hosts SetControlHosts names may write and trigger.
#pragma once

#include "TbEngine.h"
#include "Win32Types.h"

class TbAdapterID;
class TbEngineSharedMemory;
class TbResultEvent;
struct TbEngineDriverData;

class TbEngineDriver : public TbEngine {
 public:
  static constexpr ULONG RECEIVE_WAIT_MS = 1000;
  static constexpr ULONG PACKET_SIZE_MASK = 0x3FFF;

  TbEngineDriver();
  ~TbEngineDriver() override;

  // The identifier (Ethernet address) of adapter aIndex: 25 when there is no such adapter or
  // it cannot be opened, 14 when the driver does not answer.
  static ULONG GetAdapterID(ULONG aIndex, TbAdapterID* aId);
  // The first index whose adapter carries aId; 25 when none does.
  static ULONG GetAdapterIndex(const TbAdapterID& aId, ULONG* aIndex);

  ULONG Connect(ULONG aIndex) override;
  ULONG Connect(const TbAdapterID& aId) override;
  ULONG Disconnect() override;
  ULONG SetMaximumBandwidth(ULONG aValue) override;
  ULONG SendData(const void* aBuffer, ULONG aSize, ULONG aAddress, USHORT aPort,
                 TbResultEvent* aEvent, TbEngineSharedMemory* aShared, bool aConcurrent) override;

 protected:
  ULONG GetAddresses(UCHAR* aEth, UCHAR* aIp) override;
  ULONG ReceivePacket(UCHAR* aData, ULONG* aDataSize, USHORT* aDstPort, ULONG* aSrcAddr,
                      USHORT* aSrcPort) override;
  ULONG SendPacket(const UCHAR* aData, ULONG aSize, ULONG aDstAddr, USHORT aDstPort,
                   USHORT aSrcPort) override;
  void OnRegisterWrite(ULONG aAddress) override;

 private:
  // Synchronous request; a failure records "The driver reported an error" (14).
  ULONG Request(ULONG aCode, const void* aInput, ULONG aInputSize, void* aOutput,
                ULONG aOutputSize, DWORD* aBytes);
  // Overlapped request bound to aEvent; pending counts as success.
  ULONG RequestOverlapped(ULONG aCode, const void* aInput, ULONG aInputSize,
                          TbResultEvent& aEvent);
  ULONG IssueSend(const void* aBuffer, ULONG aSize, ULONG aAddress, USHORT aPort,
                  TbResultEvent* aEvent, void* aBlock, bool aConcurrent);

  TbEngineDriverData* mDriver;
};
