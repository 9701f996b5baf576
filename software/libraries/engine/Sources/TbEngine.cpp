/*
 * Runs a packet loop on the engine's own thread and keeps the state it shares with the
 * application's threads in TbEngineData. Connect marks the engine connected and starts the thread;
 * Function then takes packets from ReceivePacket and hands them to ProcessPacket until Disconnect
 * stops it. Register writes, configuration writes and triggers from the network must first pass
 * MayControl. The extension set changes under the gate that is also held while hooks run, and
 * mData must outlive the thread.
 */
#include "TbEngine.h"

#include <algorithm>
#include <functional>

#include "TbEngineData.h"
#include "TbEngineExtension.h"
#include "Win32Trace.h"

TbEngine::TbEngine() : TbThread(PRIORITY_NORMAL), mData(new TbEngineData) {
  WriteRegister(REGISTER_PACKET_SIZE, static_cast<ULONG>(DEFAULT_PACKET_SIZE));
  WriteConfig(CONFIG_MULTICAST_GROUP, static_cast<USHORT>(0));
}

// A subclass must call DisconnectAndWait in its own destructor: by the time this one runs the
// derived part is gone, while a running thread would still call its ReceivePacket.
TbEngine::~TbEngine() {
  DisconnectAndWait();
  delete mData;
}

void TbEngine::DisconnectAndWait() {
  if (!IsConnected() || Disconnect() == TB_RESULT_OK) return;
  // Disconnect has asked the thread to stop and woken it; it ends, however late.
  if (GetHandle() != nullptr) WaitUntilSignaled();
  mData->mConnected = false;
}

bool TbEngine::IsConnected() const { return mData->mConnected; }

ULONG TbEngine::SetMaximumBandwidth(ULONG aMaxBandwidth) {
  if (aMaxBandwidth > MAXIMUM_BANDWIDTH) {
    return SetErrorInfo("The maximum bandwidth value must not exceed 120000000.",
                        TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mData->mMaximumBandwidth = aMaxBandwidth;
  return TB_RESULT_OK;
}

ULONG TbEngine::GetMaximumBandwidth() const { return mData->mMaximumBandwidth; }
// GetNextBlockID hands out this very value first: after SetBlockID(7) the next sends get 7, 8 and
// 9.
void TbEngine::SetBlockID(ULONG aBlockID) { mData->mBlockID = aBlockID; }
ULONG TbEngine::GetBlockID() const { return mData->mBlockID; }
void TbEngine::SetModuleID(UCHAR aModuleID) { mData->mModuleID = aModuleID; }
UCHAR TbEngine::GetModuleID() const { return mData->mModuleID; }
void TbEngine::SetSubID(UCHAR aSubID) { mData->mSubID = aSubID; }
UCHAR TbEngine::GetSubID() const { return mData->mSubID; }
void TbEngine::SetVersionMajor(UCHAR aVersion) { mData->mVersionMajor = aVersion; }
UCHAR TbEngine::GetVersionMajor() const { return mData->mVersionMajor; }
void TbEngine::SetVersionMinor(UCHAR aVersion) { mData->mVersionMinor = aVersion; }
UCHAR TbEngine::GetVersionMinor() const { return mData->mVersionMinor; }

USHORT TbEngine::GetMulticastGroup() const {
  return mData->mConfig.Read16(CONFIG_MULTICAST_GROUP);
}

USHORT TbEngine::GetPacketSize() const {
  return static_cast<USHORT>(mData->mRegisters.Read32(REGISTER_PACKET_SIZE));
}

ULONG TbEngine::Connect(ULONG /*aIndex*/) {
  if (mData->mConnected) {
    return SetErrorInfo("The engine is already connected", TB_RESULT_STATE_ERROR, __FILE__,
                        __LINE__, 0);
  }
  mData->mConnected = true;
  // Control is claimed anew on every connection.
  mData->mControlHost = 0;
  ULONG lResult = StartThread();
  if (lResult != TB_RESULT_OK) mData->mConnected = false;
  return lResult;
}

ULONG TbEngine::Disconnect() {
  if (!mData->mConnected) {
    return SetErrorInfo("The engine is not connected", TB_RESULT_STATE_ERROR, __FILE__, __LINE__,
                        0);
  }
  ULONG lResult = StopThread();
  if (lResult != TB_RESULT_OK) {
    // A thread that ended by itself (its transport failed) leaves nothing to stop: the engine
    // is disconnected all the same, else it could never be connected again.
    if (!IsRunning() && WaitUntilSignaled(0) == TB_RESULT_OK) {
      ClearErrorInfo();
      mData->mConnected = false;
      return TB_RESULT_OK;
    }
    return lResult;
  }
  // A thread that needs longer than 3000 ms leaves mConnected set, so Connect goes on refusing
  // while the old thread may still run.
  lResult = WaitUntilSignaled(3000);
  if (lResult != TB_RESULT_OK) return lResult;
  mData->mConnected = false;
  return TB_RESULT_OK;
}

void TbEngine::SetControlGuard(bool aOn) { mData->mControlGuard = aOn; }
bool TbEngine::GetControlGuard() const { return mData->mControlGuard; }

// Replaces the whole list; a null aHosts counts as length 0 and empties it. The lock keeps
// MayControl, on the engine thread, from searching a half-changed vector.
void TbEngine::SetControlHosts(const ULONG* aHosts, ULONG aCount) {
  std::lock_guard lLock(mData->mControlHostsLock);
  mData->mControlHosts.assign(aHosts, aHosts + (aHosts != nullptr ? aCount : 0));
}

ULONG TbEngine::GetControlHost() const { return mData->mControlHost; }
ULONG TbEngine::GetDroppedCommands() const { return mData->mDroppedCommands; }

bool TbEngine::MayControl(ULONG aSrcAddr) {
  if (!mData->mControlGuard) return true;
  {
    std::lock_guard lLock(mData->mControlHostsLock);
    const auto& lHosts = mData->mControlHosts;
    if (std::find(lHosts.begin(), lHosts.end(), aSrcAddr) != lHosts.end()) return true;
  }
  // A failed exchange puts the present holder into lHost. With no holder, 0x0A000001 is stored and
  // passes; 0x0A000002 then finds lHost = 0x0A000001, which differs, and is dropped, while a
  // repeat from 0x0A000001 still passes.
  ULONG lHost = 0;
  // The first host to write or trigger takes control; 0 is never a sender's address.
  if (mData->mControlHost.compare_exchange_strong(lHost, aSrcAddr) || lHost == aSrcAddr) {
    return true;
  }
  ++mData->mDroppedCommands;
  tbplatform::TraceF("Dropped command from 0x%08x: 0x%08x has control\n", aSrcAddr, lHost);
  return false;
}

// Keeps the raw pointer without taking ownership: an extension must be disconnected before it is
// destroyed, since a visit dereferences it. std::less gives unrelated pointers a total order,
// which < alone does not promise; connecting twice changes nothing and still returns OK.
ULONG TbEngine::ConnectExtension(TbEngineExtension* aExtension) {
  TbGateLock lLock(mData->mExtensionGate);
  auto& lSet = mData->mExtensions;
  auto lAt = std::lower_bound(lSet.begin(), lSet.end(), aExtension,
                              std::less<TbEngineExtension*>());
  if (lAt == lSet.end() || *lAt != aExtension) lSet.insert(lAt, aExtension);
  return TB_RESULT_OK;
}

ULONG TbEngine::DisconnectExtension(TbEngineExtension* aExtension) {
  TbGateLock lLock(mData->mExtensionGate);
  auto& lSet = mData->mExtensions;
  auto lAt = std::lower_bound(lSet.begin(), lSet.end(), aExtension,
                              std::less<TbEngineExtension*>());
  if (lAt == lSet.end() || *lAt != aExtension) {
    return SetErrorInfo("The extension is not connected to this engine", TB_RESULT_NOT_FOUND,
                        __FILE__, __LINE__, 0);
  }
  lSet.erase(lAt);
  return TB_RESULT_OK;
}

ULONG TbEngine::ReadConfig(ULONG aAddress, USHORT* aValue) const {
  *aValue = mData->mConfig.Read16(aAddress);
  return TB_RESULT_OK;
}

// An address past the space still returns OK, with 0 as the value; a 32-bit access rounds down to
// a multiple of 4, so address 6 reads the word at 4.
ULONG TbEngine::ReadConfig(ULONG aAddress, ULONG* aValue) const {
  *aValue = mData->mConfig.Read32(aAddress);
  return TB_RESULT_OK;
}

ULONG TbEngine::WriteConfig(ULONG aAddress, USHORT aValue) {
  mData->mConfig.Write16(aAddress, aValue);
  return TB_RESULT_OK;
}

ULONG TbEngine::WriteConfig(ULONG aAddress, ULONG aValue) {
  mData->mConfig.Write32(aAddress, aValue);
  return TB_RESULT_OK;
}

ULONG TbEngine::ReadRegister(ULONG aAddress, USHORT* aValue) const {
  *aValue = mData->mRegisters.Read16(aAddress);
  return TB_RESULT_OK;
}

ULONG TbEngine::ReadRegister(ULONG aAddress, ULONG* aValue) const {
  *aValue = mData->mRegisters.Read32(aAddress);
  return TB_RESULT_OK;
}

ULONG TbEngine::WriteRegister(ULONG aAddress, USHORT aValue) {
  mData->mRegisters.Write16(aAddress, aValue);
  return TB_RESULT_OK;
}

// Stores the value without calling OnRegisterWrite or an extension; those hooks run for write
// commands from the network.
ULONG TbEngine::WriteRegister(ULONG aAddress, ULONG aValue) {
  mData->mRegisters.Write32(aAddress, aValue);
  return TB_RESULT_OK;
}

USHORT TbEngine::GetCmdPort() const { return TB_ENGINE_CMD_PORT; }
USHORT TbEngine::GetIrqPort() const { return TB_ENGINE_IRQ_PORT; }
USHORT TbEngine::GetDataPort() const { return TB_ENGINE_DATA_PORT; }

ULONG TbEngine::GetNextBlockID() { return mData->mBlockID.fetch_add(1); }

void TbEngine::OnRegisterWrite(ULONG /*aAddress*/) {}

ULONG TbEngine::Function() {
  // A refused priority (no real-time rights) leaves the thread at its normal priority.
  SetPriority(PRIORITY_TIME_CRITICAL);
  while (!IsStopping()) {
    // ReceivePacket replaces lSize with the received length, so it is reset on each pass; after a
    // 10-byte packet the next would otherwise be offered 10 bytes of room.
    ULONG lSize = RECEIVE_BUFFER_SIZE;
    USHORT lDstPort = 0;
    ULONG lSrcAddr = 0;
    USHORT lSrcPort = 0;
    ULONG lResult = ReceivePacket(mData->mReceive, &lSize, &lDstPort, &lSrcAddr, &lSrcPort);
    // Driver errors include a wait that ran out, so the loop just checks IsStopping and tries
    // again; any other failure ends the thread, and Disconnect later finds it ended.
    if (lResult == TB_RESULT_DRIVER_ERROR) continue;
    if (lResult != TB_RESULT_OK) break;
    // A subclass that reports more than the buffer holds is not trusted beyond the buffer.
    ProcessPacket(mData->mReceive, std::min<ULONG>(lSize, RECEIVE_BUFFER_SIZE), lDstPort,
                  lSrcAddr, lSrcPort);
  }
  return TB_RESULT_OK;
}
