/*
 * Provides a status block of 32-bit words, either private to the process or a named POSIX object
 * that other processes can open. A descriptor of 0 or more marks the named kind, and a non-empty
 * mObjectName marks the opener that created it, which alone clears the block and later unlinks the
 * name. When construction fails the error is recorded and mBlock stays null, which the other
 * methods check before touching memory.
 */
#include "TbSharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "TbLowMemory.h"

namespace {
constexpr UINT kMaximumNameLength = 200;
}  // namespace

TbSharedMemory::TbSharedMemory() {
  // Below 4 GiB where there is room, so the grabber driver can name it in its requests.
  mBlock = static_cast<BYTE*>(TbAllocateLowMemory(DEFAULT_SIZE));
  if (mBlock == nullptr) {
    SetErrorInfo("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__, __LINE__, 0);
    return;
  }
  Reset();
}

TbSharedMemory::TbSharedMemory(const TbString& aName) {
  if (!IsValidName(aName)) {
    SetErrorInfo("Invalid shared memory name", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__,
                 0);
    return;
  }
  const std::string lObject = std::string("/") + aName.c_str_ascii();
  // The first opener creates the object and removes its name again at the end.
  mDescriptor = shm_open(lObject.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  // O_EXCL lets just one opener succeed here, so the stored name is a reliable sign of the
  // creator.
  if (mDescriptor >= 0) {
    mObjectName = lObject;
  } else if (errno == EEXIST) {
    mDescriptor = shm_open(lObject.c_str(), O_RDWR, 0600);
  }
  struct stat lStatus {};
  // The creator sets the size, while a later opener only checks it: touching mapped pages beyond
  // the object's end would raise SIGBUS.
  const bool lSized = mDescriptor >= 0 && (mObjectName.empty()
                                               ? fstat(mDescriptor, &lStatus) == 0 &&
                                                     lStatus.st_size >= DEFAULT_SIZE
                                               : ftruncate(mDescriptor, DEFAULT_SIZE) == 0);
  if (!lSized) {
    // Saved first, as close and shm_unlink may overwrite errno.
    const ULONG lError = static_cast<ULONG>(errno);
    if (mDescriptor >= 0) close(mDescriptor);
    if (!mObjectName.empty()) shm_unlink(mObjectName.c_str());
    mObjectName.clear();
    mDescriptor = -1;
    SetErrorInfo("Cannot create the shared memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__,
                 __LINE__, lError);
    return;
  }
  void* lMapping =
      mmap(nullptr, DEFAULT_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, mDescriptor, 0);
  if (lMapping == MAP_FAILED) {
    const ULONG lError = static_cast<ULONG>(errno);
    close(mDescriptor);
    if (!mObjectName.empty()) shm_unlink(mObjectName.c_str());
    mObjectName.clear();
    mDescriptor = -1;
    SetErrorInfo("Cannot map the shared memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__,
                 __LINE__, lError);
    return;
  }
  mBlock = static_cast<BYTE*>(lMapping);
  // An opener that joins must not clear the block, or it would wipe what the others have already
  // written.
  if (!mObjectName.empty()) Reset();
}

TbSharedMemory::~TbSharedMemory() {
  if (mBlock == nullptr) return;
  if (mDescriptor >= 0) {
    munmap(mBlock, DEFAULT_SIZE);
    close(mDescriptor);
    // Removes only the name; processes that have the object mapped keep their memory.
    if (!mObjectName.empty()) shm_unlink(mObjectName.c_str());
  } else {
    TbFreeLowMemory(mBlock, DEFAULT_SIZE);
  }
}

bool TbSharedMemory::IsValidName(const TbString& aName) {
  const UINT lLength = aName.size();
  if (lLength == 0 || lLength > kMaximumNameLength) return false;
  if (aName == "." || aName == "..") return false;
  // No slash can pass, so the name stays a single component after the leading "/".
  for (UINT i = 0; i < lLength; ++i) {
    const char lChar = aName[i];
    const bool lAllowed = (lChar >= 'a' && lChar <= 'z') || (lChar >= 'A' && lChar <= 'Z') ||
                          (lChar >= '0' && lChar <= '9') || lChar == '_' || lChar == '-' ||
                          lChar == '.';
    if (!lAllowed) return false;
  }
  return true;
}

void TbSharedMemory::Reset() {
  if (mBlock == nullptr) return;
  // Cleared word by word with atomic stores, so a concurrent Read never sees half a word.
  for (ULONG lOffset = 0; lOffset < DEFAULT_SIZE; lOffset += 4) {
    __atomic_store_n(reinterpret_cast<ULONG*>(mBlock + lOffset), ULONG{0}, __ATOMIC_RELAXED);
  }
}

// aOffset is in bytes, must be a multiple of 4 and must leave room for a whole word in the block.
// The acquire load makes visible what a writer stored before releasing this word. Without a block
// the result is 0.
ULONG TbSharedMemory::Read(ULONG aOffset) const {
  if (mBlock == nullptr) return 0;
  return __atomic_load_n(reinterpret_cast<const ULONG*>(mBlock + aOffset), __ATOMIC_ACQUIRE);
}

UCHAR TbSharedMemory::GetSubChannelID() const {
  // Only the low byte counts: 0x1234 gives 0x34.
  return static_cast<UCHAR>(Read(OFFSET_SUB_CHANNEL_ID) & 0xFF);
}
