// Menu 128 of the main window and accelerator table 128.
#include "Mfc.h"
#include "TrabonResources.h"

namespace {

using tbmfc::MenuItem;
using tbmfc::MenuSeparator;
using tbmfc::Popup;

// The object is not used by name: its constructor registers the menu under IDR_MAINFRAME. The text
// after each tab is only shown beside the item; the keys themselves work through sAccelerators, so
// a shortcut has to be changed in both places. MF_CHECKED gives just the starting marks: queue
// size 1, remove first frame and BGR mode. Code that changes one of these choices has to move the
// mark itself.
const TbResourceRegistration sMenu(
    AfxGetAppModuleState(), IDR_MAINFRAME,
    TbMenuTemplate{
        Popup("&File", {MenuItem("&New\tCtrl+N", ID_FILE_NEW), MenuItem("&Open...\tCtrl+O", ID_FILE_OPEN),
                        MenuItem("&Save...\tCtrl+S", ID_FILE_SAVE), MenuItem("Save &As...\tCtrl+V", ID_FILE_SAVE_AS),
                        MenuSeparator(), MenuItem("Save adapter as index", ID_FILE_SAVE_ADAPTER_AS_INDEX),
                        MenuItem("Ignore connectivity information", ID_FILE_IGNORE_CONNECTIVITY), MenuSeparator(),
                        MenuItem("E&xit", ID_APP_EXIT)}),
        Popup("De&vice", {MenuItem("&Camera Reset", ID_DEVICE_CAMERA_RESET), MenuSeparator(),
                          MenuItem("&Device Reset", ID_DEVICE_DEVICE_RESET),
                          MenuItem("Save device configuration to flash...", ID_DEVICE_SAVE_TO_FLASH)}),
        Popup("&Tools",
              {Popup("Buffer Queue Size",
                     {MenuItem("1 (default)", ID_QUEUE_SIZE_1, MF_CHECKED), MenuItem("2", ID_QUEUE_SIZE_2),
                      MenuItem("4", ID_QUEUE_SIZE_4), MenuItem("8", ID_QUEUE_SIZE_8), MenuItem("16", ID_QUEUE_SIZE_16),
                      MenuItem("32", ID_QUEUE_SIZE_32), MenuItem("64", ID_QUEUE_SIZE_64),
                      MenuItem("128", ID_QUEUE_SIZE_128), MenuItem("256", ID_QUEUE_SIZE_256)}),
               Popup("Buffer Queue Mode", {MenuItem("Remove first frame when full", ID_QUEUE_MODE_REMOVE_FIRST, MF_CHECKED),
                                           MenuItem("Drop new frames when full", ID_QUEUE_MODE_DROP_NEW)}),
               MenuItem("Reset Host PC Interrupt count", ID_TOOLS_RESET_INTERRUPT_COUNT), MenuSeparator(),
               MenuItem("&Options...", ID_TOOLS_OPTIONS)}),
        Popup("Displa&y",
              {MenuItem("BGR Mode (default)", ID_DISPLAY_BGR, MF_CHECKED), MenuItem("RGB Mode", ID_DISPLAY_RGB)}),
        Popup("&Help", {MenuItem("Run &SupportSnap...", ID_HELP_SUPPORTSNAP),
                        MenuItem("Run &Driver Statistics Tool...", ID_HELP_DRIVER_STATISTICS),
                        MenuItem("Run Driver Installation Tool...", ID_HELP_DRIVER_INSTALLATION), MenuSeparator(),
                        MenuItem("&About Trabon...", ID_APP_ABOUT)})});

// Shares its resource ID with the menu, and its command IDs with the File items, so key and menu
// item reach the same handler. With FVIRTKEY the letter is a virtual key code, which for letters
// equals the upper-case character and ignores Caps Lock. It must stay upper case: 'n' is 0x6E, the
// code of the decimal key on the number pad, so Ctrl+N would no longer match.
const TbResourceRegistration sAccelerators(AfxGetAppModuleState(), IDR_MAINFRAME,
                                           TbAcceleratorTable{{{FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
                                                               {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
                                                               {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
                                                               {FVIRTKEY | FCONTROL, 'V', ID_FILE_SAVE_AS}}});

}  // namespace
