/*
 * Sits between the wire below and the network stack above: a frame is offered to the control
 * device's packet engine, and what the engine does not take is passed on. OnInitialize creates the
 * device and publishes its engine through mReceiver; OnHalt withdraws both. The frame paths hold
 * mBindLock shared and OnHalt takes it exclusively, so the engine cannot go away under a frame.
 * The adapter count and the next unit number are shared by all adapters under sUnitLock.
 */
#include "FilterAdapter.h"

#include <atomic>
#include <cstring>

#include "Ethernet.h"
#include "TbDriverStatus.h"
#include "FilterDriver.h"
#include "Win32Trace.h"

namespace vidletfilter {

namespace {

std::mutex sUnitLock;
ULONG sCount = 0;  // adapter objects
ULONG sUnit = 0;   // the number the next control device gets

}  // namespace

Adapter::Adapter() {
  std::lock_guard<std::mutex> lHold(sUnitLock);
  ++sCount;
}

Adapter::~Adapter() {
  OnHalt();
  std::lock_guard<std::mutex> lHold(sUnitLock);
  // Unit numbers are not reused while an adapter object exists: with units 0 and 1 handed out,
  // halting the first and initializing it again gives unit 2. Counting restarts at 0 after the
  // last adapter.
  if (--sCount == 0) sUnit = 0;
}

ULONG Adapter::GetCount() {
  std::lock_guard<std::mutex> lHold(sUnitLock);
  return sCount;
}

ULONG Adapter::GetNextUnit() {
  std::lock_guard<std::mutex> lHold(sUnitLock);
  return sUnit;
}

ULONG Adapter::OnInitialize(ULONG aMedium, DRIVER_OBJECT* aDriver) {
  if (aMedium != NdisMedium802_3) {
    OutputDebugString("Adapter::OnInitialize - TB_STATUS_NOT_IMPLEMENTED\n");
    GetDiagTool().AddTrace("Adapter", "OnInitialize", "TB_STATUS_NOT_IMPLEMENTED");
    return TB_STATUS_NOT_IMPLEMENTED;
  }
  std::lock_guard<std::mutex> lHold(sUnitLock);
  if (sUnit >= MAX_UNITS) {
    OutputDebugString("Adapter::OnInitialize - TB_STATUS_NO_MORE_CONTEXT\n");
    GetDiagTool().AddTrace("Adapter", "OnInitialize", "TB_STATUS_NO_MORE_CONTEXT");
    return TB_STATUS_NO_MORE_CONTEXT;
  }
  auto lDevice = std::make_unique<Device>(sUnit, this);
  // If this fails, the device is destroyed on return and sUnit is unchanged, so the next attempt
  // gets the same number.
  NTSTATUS lStatus = lDevice->Register(aDriver);
  if (!NT_SUCCESS(lStatus)) {
    OutputDebugString("Adapter::OnInitialize - NdisMRegisterDevice failed\n");
    GetDiagTool().AddTrace("Adapter", "OnInitialize", "NdisMRegisterDevice failed");
    return static_cast<ULONG>(lStatus);
  }
  mDevice = std::move(lDevice);
  mReceiver = &mDevice->GetEngine();
  ++sUnit;
  GetDiagTool().AddTrace("Adapter", "OnInitialize", "NDIS_STATUS_SUCCESS");
  return NDIS_STATUS_SUCCESS;
}

void Adapter::OnHalt() {
  std::unique_ptr<Device> lGone;
  {
    // The receive and send paths no longer reach the engine before the device goes.
    std::unique_lock<std::shared_mutex> lBind(mBindLock);
    mReceiver = nullptr;
    lGone = std::move(mDevice);
  }
  // Destroyed after mBindLock is released: the device's destructor flushes timer passes and aborts
  // pending requests, which would otherwise hold up every send and receive.
  lGone.reset();
  GetDiagTool().AddTrace("Adapter", "OnHalt", "Completed");
}

ULONG Adapter::OnSend(const UCHAR* aFrame, ULONG aLength) {
  std::shared_lock<std::shared_mutex> lBind(mBindLock);
  // A frame longer than COPY_LIMIT is not shown to the engine and goes straight down.
  if (mReceiver != nullptr && aLength <= COPY_LIMIT && mReceiver->SendPacket(aFrame, aLength))
    return NDIS_STATUS_NOT_ACCEPTED;
  SendDown(aFrame, aLength);
  return NDIS_STATUS_SUCCESS;
}

ULONG Adapter::OnReceive(UCHAR* aFrame, ULONG aLength) {
  std::shared_lock<std::shared_mutex> lBind(mBindLock);
  if (mReceiver != nullptr && mReceiver->ReceivePacket(aFrame, aLength)) return NDIS_STATUS_NOT_ACCEPTED;
  IndicateUp(aFrame, aLength);
  return NDIS_STATUS_SUCCESS;
}

// Takes a frame that arrives in pieces. With a 1500-byte packet and a 200-byte look-ahead,
// ParsePacket judges the first 214 bytes, and aTransfer fetches the other 1300 from offset 200.
ULONG Adapter::OnReceive(const UCHAR* aHeader, ULONG aHeaderSize, const UCHAR* aLookAhead, ULONG aLookAheadSize,
                         ULONG aPacketSize, const TransferData& aTransfer) {
  // lFrame has room for exactly aPacketSize bytes behind the header, so a longer look-ahead would
  // overrun it.
  if (aHeaderSize != ETH_HEADER_SIZE || aLookAheadSize > aPacketSize) return NDIS_STATUS_FAILURE;
  std::shared_lock<std::shared_mutex> lBind(mBindLock);
  // The engine reads the header and the look-ahead as one frame.
  std::vector<UCHAR> lFrame(ETH_HEADER_SIZE + aPacketSize);
  std::memcpy(lFrame.data(), aHeader, ETH_HEADER_SIZE);
  std::memcpy(lFrame.data() + ETH_HEADER_SIZE, aLookAhead, aLookAheadSize);
  if (mReceiver == nullptr) {
    if (aLookAheadSize < aPacketSize) aTransfer(aLookAheadSize, lFrame.data() + ETH_HEADER_SIZE + aLookAheadSize,
                                                aPacketSize - aLookAheadSize);
    IndicateUp(lFrame.data(), static_cast<ULONG>(lFrame.size()));
    return NDIS_STATUS_SUCCESS;
  }
  if (aLookAheadSize < aPacketSize) {
    if (!mReceiver->ParsePacket(lFrame.data(), ETH_HEADER_SIZE + aLookAheadSize)) {
      // Not wanted: the stack fetches the rest itself.
      aTransfer(aLookAheadSize, lFrame.data() + ETH_HEADER_SIZE + aLookAheadSize, aPacketSize - aLookAheadSize);
      IndicateUp(lFrame.data(), static_cast<ULONG>(lFrame.size()));
      return NDIS_STATUS_SUCCESS;
    }
    const ULONG lRest = aPacketSize - aLookAheadSize;
    // A short transfer would leave zeros at the frame's end, and the engine would take them for
    // data.
    if (aTransfer(aLookAheadSize, lFrame.data() + ETH_HEADER_SIZE + aLookAheadSize, lRest) != lRest)
      return NDIS_STATUS_FAILURE;
  }
  // ParsePacket's yes is not final: the engine can still decline the whole frame, which then goes
  // up to the stack.
  if (mReceiver->ReceivePacket(lFrame.data(), static_cast<ULONG>(lFrame.size()))) return NDIS_STATUS_NOT_ACCEPTED;
  IndicateUp(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  return NDIS_STATUS_SUCCESS;
}

// Null when memory is short. The buffer has to come back through ReleaseTxBuffer, which frees it.
void* Adapter::LockTxBuffer(bool) { return new (std::nothrow) UCHAR[TX_BUFFER_SIZE]; }

ULONG Adapter::ReleaseTxBuffer(void* aBuffer, ULONG aLength, bool) {
  auto* lBuffer = static_cast<UCHAR*>(aBuffer);
  // Length 0 gives a buffer back without sending anything.
  if (aLength > 0 && aLength <= TX_BUFFER_SIZE) {
    std::lock_guard<std::mutex> lTransmit(mTransmitLock);
    SendDown(lBuffer, aLength);
  }
  delete[] lBuffer;
  return TB_STATUS_SUCCESS;
}

void Adapter::VerifyTimeout() {
  std::shared_lock<std::shared_mutex> lBind(mBindLock);
  if (mDevice) mDevice->GetEngine().VerifyTimeout();
}

}  // namespace vidletfilter
