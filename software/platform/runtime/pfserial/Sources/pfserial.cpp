#include "pfserial.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

#include "TbDevice.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {

constexpr ULONG CAMERA_PORT = 1;

struct SerialPort {
  TbDevice* mDevice = nullptr;
  std::deque<UCHAR> mPending;  // arrived, not yet read
};

// Handles are checked against this set, so a stale or foreign value is refused, never used.
std::mutex sLock;
std::set<SerialPort*> sOpen;
int sParity = 2;

SerialPort* Find(intptr_t aSerial) {
  SerialPort* lPort = reinterpret_cast<SerialPort*>(aSerial);
  std::lock_guard<std::mutex> lGuard(sLock);
  return sOpen.count(lPort) != 0 ? lPort : nullptr;
}

}  // namespace

intptr_t OpenCom(intptr_t aPort) {
  TbDevice* lDevice = reinterpret_cast<TbDevice*>(aPort);
  if (lDevice == nullptr || aPort == -1) return -1;
  int lParity;
  {
    std::lock_guard<std::mutex> lGuard(sLock);
    lParity = sParity;
  }
  if (lDevice->ConfigPort(CAMERA_PORT, TbString(lParity == 0 ? PF_SERIAL_LINE_EVEN : PF_SERIAL_LINE_NONE)) != 0) {
    return -1;
  }
  lDevice->ResetAnswerQueue(CAMERA_PORT);
  auto lPort = std::make_unique<SerialPort>();
  lPort->mDevice = lDevice;
  std::lock_guard<std::mutex> lGuard(sLock);
  sOpen.insert(lPort.get());
  return reinterpret_cast<intptr_t>(lPort.release());
}

int CloseCom(intptr_t aSerial) {
  SerialPort* lPort = reinterpret_cast<SerialPort*>(aSerial);
  std::lock_guard<std::mutex> lGuard(sLock);
  if (sOpen.erase(lPort) == 0) return 0;
  delete lPort;
  return 1;
}

int WriteCom(intptr_t aSerial, const void* aBytes, int aCount) {
  SerialPort* lPort = Find(aSerial);
  if (lPort == nullptr || aBytes == nullptr || aCount <= 0) return 0;
  return lPort->mDevice->SendCommand(CAMERA_PORT, aBytes, static_cast<UINT>(aCount), 0) == 0 ? aCount : 0;
}

int ReadComWait(intptr_t aSerial, void* aBuffer, int aCount, int aWaitMs) {
  SerialPort* lPort = Find(aSerial);
  if (lPort == nullptr || aBuffer == nullptr || aCount < 0) return -1;
  const tbplatform::Nanoseconds lDeadline = tbplatform::Clock::DeadlineAfterMs(static_cast<DWORD>(std::max(aWaitMs, 0)));
  // Each ReceiveAnswer looks for up to its own answer window; the read goes on until it has
  // its count or its own wait is over. The device's answer to a look comes back over the
  // network, so a look asked before the end of the wait can return after it with nothing
  // while a byte arrived meanwhile: only a look asked once the wait is over ends the read.
  for (bool lLast = false; lPort->mPending.size() < static_cast<size_t>(aCount) && !lLast;) {
    lLast = tbplatform::Clock::Now() >= lDeadline;
    // The last look takes what has arrived and waits no longer.
    if (lLast && lPort->mDevice->GetAnswerQueueSize(CAMERA_PORT) == 0) break;
    UCHAR lChunk[256];
    UINT lSize = static_cast<UINT>(std::min<size_t>(sizeof lChunk, static_cast<size_t>(aCount) - lPort->mPending.size()));
    const ULONG lResult = lPort->mDevice->ReceiveAnswer(CAMERA_PORT, lChunk, &lSize, 0, 0);
    if (lResult == TB_RESULT_OK) {
      lPort->mPending.insert(lPort->mPending.end(), lChunk, lChunk + std::min<UINT>(lSize, sizeof lChunk));
    } else if (lResult != TB_RESULT_TIMEOUT) {  // nothing arrived within the device's window
      return -1;
    }
  }
  const size_t lTaken = std::min(lPort->mPending.size(), static_cast<size_t>(aCount));
  std::copy_n(lPort->mPending.begin(), lTaken, static_cast<UCHAR*>(aBuffer));
  lPort->mPending.erase(lPort->mPending.begin(), lPort->mPending.begin() + static_cast<std::ptrdiff_t>(lTaken));
  return static_cast<int>(lTaken);
}

const char* PortList(void*) {
  static const char kPorts[] = "Vidlet camera port 1\0";
  return kPorts;
}

void SetParity(int aParity) {
  std::lock_guard<std::mutex> lGuard(sLock);
  sParity = aParity;
}
