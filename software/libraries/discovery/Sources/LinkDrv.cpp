/*
 * Opens a handle to a driver device and sends control requests through it. A device is either an
 * instance of a device interface class or a filter instance opened by name, and aFilter chooses
 * between them. An adapter given by its ID is found by opening instances 0, 1, 2 and so on and
 * asking each for its address. The object owns one handle from a successful open until Close or
 * destruction, while the lookups use short-lived handles of their own. Driver statuses are
 * translated through a table into result codes and text for TbErrorInfo.
 */
#include "LinkDrv.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "TbDriverControl.h"
#include "TbDriverRecords.h"
#include "TbErrorInfo.h"
#include "Win32Error.h"
#include "Win32SetupApi.h"

namespace {

constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kDetailBufferSize = 8192;

HANDLE OpenPath(const char* aPath) {
  // The overlapped flag is what allows IoControlOverlapped to leave a request pending.
  return CreateFileA(aPath, kAccess, kShare, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                     nullptr);
}

HANDLE OpenFilterInstance(ULONG aInstance) {
  char lName[32];
  std::snprintf(lName, sizeof(lName), TB_FILTER_USER_NAME_FORMAT, static_cast<int>(aInstance));
  return OpenPath(lName);
}

HANDLE OpenInstance(ULONG aInstance, bool aFilter) {
  return aFilter ? OpenFilterInstance(aInstance)
                 : LinkDrv::OpenDeviceInterface(GUID_GRABNIC_DEVICE_INTERFACE, aInstance);
}

// Maps one driver status to a result code and, where the code's own name says too little, a text.
struct StatusRow {
  ULONG mStatus;
  ULONG mCode;
  const char* mText;  // null: the code's name
};

// Several statuses may share a result: no free context and no IP address both become
// TB_RESULT_NO_MORE_ITEM, and then only the text tells them apart.
const StatusRow kStatusRows[] = {
    {TB_STATUS_SUCCESS, TB_RESULT_OK, nullptr},
    {0xE8010000u, TB_RESULT_OVERFLOW, nullptr},
    {TB_STATUS_BUFFER_TOO_SMALL, TB_RESULT_BUFFER_TOO_SMALL, nullptr},
    {TB_STATUS_MISSING_PACKETS, TB_RESULT_UNEXPECTED_ERROR, "Driver reported lost data"},
    {TB_STATUS_DEVICE_RESET, TB_RESULT_DEVICE_RESET, nullptr},
    {TB_STATUS_INTERNAL_ERROR, TB_RESULT_INTERNAL_ERROR, nullptr},
    {TB_STATUS_INVALID_ARGUMENT, TB_RESULT_INVALID_ARGUMENT, nullptr},
    {TB_STATUS_NOT_ENOUGH_MEMORY, TB_RESULT_NOT_ENOUGH_MEMORY, nullptr},
    {TB_STATUS_TIMEOUT, TB_RESULT_TIMEOUT, nullptr},
    {TB_STATUS_ABORTED, TB_RESULT_ABORTED, nullptr},
    {TB_STATUS_ALREADY_IN_USE, TB_RESULT_NETWORK_ERROR, "Driver reported device already in use"},
    {TB_STATUS_INVALID_PARAMETER, TB_RESULT_INVALID_ARGUMENT, nullptr},
    {TB_STATUS_NO_DEVICE, TB_RESULT_NO_AVAILABLE_DATA, "Driver reported no device is available"},
    {TB_STATUS_NO_MORE_CONTEXT, TB_RESULT_NO_MORE_ITEM, "Driver reported no context is available"},
    {TB_STATUS_NO_IP_ADDRESS, TB_RESULT_NO_MORE_ITEM, "Driver reported no IP address is available"},
    {TB_STATUS_NOT_CONNECTED, TB_RESULT_NOT_CONNECTED, nullptr},
    {TB_STATUS_IMAGE_ERROR, TB_RESULT_IMAGE_ERROR, nullptr},
    {TB_STATUS_CORRUPTED_IMAGE, TB_RESULT_CORRUPTED_IMAGE, nullptr},
    {TB_STATUS_LINK_DOWN, TB_RESULT_NETWORK_LINK_DOWN, "No link detected on Ethernet adapter!"},
};

}  // namespace

LinkDrv::LinkDrv() : mHandle(INVALID_HANDLE_VALUE) {}

LinkDrv::~LinkDrv() { Close(); }

// Takes ownership of aHandle. The new handle is checked before the old one is closed, so a failed
// open leaves the existing connection usable. The error is a parameter because callers must read
// GetLastError straight after opening, before another call can change it.
void LinkDrv::OpenHandle(HANDLE aHandle, ULONG aLastError) {
  if (aHandle == INVALID_HANDLE_VALUE) {
    throw TbErrorInfo("Cannot connect to the driver", TB_RESULT_DRIVER_ERROR, __FILE__, __LINE__,
                      aLastError);
  }
  Close();
  mHandle = aHandle;
}

void LinkDrv::OpenAdapter(const TbAdapterID& aAdapter, bool aFilter) {
  ULONG lInstance = 0;
  // An unknown adapter throws before anything is opened for this object, so mHandle keeps its
  // value.
  if (!FindAdapterIndex(aAdapter, aFilter, lInstance)) {
    throw TbErrorInfo("Adapter ID does not exist", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  HANDLE lHandle = OpenInstance(lInstance, aFilter);
  OpenHandle(lHandle, GetLastError());
}

void LinkDrv::Open(const TbAdapterID& aAdapter) { OpenAdapter(aAdapter, false); }

void LinkDrv::Open(ULONG aInstance) {
  HANDLE lHandle = OpenInstance(aInstance, false);
  OpenHandle(lHandle, GetLastError());
}

void LinkDrv::OpenFilter(const TbAdapterID& aAdapter) { OpenAdapter(aAdapter, true); }

void LinkDrv::OpenFilter(ULONG aInstance) {
  HANDLE lHandle = OpenInstance(aInstance, true);
  OpenHandle(lHandle, GetLastError());
}

void LinkDrv::Close() {
  // Makes Close repeatable: the destructor does nothing after an explicit Close, and the first
  // open has nothing to release.
  if (mHandle == INVALID_HANDLE_VALUE) return;
  CloseHandle(mHandle);
  mHandle = INVALID_HANDLE_VALUE;
}

// Returns true when the request has completed or is pending. On failure it sets the byte count to
// 0 and, depending on aThrowOnError, throws or returns false.
bool LinkDrv::IoControlOverlapped(ULONG aCode, const void* aInput, ULONG aInputSize,
                                  void* aOutput, ULONG aOutputSize, ULONG* aBytesReturned,
                                  OVERLAPPED* aOverlapped, bool aThrowOnError) {
  DWORD lBytes = 0;
  if (DeviceIoControl(mHandle, aCode, const_cast<void*>(aInput), aInputSize, aOutput, aOutputSize,
                      &lBytes, aOverlapped)) {
    if (aBytesReturned != nullptr) *aBytesReturned = lBytes;
    return true;
  }
  const ULONG lStatus = GetLastError();
  // A pending request is no error. The byte count is not written here and must come from the
  // overlapped result; the buffers and aOverlapped must stay alive until the request completes.
  if (lStatus == ERROR_IO_PENDING && aOverlapped != nullptr) return true;
  if (aBytesReturned != nullptr) *aBytesReturned = 0;
  TbString lText("DeviceIoControl failed => ");
  // The exception carries both values: the translated code as the result and the raw status as the
  // system error. Status 0xE8010000, for instance, is reported as TB_RESULT_OVERFLOW.
  const ULONG lCode = TranslateDriverStatus(lStatus, lText);
  if (aThrowOnError) {
    throw TbErrorInfo(lText.c_str_ascii(), lCode, __FILE__, __LINE__, lStatus);
  }
  return false;
}

// Opens the interface at position aInstance among those present. Returns INVALID_HANDLE_VALUE on
// failure with the cause left in GetLastError; otherwise the caller must close the handle.
HANDLE LinkDrv::OpenDeviceInterface(const GUID& aClass, ULONG aInstance) {
  HDEVINFO lSet = SetupDiGetClassDevsA(&aClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (lSet == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  HANDLE lHandle = INVALID_HANDLE_VALUE;
  SP_DEVICE_INTERFACE_DATA lInterface{};
  lInterface.cbSize = sizeof(lInterface);
  if (SetupDiEnumDeviceInterfaces(lSet, nullptr, &aClass, aInstance, &lInterface)) {
    // The detail record is a size word followed by the path, in one buffer.
    std::vector<ULONG_PTR> lBuffer(kDetailBufferSize / sizeof(ULONG_PTR), 0);
    // The ULONG_PTR elements give the buffer the alignment the record needs; on a 64-bit build
    // 8192 bytes are 1024 elements.
    auto* lDetail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(lBuffer.data());
    // The call expects the size of the fixed record here, not that of the whole buffer, which is
    // passed separately.
    lDetail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (SetupDiGetDeviceInterfaceDetailA(lSet, &lInterface, lDetail, kDetailBufferSize, nullptr,
                                         nullptr)) {
      lHandle = OpenPath(lDetail->DevicePath);
    }
  }
  // Destroying the list may change the last error, which the Open methods read after this function
  // returns.
  const DWORD lError = GetLastError();
  SetupDiDestroyDeviceInfoList(lSet);
  SetLastError(lError);
  return lHandle;
}

// Appends to aText and does not replace it, so the caller can put a prefix in front. A status
// without a row gives TB_RESULT_UNEXPECTED_ERROR.
ULONG LinkDrv::TranslateDriverStatus(ULONG aStatus, TbString& aText) {
  for (const StatusRow& lRow : kStatusRows) {
    if (lRow.mStatus != aStatus) continue;
    aText += lRow.mText != nullptr ? lRow.mText : TbGetResultName(lRow.mCode);
    return lRow.mCode;
  }
  aText += TbGetResultName(TB_RESULT_UNEXPECTED_ERROR);
  return TB_RESULT_UNEXPECTED_ERROR;
}

// Returns false, with the outputs untouched, if the instance cannot be opened or the request
// fails. The search loops take that as the end of the instances.
bool LinkDrv::GetAdapterInfo(ULONG aInstance, bool aFilter, TbAdapterID& aAdapter, ULONG& aIP,
                             ULONG& aMask) {
  HANDLE lHandle = OpenInstance(aInstance, aFilter);
  if (lHandle == INVALID_HANDLE_VALUE) return false;
  UCHAR lInfo[sizeof(IoctlDeviceInfoOutput)] = {};
  DWORD lBytes = 0;
  const BOOL lDone = DeviceIoControl(lHandle, IOCTL_DEVICE_INFO, nullptr, 0, lInfo, sizeof(lInfo),
                                     &lBytes, nullptr);
  CloseHandle(lHandle);
  if (!lDone) return false;
  aAdapter = TbAdapterID(lInfo + offsetof(IoctlDeviceInfoOutput, mEthAddress));
  // Copies the raw bytes, so the address keeps the byte order in which the driver wrote it.
  std::memcpy(&aIP, lInfo + offsetof(IoctlDeviceInfoOutput, mHostIPAddress), 4);
  std::memcpy(&aMask, lInfo + offsetof(IoctlDeviceInfoOutput, mSubnetMask), 4);
  return true;
}

bool LinkDrv::GetAdapterID(ULONG aInstance, bool aFilter, TbAdapterID& aAdapter) {
  ULONG lIP = 0;
  ULONG lMask = 0;
  return GetAdapterInfo(aInstance, aFilter, aAdapter, lIP, lMask);
}

bool LinkDrv::FindAdapterIndex(const TbAdapterID& aAdapter, bool aFilter, ULONG& aInstance) {
  TbAdapterID lAdapter;
  // Instance numbers are taken to run without gaps from 0: the first one that gives no ID ends the
  // search.
  for (ULONG lInstance = 0; GetAdapterID(lInstance, aFilter, lAdapter); ++lInstance) {
    if (lAdapter == aAdapter) {
      aInstance = lInstance;
      return true;
    }
  }
  return false;
}

bool LinkDrv::GetAdapterAddress(const TbAdapterID& aAdapter, bool aFilter, ULONG& aIP,
                                ULONG& aMask) {
  TbAdapterID lAdapter;
  ULONG lIP = 0;
  ULONG lMask = 0;
  // The locals hold the values of adapters that do not match, so aIP and aMask change only on
  // success.
  for (ULONG lInstance = 0; GetAdapterInfo(lInstance, aFilter, lAdapter, lIP, lMask); ++lInstance) {
    if (lAdapter == aAdapter) {
      aIP = lIP;
      aMask = lMask;
      return true;
    }
  }
  return false;
}
