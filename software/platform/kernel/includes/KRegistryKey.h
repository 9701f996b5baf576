// The kit's registry key, over the registry of the user-mode layer. Kernel paths start with
// "\Registry\Machine\" (the local machine's keys); the rest names the key with "\" between
// parts. A key that cannot be opened (or created) reports the status through LastError and
// every query on it fails.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "KNtStatus.h"
#include "KernelIo.h"

struct TbRegistryKey;

namespace tbkernel {
// The registry file in use from now on (empty: the default); for tests, which cannot include
// the user-mode registry beside the error codes.
void SetRegistryLocation(const std::string& aPath);
}  // namespace tbkernel

class KRegistryKey {
 public:
  // aCreate: a missing key (and the keys above it) is created.
  KRegistryKey(const std::string& aPath, bool aCreate);
  ~KRegistryKey();
  KRegistryKey(const KRegistryKey&) = delete;
  KRegistryKey& operator=(const KRegistryKey&) = delete;

  NTSTATUS LastError() const { return mStatus; }
  bool IsOpen() const { return mKey != nullptr; }

  // STATUS_OBJECT_NAME_NOT_FOUND when absent; STATUS_OBJECT_TYPE_MISMATCH for another type.
  NTSTATUS QueryValue(const char* aName, ULONG& aValue) const;
  NTSTATUS QueryValue(const char* aName, std::string& aValue) const;
  NTSTATUS WriteValue(const char* aName, ULONG aValue);
  NTSTATUS WriteValue(const char* aName, const std::string& aValue);
  // Every string value of the key as (name, data), in the key's order.
  std::vector<std::pair<std::string, std::string>> StringValues() const;

 private:
  TbRegistryKey* mKey = nullptr;  // the user-mode layer's key
  NTSTATUS mStatus = STATUS_SUCCESS;
};
