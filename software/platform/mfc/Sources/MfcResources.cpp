/*
 * Keeps the dialogs, menus, accelerator tables and strings of each module, finds them by number,
 * and builds the template values that describe them. A module state is in a process-wide list for
 * as long as it exists, and the TbResourceRegistration constructors fill it through its Add
 * methods. The AfxFind functions ask the given module, or else the thread's current one, and then
 * the application's. AFX_MAINTAIN_STATE2 switches the current module for a scope. The functions in
 * tbmfc only return template values and touch none of this state.
 */
#include "MfcResources.h"

#include <algorithm>
#include <cstring>

namespace {

// Null stands for the application's module, so a thread that has set nothing needs no setup.
thread_local AFX_MODULE_STATE* tCurrentModule = nullptr;

// The caller must hold the mutex of the module that owns aMap. The returned pointer outlives that
// lock: the map holds each value through a unique_ptr, so later insertions don't move it. It ends
// when the same id is added again, which destroys the old value, or when the module goes.
template <typename Value>
const Value* FindIn(const std::map<UINT, std::unique_ptr<Value>>& aMap, UINT aId) {
  auto lAt = aMap.find(aId);
  return lAt == aMap.end() ? nullptr : lAt->second.get();
}

// A null aModule means the thread's current module. If a library and the application both have
// string 100, the library's is returned; if only the application has it, the second lookup finds
// it. The application is not asked twice when it was already the first module.
template <typename Value, typename Find>
const Value* FindWithFallback(AFX_MODULE_STATE* aModule, Find aFind) {
  AFX_MODULE_STATE* lModule = aModule != nullptr ? aModule : AfxGetModuleState();
  if (const Value* lFound = aFind(*lModule)) return lFound;
  AFX_MODULE_STATE* lApp = AfxGetAppModuleState();
  return lModule == lApp ? nullptr : aFind(*lApp);
}

}  // namespace

namespace {

// Every module state; never destroyed, since module states of libraries end at unload or exit.
struct ModuleList {
  std::mutex mLock;
  std::vector<AFX_MODULE_STATE*> mModules;
};
ModuleList& Modules() {
  static ModuleList* sModules = new ModuleList();
  return *sModules;
}

}  // namespace

AFX_MODULE_STATE::AFX_MODULE_STATE(std::string aName) : mName(std::move(aName)) {
  std::lock_guard<std::mutex> lHold(Modules().mLock);
  Modules().mModules.push_back(this);
}

AFX_MODULE_STATE::~AFX_MODULE_STATE() {
  std::lock_guard<std::mutex> lHold(Modules().mLock);
  auto& lModules = Modules().mModules;
  // The remaining modules keep the order in which they were constructed.
  lModules.erase(std::remove(lModules.begin(), lModules.end(), this), lModules.end());
}

std::vector<AFX_MODULE_STATE*> TbModuleStates() {
  // This has to come before the lock: the first call constructs the application's state, whose
  // constructor takes the same mutex, and a thread can't lock a std::mutex twice.
  AfxGetAppModuleState();  // the application's module is always there
  std::lock_guard<std::mutex> lHold(Modules().mLock);
  // The caller gets a copy of the list as it is now; holding it doesn't keep the modules alive.
  return Modules().mModules;
}

// The ids come in ascending order, since the map is sorted by them.
std::vector<UINT> AFX_MODULE_STATE::DialogIds() const {
  std::lock_guard<std::mutex> lHold(mLock);
  std::vector<UINT> lIds;
  for (const auto& [lId, lTemplate] : mDialogs) lIds.push_back(lId);
  return lIds;
}

void AFX_MODULE_STATE::AddDialog(TbDialogTemplate aTemplate) {
  std::lock_guard<std::mutex> lHold(mLock);
  // Copied first because the next statement moves the template away before it evaluates the map
  // key.
  UINT lId = aTemplate.mId;
  mDialogs[lId] = std::make_unique<TbDialogTemplate>(std::move(aTemplate));
}

void AFX_MODULE_STATE::AddMenu(UINT aId, TbMenuTemplate aMenu) {
  std::lock_guard<std::mutex> lHold(mLock);
  mMenus[aId] = std::make_unique<TbMenuTemplate>(std::move(aMenu));
}

void AFX_MODULE_STATE::AddAccelerators(UINT aId, TbAcceleratorTable aTable) {
  std::lock_guard<std::mutex> lHold(mLock);
  mAccelerators[aId] = std::make_unique<TbAcceleratorTable>(std::move(aTable));
}

void AFX_MODULE_STATE::AddString(UINT aId, std::string aText) {
  std::lock_guard<std::mutex> lHold(mLock);
  mStrings[aId] = std::make_unique<std::string>(std::move(aText));
}

const TbDialogTemplate* AFX_MODULE_STATE::FindDialog(UINT aId) const {
  std::lock_guard<std::mutex> lHold(mLock);
  return FindIn(mDialogs, aId);
}

const TbMenuTemplate* AFX_MODULE_STATE::FindMenu(UINT aId) const {
  std::lock_guard<std::mutex> lHold(mLock);
  return FindIn(mMenus, aId);
}

const TbAcceleratorTable* AFX_MODULE_STATE::FindAccelerators(UINT aId) const {
  std::lock_guard<std::mutex> lHold(mLock);
  return FindIn(mAccelerators, aId);
}

const std::string* AFX_MODULE_STATE::FindString(UINT aId) const {
  std::lock_guard<std::mutex> lHold(mLock);
  return FindIn(mStrings, aId);
}

// Constructed on the first call, so static initializers can register resources here in whatever
// order they run.
AFX_MODULE_STATE* AfxGetAppModuleState() {
  static AFX_MODULE_STATE sApp("application");
  return &sApp;
}

AFX_MODULE_STATE* AfxGetModuleState() {
  return tCurrentModule != nullptr ? tCurrentModule : AfxGetAppModuleState();
}

// A module handle is simply a pointer to the module state, which is why it can be passed on as
// aModule to the AfxFind functions.
HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState(); }

// Scopes may nest: each one remembers the module that was current before it and puts it back. They
// must therefore end in reverse order and on the thread that began them. A null aState selects the
// application's module.
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* aState) : mPrevious(tCurrentModule) {
  tCurrentModule = aState;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { tCurrentModule = mPrevious; }

const TbDialogTemplate* AfxFindDialog(UINT aId, AFX_MODULE_STATE* aModule) {
  return FindWithFallback<TbDialogTemplate>(aModule, [aId](AFX_MODULE_STATE& aState) { return aState.FindDialog(aId); });
}

const TbMenuTemplate* AfxFindMenu(UINT aId, AFX_MODULE_STATE* aModule) {
  return FindWithFallback<TbMenuTemplate>(aModule, [aId](AFX_MODULE_STATE& aState) { return aState.FindMenu(aId); });
}

const TbAcceleratorTable* AfxFindAccelerators(UINT aId, AFX_MODULE_STATE* aModule) {
  return FindWithFallback<TbAcceleratorTable>(
      aModule, [aId](AFX_MODULE_STATE& aState) { return aState.FindAccelerators(aId); });
}

const std::string* AfxFindString(UINT aId, AFX_MODULE_STATE* aModule) {
  return FindWithFallback<std::string>(aModule, [aId](AFX_MODULE_STATE& aState) { return aState.FindString(aId); });
}

// The handle is the pointer to the table itself, which the module goes on owning; null means that
// neither module has it.
HACCEL LoadAccelerators(HINSTANCE aModule, UINT aId) { return AfxFindAccelerators(aId, aModule); }

// Returns the number of characters copied, without the terminator. With a buffer of 5, "Settings"
// becomes "Sett" and the result is 4. When the string is unknown or there is no room at all, the
// result is 0 and the buffer is left untouched.
int LoadString(HINSTANCE aModule, UINT aId, char* aBuffer, int aBufferSize) {
  const std::string* lText = AfxFindString(aId, aModule);
  if (lText == nullptr || aBuffer == nullptr || aBufferSize <= 0) return 0;
  size_t lCount = std::min(lText->size(), static_cast<size_t>(aBufferSize - 1));
  std::memcpy(aBuffer, lText->data(), lCount);
  aBuffer[lCount] = '\0';
  return static_cast<int>(lCount);
}

// Registration happens entirely in the constructor, so defining a static object is enough to add a
// resource. aModule must not be null.
TbResourceRegistration::TbResourceRegistration(AFX_MODULE_STATE* aModule, TbDialogTemplate aTemplate) {
  aModule->AddDialog(std::move(aTemplate));
}

TbResourceRegistration::TbResourceRegistration(AFX_MODULE_STATE* aModule, UINT aId, TbMenuTemplate aMenu) {
  aModule->AddMenu(aId, std::move(aMenu));
}

TbResourceRegistration::TbResourceRegistration(AFX_MODULE_STATE* aModule, UINT aId, TbAcceleratorTable aTable) {
  aModule->AddAccelerators(aId, std::move(aTable));
}

TbResourceRegistration::TbResourceRegistration(AFX_MODULE_STATE* aModule,
                                               std::vector<std::pair<UINT, std::string>> aStrings) {
  // aStrings is this constructor's own copy, so its texts can be moved out. If an id occurs twice,
  // the later text wins.
  for (auto& [lId, lText] : aStrings) aModule->AddString(lId, std::move(lText));
}

namespace tbmfc {
namespace {

// Adds the child style to whatever the caller asks for, so the functions below pass only the
// styles particular to their control.
TbControlTemplate Make(TbControlKind aKind, int aId, std::string aText, DWORD aStyle) {
  TbControlTemplate lControl;
  lControl.mKind = aKind;
  lControl.mId = aId;
  lControl.mText = std::move(aText);
  lControl.mStyle = kChild | aStyle;
  return lControl;
}

}  // namespace

TbControlTemplate Label(const std::string& aText, int aId, DWORD aStyle) {
  return Make(TbControlKind::Static, aId, aText, aStyle);
}
TbControlTemplate GroupBox(const std::string& aText, int aId) {
  return Make(TbControlKind::GroupBox, aId, aText, BS_GROUPBOX | WS_GROUP);
}
// Only marks where the group ends. It bypasses Make and so gets neither an id nor the child style.
TbControlTemplate EndGroupBox() {
  TbControlTemplate lMarker;
  lMarker.mKind = TbControlKind::GroupBoxEnd;
  return lMarker;
}
TbControlTemplate Edit(int aId, DWORD aStyle) {
  return Make(TbControlKind::Edit, aId, {}, WS_TABSTOP | WS_BORDER | aStyle);
}
TbControlTemplate PushButton(int aId, const std::string& aText, DWORD aStyle) {
  return Make(TbControlKind::PushButton, aId, aText, WS_TABSTOP | aStyle);
}
TbControlTemplate DefPushButton(int aId, const std::string& aText) {
  return PushButton(aId, aText, BS_DEFPUSHBUTTON);
}
TbControlTemplate CheckBox(int aId, const std::string& aText, DWORD aStyle) {
  return Make(TbControlKind::CheckBox, aId, aText, WS_TABSTOP | aStyle);
}
// The first button of a group carries WS_GROUP and the tab stop; those after it carry neither, and
// so belong to the group begun by the last button with aFirst set.
TbControlTemplate RadioButton(int aId, const std::string& aText, bool aFirst) {
  return Make(TbControlKind::RadioButton, aId, aText,
              BS_AUTORADIOBUTTON | (aFirst ? WS_GROUP | WS_TABSTOP : 0));
}
TbControlTemplate ComboBox(int aId, std::vector<std::string> aItems, DWORD aStyle) {
  TbControlTemplate lControl = Make(TbControlKind::ComboBox, aId, {}, WS_TABSTOP | WS_VSCROLL | aStyle);
  lControl.mItems = std::move(aItems);
  return lControl;
}
TbControlTemplate ListBox(int aId, std::vector<std::string> aItems, DWORD aStyle) {
  TbControlTemplate lControl = Make(TbControlKind::ListBox, aId, {}, WS_TABSTOP | WS_BORDER | aStyle);
  lControl.mItems = std::move(aItems);
  return lControl;
}
TbControlTemplate ListView(int aId, DWORD aStyle) {
  return Make(TbControlKind::ListView, aId, {}, WS_TABSTOP | WS_BORDER | aStyle);
}
TbControlTemplate TreeView(int aId, DWORD aStyle) {
  return Make(TbControlKind::TreeView, aId, {}, WS_TABSTOP | WS_BORDER | aStyle);
}
TbControlTemplate Spin(int aId, DWORD aStyle) { return Make(TbControlKind::Spin, aId, {}, aStyle); }
TbControlTemplate Slider(int aId, DWORD aStyle) {
  return Make(TbControlKind::Slider, aId, {}, WS_TABSTOP | aStyle);
}
TbControlTemplate Progress(int aId) { return Make(TbControlKind::Progress, aId, {}, WS_BORDER); }
TbControlTemplate IPAddress(int aId) { return Make(TbControlKind::IPAddress, aId, {}, WS_TABSTOP); }
TbControlTemplate SizeGrip(int aId) { return Make(TbControlKind::SizeGrip, aId, {}, 0); }
// The window class name travels in the text field.
TbControlTemplate Custom(int aId, const std::string& aClassName) {
  return Make(TbControlKind::Custom, aId, aClassName, 0);
}
// This function and the modifiers below take the control by value and return the changed copy, so
// calls can be nested, as in Stacked(Fits(...)).
TbControlTemplate Fits(TbControlTemplate aControl, const std::string& aLongestText) {
  aControl.mFits = aLongestText;
  return aControl;
}
// The icon's number travels as decimal text, so icon 128 gives "128", and SS_ICON tells it from a
// label.
TbControlTemplate Icon(int aIcon, int aId) { return Make(TbControlKind::Static, aId, std::to_string(aIcon), SS_ICON); }
TbControlTemplate With(TbControlTemplate aControl, DWORD aStyle) {
  aControl.mStyle |= aStyle;
  return aControl;
}
// Removes styles that a builder adds by itself, for example WS_BORDER from an Edit.
TbControlTemplate Without(TbControlTemplate aControl, DWORD aStyle) {
  aControl.mStyle &= ~aStyle;
  return aControl;
}
TbControlTemplate Stacked(TbControlTemplate aControl) {
  aControl.mStacked = true;
  return aControl;
}
TbControlTemplate SameRow(TbControlTemplate aControl) {
  aControl.mSameRow = true;
  return aControl;
}
TbControlTemplate Wrapped(TbControlTemplate aControl, int aDialogUnits) {
  aControl.mWrapWidth = aDialogUnits;
  return aControl;
}
TbControlTemplate WithToolTip(TbControlTemplate aControl, const std::string& aText) {
  aControl.mToolTip = aText;
  return aControl;
}
TbControlTemplate StatusBar(int aId) { return Make(TbControlKind::StatusBar, aId, {}, 0); }

TbMenuItemTemplate MenuItem(const std::string& aText, UINT aId, UINT aFlags) {
  return TbMenuItemTemplate{aText, aId, aFlags, {}};
}
TbMenuItemTemplate MenuSeparator() { return TbMenuItemTemplate{{}, 0, MF_SEPARATOR, {}}; }
// A popup has id 0, as it opens its items rather than sending a command; the items may be popups
// themselves.
TbMenuItemTemplate Popup(const std::string& aText, std::vector<TbMenuItemTemplate> aItems) {
  return TbMenuItemTemplate{aText, 0, MF_POPUP, std::move(aItems)};
}

}  // namespace tbmfc
