// The resources of the device finder and set-IP dialogs, in this library's own module.
#include "TbDiscoveryResources.h"

#include "Mfc.h"

// AfxGetStaticModuleState yields the state of the module it is compiled into, so this definition
// and TbDiscoveryModule belong in the library that holds the resources. TbSetIPDialog stores the
// same state in mModule.
TB_DEFINE_MODULE_STATE("TbDiscovery")

AFX_MODULE_STATE* TbDiscoveryModule() { return AfxGetStaticModuleState(); }

namespace {

using namespace tbmfc;

// The registrations are namespace-scope objects, so their constructors run during static
// initialisation, before a dialog is opened in normal program flow. TVS_SHOWSELALWAYS keeps the
// chosen path visible while the focus is on another control. ES_NUMBER only restricts typing;
// pasted text can still hold other characters, so code that reads the search time must check it.
// The labels carry ids, so that code can address them one by one.
const TbResourceRegistration sFinder(
    TbDiscoveryModule(),
    TbDialogTemplate{IDD_DEVICE_FINDER,
                     "Device Finder",
                     CSize(280, 210),
                     {TreeView(IDC_FINDER_TREE, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                                    TVS_SHOWSELALWAYS),
                      Label("Details:", IDC_FINDER_STATUS_LABEL),
                      Label("", IDC_FINDER_STATUS, SS_LEFT),
                      Label("Search time (ms):", IDC_FINDER_TIMEOUT_LABEL),
                      Edit(IDC_FINDER_TIMEOUT, ES_NUMBER | ES_AUTOHSCROLL),
                      Label("Double-click a path, or select it and press OK, to use it.",
                            IDC_FINDER_HINT_USE),
                      Label("Right-click a device or a path for more.", IDC_FINDER_HINT_MENU),
                      CheckBox(IDC_FINDER_SHOW_HIDDEN, "Show hidden devices"),
                      PushButton(IDC_FINDER_REFRESH, "Refresh"),
                      DefPushButton(IDOK, "OK"),
                      PushButton(IDCANCEL, "Cancel"),
                      SizeGrip()},
                     WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX});

// TbSetIPDialog binds the two input controls by these ids in DoDataExchange, so an id changed here
// must change there. The MAC field takes free text because it holds hex digits and separators.
// IDOK is the default button, so Enter leads to TbSetIPDialog::OnOK.
const TbResourceRegistration sSetIP(
    TbDiscoveryModule(),
    TbDialogTemplate{IDD_SET_IP,
                     "Set IP Address",
                     CSize(190, 0),
                     {Label("MAC address:"),
                      Edit(IDC_SETIP_MAC, ES_AUTOHSCROLL),
                      Label("IP address:"),
                      IPAddress(IDC_SETIP_ADDRESS),
                      DefPushButton(IDOK, "OK"),
                      PushButton(IDCANCEL, "Cancel")}});

// Sub-menu 0 for a path, 1 for a visible device, 2 for a hidden one; the defaults are the
// items at positions 0, 2 and 2.
const TbResourceRegistration sMenu(
    TbDiscoveryModule(), IDR_DEVICE_MENU,
    TbMenuTemplate{Popup("Path", {MenuItem("&Use This Path", ID_DEVICE_SELECT),
                                  MenuItem("Set &IP Address...", ID_DEVICE_SET_IP)}),
                   Popup("Device", {MenuItem("&Use First Path", ID_DEVICE_SELECT),
                                    MenuItem("Set &IP Address...", ID_DEVICE_SET_IP),
                                    MenuItem("&Hide Device", ID_DEVICE_HIDE)}),
                   Popup("Hidden Device", {MenuItem("&Use First Path", ID_DEVICE_SELECT),
                                           MenuItem("Set &IP Address...", ID_DEVICE_SET_IP),
                                           MenuItem("&Unhide Device", ID_DEVICE_UNHIDE)})});

// The %1 and %2 marks are left for run-time text: IDS_ROOT_NAME with "Pump" reads "Pump (no IP
// address)". A reworded string must keep the marks its callers fill.
const TbResourceRegistration sStrings(
    TbDiscoveryModule(),
    {{IDS_CANNOT_INSERT, "The device cannot be added to the list."},
     {IDS_ROOT_NAME_IP, "%1 %2"},
     {IDS_ROOT_MAC_IP, "%1 %2"},
     {IDS_ROOT_NAME, "%1 (no IP address)"},
     {IDS_ROOT_MAC, "%1 (no IP address)"},
     {IDS_PATH_DRIVER, "Express Driver on adapter %1"},
     {IDS_PATH_STACK, "Windows Network Stack on adapter %1"},
     {IDS_PATH_FILTER, "Omnex IP Filter on adapter %1"}});

}  // namespace
