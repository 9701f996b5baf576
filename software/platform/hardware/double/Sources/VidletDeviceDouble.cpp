/*
 * Stands in for a connected device by passing each serial call to the line of port 1 or 2 and
 * keeping registers in a map. The port calls go through PortOf and the register calls through
 * Reachable, so a lost connection or a set failure is reported the same way everywhere. All shared
 * state is guarded by mLock, which ReceiveAnswer lets go while it sleeps. A port must be
 * configured to its camera's line before commands are understood.
 */
#include "VidletDeviceDouble.h"

#include <algorithm>
#include <cstring>

#include "TbResultCodes.h"
#include "Win32Clock.h"

// A macro and not a function, so that __FILE__ and __LINE__ name the place that failed.
#define TB_DOUBLE_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, 0)

using tbplatform::Clock;
using tbplatform::kMillisecond;

namespace tbhardware {

void VidletDeviceDouble::Attach(ULONG aPort, VidletSerialPeer* aCamera) {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Other port numbers are ignored without an error. Only the peer changes; the port's settings
  // text stays.
  if (aPort == 1 || aPort == 2) mPorts[aPort - 1].mLine.SetPeer(aCamera);
}

bool VidletDeviceDouble::IsConnected() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mConnected;
}

// The caller must hold mLock, as the flags are read without locking. The mutex is not recursive,
// so IsConnected cannot be called from here. Not connected wins when both flags are set.
ULONG VidletDeviceDouble::Reachable() {
  if (!mConnected) return TB_DOUBLE_FAIL("The device is not connected", TB_RESULT_NOT_CONNECTED);
  if (mFailing) return TB_DOUBLE_FAIL("The device does not answer", TB_RESULT_DEVICE_ERROR);
  return TB_RESULT_OK;
}

VidletDeviceDouble::Port* VidletDeviceDouble::PortOf(ULONG aPort) {
  if (Reachable() != TB_RESULT_OK) return nullptr;
  // Tested ahead of the range check, so that port 3 gets "not supported" and not "invalid port".
  if (aPort == 3) {
    TB_DOUBLE_FAIL("The device has no I2C bus", TB_RESULT_NOT_SUPPORTED);
    return nullptr;
  }
  if (aPort != 1 && aPort != 2) {
    TB_DOUBLE_FAIL("Invalid port", TB_RESULT_INVALID_ARGUMENT);
    return nullptr;
  }
  return &mPorts[aPort - 1];
}

ULONG VidletDeviceDouble::ConfigPort(ULONG aPort, const TbString& aConfig) {
  std::lock_guard<std::mutex> lGuard(mLock);
  Port* lPort = PortOf(aPort);
  if (lPort == nullptr) return GetErrorInfo(nullptr);
  tbprotocol::SerialLine lLine;
  // Parsed before anything is stored, so a bad text leaves the port's former settings in force.
  if (!tbprotocol::ParseSerialLine(aConfig.c_str_ascii(), lLine)) {
    return TB_DOUBLE_FAIL("Invalid port configuration", TB_RESULT_INVALID_ARGUMENT);
  }
  lLine.mPort = static_cast<UCHAR>(aPort);
  lPort->mConfig = aConfig.c_str_ascii();
  lPort->mLine.Configure(lLine);
  return TB_RESULT_OK;
}

ULONG VidletDeviceDouble::ResetAnswerQueue(ULONG aPort) {
  std::lock_guard<std::mutex> lGuard(mLock);
  Port* lPort = PortOf(aPort);
  if (lPort == nullptr) return GetErrorInfo(nullptr);
  lPort->mLine.Reset();
  return TB_RESULT_OK;
}

ULONG VidletDeviceDouble::SendCommand(ULONG aPort, const void* aData, UINT aSize, ULONG) {
  std::lock_guard<std::mutex> lGuard(mLock);
  Port* lPort = PortOf(aPort);
  if (lPort == nullptr) return GetErrorInfo(nullptr);
  if (aData == nullptr && aSize != 0) return TB_DOUBLE_FAIL("No bytes to send", TB_RESULT_INVALID_ARGUMENT);
  lPort->mLine.Write(static_cast<const UCHAR*>(aData), aSize);
  return TB_RESULT_OK;
}

ULONG VidletDeviceDouble::GetAnswerQueueSize(ULONG aPort) {
  std::lock_guard<std::mutex> lGuard(mLock);
  Port* lPort = PortOf(aPort);
  // 0 means an empty queue or an unreachable port; only the second records an error.
  return lPort == nullptr ? 0 : lPort->mLine.CountArrived();
}

ULONG VidletDeviceDouble::ReceiveAnswer(ULONG aPort, void* aBuffer, UINT* aSize, ULONG aInfo, UCHAR aFlag) {
  if (aSize == nullptr) return TB_DOUBLE_FAIL("No size", TB_RESULT_INVALID_ARGUMENT);
  // The capacity is saved and the count cleared first, so every later error returns with a count
  // of 0.
  const UINT lCapacity = *aSize;
  *aSize = 0;
  std::unique_lock<std::mutex> lGuard(mLock);
  Port* lPort = PortOf(aPort);
  if (lPort == nullptr) return GetErrorInfo(nullptr);
  if (aBuffer == nullptr && lCapacity != 0) return TB_DOUBLE_FAIL("No buffer", TB_RESULT_INVALID_ARGUMENT);
  VidletSerialLine& lLine = lPort->mLine;
  // With a prompt byte the caller's time-out counts; else the short look.
  const auto lHasPrompt = [&] {
    // Peeking leaves the bytes queued. A prompt beyond the caller's capacity is not seen, but then
    // the full buffer ends the wait.
    const std::vector<UCHAR> lBytes = lLine.PeekArrived(lCapacity);
    return std::find(lBytes.begin(), lBytes.end(), aFlag) != lBytes.end();
  };
  const tbplatform::Nanoseconds lDeadline = Clock::DeadlineAfterMs(aFlag != 0 ? aInfo : RECEIVE_WAIT_MS);
  ULONG lBefore = lLine.CountArrived();
  for (;;) {
    const ULONG lAfter = lLine.CountArrived();
    // Without a prompt byte the wait ends once two looks find the same count above 0. Looks of 0,
    // 2, 5 and 5 bytes end at the fourth, after 15 ms, while bytes already waiting at the call go
    // out at once.
    const bool lDone = aFlag != 0 ? lHasPrompt() || lAfter >= lCapacity
                                  : lAfter >= lCapacity || (lAfter > 0 && lAfter == lBefore);
    if (lDone || Clock::Now() >= lDeadline) break;
    lBefore = lAfter;
    // Released for the sleep so that other threads can send or change the device meanwhile. lLine
    // stays valid, as the ports are members of this object.
    lGuard.unlock();
    Clock::SleepFor(POLL_MS * kMillisecond);
    lGuard.lock();
  }
  // Reached at the deadline too, so a partial answer without its prompt is still handed out as a
  // success.
  const std::vector<UCHAR> lBytes = lLine.PeekArrived(lCapacity);
  if (lBytes.empty()) return TB_DOUBLE_FAIL("No answer from the serial port", TB_RESULT_TIMEOUT);
  std::memcpy(aBuffer, lBytes.data(), lBytes.size());
  // Takes away just what was copied; a longer answer stays queued for the next call.
  lLine.Consume(static_cast<ULONG>(lBytes.size()));
  *aSize = static_cast<UINT>(lBytes.size());
  return TB_RESULT_OK;
}

ULONG VidletDeviceDouble::ReadRegisters(ULONG aFirst, ULONG* aValues, USHORT aCount, ULONG) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aValues == nullptr && aCount != 0) return TB_DOUBLE_FAIL("No values", TB_RESULT_INVALID_ARGUMENT);
  const ULONG lResult = Reachable();
  if (lResult != TB_RESULT_OK) return lResult;
  for (USHORT lAt = 0; lAt < aCount; ++lAt) {
    // Registers lie four bytes apart: from 0x100 on, the third value is that of 0x108. find is
    // used because operator[] would add an entry for each register merely read.
    const auto lRegister = mRegisters.find(aFirst + 4u * lAt);
    aValues[lAt] = lRegister == mRegisters.end() ? 0 : lRegister->second;
  }
  return TB_RESULT_OK;
}

ULONG VidletDeviceDouble::WriteRegister(ULONG aAddress, ULONG aValue, ULONG) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const ULONG lResult = Reachable();
  if (lResult != TB_RESULT_OK) return lResult;
  mRegisters[aAddress] = aValue;
  return TB_RESULT_OK;
}

ULONG VidletDeviceDouble::Register(ULONG aAddress) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lRegister = mRegisters.find(aAddress);
  return lRegister == mRegisters.end() ? 0 : lRegister->second;
}

std::string VidletDeviceDouble::GetPortConfig(ULONG aPort) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aPort == 1 || aPort == 2 ? mPorts[aPort - 1].mConfig : std::string();
}

void VidletDeviceDouble::SetSerialFailure(bool aFailing) {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Reachable looks at this flag, so register calls fail with it as well as serial ones, while
  // IsConnected still answers true.
  mFailing = aFailing;
}

void VidletDeviceDouble::SetConnected(bool aConnected) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mConnected = aConnected;
}

void VidletDeviceDouble::SetMulticastSlave(bool aSlave) {
  // Kept in the device's own parameters and not in a member here, so mLock is not needed.
  SetParameter(TbDevice::ID_TRANSMISSION_MODE, static_cast<ULONG>(aSlave ? 1 : 0), false);
  SetParameter(TbDevice::ID_MULTICAST_MASTER, false, false);
}

}  // namespace tbhardware
