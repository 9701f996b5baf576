/*
 * Runs the engine over host sockets. Connect opens the sockets before it starts the engine, whose
 * thread then calls ReceivePacket and SendPacket; Disconnect closes them once the engine has
 * disconnected. Packets that set a new address do not reach the engine: ReceivePacket hands them
 * to TakeAddress, which moves the sockets and tells the observer.
 */
#include "VidletDevice.h"

#include <cstring>

#include "TbAdapterID.h"
#include "VidletSetIP.h"
#include "Win32Trace.h"

namespace tbhardware {

VidletDevice::VidletDevice(const VidletSettings& aSettings)
    : mSettings(aSettings), mAddress(aSettings.mAddress), mIdentity(*this) {
  // Without a configured MAC one is derived from the address, and the flag is set because mMAC is
  // filled from here on.
  if (!mSettings.mHasMAC) {
    DefaultMAC(mSettings.mAddress, mSettings.mMAC);
    mSettings.mHasMAC = true;
  }
  if (mSettings.mName.size() > TB_IDENTIFY_NAME_SIZE) mSettings.mName.resize(TB_IDENTIFY_NAME_SIZE);
  SetModuleID(mSettings.mModuleID);
  SetSubID(mSettings.mSubID);
  mIdentity.Connect(this);
}

VidletDevice::~VidletDevice() {
  // The engine thread calls this object's receive and send: it ends before they go.
  DisconnectAndWait();
}

ULONG VidletDevice::Connect(ULONG aIndex) {
  if (IsConnected()) {
    return SetErrorInfo("The engine is already connected", TB_RESULT_STATE_ERROR, __FILE__,
                        __LINE__, 0);
  }
  if (aIndex != 0) {
    return SetErrorInfo("Cannot connect to the adapter", TB_RESULT_NOT_FOUND, __FILE__,
                        __LINE__, 0);
  }
  const USHORT lPorts[3] = {GetCmdPort(), GetIrqPort(), GetDataPort()};
  std::string lError;
  // StopThread may have left a wake behind, which would disturb the first receive of the new run.
  mSockets.ClearWake();
  if (!mSockets.Open(mAddress, lPorts, mSettings.mListenSetIP, lError, mWarning)) {
    return SetErrorInfo(lError.c_str(), TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  // The interface is looked up here, on the caller's thread: in the device's namespace.
  if (mSettings.mAssignAddress && !mHostAddress.Open(mAddress, lError)) {
    // Not an error: the device still runs on its configured address, and the reason is added to
    // mWarning.
    mWarning += (mWarning.empty() ? "" : "; ") + ("addresses are not assigned: " + lError);
  }
  // Comes last because the engine's thread receives from the sockets; if it fails, what was opened
  // above is closed again.
  ULONG lResult = TbEngine::Connect(aIndex);
  if (lResult != TB_RESULT_OK) {
    mSockets.Close();
    mHostAddress.Close();
  }
  return lResult;
}

ULONG VidletDevice::Connect(const TbAdapterID& aId) {
  if (aId != TbAdapterID(mSettings.mMAC)) {
    return SetErrorInfo("Invalid adapter ID", TB_RESULT_NOT_FOUND, __FILE__, __LINE__, 0);
  }
  return Connect(0u);
}

ULONG VidletDevice::Disconnect() {
  ULONG lResult = TbEngine::Disconnect();
  // When disconnecting fails the sockets stay open, as the engine's thread may still be using
  // them.
  if (lResult == TB_RESULT_OK) {
    mSockets.Close();
    mHostAddress.Close();
  }
  return lResult;
}

ULONG VidletDevice::StopThread() {
  ULONG lResult = TbEngine::StopThread();
  // The thread may be waiting in Receive. Waking it after the stop request lets it find that
  // request.
  if (lResult == TB_RESULT_OK) mSockets.Wake();
  return lResult;
}

ULONG VidletDevice::SendData(const void*, ULONG, ULONG, USHORT, TbResultEvent*,
                             TbEngineSharedMemory*, bool) {
  return SetErrorInfo("The device does not stream images yet", TB_RESULT_NOT_SUPPORTED,
                      __FILE__, __LINE__, 0);
}

void VidletDevice::SetAddressObserver(std::function<void(ULONG)> aObserver) {
  std::lock_guard lLock(mObserverLock);
  mObserver = std::move(aObserver);
}

ULONG VidletDevice::GetAddresses(UCHAR* aEth, UCHAR* aIp) {
  // aEth must have room for 6 bytes and aIp for 4; the address is written lowest byte first.
  std::memcpy(aEth, mSettings.mMAC, 6);
  TbPutLE32(aIp, mAddress);
  return TB_RESULT_OK;
}

ULONG VidletDevice::ReceivePacket(UCHAR* aData, ULONG* aDataSize, USHORT* aDstPort,
                                  ULONG* aSrcAddr, USHORT* aSrcPort) {
  // On entry *aDataSize is the room in aData. It and the other outputs are changed only for a
  // packet meant for the engine.
  ULONG lSize = *aDataSize;
  USHORT lPort = 0;
  ULONG lSrcAddr = 0;
  USHORT lSrcPort = 0;
  switch (mSockets.Receive(aData, lSize, lPort, lSrcAddr, lSrcPort)) {
    case VidletSockets::Source::Device:
      *aDataSize = lSize;
      *aDstPort = lPort;
      *aSrcAddr = lSrcAddr;
      *aSrcPort = lSrcPort;
      return TB_RESULT_OK;
    case VidletSockets::Source::SetIP:
      TakeAddress(aData, lSize);
      // The packet was consumed here, so the engine gets the same result as when nothing arrived.
      return TB_RESULT_DRIVER_ERROR;
    case VidletSockets::Source::Woken:
    case VidletSockets::Source::None:
      break;
  }
  return TB_RESULT_DRIVER_ERROR;  // nothing for the engine this time
}

ULONG VidletDevice::SendPacket(const UCHAR* aData, ULONG aSize, ULONG aDstAddr, USHORT aDstPort,
                               USHORT aSrcPort) {
  return mSockets.Send(aData, aSize, aDstAddr, aDstPort, aSrcPort) ? TB_RESULT_OK
                                                                   : TB_RESULT_NETWORK_ERROR;
}

void VidletDevice::TakeAddress(const UCHAR* aData, ULONG aSize) {
  VidletNewAddress lNew;
  if (!ReadSetIPAnswer(aData, aSize, mSettings.mMAC, lNew)) return;
  std::string lError;
  // An address the host does not hold cannot be bound. When the device may, it puts the
  // address on its interface; otherwise it reports its new address but keeps answering from
  // the old one.
  if (lNew.mAddress != mAddress && !mSockets.Rebind(lNew.mAddress, lError)) {
    // The conditions run in order: if assigning is allowed, add the address to the host, then bind
    // again. A missing subnet mask is passed as 0.
    if (!mSettings.mAssignAddress ||
        !mHostAddress.Add(lNew.mAddress, lNew.mHasSubnetMask ? lNew.mSubnetMask : 0, lError) ||
        !mSockets.Rebind(lNew.mAddress, lError)) {
      tbplatform::TraceF("VidletDevice: %s\n", lError.c_str());
    }
  }
  mAddress = lNew.mAddress;
  std::lock_guard lLock(mObserverLock);
  // Runs with mObserverLock held, so SetAddressObserver on another thread waits for it to end. It
  // is called even when the address has not changed.
  if (mObserver) mObserver(lNew.mAddress);
}

}  // namespace tbhardware
