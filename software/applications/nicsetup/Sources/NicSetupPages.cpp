/*
 * Shows the app's driver entries and network adapters as list rows and runs the context menu
 * commands on them. The app object owns the records; a row holds just a record's position and the
 * scan it was filled from. A right click stores the row in mMenuRow, and the command handler,
 * which runs later, turns it back into a record through RecordOf, so a row from an outdated scan
 * is refused. Commands that change the system then report an error or go through the app's rescan
 * or reboot prompt, and refill the list.
 */
#include "NicSetupPages.h"

#include <string>

#include "DeviceInstall.h"
#include "NicSetupApp.h"
#include "PciAdapter.h"
#include "TbChipTable.h"
#include "Win32Keyboard.h"

namespace {

// Row data: the record's position and the scan it came from (low 16 bits each).
DWORD_PTR RowData(int aRecord, ULONG aGeneration) {
  // The scan goes in the upper half and the position in the lower: record 3 of scan 5 is stored as
  // 0x50003.
  return (static_cast<DWORD_PTR>(aGeneration & 0xFFFF) << 16) | static_cast<DWORD_PTR>(aRecord & 0xFFFF);
}

// The result of GetParameter is dropped on purpose of display: lValue starts out empty, so a
// parameter that is not filled in shows as blank text.
TbString Text(const TbParameterRepository& aRecord, const char* aName) {
  TbString lValue;
  aRecord.GetParameter(TbString(aName), lValue);
  return lValue;
}

void ShowRecordedMessage(const TbErrorInterface& aErrors) {
  TbErrorInfo lInfo;
  aErrors.GetErrorInfo(&lInfo);
  AfxMessageBox(lInfo.mMessage, MB_OK);
}

}  // namespace

// ---- the list pages' common part -------------------------------------------------------------

void NicSetupListPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  // Attaches mList to the list control. Before this has run GetSafeHwnd returns null, which is
  // what the Refresh methods test for.
  DDX_Control(aExchange, IDC_ITEM_LIST, mList);
}

BOOL NicSetupListPage::OnSetActive() {
  // Refills the rows whenever the page comes to the front, so changes made from another page show
  // up. Selections made earlier are lost with the old rows.
  Refresh();
  return CPropertyPage::OnSetActive();
}

void NicSetupListPage::AddColumns(const char* const* aNames, const int* aWidths, int aCount) {
  mList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (int i = 0; i < aCount; ++i) mList.InsertColumn(i, aNames[i], LVCFMT_LEFT, aWidths[i]);
}

void NicSetupListPage::SetRecord(int aRow, int aRecord) {
  mList.SetItemData(aRow, RowData(aRecord, GetNicSetupApp()->GetScanGeneration()));
}

// Returns the position in the app's record list, or -1 for a row outside the list or one filled
// from another scan. Row data 0x50003 gives record 3 while the scan is 5; once the scan is 6 it
// gives -1. Callers index the app's list with the result, so they must test for -1 first.
int NicSetupListPage::RecordOf(int aRow) const {
  if (aRow < 0 || aRow >= mList.GetItemCount()) return -1;
  const DWORD_PTR lData = mList.GetItemData(aRow);
  // Both sides are cut to 16 bits because RowData stored no more than that; an uncut count above
  // 65535 would never match.
  if (((lData >> 16) & 0xFFFF) != (GetNicSetupApp()->GetScanGeneration() & 0xFFFF)) return -1;
  return static_cast<int>(lData & 0xFFFF);
}

void NicSetupListPage::SelectRowsNamed(const char* aText) {
  for (int lRow = 0; lRow < mList.GetItemCount(); ++lRow) {
    // Compares the first column exactly, including case. Rows that do not match are deselected, so
    // an old selection does not remain beside the new one.
    const bool lMatch = std::string(static_cast<const char*>(mList.GetItemText(lRow, 0))) == aText;
    mList.SetItemState(lRow, lMatch ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
}

// Finds the row a context menu is meant for and returns -1 if there is none. aPoint comes in as
// screen coordinates and is also an output: for a menu opened from the keyboard it is replaced by
// a position on the selected row.
int NicSetupListPage::ContextRow(CPoint& aPoint) {
  CPoint lClient = aPoint;
  // Windows passes (-1, -1) when the menu was asked for by keyboard, so there is no mouse position
  // to test and the first selected row is used.
  if (aPoint.x == -1 && aPoint.y == -1) {
    const int lSelected = mList.GetNextItem(-1, LVNI_SELECTED);
    if (lSelected < 0) return -1;
    CRect lRect;
    mList.GetItemRect(lSelected, &lRect, LVIR_BOUNDS);
    lClient = lRect.TopLeft();
    // lClient keeps the client coordinates that HitTest needs, while aPoint is converted to the
    // screen coordinates that TrackPopupMenu needs.
    aPoint = lClient;
    mList.ClientToScreen(&aPoint);
  } else {
    mList.ScreenToClient(&lClient);
  }
  UINT lFlags = 0;
  const int lRow = mList.HitTest(lClient, &lFlags);
  if (lRow < 0 || (lFlags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_TOLEFT)) == 0) return -1;
  return lRow;
}

// ---- Drivers page -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(DriversPage, CPropertyPage)
  ON_WM_CONTEXTMENU()
  ON_COMMAND(ID_REMOVE_DRIVER, OnRemove)
  ON_COMMAND(ID_UPDATE_DRIVER, OnUpdate)
END_MESSAGE_MAP()

BOOL DriversPage::OnInitDialog() {
  // The base call performs the data exchange that attaches mList, so it must come before
  // AddColumns and Refresh.
  CPropertyPage::OnInitDialog();
  static const char* const sNames[] = {"Service", "In use?", "Installed Version", "Current Version", "Status"};
  static const int sWidths[] = {130, 60, 90, 90, 160};
  AddColumns(sNames, sWidths, 5);
  Refresh();
  return TRUE;
}

void DriversPage::Refresh() {
  // The page may be asked to refresh before its window exists; there is nothing to fill then.
  if (mList.GetSafeHwnd() == nullptr) return;
  mList.DeleteAllItems();
  const auto& lEntries = GetNicSetupApp()->GetDriverEntries();
  for (int i = 0; i < static_cast<int>(lEntries.size()); ++i) {
    const DriverEntry& lEntry = *lEntries[i];
    const int lRow = mList.InsertItem(i, lEntry.GetName().c_str_ascii());
    LONGLONG lCount = 0;
    // A missing count, a failed read and a count of 0 all show as "No"; GetParameter returns 0 on
    // success.
    const bool lInUse = lEntry.HasParameter(TbString("Instance Count")) &&
                        lEntry.GetParameter(TbString("Instance Count"), lCount) == 0 && lCount >= 1;
    mList.SetItemText(lRow, 1, lInUse ? "Yes" : "No");
    mList.SetItemText(lRow, 2, lEntry.GetTextParameter("Installed Version").c_str_ascii());
    mList.SetItemText(lRow, 3, lEntry.GetTextParameter("New Version").c_str_ascii());
    mList.SetItemText(lRow, 4, lEntry.GetTextParameter("Status").c_str_ascii());
    // Stored under the row number InsertItem returned, so the link to record i does not depend on
    // where the row was placed.
    SetRecord(lRow, i);
  }
}

void DriversPage::OnContextMenu(CWnd*, CPoint aPoint) {
  const int lRow = ContextRow(aPoint);
  // A lRow of -1 needs no test of its own, since RecordOf answers -1 for it.
  const int lRecord = RecordOf(lRow);
  if (lRecord < 0) return;
  const DriverEntry& lEntry = *GetNicSetupApp()->GetDriverEntries()[lRecord];
  CMenu lMenu;
  if (!lMenu.LoadMenu(IDR_CONTEXT_MENUS)) return;
  // Submenus are counted from 0, so 6 is the Drivers popup, the last one in the menu template.
  // Reordering the popups there changes what opens here.
  CMenu* lPopup = lMenu.GetSubMenu(6);
  if (lPopup == nullptr) return;
  // The entry decides what is allowed by having a flag parameter at all; the flag's value is not
  // read.
  lPopup->EnableMenuItem(ID_REMOVE_DRIVER,
                         MF_BYCOMMAND | (lEntry.HasParameter(TbString("Remove Permitted")) ? MF_ENABLED : MF_GRAYED));
  lPopup->EnableMenuItem(ID_UPDATE_DRIVER,
                         MF_BYCOMMAND | (lEntry.HasParameter(TbString("Update Recommended")) ? MF_ENABLED : MF_GRAYED));
  // Remembers the row rather than the record, so that OnRemove and OnUpdate check it against the
  // current scan again. It has to be set before the menu is shown, as the chosen command relies on
  // it.
  mMenuRow = lRow;
  // Being the foreground window lets the menu close when the user clicks elsewhere; the empty
  // message posted after TrackPopupMenu completes that usual Windows pattern.
  SetForegroundWindow();
  lPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, aPoint.x, aPoint.y, this);
  PostMessage(WM_NULL);
}

void DriversPage::OnUpdate() {
  const int lRecord = RecordOf(mMenuRow);
  // A stale row ends the command before the question is asked, because the left side is tested
  // first.
  if (lRecord < 0 || AfxMessageBox("Are you sure you want to update this driver?", MB_YESNO) != IDYES) return;
  NicSetupApp& lApp = *GetNicSetupApp();
  DriverEntry& lEntry = *lApp.GetDriverEntries()[lRecord];
  const ULONG lResult = lEntry.Update(this);
  // A result of 1 ends the command quietly: no message, no reboot prompt and no refill. Other
  // nonzero results are treated as errors whose text the entry has recorded.
  if (lResult == 1) return;
  if (lResult != 0) {
    ShowRecordedMessage(lEntry);
    lApp.PromptIgnoredReboot(this);
  } else if (!lApp.PromptReboot(this, "")) {
    // Nothing started a shutdown; the entry may be gone with the rescan, the list shows the new one.
  }
  Refresh();
}

// Works like OnUpdate but has no quiet result: 0 is success and anything else shows the entry's
// recorded message. lEntry is not used after the prompts, since a rescan can replace the entries.
void DriversPage::OnRemove() {
  const int lRecord = RecordOf(mMenuRow);
  if (lRecord < 0 || AfxMessageBox("Are you sure you want to remove this driver?", MB_YESNO) != IDYES) return;
  NicSetupApp& lApp = *GetNicSetupApp();
  DriverEntry& lEntry = *lApp.GetDriverEntries()[lRecord];
  const ULONG lResult = lEntry.Remove(this);
  if (lResult != 0) {
    ShowRecordedMessage(lEntry);
    lApp.PromptIgnoredReboot(this);
  } else {
    lApp.PromptReboot(this, "");
  }
  Refresh();
}

// ---- Adapters page ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(ExpressPage, CPropertyPage)
  ON_WM_CONTEXTMENU()
  ON_NOTIFY(LVN_KEYDOWN, IDC_ITEM_LIST, OnListKeyDown)
  ON_COMMAND(ID_GO_TO_DRIVER, OnGoToDriver)
  ON_COMMAND(ID_GO_TO_FILTER, OnGoToFilter)
  ON_COMMAND(ID_UNINSTALL_DRIVER, OnUninstall)
  ON_COMMAND(ID_INSTALL_EXPRESS, OnInstallExpress)
  ON_COMMAND(ID_INSTALL_INTEL, OnInstallIntel)
  ON_COMMAND(ID_ADAPTER_PROPERTIES, OnProperties)
END_MESSAGE_MAP()

BOOL ExpressPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (CWnd* lSheet = GetParent()) {
    // The icon is set on the parent sheet, which owns the title bar: FALSE sets the small icon and
    // TRUE the large one.
    lSheet->SetIcon(AfxLoadIcon(IDI_NICSETUP), FALSE);
    lSheet->SetIcon(AfxLoadIcon(IDI_NICSETUP), TRUE);
  }
  static const char* const sNames[] = {"Device Description", "Device Class", "Location Information", "Slot"};
  static const int sWidths[] = {225, 150, 150, 40};
  AddColumns(sNames, sWidths, 4);
  Refresh();
  return TRUE;
}

void ExpressPage::Refresh() {
  if (mList.GetSafeHwnd() == nullptr) return;
  mList.DeleteAllItems();
  const auto& lAdapters = GetNicSetupApp()->GetAdapters();
  for (int i = 0; i < static_cast<int>(lAdapters.size()); ++i) {
    const PciAdapter& lAdapter = *lAdapters[i];
    const int lRow = mList.InsertItem(i, Text(lAdapter, "Device Description").c_str_ascii());
    mList.SetItemText(lRow, 1, Text(lAdapter, "Device Class").c_str_ascii());
    mList.SetItemText(lRow, 2, Text(lAdapter, "Location Information").c_str_ascii());
    LONG lSlot = 0;
    // An adapter without a readable slot number leaves the cell blank, so it cannot be mistaken
    // for slot 0.
    if (lAdapter.HasParameter(TbString("Slot")) && lAdapter.GetParameter(TbString("Slot"), lSlot) == 0) {
      mList.SetItemText(lRow, 3, std::to_string(lSlot).c_str());
    }
    SetRecord(lRow, i);
  }
}

void ExpressPage::OnContextMenu(CWnd*, CPoint aPoint) {
  const int lRow = ContextRow(aPoint);
  const int lRecord = RecordOf(lRow);
  if (lRecord < 0) return;
  const PciAdapter& lAdapter = *GetNicSetupApp()->GetAdapters()[lRecord];
  CMenu lMenu;
  if (!lMenu.LoadMenu(IDR_CONTEXT_MENUS)) return;
  CMenu* lPopup = nullptr;
  // Having a service means a driver is installed. Popup 1 is for GrabNic, popup 0 for other
  // drivers, and popup 2 offers the installation when there is no service.
  if (lAdapter.HasParameter(TbString("Service"))) {
    lPopup = lMenu.GetSubMenu(Text(lAdapter, "Service") == "GrabNic" ? 1 : 0);
  } else {
    lPopup = lMenu.GetSubMenu(2);
    // Compares text with text: the adapter stores this ID as four upper-case hex digits, so the
    // constant must have the same form. On a match the Intel driver cannot be chosen.
    if (lPopup != nullptr && Text(lAdapter, "Vendor ID") == TB_MAKER_VENDOR_TEXT) {
      lPopup->EnableMenuItem(ID_INSTALL_INTEL, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    }
  }
  if (lPopup == nullptr) return;
  mMenuRow = lRow;
  SetForegroundWindow();
  lPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, aPoint.x, aPoint.y, this);
  PostMessage(WM_NULL);
}

void ExpressPage::OnListKeyDown(NMHDR* aHeader, LRESULT* aResult) {
  const auto* lKey = reinterpret_cast<const NMLVKEYDOWN*>(aHeader);
  // Alt+Enter opens the properties; GetKeyState is negative while the key is held down. With no
  // row selected mMenuRow becomes -1, and OnProperties returns without doing anything.
  if (lKey->wVKey == VK_RETURN && GetKeyState(VK_MENU) < 0) {
    mMenuRow = mList.GetNextItem(-1, LVNI_SELECTED);
    OnProperties();
  }
  *aResult = 0;
}

void ExpressPage::OnGoToDriver() {
  const int lRecord = RecordOf(mMenuRow);
  if (lRecord < 0) return;
  NicSetupApp& lApp = *GetNicSetupApp();
  // Copied into a std::string because the TbString that Text returns is gone at the end of this
  // statement.
  const std::string lService = Text(*lApp.GetAdapters()[lRecord], "Service").c_str_ascii();
  CPropertySheet* lSheet = lApp.GetSheet();
  if (lSheet == nullptr) return;
  // Must come before the selection: activating the page runs its OnSetActive, which deletes and
  // refills the rows and would drop a selection made earlier.
  lSheet->SetActivePage(lApp.GetPageIndex(NicSetupApp::PAGE_DRIVERS));
  // The cast gives null for a page that is not a list page, in which case just the page change
  // takes effect.
  if (auto* lDrivers = dynamic_cast<NicSetupListPage*>(lSheet->GetPage(lApp.GetPageIndex(NicSetupApp::PAGE_DRIVERS)))) {
    lDrivers->SelectRowsNamed(lService.c_str());
  }
}

void ExpressPage::OnGoToFilter() {
  const int lRecord = RecordOf(mMenuRow);
  if (lRecord < 0) return;
  NicSetupApp& lApp = *GetNicSetupApp();
  if (CPropertySheet* lSheet = lApp.GetSheet()) lSheet->SetActivePage(lApp.GetPageIndex(NicSetupApp::PAGE_FILTER));
}

// Shared by both install commands; aManufacturer names the driver's maker and aIntel picks the
// question and whether the chip's bus type is looked up. A successful installation rescans the
// adapters before the list is refilled, while a failed one shows the message recorded in mErrors.
void ExpressPage::Install(const char* aManufacturer, bool aIntel) {
  const int lRecord = RecordOf(mMenuRow);
  if (lRecord < 0) return;
  if (AfxMessageBox(aIntel ? "Are you sure you want to install the Intel network Driver?"
                           : "Are you sure you want to install the Express IP Device Driver?",
                    MB_YESNO) != IDYES) {
    return;
  }
  NicSetupApp& lApp = *GetNicSetupApp();
  const PciAdapter& lAdapter = *lApp.GetAdapters()[lRecord];
  const TbString lInstance = Text(lAdapter, "Device Instance ID");
  bool lPciExpress = false;
  if (aIntel) {
    LONG lVendor = 0;
    LONG lDevice = 0;
    lAdapter.GetParameter(TbString("Vendor ID (Int)"), lVendor);
    lAdapter.GetParameter(TbString("Device ID (Int)"), lDevice);
    // The result can be ignored because lPciExpress keeps its false when the chip is not known.
    // The casts lose nothing, as the adapter stored these numbers from USHORT values.
    IsSupportedChip(static_cast<USHORT>(lDevice), static_cast<USHORT>(lVendor), lPciExpress);
  }
  ULONG lResult = 0;
  {
    // The inner block ends the wait cursor before a message box or prompt can appear.
    CWaitCursor lCursor;
    lResult = InstallDeviceDriver(mErrors, aManufacturer, lInstance.c_str_ascii(), lPciExpress);
  }
  if (lResult != 0) {
    ShowRecordedMessage(mErrors);
    lApp.PromptIgnoredReboot(this);
  } else {
    lApp.Rescan(this);
  }
  Refresh();
}

void ExpressPage::OnInstallExpress() { Install("Vexlor Systems", false); }

void ExpressPage::OnInstallIntel() { Install("Intel", true); }

void ExpressPage::OnUninstall() {
  const int lRecord = RecordOf(mMenuRow);
  if (lRecord < 0) return;
  if (MessageBox("Are you sure you want to uninstall the current driver for this adapter?", "Uninstall driver",
                 MB_YESNO) != IDYES) {
    return;
  }
  NicSetupApp& lApp = *GetNicSetupApp();
  const PciAdapter& lAdapter = *lApp.GetAdapters()[lRecord];
  bool lReboot = false;
  // The temporary strings live until the whole call has returned, so the pointers taken from them
  // stay valid for its duration.
  if (!RemoveAdapterDriver(Text(lAdapter, "Device Class GUID").c_str_ascii(), Text(lAdapter, "Device Instance ID").c_str_ascii(),
                           lReboot)) {
    AfxMessageBox("Cannot unregister the driver from the system!", MB_OK | MB_ICONERROR);
    return;
  }
  // lReboot chooses the text handed to the prompt; PromptReboot is called after a successful
  // removal either way.
  lApp.PromptReboot(this, lReboot ? "The system indicated that a reboot is required for the operation to complete!\n"
                                    "This can happen if you are uninstalling a driver that is currently in use by an "
                                    "application.\n\n"
                                  : "");
  Refresh();
}

void ExpressPage::OnProperties() {
  const int lRecord = RecordOf(mMenuRow);
  if (lRecord < 0) return;
  NicSetupApp& lApp = *GetNicSetupApp();
  const PciAdapter& lAdapter = *lApp.GetAdapters()[lRecord];
  // Read before the properties are shown, so the decision below rests on the service the adapter
  // had when the command started.
  const bool lGrabNic = Text(lAdapter, "Service") == "GrabNic";
  bool lReboot = false;
  const int lShown = ShowDeviceProperties(Text(lAdapter, "Device Class GUID").c_str_ascii(),
                                          Text(lAdapter, "Device Instance ID").c_str_ascii(),
                                          Text(lAdapter, "Device Description").c_str_ascii(), GetSafeHwnd(), lReboot);
  if (lShown < 0) {
    AfxMessageBox("Cannot open the device!", MB_OK | MB_ICONERROR);
    return;
  }
  // A negative result was an error and 0 needs no follow-up. A positive one leads to the prompt if
  // a reboot was reported, and for GrabNic even without such a report.
  if (lShown > 0 && (lReboot || lGrabNic)) {
    lApp.PromptReboot(this, "");
    Refresh();
  }
}
