// I/O requests as the drivers see them: driver, device and file objects, the request packet
// (IRP) with its stack location, and completion.
//
// User mode reaches a driver only through the object manager (KernelObjectManager.h), which
// builds a packet for every open, control request and close and hands it to the driver's
// dispatch routine for that major function. A routine either completes the packet itself
// (IoCompleteRequest) and returns the same status, or marks it pending, keeps it, and
// completes it later from any thread.
//
// Buffers follow the transfer method in the control code: buffered requests get one system
// buffer of max(input, output) bytes holding the input, and the first IoStatus.Information
// bytes of it (at most the output size) are copied out on completion; direct requests get
// the input in the system buffer and the caller's output memory in UserBuffer; neither
// requests get both caller buffers as they are.
#pragma once

#include <functional>
#include <vector>

#include "KMemory.h"
#include "KNtStatus.h"
#include "KernelTypes.h"

// The I/O statuses the object manager and the drivers complete requests with.
inline constexpr NTSTATUS STATUS_NO_SUCH_DEVICE = static_cast<NTSTATUS>(0xC000000Eu);
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = static_cast<NTSTATUS>(0xC0000010u);
inline constexpr NTSTATUS STATUS_ACCESS_DENIED = static_cast<NTSTATUS>(0xC0000022u);
inline constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = static_cast<NTSTATUS>(0xC0000023u);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_INVALID = static_cast<NTSTATUS>(0xC0000033u);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = static_cast<NTSTATUS>(0xC0000034u);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = static_cast<NTSTATUS>(0xC0000035u);
inline constexpr NTSTATUS STATUS_CANCELLED = static_cast<NTSTATUS>(0xC0000120u);

inline constexpr UCHAR IRP_MJ_CREATE = 0x00;
inline constexpr UCHAR IRP_MJ_CLOSE = 0x02;
inline constexpr UCHAR IRP_MJ_READ = 0x03;
inline constexpr UCHAR IRP_MJ_WRITE = 0x04;
inline constexpr UCHAR IRP_MJ_DEVICE_CONTROL = 0x0E;
inline constexpr UCHAR IRP_MJ_INTERNAL_DEVICE_CONTROL = 0x0F;
inline constexpr UCHAR IRP_MJ_CLEANUP = 0x12;
inline constexpr UCHAR IRP_MJ_MAXIMUM_FUNCTION = 0x1B;

inline constexpr CCHAR IO_NO_INCREMENT = 0;
inline constexpr CCHAR IO_NETWORK_INCREMENT = 2;

inline constexpr ULONG METHOD_BUFFERED = 0;
inline constexpr ULONG METHOD_IN_DIRECT = 1;
inline constexpr ULONG METHOD_OUT_DIRECT = 2;
inline constexpr ULONG METHOD_NEITHER = 3;
inline constexpr ULONG FILE_DEVICE_UNKNOWN = 0x22;

struct DEVICE_OBJECT;
struct IRP;
using PDRIVER_DISPATCH = NTSTATUS (*)(DEVICE_OBJECT* aDevice, IRP* aIrp);

struct DRIVER_OBJECT {
  PDRIVER_DISPATCH MajorFunction[IRP_MJ_MAXIMUM_FUNCTION + 1] = {};
  PVOID DriverContext = nullptr;  // the driver's own
};

struct DEVICE_OBJECT {
  DRIVER_OBJECT* DriverObject = nullptr;
  PVOID DeviceExtension = nullptr;  // zeroed, of the size given at creation
  ULONG DeviceType = FILE_DEVICE_UNKNOWN;
  ULONG Flags = 0;
};

// One open of a device; lives from the create request to the close request.
struct FILE_OBJECT {
  DEVICE_OBJECT* DeviceObject = nullptr;
  PVOID FsContext = nullptr;   // the driver's per-open context
  PVOID FsContext2 = nullptr;
};

struct IO_STATUS_BLOCK {
  NTSTATUS Status = STATUS_SUCCESS;
  ULONG_PTR Information = 0;
};

struct IO_STACK_LOCATION {
  UCHAR MajorFunction = 0;
  UCHAR MinorFunction = 0;
  DEVICE_OBJECT* DeviceObject = nullptr;
  FILE_OBJECT* FileObject = nullptr;
  union {
    struct {
      ULONG OutputBufferLength;
      ULONG InputBufferLength;
      ULONG IoControlCode;
      PVOID Type3InputBuffer;
    } DeviceIoControl;
    struct {
      ULONG Length;
    } Read;
    struct {
      ULONG Length;
    } Write;
  } Parameters = {};
};

struct IRP {
  IO_STATUS_BLOCK IoStatus;
  struct {
    PVOID SystemBuffer = nullptr;
  } AssociatedIrp;
  PVOID UserBuffer = nullptr;
  BOOLEAN PendingReturned = 0;
  BOOLEAN Cancel = 0;

  // The stand-in's own bookkeeping: the one stack location, the system buffer, and what runs
  // when the packet completes.
  IO_STACK_LOCATION mStack;
  std::vector<UCHAR> mSystemBuffer;
  void* mUserOutput = nullptr;
  ULONG mUserOutputLength = 0;
  bool mCopyOut = false;
  bool mCompleted = false;
  std::function<void(IRP*)> mOnComplete;
  // Caller memory the driver locked for the request; unlocked when the packet completes.
  std::vector<KMemory> mLocked;
};

inline IO_STACK_LOCATION* IoGetCurrentIrpStackLocation(IRP* aIrp) { return &aIrp->mStack; }
inline void IoMarkIrpPending(IRP* aIrp) { aIrp->PendingReturned = 1; }
// Finishes the packet with IoStatus as set by the driver; the packet is gone afterwards.
void IoCompleteRequest(IRP* aIrp, CCHAR aPriorityBoost);

inline constexpr ULONG IoGetFunctionCodeFromCtlCode(ULONG aCode) { return (aCode >> 2) & 0xFFFu; }
inline constexpr ULONG IoGetMethodFromCtlCode(ULONG aCode) { return aCode & 3u; }
