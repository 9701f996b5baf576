/*
 * Carries the engine's packets and data sends through a device driver. Connect opens an adapter,
 * registers the engine's three ports, passes on the bandwidth and only then starts the base
 * engine's thread, which calls ReceivePacket in its loop. Answers leave through SendPacket, bulk
 * data through SendData and IssueSend, whose completion is reported by a TbResultEvent. A
 * connected engine's requests use mHandle, so the handle must stay open until the thread has
 * ended; Disconnect and the destructor keep that order. Buffers are handed over as 32-bit
 * addresses.
 */
#include "TbEngineDriver.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "LinkDrv.h"
#include "TbAdapterID.h"
#include "TbByteOrder.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"
#include "TbEngineSharedMemory.h"
#include "TbResultEvent.h"
#include "Win32Error.h"
#include "Win32Memory.h"

namespace {

constexpr ULONG kConnectWaitMs = 3000;
// A status block the driver took (its packet count is set) and has not ended.
bool SendInFlight(UCHAR* aBlock) {
  // A zeroed block has packet count 0 and counts as idle; count 5 with state 1 is in flight, count
  // 5 with state 2 is done. The acquire loads keep later accesses to the block, such as SendData's
  // clearing, from moving ahead of the check.
  auto Field = [&](std::size_t aOffset) {
    return std::atomic_ref<USHORT>(*reinterpret_cast<USHORT*>(aBlock + aOffset))
        .load(std::memory_order_acquire);
  };
  constexpr USHORT kDone = 2;
  return Field(offsetof(EngineSendStatus, mPacketCount)) != 0 &&
         Field(offsetof(EngineSendStatus, mState)) != kDone;
}

// The driver's 32-bit user address of a range; false when the range lies beyond its reach.
bool UserAddress(const void* aAddress, ULONG aSize, ULONG& aUser) {
  // Start plus size may reach at most 0xFFFFFFFF: start 0xFFFF0000 with size 0xFFFF just passes. A
  // false return leaves aUser untouched.
  const auto lStart = reinterpret_cast<std::uintptr_t>(aAddress);
  if (lStart + aSize > 0xFFFFFFFFull) return false;
  aUser = static_cast<ULONG>(lStart);
  return true;
}

HANDLE OpenAdapter(ULONG aIndex) {
  return LinkDrv::OpenDeviceInterface(GUID_GRABNIC_DEVICE_INTERFACE, aIndex);
}

}  // namespace

// Memory the driver reads and writes through 32-bit addresses: the engine's own completion
// block, the receive buffer and the buffer answers are sent from.
struct TbEngineDriverData {
  // The areas are 4096 bytes apart: block 0 to 4095, receive 4096 to 8191, answers 8192 to 12287.
  // TbEngineSharedMemory::SIZE and RECEIVE_BUFFER_SIZE must each fit in 4096, or one area would
  // run into the next.
  static constexpr ULONG OFFSET_RECEIVE = 4096;
  static constexpr ULONG OFFSET_SEND = 8192;
  static constexpr ULONG SIZE = 12288;

  TbEngineDriverData()
      : mMemory(static_cast<UCHAR*>(
            VirtualAlloc(nullptr, SIZE, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {}
  ~TbEngineDriverData() {
    if (mMemory != nullptr) VirtualFree(mMemory, 0, MEM_RELEASE);
  }
  UCHAR* DefaultBlock() const { return mMemory; }
  UCHAR* Receive() const { return mMemory + OFFSET_RECEIVE; }
  UCHAR* Send() const { return mMemory + OFFSET_SEND; }

  HANDLE mHandle = INVALID_HANDLE_VALUE;
  UCHAR* mMemory;
  std::mutex mSendLock;     // the answer buffer
  std::mutex mDefaultLock;  // the default completion block, from its check to its request
};

TbEngineDriver::TbEngineDriver() : mDriver(new TbEngineDriverData) { SetControlGuard(true); }

TbEngineDriver::~TbEngineDriver() {
  DisconnectAndWait();
  // Disconnect leaves the handle open when the thread outlasts its wait; DisconnectAndWait has
  // since seen the thread end, so the handle can be closed here.
  if (mDriver->mHandle != INVALID_HANDLE_VALUE) CloseHandle(mDriver->mHandle);
  delete mDriver;
}

ULONG TbEngineDriver::GetAdapterID(ULONG aIndex, TbAdapterID* aId) {
  if (aId == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  HANDLE lHandle = OpenAdapter(aIndex);
  if (lHandle == INVALID_HANDLE_VALUE) return TB_RESULT_NOT_FOUND;
  IoctlDeviceInfoOutput lInfo{};
  DWORD lBytes = 0;
  const BOOL lDone = DeviceIoControl(lHandle, IOCTL_DEVICE_INFO, nullptr, 0, &lInfo,
                                     sizeof(lInfo), &lBytes, nullptr);
  CloseHandle(lHandle);
  if (!lDone || lBytes < sizeof(lInfo.mEthAddress)) return TB_RESULT_DRIVER_ERROR;
  *aId = TbAdapterID(lInfo.mEthAddress);
  return TB_RESULT_OK;
}

ULONG TbEngineDriver::GetAdapterIndex(const TbAdapterID& aId, ULONG* aIndex) {
  if (aIndex == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  TbAdapterID lId;
  // The search stops at the first index that gives no ID, whether the adapter is absent or its
  // driver call fails, and then reports TB_RESULT_NOT_FOUND.
  for (ULONG lIndex = 0; GetAdapterID(lIndex, &lId) == TB_RESULT_OK; ++lIndex) {
    if (lId == aId) {
      *aIndex = lIndex;
      return TB_RESULT_OK;
    }
  }
  return TB_RESULT_NOT_FOUND;
}

ULONG TbEngineDriver::Connect(ULONG aIndex) {
  if (IsConnected()) return TbEngine::Connect(aIndex);  // refused, the handle left alone
  if (mDriver->mMemory == nullptr) {
    return SetErrorInfo("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__, __LINE__, 0);
  }
  HANDLE lHandle = OpenAdapter(aIndex);
  if (lHandle == INVALID_HANDLE_VALUE) {
    return SetErrorInfo("Cannot connect to driver", TB_RESULT_NOT_FOUND, __FILE__, __LINE__,
                        GetLastError());
  }
  mDriver->mHandle = lHandle;
  IoctlEngineConnectInput lPorts{};
  lPorts.mCommandPort = GetCmdPort();
  lPorts.mDataPort = GetDataPort();
  lPorts.mInterruptPort = GetIrqPort();
  TbResultEvent lDone(false, false);
  ULONG lResult = RequestOverlapped(IOCTL_ENGINE_CONNECT, &lPorts, sizeof(lPorts), lDone);
  if (lResult == TB_RESULT_OK) {
    lResult = lDone.WaitUntilSignaled(kConnectWaitMs);
    if (lResult != TB_RESULT_OK) SetErrorInfo(lDone);
  }
  // The driver paces the blocks by the stored bandwidth from the start.
  if (lResult == TB_RESULT_OK) lResult = SetMaximumBandwidth(GetMaximumBandwidth());
  // The thread starts last, because its first ReceivePacket already works on the open handle and
  // the registered ports.
  if (lResult == TB_RESULT_OK) lResult = TbEngine::Connect(aIndex);
  if (lResult != TB_RESULT_OK) {
    CloseHandle(lHandle);
    mDriver->mHandle = INVALID_HANDLE_VALUE;
  }
  return lResult;
}

ULONG TbEngineDriver::Connect(const TbAdapterID& aId) {
  ULONG lIndex = 0;
  const ULONG lResult = GetAdapterIndex(aId, &lIndex);
  if (lResult != TB_RESULT_OK) {
    return SetErrorInfo("Invalid adapter ID", lResult, __FILE__, __LINE__, 0);
  }
  return Connect(lIndex);
}

// The base call comes first because the thread may be inside ReceivePacket on this handle. If it
// fails, the handle stays open for that thread; if only CloseHandle fails, the engine is
// disconnected all the same and mHandle is already reset.
ULONG TbEngineDriver::Disconnect() {
  const ULONG lResult = TbEngine::Disconnect();
  if (lResult != TB_RESULT_OK) return lResult;
  HANDLE lHandle = mDriver->mHandle;
  mDriver->mHandle = INVALID_HANDLE_VALUE;
  if (lHandle != INVALID_HANDLE_VALUE && !CloseHandle(lHandle)) {
    return SetErrorInfo("An error occured while closing the driver handle",
                        TB_RESULT_DRIVER_ERROR, __FILE__, __LINE__, GetLastError());
  }
  return TB_RESULT_OK;
}

// The driver is told before the value is stored, so a refused request leaves the stored bandwidth
// as it was. A value above the limit goes straight to the base class, which records the error
// without the driver seeing it.
ULONG TbEngineDriver::SetMaximumBandwidth(ULONG aValue) {
  if (aValue > MAXIMUM_BANDWIDTH) return TbEngine::SetMaximumBandwidth(aValue);
  // Before a connection there is no driver to tell yet; Connect tells it.
  if (mDriver->mHandle != INVALID_HANDLE_VALUE) {
    IoctlEngineBandwidthInput lInput{};
    lInput.mBandwidth = aValue;
    lInput.mPacketSize = GetPacketSize();
    const ULONG lResult =
        Request(IOCTL_ENGINE_SET_MAX_BANDWIDTH, &lInput, sizeof(lInput), nullptr, 0, nullptr);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TbEngine::SetMaximumBandwidth(aValue);
}

// ProcessCmdRegisterWrite calls this after storing the values, so GetPacketSize already gives the
// new size. Masking the two low bits matches Write32, which rounds an address down to its word: a
// write 3 bytes past the register's address still changes it.
void TbEngineDriver::OnRegisterWrite(ULONG aAddress) {
  TbEngine::OnRegisterWrite(aAddress);
  // A new packet size changes the gap the driver keeps between packets.
  if ((aAddress & ~3u) == REGISTER_PACKET_SIZE) SetMaximumBandwidth(GetMaximumBandwidth());
}

// ProcessIdentify relies on a failure here to stay silent, so a link that is down counts as an
// error and both output arrays are left untouched. The IP address is needed too, hence the check
// against the full record size.
ULONG TbEngineDriver::GetAddresses(UCHAR* aEth, UCHAR* aIp) {
  IoctlDeviceInfoOutput lInfo{};
  DWORD lBytes = 0;
  const ULONG lResult = Request(IOCTL_DEVICE_INFO, nullptr, 0, &lInfo, sizeof(lInfo), &lBytes);
  if (lResult != TB_RESULT_OK) return lResult;
  if (lBytes < sizeof(lInfo)) return TB_RESULT_DRIVER_ERROR;
  if (lInfo.mLinkUp == 0) return TB_RESULT_NOT_CONNECTED;
  std::memcpy(aEth, lInfo.mEthAddress, sizeof(lInfo.mEthAddress));
  std::memcpy(aIp, lInfo.mHostIPAddress, sizeof(lInfo.mHostIPAddress));
  return TB_RESULT_OK;
}

ULONG TbEngineDriver::ReceivePacket(UCHAR* aData, ULONG* aDataSize, USHORT* aDstPort,
                                    ULONG* aSrcAddr, USHORT* aSrcPort) {
  const ULONG lCapacity = std::min<ULONG>(*aDataSize, RECEIVE_BUFFER_SIZE);
  IoctlEnginePacketInput lInput{};
  UserAddress(mDriver->Receive(), lCapacity, lInput.mBuffer);
  lInput.mBufferSize = lCapacity;
  lInput.mWaitTime = RECEIVE_WAIT_MS;
  IoctlEnginePacketOutput lOutput{};
  DWORD lBytes = 0;
  // A wait that ran out is no packet yet; it is not an error of the application's, so it
  // records nothing that would hide one.
  if (!DeviceIoControl(mDriver->mHandle, IOCTL_ENGINE_PACKET_RECEIVE, &lInput, sizeof(lInput),
                       &lOutput, sizeof(lOutput), &lBytes, nullptr)) {
    // Function takes this code as a reason to look at IsStopping and try again, which lets a stop
    // request take effect between waits.
    return TB_RESULT_DRIVER_ERROR;
  }
  if (lBytes < sizeof(lOutput)) {
    return SetErrorInfo("The driver did not return enough information", TB_RESULT_DRIVER_ERROR,
                        __FILE__, __LINE__, 0);
  }
  // The driver reports a datagram's whole size; only what the buffer took is handed on.
  const ULONG lSize = std::min(lOutput.mPayloadSize, lCapacity);
  std::memcpy(aData, mDriver->Receive(), lSize);
  *aDataSize = lSize;
  *aDstPort = lOutput.mDestinationPort;
  *aSrcAddr = TbGetLE32(lOutput.mSourceIPAddress);
  *aSrcPort = lOutput.mSourcePort;
  return TB_RESULT_OK;
}

ULONG TbEngineDriver::SendPacket(const UCHAR* aData, ULONG aSize, ULONG aDstAddr,
                                 USHORT aDstPort, USHORT aSrcPort) {
  if (aSize > RECEIVE_BUFFER_SIZE) {
    return SetErrorInfo("The packet is too large", TB_RESULT_INVALID_ARGUMENT, __FILE__,
                        __LINE__, 0);
  }
  // Held until the request returns, since the driver reads the answer from the one shared send
  // area; a second sender let in earlier could overwrite it.
  std::lock_guard lLock(mDriver->mSendLock);
  std::memcpy(mDriver->Send(), aData, aSize);
  IoctlEnginePacketInput lInput{};
  UserAddress(mDriver->Send(), aSize, lInput.mBuffer);
  lInput.mBufferSize = aSize;
  TbPutLE32(lInput.mDestinationIPAddress, aDstAddr);
  lInput.mDestinationPort = aDstPort;
  lInput.mSourcePort = aSrcPort;
  return Request(IOCTL_ENGINE_PACKET_SEND, &lInput, sizeof(lInput), nullptr, 0, nullptr);
}

ULONG TbEngineDriver::SendData(const void* aBuffer, ULONG aSize, ULONG aAddress, USHORT aPort,
                               TbResultEvent* aEvent, TbEngineSharedMemory* aShared,
                               bool aConcurrent) {
  // A send refused here does not reach the driver, so the event is signalled at once; otherwise a
  // caller waiting on it would wait for a completion that never comes.
  auto Refuse = [&](const char* aText, ULONG aCode) {
    if (aEvent != nullptr) aEvent->SignalResult(aCode);
    return SetErrorInfo(aText, aCode, __FILE__, __LINE__, 0);
  };
  if (mDriver->mHandle == INVALID_HANDLE_VALUE) {
    return Refuse("The engine is not connected", TB_RESULT_NOT_CONNECTED);
  }
  if (aShared != nullptr) {
    if (aShared->GetInternal() == nullptr) {
      return Refuse("The shared memory is not valid", TB_RESULT_INVALID_ARGUMENT);
    }
    return IssueSend(aBuffer, aSize, aAddress, aPort, aEvent, aShared->GetInternal(),
                     aConcurrent);
  }
  // One send at a time owns the engine's own block: its progress and result are that send's.
  std::lock_guard lLock(mDriver->mDefaultLock);
  UCHAR* lBlock = mDriver->DefaultBlock();
  if (SendInFlight(lBlock)) {
    return Refuse("A send without its own shared memory is still in flight",
                  TB_RESULT_STATE_ERROR);
  }
  // Clears the last send's counts and state, which would otherwise be read as this send's
  // progress.
  std::memset(lBlock, 0, TbEngineSharedMemory::SIZE);
  // Without an event IssueSend waits for completion with mDefaultLock still held, so another send
  // on the default block queues behind it; with an event the lock is released once the request is
  // issued.
  return IssueSend(aBuffer, aSize, aAddress, aPort, aEvent, lBlock, aConcurrent);
}

ULONG TbEngineDriver::IssueSend(const void* aBuffer, ULONG aSize, ULONG aAddress, USHORT aPort,
                                TbResultEvent* aEvent, void* aBlock, bool aConcurrent) {
  // Each send builds its own record: concurrent sends never share a destination field.
  IoctlEngineSendDataInput lInput{};
  ULONG lBlock = 0;
  if (!UserAddress(aBuffer, aSize, lInput.mImageBuffer) ||
      !UserAddress(aBlock, TbEngineSharedMemory::SIZE, lBlock)) {
    if (aEvent != nullptr) aEvent->SignalResult(TB_RESULT_INVALID_ARGUMENT);
    return SetErrorInfo("The buffer lies beyond the driver's reach", TB_RESULT_INVALID_ARGUMENT,
                        __FILE__, __LINE__, 0);
  }
  lInput.mImageSize = aSize;
  lInput.mStatusBlock = lBlock;
  // A group g stands for 224.64.(g & 0xFF).(g >> 8), and its data port is g itself: that is
  // where every receiver of the group listens for its first channel.
  const USHORT lGroup = GetMulticastGroup();
  const ULONG lDestination =
      lGroup == 0 ? aAddress
                  : (224u | (64u << 8) | (static_cast<ULONG>(lGroup & 0xFF) << 16) |
                     (static_cast<ULONG>(lGroup >> 8) << 24));
  TbPutLE32(lInput.mDestinationIPAddress, lDestination);
  lInput.mDestinationPort = lGroup == 0 ? aPort : lGroup;
  ULONG lPacketSize = 0;
  ReadRegister(REGISTER_PACKET_SIZE, &lPacketSize);
  lInput.mPacketSize = static_cast<USHORT>(lPacketSize & PACKET_SIZE_MASK);
  lInput.mConcurrent = aConcurrent ? 1 : 0;
  lInput.mBlockID = GetNextBlockID();
  if (aEvent != nullptr) {
    return RequestOverlapped(IOCTL_ENGINE_SEND_DATA, &lInput, sizeof(lInput), *aEvent);
  }
  // Without an event of the caller's the send waits for its own completion.
  TbResultEvent lDone(false, false);
  ULONG lResult = RequestOverlapped(IOCTL_ENGINE_SEND_DATA, &lInput, sizeof(lInput), lDone);
  if (lResult != TB_RESULT_OK) return lResult;
  // The wait has no time limit because the OVERLAPPED comes from lDone on this stack frame, which
  // must outlast the request.
  lResult = lDone.WaitUntilSignaled(INFINITE);
  if (lResult != TB_RESULT_OK) SetErrorInfo(lDone);
  return lResult;
}

ULONG TbEngineDriver::Request(ULONG aCode, const void* aInput, ULONG aInputSize, void* aOutput,
                              ULONG aOutputSize, DWORD* aBytes) {
  DWORD lBytes = 0;
  if (!DeviceIoControl(mDriver->mHandle, aCode, const_cast<void*>(aInput), aInputSize, aOutput,
                       aOutputSize, &lBytes, nullptr)) {
    return SetErrorInfo("The driver reported an error", TB_RESULT_DRIVER_ERROR, __FILE__,
                        __LINE__, GetLastError());
  }
  if (aBytes != nullptr) *aBytes = lBytes;
  return TB_RESULT_OK;
}

ULONG TbEngineDriver::RequestOverlapped(ULONG aCode, const void* aInput, ULONG aInputSize,
                                        TbResultEvent& aEvent) {
  OVERLAPPED* lOverlapped = aEvent.GetOverlapped(mDriver->mHandle, 0);
  DWORD lBytes = 0;
  // ERROR_IO_PENDING is a normal outcome of an overlapped call: the driver has taken the request
  // and will complete it later. OK therefore means accepted, not finished; callers that need the
  // result wait on the event, as Connect does.
  if (DeviceIoControl(mDriver->mHandle, aCode, const_cast<void*>(aInput), aInputSize, nullptr, 0,
                      &lBytes, lOverlapped) ||
      GetLastError() == ERROR_IO_PENDING) {
    return TB_RESULT_OK;
  }
  // Read before SignalResult, since a system call made there could replace the thread's last
  // error.
  const DWORD lError = GetLastError();
  // Nothing will complete the record: the event is told, so no one waits for it.
  aEvent.SignalResult(TB_RESULT_DRIVER_ERROR);
  return SetErrorInfo("The driver reported an error", TB_RESULT_DRIVER_ERROR, __FILE__, __LINE__,
                      lError);
}
