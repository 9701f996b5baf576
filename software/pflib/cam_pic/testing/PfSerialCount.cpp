/*
 * Interposes OpenCom and CloseCom, finding the next definition of each once through dlsym, and
 * counts the opens and closes that succeeded. The count changes before a forced failure replaces
 * the result, so it stays true.
 */
#include "PfSerialCount.h"

#include <dlfcn.h>

#include <atomic>

#include "pfserial.h"

namespace {

std::atomic<int> sOpen{0};
std::atomic<int> sFailing{0};

template <class Function>
Function Next(const char* aName) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, aName));
}

}  // namespace

int PfOpenSerialHandles() { return sOpen.load(); }

void PfFailSerialCloses(int aCount) { sFailing = aCount; }

intptr_t OpenCom(intptr_t aPort) {
  static const auto sNext = Next<intptr_t (*)(intptr_t)>("OpenCom");
  const intptr_t lSerial = sNext(aPort);
  if (lSerial != -1) ++sOpen;
  return lSerial;
}

int CloseCom(intptr_t aSerial) {
  static const auto sNext = Next<int (*)(intptr_t)>("CloseCom");
  const int lClosed = sNext(aSerial);
  if (lClosed != 0) --sOpen;
  if (sFailing > 0) {
    --sFailing;
    return 0;
  }
  return lClosed;
}
