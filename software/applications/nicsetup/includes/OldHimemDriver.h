// The older high-memory driver of the product family: a device of its own class with a class
// installer, a service and a file. Its entry offers only removal, which the high-memory page
// waits for.
#pragma once

#include "DriverEntry.h"

inline constexpr const char* OLD_HIMEM_CLASS_GUID = "{ff646f81-8def-11d2-9449-00105a075f6b}";

class OldHimemDriver : public DriverEntry {
 public:
  OldHimemDriver();
  ULONG Remove(CWnd* aParent) override;
  // 26: the older driver is never updated.
  ULONG Update(CWnd* aParent) override;
};

// True for an instance ID of exactly three non-empty parts (enumerator\device\instance).
bool IsDeviceInstanceId(const TbString& aId);
