// The driver installation tool: the application object with its start checks, the hardware
// scan that rebuilds every list the pages show, the reboot prompts and the property sheet.
#pragma once

#include <memory>
#include <vector>

#include "DriverEntry.h"
#include "Mfc.h"
#include "PciAdapter.h"

class NicSetupApp : public CWinApp {
 public:
  static constexpr int PAGE_ADAPTERS = 0;
  static constexpr int PAGE_FILTER = 1;
  static constexpr int PAGE_HIMEM = 2;
  static constexpr int PAGE_DRIVERS = 3;

  NicSetupApp();
  ~NicSetupApp() override;

  // Runs the whole program; false, so that it ends when the sheet closes.
  BOOL InitInstance() override;

  // Re-enumerates the hardware and rebuilds every list: 0 or a result code.
  ULONG Rescan(CWnd* aParent);
  // True when a restart was started.
  bool PromptReboot(CWnd* aParent, const char* aPrefix);
  void PromptIgnoredReboot(CWnd* aParent);

  const std::vector<std::unique_ptr<PciAdapter>>& GetAdapters() const { return mAdapters; }
  const std::vector<std::unique_ptr<DriverEntry>>& GetDriverEntries() const { return mDriverEntries; }
  const DriverStatistics& GetStatistics() const { return mStatistics; }
  bool IsRebootPending() const { return mRebootPending; }
  // The older high-memory driver's entry while the list holds one, else null.
  const DriverEntry* GetOldHimemEntry() const { return mOldHimemEntry; }
  // Rebuilt by every rescan: a page holding a record checks it against this first.
  ULONG GetScanGeneration() const { return mScanGeneration; }
  CPropertySheet* GetSheet() const { return mSheet; }
  int GetPageIndex(int aPage) const { return mPageIndexes[aPage]; }

 private:
  void RebuildDriverEntries();

  std::vector<std::unique_ptr<PciAdapter>> mAdapters;
  std::vector<std::unique_ptr<DriverEntry>> mDriverEntries;
  DriverStatistics mStatistics;
  const DriverEntry* mOldHimemEntry = nullptr;
  bool mRebootPending = false;
  ULONG mScanGeneration = 0;
  CPropertySheet* mSheet = nullptr;
  int mPageIndexes[4] = {0, 1, 2, 3};
};

NicSetupApp* GetNicSetupApp();
