// The outside high-memory driver as this system meets it: the device "\Device\NLoopHighMem",
// whose internal control request 0x220000 hands back an interface object beginning with a
// table of four operations (release, allocate, lock, unlock), each taking the object first.
// The stand-in keeps numbered buffers in process memory; a test loads it or leaves it out.
// User mode maps and releases buffers through its control device (TbHighMemoryControl.h); a
// buffer the grabber driver allocates again at a larger size moves, so a mapping holds until
// then.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "KernelIo.h"

inline constexpr const char* HIGH_MEMORY_DEVICE_NAME = "\\Device\\NLoopHighMem";
inline constexpr ULONG HIGH_MEMORY_GET_INTERFACE = 0x220000;
inline constexpr ULONG HIGH_MEMORY_STATUS_AREA = 2048;
inline constexpr ULONG HIGH_MEMORY_BUFFER_INFO_SIZE = 16 + HIGH_MEMORY_STATUS_AREA;
inline constexpr ULONG HIGH_MEMORY_UNLOCK_SIZE = 16 + 8192;

struct HighMemoryInterface;
struct HighMemoryOperations {
  NTSTATUS (*mRelease)(HighMemoryInterface* aInterface);
  NTSTATUS (*mAllocate)(HighMemoryInterface* aInterface, const void* aRequest, void* aResult);
  NTSTATUS (*mLock)(HighMemoryInterface* aInterface, const void* aRequest, void* aInformation);
  NTSTATUS (*mUnlock)(HighMemoryInterface* aInterface, const void* aRequest);
};
struct HighMemoryInterface {
  const HighMemoryOperations* mOperations;
};

class KHighMemoryDriver {
 public:
  KHighMemoryDriver() = default;
  ~KHighMemoryDriver() { Unload(); }
  KHighMemoryDriver(const KHighMemoryDriver&) = delete;
  KHighMemoryDriver& operator=(const KHighMemoryDriver&) = delete;

  NTSTATUS Load();
  void Unload();

  // What the driver saw: buffers allocated, and the last unlock of each (flags, result, bytes).
  struct Unlocked {
    ULONG mFlags;
    ULONG mResult;
    ULONG mBytes;
  };
  size_t GetBufferCount();
  std::vector<UCHAR> GetBuffer(ULONG aIndex);
  std::map<ULONG, Unlocked> GetUnlocks();
  ULONG GetReleases() const { return mReleases; }

 private:
  struct Object : HighMemoryInterface {
    KHighMemoryDriver* mDriver;
  };
  static NTSTATUS Dispatch(DEVICE_OBJECT* aDevice, IRP* aIrp);
  // The user-mode door: open, close and the map and release requests.
  static NTSTATUS DispatchUser(DEVICE_OBJECT* aDevice, IRP* aIrp);
  NTSTATUS UserControl(IRP* aIrp);
  static NTSTATUS Release(HighMemoryInterface* aInterface);
  static NTSTATUS Allocate(HighMemoryInterface* aInterface, const void* aRequest, void* aResult);
  static NTSTATUS Lock(HighMemoryInterface* aInterface, const void* aRequest, void* aInformation);
  static NTSTATUS UnlockBuffer(HighMemoryInterface* aInterface, const void* aRequest);

  DRIVER_OBJECT mDriverObject;
  DEVICE_OBJECT* mDevice = nullptr;
  Object mObject{};
  std::mutex mLock;
  std::map<ULONG, std::vector<UCHAR>> mBuffers;     // image bytes
  std::map<ULONG, std::vector<UCHAR>> mStatusAreas;  // 2048 bytes each
  std::map<ULONG, Unlocked> mUnlocks;
  ULONG mReleases = 0;
};
