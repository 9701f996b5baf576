// The module's resources: the property page's dialog 101 and its title. Controls stand where the
// page has always had them; labels and the browse button are a few units wider, and the list
// and the camera's box move right by what their labels gained, since the model's font needs
// more room than the units the page gave them.
#include "MfcResources.h"
#include "SourcePropertyPage.h"

TB_DEFINE_MODULE_STATE("ZADO_Vidlet")

namespace {

constexpr DWORD kSetFont = 0x40;   // DS_SETFONT
constexpr DWORD kFixedSys = 0x08;  // DS_FIXEDSYS
// The list box's closed height: the model opens its items apart from the box, so the 80 units a
// dropped list may take are no part of the box's place.
constexpr int kClosedListHeight = 14;

TbControlTemplate At(TbControlTemplate aControl, int aLeft, int aTop, int aWidth, int aHeight) {
  aControl.mRect = CRect(aLeft, aTop, aLeft + aWidth, aTop + aHeight);
  return aControl;
}

TbControlTemplate Bordered(const char* aText, int aId) { return tbmfc::With(tbmfc::Label(aText, aId), WS_BORDER); }

const TbResourceRegistration sStrings(AfxGetStaticModuleState(), {{IDS_VIDLET_PAGE_TITLE, "VEXLOR"}});

const TbResourceRegistration sPage(
    AfxGetStaticModuleState(),
    TbDialogTemplate{IDD_VIDLET_PAGE,
                     "VEXLOR",
                     CSize(207, 151),
                     {At(tbmfc::Label("", IDC_VIDLET_TITLE), 35, 10, 135, 8),
                      At(tbmfc::GroupBox("Configuration"), 15, 28, 173, 74),
                      At(tbmfc::Label("Config"), 21, 45, 30, 8),
                      At(tbmfc::Edit(IDC_VIDLET_CONFIG), 53, 42, 114, 14),
                      At(tbmfc::PushButton(IDC_VIDLET_BROWSE, "..."), 169, 42, 16, 14),
                      At(tbmfc::Label("Camera"), 22, 65, 32, 8),
                      At(Bordered("standard", IDC_VIDLET_CAMERA), 56, 62, 123, 15),
                      At(tbmfc::Label("Size"), 25, 84, 18, 8),
                      At(Bordered("640 x 480", IDC_VIDLET_SIZE), 53, 81, 54, 15),
                      At(tbmfc::Label("ORDRE"), 111, 84, 29, 8),
                      At(tbmfc::ComboBox(IDC_VIDLET_ORDER), 141, 82, 42, kClosedListHeight),
                      At(tbmfc::GroupBox("Help/Comment"), 16, 106, 172, 35),
                      At(Bordered("", IDC_VIDLET_HELP), 20, 117, 163, 20)},
                     WS_CHILD | kSetFont | kFixedSys,
                     "MS Shell Dlg",
                     8});

}  // namespace
