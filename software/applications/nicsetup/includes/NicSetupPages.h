// The sheet's pages: GrabNic Adapters (102), the Drivers page (132), and the filter page (131),
// which holds only its caption for now (the high-memory page is in HimemPage.h).
#pragma once

#include "Mfc.h"
#include "TbErrorInterface.h"

inline constexpr UINT IDD_ADAPTERS = 102;
inline constexpr UINT IDD_FILTER = 131;
inline constexpr UINT IDD_DRIVERS = 132;
inline constexpr UINT IDD_HIMEM = 133;
inline constexpr UINT IDI_NICSETUP = 128;
inline constexpr UINT IDR_CONTEXT_MENUS = 129;
inline constexpr int IDC_ITEM_LIST = 1000;
inline constexpr UINT ID_GO_TO_DRIVER = 32772;
inline constexpr UINT ID_GO_TO_FILTER = 32773;
inline constexpr UINT ID_UNINSTALL_DRIVER = 32774;
inline constexpr UINT ID_INSTALL_EXPRESS = 32775;
inline constexpr UINT ID_INSTALL_INTEL = 32776;
inline constexpr UINT ID_REMOVE_DRIVER = 32783;
inline constexpr UINT ID_UPDATE_DRIVER = 32784;
inline constexpr UINT ID_ADAPTER_PROPERTIES = 32785;

// A page over one report list whose rows stand for records of the last scan. A row keeps the
// record's position and the scan it came from; a row of an older scan stands for nothing.
class NicSetupListPage : public CPropertyPage {
 public:
  NicSetupListPage(UINT aTemplate) : CPropertyPage(aTemplate) {}
  BOOL OnSetActive() override;
  virtual void Refresh() = 0;
  CListCtrl& List() { return mList; }
  // Selects exactly the rows whose first column is aText.
  void SelectRowsNamed(const char* aText);

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void AddColumns(const char* const* aNames, const int* aWidths, int aCount);
  // The row under a context-menu point (keyboard: the selected row's corner), or -1; aPoint
  // becomes the screen point at which to show the menu.
  int ContextRow(CPoint& aPoint);
  // The record index of a row, or -1 for a row of an older scan.
  int RecordOf(int aRow) const;
  void SetRecord(int aRow, int aRecord);
  int mMenuRow = -1;
  CListCtrl mList;
};

class ExpressPage : public NicSetupListPage {
 public:
  ExpressPage() : NicSetupListPage(IDD_ADAPTERS) {}
  BOOL OnInitDialog() override;
  void Refresh() override;
  const TbErrorInterface& Errors() const { return mErrors; }

 protected:
  void OnContextMenu(CWnd* aWindow, CPoint aPoint);
  void OnListKeyDown(NMHDR* aHeader, LRESULT* aResult);
  void OnGoToDriver();
  void OnGoToFilter();
  void OnUninstall();
  void OnInstallExpress();
  void OnInstallIntel();
  void OnProperties();
  DECLARE_MESSAGE_MAP()

 private:
  void Install(const char* aManufacturer, bool aIntel);
  TbErrorInterface mErrors;
};

class DriversPage : public NicSetupListPage {
 public:
  DriversPage() : NicSetupListPage(IDD_DRIVERS) {}
  BOOL OnInitDialog() override;
  void Refresh() override;

 protected:
  void OnContextMenu(CWnd* aWindow, CPoint aPoint);
  void OnRemove();
  void OnUpdate();
  DECLARE_MESSAGE_MAP()
};

class PlaceholderPage : public CPropertyPage {
 public:
  explicit PlaceholderPage(UINT aTemplate) : CPropertyPage(aTemplate) {}
};
