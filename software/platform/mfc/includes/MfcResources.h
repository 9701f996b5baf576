// Resources declared in code: dialog templates, menus, accelerator tables and string tables,
// kept per module.
//
// Resource identifiers collide across plug-ins (every camera plug-in has its dialog 102), so
// each module keeps its own resources in an AFX_MODULE_STATE. The current module is the one
// the innermost AFX_MANAGE_STATE of this thread names, else the application's module. A dialog
// or page binds to the current module when it is constructed, as plug-in pages expect: they are
// constructed inside the plug-in's AFX_MANAGE_STATE and shown later by the host. A lookup tries
// the bound module first, then the application's.
//
// A module that switches state defines AfxGetStaticModuleState once with
// TB_DEFINE_MODULE_STATE("name"); the symbol is hidden, so every shared library keeps its own.
//
// A template lists its controls in tab order. Group boxes hold the controls that follow them
// up to the next group box or tbmfc::EndGroupBox(); the Qt backend lays controls out in that
// order (a label followed by its field, and a field followed by its spin button, share a row).
// WS_GROUP starts a group of radio buttons (and ends the previous group), as in Windows.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MfcTypes.h"

enum class TbControlKind {
  Static,
  GroupBox,
  Edit,
  PushButton,
  CheckBox,
  RadioButton,
  ComboBox,
  ListBox,
  ListView,
  TreeView,
  Spin,
  Slider,
  Progress,
  IPAddress,
  SizeGrip,
  Tab,
  Custom,       // a window the dialog's code draws into (the display control)
  StatusBar,
  GroupBoxEnd,  // layout marker, creates no window
};

struct TbControlTemplate {
  TbControlKind mKind = TbControlKind::Static;
  int mId = IDC_STATIC;
  std::string mText;
  DWORD mStyle = 0;
  DWORD mExStyle = 0;
  std::vector<std::string> mItems;  // initial items of combo and list boxes
  CRect mRect;                      // in dialog units; empty: laid out in order
  // Shares the place of the control before it (shown one at a time: a progress bar in place
  // of the buttons it replaces while it runs).
  bool mStacked = false;
  // Shares the row of the field before it (the fields of one value, such as six address bytes).
  bool mSameRow = false;
  std::string mToolTip;  // shown when the pointer rests on the control
  // The longest text the program puts in the field at run time: the field is made wide enough
  // to show it whole (an edit or combo box filled after the dialog is laid out).
  std::string mFits;
  // Static texts: the dialog units a line may take; a longer text wraps at its spaces (0: one
  // line, as wide as the text).
  int mWrapWidth = 0;
};

struct TbDialogTemplate {
  UINT mId = 0;
  std::string mCaption;
  CSize mSize;  // dialog units
  std::vector<TbControlTemplate> mControls;
  DWORD mStyle = WS_CAPTION | WS_SYSMENU;
  std::string mFont = "MS Sans Serif";
  int mFontSize = 8;
};

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_DEFAULT = 0x1000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

struct TbMenuItemTemplate {
  std::string mText;
  UINT mId = 0;
  UINT mFlags = 0;  // MF_CHECKED, MF_GRAYED, MF_SEPARATOR, MF_POPUP
  std::vector<TbMenuItemTemplate> mItems;
};
using TbMenuTemplate = std::vector<TbMenuItemTemplate>;

inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct TbAccelerator {
  BYTE mFlags;  // FVIRTKEY with FSHIFT, FCONTROL, FALT
  WORD mKey;    // virtual-key code
  WORD mCommand;
};
struct TbAcceleratorTable {
  std::vector<TbAccelerator> mEntries;
};

struct AFX_MODULE_STATE {
  explicit AFX_MODULE_STATE(std::string aName);
  ~AFX_MODULE_STATE();
  AFX_MODULE_STATE(const AFX_MODULE_STATE&) = delete;
  AFX_MODULE_STATE& operator=(const AFX_MODULE_STATE&) = delete;

  const std::string& GetName() const { return mName; }

  // A later declaration of the same identifier replaces the earlier one.
  void AddDialog(TbDialogTemplate aTemplate);
  void AddMenu(UINT aId, TbMenuTemplate aMenu);
  void AddAccelerators(UINT aId, TbAcceleratorTable aTable);
  void AddString(UINT aId, std::string aText);

  const TbDialogTemplate* FindDialog(UINT aId) const;
  const TbMenuTemplate* FindMenu(UINT aId) const;
  const TbAcceleratorTable* FindAccelerators(UINT aId) const;
  const std::string* FindString(UINT aId) const;
  // The identifiers of every dialog template, in order.
  std::vector<UINT> DialogIds() const;

 private:
  std::string mName;
  mutable std::mutex mLock;
  // Held by pointer so that lookups stay valid while other resources are added.
  std::map<UINT, std::unique_ptr<TbDialogTemplate>> mDialogs;
  std::map<UINT, std::unique_ptr<TbMenuTemplate>> mMenus;
  std::map<UINT, std::unique_ptr<TbAcceleratorTable>> mAccelerators;
  std::map<UINT, std::unique_ptr<std::string>> mStrings;
};

// The application's module (resources of the program itself).
AFX_MODULE_STATE* AfxGetAppModuleState();
// Every module of the process that exists now (the application's and each loaded library's
// that has made its state), for tools that look at every resource.
std::vector<AFX_MODULE_STATE*> TbModuleStates();
// The current module of this thread.
AFX_MODULE_STATE* AfxGetModuleState();
// The module whose resources the next lookup uses (the current module).
HINSTANCE AfxGetResourceHandle();
// Defined by each module that switches state (TB_DEFINE_MODULE_STATE).
__attribute__((visibility("hidden"))) AFX_MODULE_STATE* AfxGetStaticModuleState();

#define TB_DEFINE_MODULE_STATE(aName)                      \
  AFX_MODULE_STATE* AfxGetStaticModuleState() {            \
    static AFX_MODULE_STATE sModuleState(aName);           \
    return &sModuleState;                                  \
  }

// Makes a module current for the life of the object (AFX_MANAGE_STATE).
class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* aState);
  ~AFX_MAINTAIN_STATE2();
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* mPrevious;
};
#define AFX_MANAGE_STATE(aState) AFX_MAINTAIN_STATE2 lTbManagedModuleState(aState)

// Lookups in aModule (null: the current module), then the application's module.
const TbDialogTemplate* AfxFindDialog(UINT aId, AFX_MODULE_STATE* aModule = nullptr);
const TbMenuTemplate* AfxFindMenu(UINT aId, AFX_MODULE_STATE* aModule = nullptr);
const TbAcceleratorTable* AfxFindAccelerators(UINT aId, AFX_MODULE_STATE* aModule = nullptr);
const std::string* AfxFindString(UINT aId, AFX_MODULE_STATE* aModule = nullptr);

HACCEL LoadAccelerators(HINSTANCE aModule, UINT aId);
int LoadString(HINSTANCE aModule, UINT aId, char* aBuffer, int aBufferSize);

// Registers resources with a module at static initialisation:
//   static const TbResourceRegistration sDialog(AfxGetStaticModuleState(), TbDialogTemplate{...});
class TbResourceRegistration {
 public:
  TbResourceRegistration(AFX_MODULE_STATE* aModule, TbDialogTemplate aTemplate);
  TbResourceRegistration(AFX_MODULE_STATE* aModule, UINT aId, TbMenuTemplate aMenu);
  TbResourceRegistration(AFX_MODULE_STATE* aModule, UINT aId, TbAcceleratorTable aTable);
  TbResourceRegistration(AFX_MODULE_STATE* aModule,
                         std::vector<std::pair<UINT, std::string>> aStrings);
};

// Builders for templates. Controls are visible children; styles add to the usual defaults.
namespace tbmfc {

inline constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

TbControlTemplate Label(const std::string& aText, int aId = IDC_STATIC, DWORD aStyle = SS_LEFT);
TbControlTemplate GroupBox(const std::string& aText, int aId = IDC_STATIC);
TbControlTemplate EndGroupBox();
// Edits: ES_NUMBER (digits only), ES_READONLY, ES_MULTILINE | ES_WANTRETURN as needed.
TbControlTemplate Edit(int aId, DWORD aStyle = ES_AUTOHSCROLL);
TbControlTemplate PushButton(int aId, const std::string& aText, DWORD aStyle = BS_PUSHBUTTON);
TbControlTemplate DefPushButton(int aId, const std::string& aText);
TbControlTemplate CheckBox(int aId, const std::string& aText, DWORD aStyle = BS_AUTOCHECKBOX);
// The first button of a radio group passes aFirst (WS_GROUP).
TbControlTemplate RadioButton(int aId, const std::string& aText, bool aFirst = false);
TbControlTemplate ComboBox(int aId, std::vector<std::string> aItems = {},
                           DWORD aStyle = CBS_DROPDOWNLIST);
TbControlTemplate ListBox(int aId, std::vector<std::string> aItems = {}, DWORD aStyle = LBS_NOTIFY);
TbControlTemplate ListView(int aId, DWORD aStyle = LVS_REPORT | LVS_SHOWSELALWAYS);
TbControlTemplate TreeView(int aId, DWORD aStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                                   TVS_SHOWSELALWAYS);
// The usual spin: buddy is the control before it, it writes its position there without
// thousands separators. A spin whose dialog writes the buddy itself leaves out UDS_SETBUDDYINT.
inline constexpr DWORD kSpinStyle =
    UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
TbControlTemplate Spin(int aId, DWORD aStyle = kSpinStyle);
TbControlTemplate Slider(int aId, DWORD aStyle = TBS_HORZ | TBS_AUTOTICKS);
TbControlTemplate Progress(int aId);
TbControlTemplate IPAddress(int aId);
TbControlTemplate SizeGrip(int aId = IDC_STATIC);
TbControlTemplate Custom(int aId, const std::string& aClassName = {});
// The program's icon aIcon, at the size icons have.
TbControlTemplate Icon(int aIcon, int aId = IDC_STATIC);
// Adjusts a control: tbmfc::With(Edit(1000), WS_DISABLED), tbmfc::Without(Spin(1), UDS_SETBUDDYINT).
TbControlTemplate With(TbControlTemplate aControl, DWORD aStyle);
// The control takes the place of the one before it (the two are never shown together).
TbControlTemplate Stacked(TbControlTemplate aControl);
TbControlTemplate SameRow(TbControlTemplate aControl);
TbControlTemplate WithToolTip(TbControlTemplate aControl, const std::string& aText);
TbControlTemplate Fits(TbControlTemplate aControl, const std::string& aLongestText);
// A static text that wraps at aDialogUnits.
TbControlTemplate Wrapped(TbControlTemplate aControl, int aDialogUnits);
// A status bar along the dialog's lower edge (its text is the first pane's).
TbControlTemplate StatusBar(int aId);
TbControlTemplate Without(TbControlTemplate aControl, DWORD aStyle);

TbMenuItemTemplate MenuItem(const std::string& aText, UINT aId, UINT aFlags = 0);
TbMenuItemTemplate MenuSeparator();
TbMenuItemTemplate Popup(const std::string& aText, std::vector<TbMenuItemTemplate> aItems);

}  // namespace tbmfc
