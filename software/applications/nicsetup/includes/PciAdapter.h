// A supported network adapter found by the PCI scan: a repository of read-only parameters
// read from its instance key. The scan also counts the adapters per driver family.
#pragma once

#include <memory>
#include <vector>

#include "TbParameterRepository.h"
#include "Win32Registry.h"

inline constexpr const char* GRABNIC_CLASS_GUID = "{ff646f80-8def-11d2-9449-00105a075f6b}";

class PciAdapter : public TbParameterRepository {
 public:
  PciAdapter(HKEY aInstanceKey, ULONG aIndex, const char* aDeviceKeyName, const char* aInstanceKeyName,
             USHORT aDeviceId, USHORT aVendorId);
};

// Per family of drivers: how many adapters run it and the instance number of the first one's
// driver key (empty until one is seen).
struct DriverFamilyCount {
  ULONG mCount = 0;
  TbString mFirstInstance;
};

struct DriverStatistics {
  DriverFamilyCount mGrabNic;
  DriverFamilyCount mE1Express;
  DriverFamilyCount mE1000;
};

// False unless the vendor is Intel's or ours and the device ID is in the chip table; when true
// aPciExpress tells whether the chip sits on PCI Express.
bool IsSupportedChip(USHORT aDeviceId, USHORT aVendorId, bool& aPciExpress);

// Rebuilds aAdapters and aStatistics from HKLM "System\CurrentControlSet\Enum\PCI": 0, or 17
// when a key cannot be opened (records found so far stay).
ULONG RebuildAdapters(std::vector<std::unique_ptr<PciAdapter>>& aAdapters, DriverStatistics& aStatistics);

// True for a plain "oem<digits>.inf" name: the only INF copies a scan may delete.
bool IsOemInfName(const char* aName);

// How many present devices below HKLM "System\CurrentControlSet\Enum\PCI", supported or not,
// have aService (any case) as their "Service".
ULONG CountPresentPciDevices(const char* aService);
