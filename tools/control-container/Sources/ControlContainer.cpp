/*
 * Hosts the display control over COM in a frame window and feeds it a test pattern. Start must
 * come first: it registers the server, creates the object, and keeps two interfaces to it,
 * mControl for entries called by name and mOle for window, state and mode. Menu commands and
 * script lines end in the same methods of TbControlContainer. While a pattern runs, the frame's
 * timer has PatternSource write images into a buffer that the control knows by its token, so the
 * buffer may be replaced just while the display is stopped.
 */
#include "TbControlContainer.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ComBstr.h"
#include "ComDispatch.h"
#include "ComRuntime.h"
#include "ComVariant.h"
#include "Mfc.h"
#include "PatternSource.h"
#include "TbPixelTypeID.h"
#include "TbRegisterServer.h"
#include "TbString.h"

namespace tbtools {

namespace {

constexpr UINT_PTR kPatternTimer = 1;
constexpr ULONG kPatternWidth = 640;
constexpr ULONG kPatternHeight = 480;
constexpr const OLECHAR* kProgId = u"TBDISPCOMP.TbDisplay.1";

TbMenuItemTemplate Item(const char* aText, UINT aId, UINT aFlags = 0) { return {aText, aId, aFlags, {}}; }

// The popups carry id 0, and their entries take ids from the container's enum, by which
// ContainerFrame recognises them. The caller owns the returned menu.
HMENU FrameMenu() {
  using C = TbControlContainer;
  return TbCreateMenu({{"&Control",
                        0,
                        MF_POPUP,
                        {Item("&Design mode", C::ID_DESIGN_MODE), Item("Dialog &based", C::ID_DIALOG_BASED),
                         Item("&Save state", C::ID_SAVE_STATE), Item("&Load state", C::ID_LOAD_STATE),
                         Item("&Properties...", C::ID_PROPERTIES), Item("E&xit", C::ID_EXIT)}},
                       {"&Pattern",
                        0,
                        MF_POPUP,
                        {Item("&Start", C::ID_START_PATTERN), Item("S&top", C::ID_STOP_PATTERN)}}});
}

// An argument as the control's entries take it.
VARIANT Argument(const std::string& aText, LONG aBufferToken) {
  // The order of the tests decides the type: fixed words first, then whole numbers, then reals,
  // then text. "4" is read to its end by strtol and becomes VT_I4; "1000.5" stops strtol at the
  // point, so strtod makes it VT_R8. An empty string fails both number tests and becomes an empty
  // BSTR.
  VARIANT lValue;
  VariantInit(&lValue);
  char* lEnd = nullptr;
  if (aText == "null") {
    lValue.vt = VT_UNKNOWN;
    lValue.punkVal = nullptr;
  } else if (aText == "$buffer") {
    lValue.vt = VT_I4;
    lValue.lVal = aBufferToken;
  } else if (aText == "true" || aText == "false") {
    lValue.vt = VT_BOOL;
    lValue.boolVal = aText == "true" ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (long lWhole = std::strtol(aText.c_str(), &lEnd, 0); !aText.empty() && *lEnd == '\0') {
    lValue.vt = VT_I4;
    lValue.lVal = static_cast<LONG>(lWhole);
  } else if (double lReal = std::strtod(aText.c_str(), &lEnd); !aText.empty() && *lEnd == '\0') {
    lValue.vt = VT_R8;
    lValue.dblVal = lReal;
  } else {
    lValue.vt = VT_BSTR;
    // This string is owned by the returned VARIANT; Call frees it with VariantClear after Invoke.
    lValue.bstrVal = tbcom::BstrFromUtf8(aText.c_str());
  }
  return lValue;
}

// Leaves aValue to its owner and clears just its own converted copy. Nothing returned gives an
// empty text, and a value that has no text form gives "?".
std::string Text(const VARIANT& aValue) {
  VARIANT lText;
  VariantInit(&lText);
  if (aValue.vt == VT_EMPTY) return "";
  if (aValue.vt == VT_UNKNOWN || aValue.vt == VT_DISPATCH) return "(object)";
  if (FAILED(VariantChangeType(&lText, &aValue, 0, VT_BSTR))) return "?";
  std::string lResult = tbcom::StringFromBstr(lText.bstrVal).c_str_ascii();
  VariantClear(&lText);
  return lResult;
}

}  // namespace

// The container's window: the control fills its client area.
class ContainerFrame : public CWnd {
 public:
  explicit ContainerFrame(TbControlContainer& aContainer) : mContainer(aContainer) {}

 protected:
  BOOL OnCommand(WPARAM aWParam, LPARAM aLParam) override {
    const UINT lId = LOWORD(aWParam);
    // A range test, so a new command has to stand between the first and the last id of the enum to
    // reach the container.
    if (lId >= TbControlContainer::ID_DESIGN_MODE && lId <= TbControlContainer::ID_EXIT) {
      mContainer.OnCommand(lId);
      return TRUE;
    }
    return CWnd::OnCommand(aWParam, aLParam);
  }
  void OnSize(UINT aType, int aWidth, int aHeight) {
    CWnd::OnSize(aType, aWidth, aHeight);
    mContainer.OnFrameSize(aWidth, aHeight);
  }
  void OnTimer(UINT_PTR aId) {
    if (aId == kPatternTimer) {
      mContainer.WritePatternImage();
      return;
    }
    CWnd::OnTimer(aId);
  }
  void OnClose() { DestroyWindow(); }
  // The menu goes with the window.
  void OnDestroy() {
    HMENU lMenu = m_hWnd->mMenu;
    // Taken off the window before it is destroyed, so that code testing mMenu, such as
    // SetDesignMode, does not find a dead handle.
    m_hWnd->mMenu = nullptr;
    if (lMenu != nullptr) ::DestroyMenu(lMenu);
    CWnd::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()

 private:
  TbControlContainer& mContainer;
};

// OnSize, OnTimer, OnClose and OnDestroy are not virtual here; they are reached through this map,
// so a new handler needs its entry too.
BEGIN_MESSAGE_MAP(ContainerFrame, CWnd)
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

TbControlContainer::TbControlContainer() { SetPattern("mono8"); }

// The order matters: StopPattern still calls the control and kills a timer of the frame, so both
// must exist. The control's window goes before the frame that is its parent. The null tests cover
// a Start that failed halfway, as it leaves what it had made in the members.
TbControlContainer::~TbControlContainer() {
  StopPattern();
  if (mOle != nullptr) {
    mOle->DestroyControlWindow();
    mOle->Release();
  }
  if (mControl != nullptr) mControl->Release();
  if (mFrame != nullptr && mFrame->m_hWnd != nullptr) mFrame->DestroyWindow();
}

HWND TbControlContainer::Frame() const { return mFrame != nullptr ? mFrame->m_hWnd : nullptr; }

bool TbControlContainer::Start(const std::string& aServerPath, std::string& aMessage) {
  // Registration comes first because the ProgID lookup below reads what it writes.
  if (RegisterServer(aServerPath, false, aMessage) != 0) return false;
  CLSID lClsid{};
  if (FAILED(CLSIDFromProgID(kProgId, &lClsid))) {
    aMessage = "TBDISPCOMP.TbDisplay.1 is not registered";
    return false;
  }
  void* lObject = nullptr;
  if (FAILED(CoCreateInstance(lClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &lObject))) {
    aMessage = "The display control cannot be created";
    return false;
  }
  mControl = static_cast<IDispatch*>(lObject);
  // The query adds a second reference to the same object, which is why the destructor releases
  // mOle and mControl separately.
  if (FAILED(mControl->QueryInterface(ITbOleControl::Iid(), &lObject))) {
    aMessage = "The display control is no control";
    return false;
  }
  mOle = static_cast<ITbOleControl*>(lObject);
  mFrame = std::make_unique<ContainerFrame>(*this);
  if (!mFrame->CreateEx(0, "TbControlContainer", "Control Container", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                        CRect(40, 40, 40 + 660, 40 + 520), nullptr, 0)) {
    aMessage = "The container's window cannot be made";
    return false;
  }
  // CMenu destroys a menu still attached when it goes out of scope. Detaching leaves the handle
  // with the frame, whose OnDestroy frees it.
  CMenu lMenu;
  lMenu.Attach(FrameMenu());
  mFrame->SetMenu(&lMenu);
  lMenu.Detach();  // destroyed after the window
  CRect lClient;
  mFrame->GetClientRect(&lClient);
  if (FAILED(mOle->CreateControlWindow(mFrame->m_hWnd, lClient, &mControlWindow))) {
    aMessage = "The control's window cannot be made";
    return false;
  }
  // Needs the control and the menu in place, since it sets both the ambient mode and the check
  // mark.
  SetDesignMode(false);
  mFrame->ShowWindow(SW_SHOW);
  aMessage = "TBDISPCOMP.TbDisplay.1 created";
  return true;
}

// Looks the name up as a DISPID, converts the arguments, invokes, and turns the outcome into text.
// An exception from the control gives its code and description; other Invoke failures leave
// aResult empty, so callers must look at the HRESULT.
HRESULT TbControlContainer::Call(const std::string& aKind, const std::string& aName,
                                 const std::vector<std::string>& aArguments, std::string& aResult) {
  aResult.clear();
  if (mControl == nullptr) return E_UNEXPECTED;
  // Widens byte by byte, which suits names in plain ASCII.
  std::u16string lName(aName.begin(), aName.end());
  OLECHAR* lNames[] = {lName.data()};
  DISPID lId = DISPID_UNKNOWN;
  HRESULT lResult = mControl->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId);
  if (FAILED(lResult)) {
    aResult = "no entry " + aName;
    return lResult;
  }
  std::vector<VARIANT> lArguments;
  // DISPPARAMS takes arguments last to first: {"$buffer", "0"} is stored as the flags, then the
  // token.
  for (auto lAt = aArguments.rbegin(); lAt != aArguments.rend(); ++lAt) lArguments.push_back(Argument(*lAt, BufferToken()));
  const WORD lKind = aKind == "get" ? DISPATCH_PROPERTYGET : aKind == "put" ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD;
  // A property write must name its new value with DISPID_PROPERTYPUT. Named arguments lead the
  // array, and the reversal above has put the value, given last, exactly there.
  DISPID lPut = DISPID_PROPERTYPUT;
  DISPPARAMS lParams{lArguments.data(), lKind == DISPATCH_PROPERTYPUT ? &lPut : nullptr,
                     static_cast<UINT>(lArguments.size()), lKind == DISPATCH_PROPERTYPUT ? 1u : 0u};
  VARIANT lValue;
  VariantInit(&lValue);
  EXCEPINFO lException{};
  UINT lArgError = 0;
  lResult = mControl->Invoke(lId, IID_NULL, 0, lKind, &lParams, &lValue, &lException, &lArgError);
  // Frees the strings made by Argument, whether or not the call succeeded.
  for (VARIANT& lArgument : lArguments) VariantClear(&lArgument);
  if (lResult == DISP_E_EXCEPTION) {
    std::ostringstream lText;
    lText << "error 0x" << std::hex << static_cast<ULONG>(lException.scode) << ": "
          << tbcom::StringFromBstr(lException.bstrDescription).c_str_ascii();
    aResult = lText.str();
    // The strings of an EXCEPINFO belong to the caller; SysFreeString accepts null for those left
    // unset.
    SysFreeString(lException.bstrDescription);
    SysFreeString(lException.bstrSource);
    SysFreeString(lException.bstrHelpFile);
  } else if (SUCCEEDED(lResult)) {
    aResult = Text(lValue);
  }
  VariantClear(&lValue);
  return lResult;
}

void TbControlContainer::SetDesignMode(bool aDesign) {
  mDesign = aDesign;
  // The ambient property is user mode, the opposite of design mode.
  if (mOle != nullptr) mOle->SetAmbientUserMode(aDesign ? FALSE : TRUE);
  if (HWND lFrame = Frame(); lFrame != nullptr && lFrame->mMenu != nullptr) {
    CMenu::FromHandle(lFrame->mMenu)->CheckMenuItem(ID_DESIGN_MODE, MF_BYCOMMAND | (aDesign ? MF_CHECKED : MF_UNCHECKED));
  }
}

bool TbControlContainer::SaveState(const std::string& aPath) {
  if (mOle == nullptr) return false;
  TbOleState lState;
  if (FAILED(mOle->SaveState(&lState))) return false;
  // Writes one name=value pair a line, the form LoadState reads. A file that cannot be opened
  // leaves the stream failed, which the return value reports.
  std::ofstream lFile(aPath);
  for (const auto& [lName, lValue] : lState) lFile << lName << '=' << lValue << '\n';
  return static_cast<bool>(lFile);
}

bool TbControlContainer::LoadState(const std::string& aPath) {
  std::ifstream lFile(aPath);
  if (mOle == nullptr || !lFile) return false;
  TbOleState lState;
  std::string lLine;
  while (std::getline(lFile, lLine)) {
    // "DialogBased=1" has its sign at index 11: the first 11 characters are the name, the rest is
    // the number. Lines without a sign are skipped, and a repeated name keeps its last value.
    const auto lEqual = lLine.find('=');
    if (lEqual == std::string::npos) continue;
    lState[lLine.substr(0, lEqual)] = static_cast<LONG>(std::strtol(lLine.c_str() + lEqual + 1, nullptr, 0));
  }
  return SUCCEEDED(mOle->LoadState(&lState));
}

void TbControlContainer::ShowProperties() {
  if (mOle != nullptr) mOle->DoVerb(OLEIVERB_PROPERTIES, Frame());
}

bool TbControlContainer::SetPattern(const std::string& aName) {
  LONGLONG lType = 0;
  if (aName == "mono8") {
    lType = TbPixelTypeID::GRAYSCALE_8;
  } else if (aName == "rgb24") {
    lType = TbPixelTypeID::RGB_24;
  } else if (aName == "bayer") {
    lType = TbPixelTypeID::BAYER_GRBG_8;
  } else {
    // An unknown name is refused before anything changes, so the present pattern goes on.
    return false;
  }
  const bool lWasRunning = mRunning;
  // Replacing mPattern frees the old buffer and withdraws its token, so the control must have
  // stopped using it. The restart hands over the new token. Images are counted from 0 again in the
  // new source.
  StopPattern();
  mPattern = std::make_unique<PatternSource>(kPatternWidth, kPatternHeight, lType);
  if (lWasRunning) {
    std::string lMessage;
    StartPattern(lMessage);
  }
  return true;
}

bool TbControlContainer::StartPattern(std::string& aMessage) {
  // Makes a restart start from a stopped display; without a running pattern it does nothing.
  StopPattern();
  // A mosaic needs its order named; the control gives the flag's value.
  std::string lFlags = "0";
  if (mPattern->PixelType() == TbPixelTypeID::BAYER_GRBG_8 && FAILED(Call("get", "FlagBayerGRBG", {}, lFlags))) {
    aMessage = lFlags;
    return false;
  }
  // The chain ends at the first failing call, whose error is then in aMessage. Before Start has
  // made the control Call fails as well, so mFrame is not used while it is null.
  if (FAILED(Call("method", "Initialize", {"null"}, aMessage)) ||
      FAILED(Call("method", "OpenEx2", {"1", "1", "false"}, aMessage)) ||
      FAILED(Call("method", "StartDisplaying2", {"$buffer", lFlags}, aMessage))) {
    return false;
  }
  // Set after the three calls succeeded, so StopPattern sends StopDisplaying just for a display
  // that was started.
  mRunning = true;
  mFrame->SetTimer(kPatternTimer, PATTERN_PERIOD);
  return true;
}

void TbControlContainer::StopPattern() {
  if (!mRunning) return;
  // Cleared before the calls below, so a nested or repeated stop returns at once. The result of
  // StopDisplaying is ignored.
  mRunning = false;
  if (mFrame != nullptr && mFrame->m_hWnd != nullptr) mFrame->KillTimer(kPatternTimer);
  std::string lResult;
  Call("method", "StopDisplaying", {}, lResult);
}

void TbControlContainer::WritePatternImage() {
  if (mPattern != nullptr) mPattern->WriteImage();
}

ULONG TbControlContainer::PatternImages() const { return mPattern != nullptr ? mPattern->Images() : 0; }
LONG TbControlContainer::BufferToken() const { return mPattern != nullptr ? mPattern->Token() : 0; }

void TbControlContainer::OnCommand(UINT aId) {
  std::string lResult;
  switch (aId) {
    case ID_DESIGN_MODE:
      SetDesignMode(!mDesign);
      break;
    case ID_DIALOG_BASED: {
      Call("get", "DialogBased", {}, lResult);
      // Holds the new value, not the one read: a false reading, in whichever of these spellings,
      // turns the state on.
      const bool lDialogBased = lResult == "0" || lResult == "False" || lResult == "false";
      Call("put", "DialogBased", {lDialogBased ? "true" : "false"}, lResult);
      CMenu::FromHandle(Frame()->mMenu)
          ->CheckMenuItem(ID_DIALOG_BASED, MF_BYCOMMAND | (lDialogBased ? MF_CHECKED : MF_UNCHECKED));
      break;
    }
    case ID_SAVE_STATE:
      SaveState(mStatePath);
      break;
    case ID_LOAD_STATE:
      LoadState(mStatePath);
      break;
    case ID_PROPERTIES:
      ShowProperties();
      break;
    case ID_START_PATTERN:
      StartPattern(lResult);
      break;
    case ID_STOP_PATTERN:
      StopPattern();
      break;
    case ID_EXIT:
      // Posted, not sent, so this command handler returns before the window is destroyed.
      if (mFrame != nullptr) mFrame->PostMessage(WM_CLOSE);
      break;
    default:
      break;
  }
}

void TbControlContainer::OnFrameSize(int aWidth, int aHeight) {
  // In design mode the control keeps its own extent. The null tests also cover size messages that
  // come before Start has made the control's window.
  if (mOle != nullptr && mControlWindow != nullptr && !mDesign) mOle->SetExtent(aWidth, aHeight);
}

}  // namespace tbtools
