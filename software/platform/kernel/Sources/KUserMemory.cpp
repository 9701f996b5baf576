#include "KUserMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace tbkernel {

namespace {

// One line of the process's mapping list.
struct Mapping {
  std::uintptr_t mFrom = 0;
  std::uintptr_t mTo = 0;
  int mProtection = PROT_NONE;
  bool mShared = false;
  bool mAnonymous = false;  // no file, no name
};

bool ParseMapping(const char* aLine, Mapping& aMapping) {
  unsigned long lFrom = 0, lTo = 0;
  char lAccess[5] = {};
  int lEnd = 0;
  if (std::sscanf(aLine, "%lx-%lx %4s %*s %*s %*s%n", &lFrom, &lTo, lAccess, &lEnd) != 3) return false;
  aMapping.mFrom = lFrom;
  aMapping.mTo = lTo;
  aMapping.mProtection = (lAccess[0] == 'r' ? PROT_READ : 0) | (lAccess[1] == 'w' ? PROT_WRITE : 0);
  aMapping.mShared = lAccess[3] == 's';
  const char* lName = aLine + lEnd;
  while (*lName == ' ' || *lName == '\t') ++lName;
  aMapping.mAnonymous = *lName == '\0' || *lName == '\n';
  return true;
}

// The mappings that cover [aFrom, aTo) without a gap, cut to it; false when they do not.
bool CoveringMappings(std::uintptr_t aFrom, std::uintptr_t aTo, std::vector<Mapping>& aPieces) {
  std::FILE* lMaps = std::fopen("/proc/self/maps", "r");
  if (lMaps == nullptr) return false;
  std::uintptr_t lCovered = aFrom;
  char lLine[512];
  while (lCovered < aTo && std::fgets(lLine, sizeof(lLine), lMaps) != nullptr) {
    Mapping lMapping;
    if (!ParseMapping(lLine, lMapping) || lMapping.mTo <= lCovered) continue;
    if (lMapping.mFrom > lCovered) break;
    lMapping.mFrom = lCovered;
    if (lMapping.mTo > aTo) lMapping.mTo = aTo;
    lCovered = lMapping.mTo;
    aPieces.push_back(lMapping);
  }
  std::fclose(lMaps);
  return lCovered >= aTo;
}

// Puts shared pages with the same contents in place of the caller's private anonymous ones.
bool ShareAnonymousPages(const Mapping& aPiece) {
  const std::size_t lLength = aPiece.mTo - aPiece.mFrom;
  const int lFile = memfd_create("tb-locked", MFD_CLOEXEC);
  if (lFile < 0) return false;
  bool lDone = false;
  if (ftruncate(lFile, static_cast<off_t>(lLength)) == 0) {
    void* lCopy = mmap(nullptr, lLength, PROT_READ | PROT_WRITE, MAP_SHARED, lFile, 0);
    if (lCopy != MAP_FAILED) {
      auto* lPages = reinterpret_cast<void*>(aPiece.mFrom);
      std::memcpy(lCopy, lPages, lLength);
      lDone = mmap(lPages, lLength, aPiece.mProtection, MAP_SHARED | MAP_FIXED, lFile, 0) != MAP_FAILED;
      munmap(lCopy, lLength);
    }
  }
  close(lFile);
  return lDone;
}

// The driver's view of the pages [aFrom, aTo): a mapping of the same pages elsewhere, which
// keeps them when the caller unmaps its own. Null when the pages cannot be shared.
void* MapDriverView(std::uintptr_t aFrom, std::uintptr_t aTo) {
  // Locks from several threads must not share the same private pages twice over.
  static std::mutex sLock;
  std::lock_guard<std::mutex> lHold(sLock);
  std::vector<Mapping> lPieces;
  if (!CoveringMappings(aFrom, aTo, lPieces)) return nullptr;
  for (const Mapping& lPiece : lPieces) {
    if (lPiece.mShared) continue;
    if (!lPiece.mAnonymous || !ShareAnonymousPages(lPiece)) return nullptr;
  }
  const std::size_t lLength = aTo - aFrom;
  void* lView = mmap(nullptr, lLength, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (lView == MAP_FAILED) return nullptr;
  for (const Mapping& lPiece : lPieces) {
    void* lTarget = static_cast<UCHAR*>(lView) + (lPiece.mFrom - aFrom);
    // A zero old size maps the same shared pages a second time.
    if (mremap(reinterpret_cast<void*>(lPiece.mFrom), 0, lPiece.mTo - lPiece.mFrom,
               MREMAP_MAYMOVE | MREMAP_FIXED, lTarget) == MAP_FAILED) {
      munmap(lView, lLength);
      return nullptr;
    }
  }
  return lView;
}

}  // namespace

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
  if (!ProbeUserMemory(lAddress, aLength, aWrite)) return KMemory();
  const auto lPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t lFrom = aAddress & ~(lPage - 1);
  const std::uintptr_t lTo = (static_cast<std::uintptr_t>(aAddress) + aLength + lPage - 1) & ~(lPage - 1);
  void* lView = MapDriverView(lFrom, lTo);
  if (lView == nullptr) return KMemory(lAddress, aLength);
  const std::size_t lViewLength = lTo - lFrom;
  std::shared_ptr<void> lHold(lView, [lViewLength](void* aView) { munmap(aView, lViewLength); });
  return KMemory(static_cast<UCHAR*>(lView) + (aAddress - lFrom), aLength, std::move(lHold));
}

}  // namespace tbkernel
