// The high-memory driver's entry in the Drivers list: its file's facts, the file's removal (the
// service itself is managed on the high-memory page) and update.
#pragma once

#include "DriverEntry.h"

inline constexpr const char* HIMEM_SERVICE = "VidletHimem";

class HimemDriver : public DriverEntry {
 public:
  HimemDriver();
  ULONG Remove(CWnd* aParent) override;
  ULONG Update(CWnd* aParent) override;
};

// True when the service control manager opens the high-memory service with all access.
bool HimemServiceExists();
