// Drivers started from their service keys, as an installation starts the drivers bound to its
// adapters at boot. Here a driver starts in the process that first needs it: the first open of
// a name it serves, or the first listing of its interface class, reads the bindings under
// "\Registry\Machine\System\CurrentControlSet\Services\<name>\Parameters" and starts it, once.
// Running drivers stop at process exit (or at StopDriverServices).
#pragma once

#include <string>

#include "KernelIo.h"
#include "KRegistryKey.h"
#include "Win32Guid.h"

class KDriverService {
 public:
  // Registers the service; a driver library holds one static object of it.
  explicit KDriverService(const char* aName);
  // Leaves the table; a service still running is not stopped here.
  virtual ~KDriverService();
  KDriverService(const KDriverService&) = delete;
  KDriverService& operator=(const KDriverService&) = delete;

  const char* GetName() const { return mName; }
  // Whether opening the user-mode path aPath ("\\.\name") needs this driver.
  virtual bool Serves(const std::string& aPath) const;
  // Whether listing the interfaces of aClass needs this driver.
  virtual bool ServesClass(const GUID& aClass) const;

  // STATUS_SUCCESS once started; STATUS_OBJECT_NAME_NOT_FOUND when the key binds nothing
  // (nothing is said then). Any other failure sets aMessage and leaves nothing started.
  virtual NTSTATUS Start(const KRegistryKey& aParameters, std::string& aMessage) = 0;
  // Stops what Start started; requests on files still open fail from then on.
  virtual void Stop() = 0;

  static std::string ParametersKey(const char* aName);
  // The status and message of a driver's failed open of the Linux interface aInterface,
  // errno aError: raw packet access missing, no such interface, or the system's text.
  static NTSTATUS InterfaceOpenFailure(const char* aDriver, const std::string& aInterface, int aError,
                                       std::string& aMessage);

 private:
  const char* mName;
};

namespace tbkernel {

// Starts every registered service that serves aPath (or aClass when aPath is null) and does
// not run yet. The status of the first start that failed, STATUS_SUCCESS when none did; a
// failure is written to the event log with its message. An unbound or failed service is
// tried again at the next open, since its binding may be written meanwhile.
NTSTATUS StartDriverServices(const std::string* aPath, const GUID* aClass);
// Stops the running services, the last started first.
void StopDriverServices();
// Whether the service of that name runs.
bool IsDriverServiceRunning(const char* aName);

}  // namespace tbkernel
