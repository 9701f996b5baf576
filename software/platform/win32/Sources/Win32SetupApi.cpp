/*
 * Lists device interfaces as a snapshot that callers walk by index. SetupDiGetClassDevsA copies
 * the paths of one interface class into an InterfaceSet behind a handle,
 * SetupDiEnumDeviceInterfaces turns an index into an interface record, and
 * SetupDiGetDeviceInterfaceDetailA turns that record into a path. The set is not changed after
 * creation, so an index keeps naming the same path until the handle is destroyed.
 */
#include "Win32SetupApi.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Win32Error.h"

namespace {

class InterfaceSet : public tbplatform::HandleObject {
 public:
  InterfaceSet(const GUID& aClass, std::vector<std::string> aPaths)
      : mClass(aClass), mPaths(std::move(aPaths)) {}
  GUID mClass;
  std::vector<std::string> mPaths;
};

}  // namespace

HDEVINFO SetupDiGetClassDevsA(const GUID* aClass, LPCSTR /*aEnumerator*/, void* /*aParentWindow*/,
                              DWORD aFlags) {
  if (aClass == nullptr || (aFlags & DIGCF_DEVICEINTERFACE) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::string> lPaths;
  // Without a device namespace the set is empty but still a valid handle, so the caller sees an
  // enumeration that ends at once, not a failure.
  if (tbplatform::DeviceNamespace* lNamespace = tbplatform::GetDeviceNamespace()) {
    lPaths = lNamespace->ListInterfaces(*aClass);
  }
  return tbplatform::InsertHandle(std::make_shared<InterfaceSet>(*aClass, std::move(lPaths)));
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO aSet, SP_DEVINFO_DATA* /*aDevice*/, const GUID* aClass,
                                 DWORD aIndex, SP_DEVICE_INTERFACE_DATA* aInterface) {
  auto lSet = tbplatform::LookupHandleAs<InterfaceSet>(aSet);
  if (lSet == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (aClass == nullptr || aInterface == nullptr ||
      aInterface->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A class other than the set's own looks like the end of the list. With 3 paths, indexes 0 to 2
  // succeed and 3 ends the loop.
  if (!(*aClass == lSet->mClass) || aIndex >= lSet->mPaths.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  aInterface->InterfaceClassGuid = lSet->mClass;
  aInterface->Flags = 1;  // active
  // The index travels in Reserved; the detail call uses it to find the path again.
  aInterface->Reserved = aIndex;
  return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO aSet, SP_DEVICE_INTERFACE_DATA* aInterface,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* aDetail,
                                      DWORD aDetailSize, DWORD* aRequiredSize,
                                      SP_DEVINFO_DATA* /*aDevice*/) {
  auto lSet = tbplatform::LookupHandleAs<InterfaceSet>(aSet);
  if (lSet == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (aInterface == nullptr || aInterface->Reserved >= lSet->mPaths.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string& lPath = lSet->mPaths[aInterface->Reserved];
  const DWORD lNeeded =
      static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + lPath.size() + 1);
  // The size is reported before the buffer is judged, so a first call with a null aDetail fails
  // but tells the caller how much to allocate. A 20-character path needs the offset of DevicePath
  // plus 21 bytes.
  if (aRequiredSize != nullptr) *aRequiredSize = lNeeded;
  if (aDetail == nullptr || aDetailSize < lNeeded) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // cbSize is the fixed size of the structure, not of the allocated buffer. It can be read only
  // now that aDetail is known to be non-null.
  if (aDetail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
    SetLastError(ERROR_INVALID_PARAMETER);  // ERROR_INVALID_USER_BUFFER on the system
    return FALSE;
  }
  std::memcpy(aDetail->DevicePath, lPath.c_str(), lPath.size() + 1);
  return TRUE;
}

// Any device information set: interface snapshots and the installation layer's sets.
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO aSet) {
  if (tbplatform::LookupHandle(aSet) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(aSet);
}
