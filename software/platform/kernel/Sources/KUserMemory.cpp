#include "KUserMemory.h"

#include <cstdint>
#include <cstdio>

namespace tbkernel {

bool ProbeUserMemory(const void* aAddress, ULONG aLength, bool aWrite) {
  const auto lStart = reinterpret_cast<std::uintptr_t>(aAddress);
  if (aAddress == nullptr || aLength == 0 || lStart + aLength < lStart) return false;
  std::FILE* lMaps = std::fopen("/proc/self/maps", "r");
  if (lMaps == nullptr) return false;
  // Mappings are listed in address order; walk them while they cover the range without a gap.
  std::uintptr_t lCovered = lStart;
  const std::uintptr_t lEnd = lStart + aLength;
  char lLine[512];
  while (lCovered < lEnd && std::fgets(lLine, sizeof(lLine), lMaps) != nullptr) {
    unsigned long lFrom = 0, lTo = 0;
    char lAccess[5] = {};
    if (std::sscanf(lLine, "%lx-%lx %4s", &lFrom, &lTo, lAccess) != 3) continue;
    if (lTo <= lCovered) continue;
    if (lFrom > lCovered) break;  // a hole
    if (lAccess[0] != 'r' || (aWrite && lAccess[1] != 'w')) break;
    lCovered = lTo;
  }
  std::fclose(lMaps);
  return lCovered >= lEnd;
}

KMemory ProbeAndLockUserAddress(ULONG aAddress, ULONG aLength, bool aWrite) {
  void* lAddress = reinterpret_cast<void*>(static_cast<std::uintptr_t>(aAddress));
  return ProbeUserMemory(lAddress, aLength, aWrite) ? KMemory(lAddress, aLength) : KMemory();
}

}  // namespace tbkernel
