// The high-memory page (133): the high-memory service's state and start type, starting,
// stopping and restarting it, and its installation and removal.
#pragma once

#include "Mfc.h"
#include "Win32Services.h"

inline constexpr int IDC_HIMEM_INSTALL = 1006;
inline constexpr int IDC_HIMEM_UNINSTALL = 1007;
inline constexpr int IDC_HIMEM_STATUS = 1008;
inline constexpr int IDC_HIMEM_START_TYPE = 1009;
inline constexpr int IDC_HIMEM_APPLY = 1010;
inline constexpr int IDC_HIMEM_START = 1011;
inline constexpr int IDC_HIMEM_STOP = 1012;
inline constexpr int IDC_HIMEM_RESTART = 1013;

class HimemPage : public CPropertyPage {
 public:
  HimemPage();
  ~HimemPage() override;
  BOOL OnSetActive() override;

 protected:
  void OnStartTypeChanged();
  void OnApplyStartType();
  void OnStart();
  void OnStop();
  void OnRestart();
  void OnInstall();
  void OnUninstall();
  DECLARE_MESSAGE_MAP()

 private:
  void Activate();
  void CloseHandles();
  void Enable(int aId, bool aEnable);
  bool DisabledSelected() const;
  // Start, Stop and Restart for a service that is running or not.
  void ShowRunning(bool aRunning);
  bool Start();
  bool Stop();

  SC_HANDLE mManager = nullptr;
  SC_HANDLE mService = nullptr;
};
