// The device namespace behind CreateFile and the device enumeration: what a kernel layer
// (the object manager of software/platform/kernel) offers user mode in this process. Kept
// apart from Win32DeviceIo.h so that kernel code can serve it without the user-mode headers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Win32Guid.h"
#include "Win32Types.h"

namespace tbplatform {

// One open file of a device, as its driver serves it. Destroying it closes the file.
class DeviceFile {
 public:
  // aError is ERROR_SUCCESS or the error the request failed with (a driver's own status
  // arrives unchanged); aBytes what the request returned.
  using Completion = std::function<void(DWORD aError, DWORD aBytes)>;

  virtual ~DeviceFile() = default;
  // Starts a control request; aDone runs exactly once, before Control returns or later on any
  // thread. The buffers stay the caller's until then.
  virtual void Control(DWORD aCode, const void* aInput, DWORD aInputSize, void* aOutput,
                       DWORD aOutputSize, Completion aDone) = 0;
};

class DeviceNamespace {
 public:
  virtual ~DeviceNamespace() = default;
  // Opens a user-mode name ("\\.\name") or interface path; null with aError set when it fails.
  virtual std::unique_ptr<DeviceFile> Open(const std::string& aPath, DWORD aDesiredAccess,
                                           DWORD& aError) = 0;
  // The paths of the enabled interfaces of a class, in the order they were registered.
  virtual std::vector<std::string> ListInterfaces(const GUID& aClass) = 0;
};

// Installs the namespace CreateFile and the device enumeration use (null: none).
void SetDeviceNamespace(DeviceNamespace* aNamespace);
DeviceNamespace* GetDeviceNamespace();

}  // namespace tbplatform
