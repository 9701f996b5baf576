// The tool's dialog templates and context menus.
#include "HimemPage.h"
#include "NicSetupPages.h"

namespace {

// Takes the control by value, places it and hands it back, so a template can be written as one
// nested list. CRect is left, top, right, bottom: (7, 7, 409, 194) is 402 wide and 187 high.
TbControlTemplate At(TbControlTemplate aControl, const CRect& aDialogUnits) {
  aControl.mRect = aDialogUnits;
  return aControl;
}

const char* const HINT = "Right-click any item to get an item-specific context menu !";

// Common layout of the Adapters and Drivers pages. The list must keep the ID IDC_ITEM_LIST,
// because NicSetupListPage::DoDataExchange attaches mList by it. With a page of 416 by 217 and a
// margin of 7, the right edge is 409 and the bottom edge 210.
TbDialogTemplate ListPage(UINT aId, const char* aCaption) {
  return TbDialogTemplate{aId,
                          aCaption,
                          CSize(416, 217),
                          {At(tbmfc::ListView(IDC_ITEM_LIST, LVS_REPORT | LVS_SHOWSELALWAYS), CRect(7, 7, 409, 194)),
                           At(tbmfc::Label(HINT, IDC_STATIC, SS_CENTER), CRect(7, 200, 409, 210))},
                          WS_CHILD | WS_CAPTION};
}

// The registrations are built during static initialization, before the program's normal start.
// Their order relative to objects in other source files is not fixed by the language.
const TbResourceRegistration sAdapters(AfxGetAppModuleState(), ListPage(IDD_ADAPTERS, "GrabNic Adapters"));
const TbResourceRegistration sDrivers(AfxGetAppModuleState(), ListPage(IDD_DRIVERS, "Drivers"));
// Has the hint but no IDC_ITEM_LIST, so a page that uses NicSetupListPage's data exchange cannot
// be built on this template.
const TbResourceRegistration sFilter(AfxGetAppModuleState(),
                                     TbDialogTemplate{IDD_FILTER, "Omnex IP Filter Driver", CSize(416, 217),
                                                      {At(tbmfc::Label(HINT, IDC_STATIC, SS_CENTER), CRect(7, 200, 409, 210))},
                                                      WS_CHILD | WS_CAPTION});
// The status label starts empty and has its own ID so that its text can be set at run time. The
// three service buttons are 60 units wide with gaps of 6: 66 to 126, 132 to 192 and 198 to 258.
const TbResourceRegistration sHimem(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_HIMEM,
                     "High Memory Driver",
                     CSize(416, 110),
                     {At(tbmfc::Label("Status"), CRect(7, 10, 62, 20)),
                      At(tbmfc::Label("", IDC_HIMEM_STATUS), CRect(66, 10, 409, 20)),
                      At(tbmfc::Label("Startup Type"), CRect(7, 30, 62, 40)),
                      At(tbmfc::ComboBox(IDC_HIMEM_START_TYPE, {"Automatic", "Manual", "Disabled"}), CRect(66, 28, 166, 42)),
                      At(tbmfc::PushButton(IDC_HIMEM_APPLY, "A&pply"), CRect(172, 28, 232, 42)),
                      At(tbmfc::PushButton(IDC_HIMEM_START, "Start"), CRect(66, 52, 126, 66)),
                      At(tbmfc::PushButton(IDC_HIMEM_STOP, "Stop"), CRect(132, 52, 192, 66)),
                      At(tbmfc::PushButton(IDC_HIMEM_RESTART, "Restart"), CRect(198, 52, 258, 66)),
                      At(tbmfc::PushButton(IDC_HIMEM_INSTALL, "Install High Memory Driver..."), CRect(7, 86, 205, 100)),
                      At(tbmfc::PushButton(IDC_HIMEM_UNINSTALL, "Uninstall High Memory Driver..."), CRect(211, 86, 409, 100))},
                     WS_CHILD | WS_CAPTION});

// The same command ID may appear in several popups; the page's message map then leads them to one
// handler, as with ID_GO_TO_DRIVER.
TbMenuItemTemplate Item(const char* aText, UINT aId) { return {aText, aId, 0, {}}; }
TbMenuItemTemplate Separator() { return {"", 0, MF_SEPARATOR, {}}; }
// Popups are found by position, not by name: ExpressPage takes 0, 1 and 2, and DriversPage takes
// 6. Their captions do not appear when a popup is opened on its own as a context menu.
TbMenuItemTemplate Popup(const char* aName, std::vector<TbMenuItemTemplate> aItems) {
  return {aName, 0, MF_POPUP, std::move(aItems)};
}

// Popups 3 and 4 belong to the filter page and 5 to the high-memory page's successor; their
// places are kept so the Drivers menu stays the sixth.
const TbResourceRegistration sMenus(
    AfxGetAppModuleState(), IDR_CONTEXT_MENUS,
    TbMenuTemplate{
        Popup("GDM Intel Menu", {Item("Go to Driver", ID_GO_TO_DRIVER), Item("Go to Filter Driver", ID_GO_TO_FILTER),
                                 Item("Uninstall Driver", ID_UNINSTALL_DRIVER), Separator(),
                                 Item("Properties...", ID_ADAPTER_PROPERTIES)}),
        Popup("GDM Vexlor Menu", {Item("Go to Driver", ID_GO_TO_DRIVER), Item("Uninstall Driver", ID_UNINSTALL_DRIVER),
                                  Separator(), Item("Properties...", ID_ADAPTER_PROPERTIES)}),
        Popup("GDM Ethernet Menu", {Item("Install Express IP Device Driver...", ID_INSTALL_EXPRESS),
                                    Item("Install Intel Network Driver...", ID_INSTALL_INTEL)}),
        Popup("Filter Menu", {}),
        Popup("Filter Binding Menu", {}),
        Popup("Himem Menu", {}),
        Popup("Drivers Menu", {Item("Remove...", ID_REMOVE_DRIVER), Item("Update...", ID_UPDATE_DRIVER)}),
    });

}  // namespace
