#include "Display.h"

#include <cassert>
#include <string>
#include <thread>

#include "ComBstr.h"
#include "ComRuntime.h"
#include "TbErrorInfo.h"
#include "TbImageBuffer.h"
#include "TbPerfMonitor.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"
#include "TbRGBFilter.h"
#include "TbResultCodes.h"
#include "Win32Trace.h"

namespace {

constexpr const char* kProgId = "TBDISPCOMP.TbDisplay.1";
constexpr ULONG kTitleSize = 4096;
constexpr VARTYPE kSafeArrayType = 27;

// The partners' dual interfaces: the image buffer and RGB filter components hand over their
// objects, the performance monitor component takes the statistics.
const IID IID_ITbImageBuffer = {0xF3A33F5F, 0xD421, 0x4D7F, {0x82, 0x0C, 0x8A, 0xB4, 0x34, 0x73, 0xA9, 0xAC}};
const IID IID_ITbRGBFilter = {0x83E9BB82, 0x9B32, 0x419B, {0x95, 0x2E, 0x23, 0x2E, 0xF9, 0x40, 0x99, 0xDA}};
const CLSID CLSID_TbPerfMonitor = {0x03295450, 0x7AC8, 0x4CF5, {0x91, 0x81, 0xB1, 0xE8, 0xC6, 0xB8, 0x0F, 0x43}};
const IID IID_ITbPerfMonitor = {0x1033127E, 0x968A, 0x412F, {0x81, 0x2B, 0x8D, 0x1F, 0x32, 0xF4, 0xA4, 0x97}};

// A member of a partner's dual interface called by name, so the control needs none of the
// partners' headers. aArgs: the last argument first.
HRESULT CallByName(IUnknown* aPartner, const char* aName, VARIANT* aArgs, UINT aCount) {
  auto* lDispatch = static_cast<IDispatch*>(aPartner);
  std::u16string lName(aName, aName + std::char_traits<char>::length(aName));
  OLECHAR* lNames[] = {lName.data()};
  DISPID lId = DISPID_UNKNOWN;
  HRESULT lResult = lDispatch->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId);
  if (FAILED(lResult)) return lResult;
  DISPPARAMS lParams{aArgs, nullptr, aCount, 0};
  return lDispatch->Invoke(lId, IID_NULL, 0, DISPATCH_METHOD, &lParams, nullptr, nullptr, nullptr);
}

USHORT Cut(LONG aValue) { return static_cast<USHORT>(aValue); }
SHORT CutSigned(LONG aValue) { return static_cast<SHORT>(aValue); }
VARIANT_BOOL Bool(bool aValue) { return aValue ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

Display::DisplayMaker& Display::Maker() {
  static DisplayMaker sMaker = []() -> TbDisplayEx* { return new TbDisplayEx(); };
  return sMaker;
}

// The test seam: the display objects Initialize makes from now on (NULL: the library's own).
TB_COM_EXPORT void Display_SetMaker(TbDisplayEx* (*aMaker)()) {
  Display::Maker() = aMaker != nullptr ? aMaker : []() -> TbDisplayEx* { return new TbDisplayEx(); };
}

Display::Display() {
  InitializeIIDs(&DTbDisplay::Iid(), &DIID_DTbDisplayEvents, kProgId);
  OutputDebugString("Display::Display()\n");
}

Display::~Display() { OutputDebugString("Display::~Display()\n"); }

HRESULT Display::FinalConstruct() {
  BindKeeper(Self());
  return ObjectRoot::FinalConstruct();
}

void Display::FinalRelease() {
  CloseProperties();
  DestroyControlWindow();
  DropDisplay();
  ObjectRoot::FinalRelease();
}

void Display::WithdrawMonitors() {
  for (LONG lToken : mMonitorTokens) tbcom::HandleTable::Instance().Withdraw(lToken);
  mMonitorTokens.clear();
}

void Display::DropDisplay() {
  WithdrawMonitors();
  // The display stops every sub-display as it goes: only then may the buffers and filters go.
  ReleaseObject();
  mPending.Drop();
  mKeptBuffers.clear();
  mKeptFilters.clear();
}

HRESULT Display::SetError(ULONG aCode, const char* aText) {
  return ThrowError(static_cast<SCODE>(aCode & 0xFFFFu), aText);
}

HRESULT Display::SetError(ULONG aCode) {
  if (aCode == 0) return S_OK;
  TbErrorInfo lInfo;
  if (mObj != nullptr) mObj->GetErrorInfo(&lInfo);
  return SetError(aCode, lInfo.mMessage);
}

HRESULT Display::Refuse(HRESULT aResult, const char* aText) { return ThrowError(aResult, aText); }

TbDisplayEx* Display::Need() {
  if (mObj == nullptr) SetError(28, "Object is not initialized");
  return mObj;
}

HRESULT Display::Constant(ULONG aValue, LONG* aOut) {
  if (aOut == nullptr) return E_POINTER;
  *aOut = static_cast<LONG>(aValue);
  return S_OK;
}

#define TB_DISPLAY_OR_FAIL(aName)             \
  TbDisplayEx* aName = Need();                \
  if (aName == nullptr) return TbHResultOfCode(28)

// ---- state and properties ------------------------------------------------------------------

HRESULT Display::get_DialogBased(VARIANT_BOOL* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = Bool(mDialogBased != FALSE);
  return S_OK;
}

HRESULT Display::put_DialogBased(VARIANT_BOOL aValue) {
  mDialogBased = aValue != VARIANT_FALSE ? TRUE : FALSE;
  InvalidateControl();
  SetModifiedFlag();
  return S_OK;
}

HRESULT Display::get_IsClosed(VARIANT_BOOL* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  if (!mDialogBased) return Refuse(CTL_E_GETNOTSUPPORTED, "Get not supported");
  *aValue = Bool(!lDisplay->IsOpened());
  return S_OK;
}

HRESULT Display::put_IsClosed(VARIANT_BOOL aValue) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  if (!mDialogBased || aValue == VARIANT_FALSE) return Refuse(CTL_E_SETNOTSUPPORTED, "Set not supported");
  return SetError(lDisplay->Close());
}

HRESULT Display::get_IsOpened(VARIANT_BOOL* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  if (!mDialogBased) return Refuse(CTL_E_GETNOTSUPPORTED, "Get not supported");
  *aValue = Bool(lDisplay->IsOpened());
  return S_OK;
}

HRESULT Display::put_IsOpened(VARIANT_BOOL aValue) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  if (!mDialogBased || aValue != VARIANT_FALSE) return Refuse(CTL_E_SETNOTSUPPORTED, "Set not supported");
  return SetError(lDisplay->Close());
}

HRESULT Display::get_IsStarted(VARIANT_BOOL* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = Bool(lDisplay->IsDisplaying(0));
  return S_OK;
}

HRESULT Display::put_IsStarted(VARIANT_BOOL aValue) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  if (aValue != VARIANT_FALSE) return SetError(26, "Read only properties");
  ULONG lResult = lDisplay->StopDisplaying();
  if (lResult == 0) mKeptBuffers.clear();
  return SetError(lResult);
}

HRESULT Display::get_IsStopped(VARIANT_BOOL* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = Bool(!lDisplay->IsDisplaying(0));
  return S_OK;
}

HRESULT Display::put_IsStopped(VARIANT_BOOL aValue) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  if (aValue == VARIANT_FALSE) return SetError(26, "Read only properties");
  ULONG lResult = lDisplay->StopDisplaying();
  if (lResult == 0) mKeptBuffers.clear();
  return SetError(lResult);
}

HRESULT Display::get_SubDisplayCount(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = static_cast<LONG>(lDisplay->GetSubDisplayCount());
  return S_OK;
}

HRESULT Display::get_BackgroundColor(OLE_COLOR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = 0;
  if (mObj == nullptr) return S_OK;
  BYTE lRed = 0, lGreen = 0, lBlue = 0;
  mObj->GetBackgroundColor(lRed, lGreen, lBlue);
  *aValue = static_cast<OLE_COLOR>(lRed) | (static_cast<OLE_COLOR>(lGreen) << 8) | (static_cast<OLE_COLOR>(lBlue) << 16);
  return S_OK;
}

HRESULT Display::put_BackgroundColor(OLE_COLOR aValue) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  lDisplay->SetBackgroundColor(static_cast<BYTE>(aValue & 0xFF), static_cast<BYTE>((aValue >> 8) & 0xFF),
                               static_cast<BYTE>((aValue >> 16) & 0xFF));
  SetModifiedFlag();
  return S_OK;
}

HRESULT Display::get_BGRMode(VARIANT_BOOL* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = Bool(lDisplay->GetRGBMode() == 0);
  return S_OK;
}

HRESULT Display::put_BGRMode(VARIANT_BOOL aValue) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  lDisplay->SetRGBMode(aValue != VARIANT_FALSE ? 0 : 1);
  SetModifiedFlag();
  return S_OK;
}

HRESULT Display::get_SystemDisplayCount(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = static_cast<LONG>(lDisplay->GetSystemDisplayCount());
  return S_OK;
}

HRESULT Display::get_CurrentSystemDisplay(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = static_cast<LONG>(lDisplay->GetCurrentSystemDisplay());
  return S_OK;
}

HRESULT Display::put_CurrentSystemDisplay(LONG aValue) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  HRESULT lResult = SetError(lDisplay->SetCurrentSystemDisplay(static_cast<ULONG>(aValue)));
  if (SUCCEEDED(lResult)) SetModifiedFlag();
  return lResult;
}

HRESULT Display::get_IsFocusedOnSubDisplay(VARIANT_BOOL* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = Bool(lDisplay->IsFocusedOnSubDisplay());
  return S_OK;
}

HRESULT Display::get_FocusedSubDisplay(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = static_cast<LONG>(lDisplay->GetFocusedSubDisplay());
  return S_OK;
}

HRESULT Display::get_WindowTitle(BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  std::string lTitle;
  if (mObj != nullptr) {
    std::string lBuffer(kTitleSize, '\0');
    if (mObj->GetWindowTitle(lBuffer.data(), kTitleSize) == 0) lTitle = lBuffer.c_str();
  }
  *aValue = tbcom::BstrFromAnsi(lTitle.c_str());
  return S_OK;
}

HRESULT Display::put_WindowTitle(BSTR aValue) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  HRESULT lResult = SetError(lDisplay->SetWindowTitle(tbcom::StringFromBstr(aValue)));
  if (SUCCEEDED(lResult)) SetModifiedFlag();
  return lResult;
}

HRESULT Display::get_Maximized(VARIANT_BOOL* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = Bool(lDisplay->IsMaximized());
  return S_OK;
}

HRESULT Display::get_Minimized(VARIANT_BOOL* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = Bool(lDisplay->IsMinimized());
  return S_OK;
}

HRESULT Display::get_DEFAULT_POSITION(LONG* aValue) {
  return Constant(Cut(TbDisplayEx::DEFAULT_POSITION), aValue);
}

HRESULT Display::get_DEFAULT_SIZE(LONG* aValue) { return Constant(Cut(TbDisplayEx::DEFAULT_SIZE), aValue); }

HRESULT Display::get_ColumnCount(LONG aSubDisplayCount, LONG* aValue) {
  return Constant(TbDisplayEx::GetColumnCount(static_cast<ULONG>(aSubDisplayCount)), aValue);
}

HRESULT Display::get_RowCount(LONG aSubDisplayCount, LONG* aValue) {
  return Constant(TbDisplayEx::GetRowCount(static_cast<ULONG>(aSubDisplayCount)), aValue);
}

HRESULT Display::PutReadOnly(VARIANT) { return Refuse(CTL_E_SETNOTSUPPORTED, "Set not supported"); }

HRESULT Display::PutReadOnlyAt(LONG, VARIANT) { return Refuse(CTL_E_SETNOTSUPPORTED, "Set not supported"); }

// ---- the display object ----------------------------------------------------------------------

HRESULT Display::Initialize(IUnknown*) {
  TbDisplayEx* lDisplay = Maker()();
  if (lDisplay == nullptr) return SetError(24, "Not enough memory");
  CloseProperties();
  WithdrawMonitors();
  HRESULT lResult = Wrapper<TbDisplayEx>::Attach(lDisplay);
  // The previous display, now gone, no longer uses what was kept for it.
  mKeptBuffers.clear();
  mKeptFilters.clear();
  return lResult;
}

HRESULT Display::Open(IUnknown* aBuf) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  LONG lWidth = TbDisplayEx::DEFAULT_SIZE;
  LONG lHeight = TbDisplayEx::DEFAULT_SIZE;
  if (aBuf != nullptr) {
    TbImageBuffer* lBuffer = nullptr;
    LONG lToken = 0;
    HRESULT lTaken = TakeHandle(aBuf, IID_ITbImageBuffer, false, lToken);
    if (FAILED(lTaken)) return lTaken;
    lBuffer = ResolveBuffer(lToken);
    mPending.Drop();
    if (lBuffer == nullptr) return TbHResultOfCode(18);
    (void)lTaken;
    lWidth = Cut(static_cast<LONG>(lBuffer->GetSizeX()));
    lHeight = Cut(static_cast<LONG>(lBuffer->GetSizeY()));
  }
  if (!lDisplay->IsOpened()) WithdrawMonitors();
  if (mDialogBased) {
    return SetError(lDisplay->Open(nullptr, TbDisplayEx::DEFAULT_POSITION, TbDisplayEx::DEFAULT_POSITION, lWidth,
                                   lHeight, 1, 1, false));
  }
  return SetError(lDisplay->Open(ControlWindow(), 1, 1, false));
}

HRESULT Display::TakeHandle(IUnknown* aPartner, REFIID aIid, bool aKeep, LONG& aToken) {
  aToken = 0;
  void* lQueried = nullptr;
  if (aPartner == nullptr || FAILED(aPartner->QueryInterface(aIid, &lQueried)) || lQueried == nullptr) {
    return SetError(18, "Invalid object");
  }
  auto* lPartner = static_cast<IUnknown*>(lQueried);
  LONG lToken = 0;
  VARIANT lArg{};
  lArg.vt = VT_BYREF | VT_I4;
  lArg.byref = &lToken;
  HRESULT lResult = CallByName(lPartner, "GetPrivateHandle", &lArg, 1);
  if (aKeep && SUCCEEDED(lResult) && lToken != 0) mPending.Keep(aPartner);
  lPartner->Release();
  if (FAILED(lResult)) return SetError(17, "Invalid object");
  if (lToken == 0) return SetError(18, "Invalid object state");
  aToken = lToken;
  return S_OK;
}

TbImageBuffer* Display::ResolveBuffer(LONG aToken) {
  auto* lBuffer = static_cast<TbImageBuffer*>(
      tbcom::HandleTable::Instance().Find(aToken, Wrapper<TbImageBuffer>::HandleClass()));
  if (lBuffer == nullptr) SetError(18, "Invalid object");
  return lBuffer;
}

HRESULT Display::ShowBuffer(IUnknown* aBuf, LONG aIndex, LONG aFlags, bool aStart) {
  if (aBuf == nullptr) return SetError(18, "Invalid image buffer");
  TB_DISPLAY_OR_FAIL(lDisplay);
  (void)lDisplay;
  LONG lToken = 0;
  HRESULT lResult = TakeHandle(aBuf, IID_ITbImageBuffer, aStart, lToken);
  if (FAILED(lResult)) return lResult;
  TbImageBuffer* lBuffer = ResolveBuffer(lToken);
  if (lBuffer == nullptr) {
    mPending.Drop();
    return TbHResultOfCode(18);
  }
  return Show(*lBuffer, aIndex, aFlags, aStart);
}

HRESULT Display::ShowHandle(LONG aBuf, LONG aIndex, LONG aFlags, bool aStart) {
  if (aBuf == 0) return SetError(18, "Invalid image buffer");
  TB_DISPLAY_OR_FAIL(lDisplay);
  (void)lDisplay;
  TbImageBuffer* lBuffer = ResolveBuffer(aBuf);
  if (lBuffer == nullptr) return TbHResultOfCode(18);
  // The component keeping the buffer stays while a sub-display shows it.
  if (aStart) mPending.KeepHolderOf(aBuf, Wrapper<TbImageBuffer>::HandleClass());
  return Show(*lBuffer, aIndex, aFlags, aStart);
}

HRESULT Display::Show(TbImageBuffer& aBuffer, LONG aIndex, LONG aFlags, bool aStart) {
  ULONG lIndex = Cut(aIndex);
  ULONG lResult = aStart ? mObj->StartDisplaying(aBuffer, lIndex, static_cast<ULONG>(aFlags))
                         : mObj->Display(aBuffer, lIndex, static_cast<ULONG>(aFlags));
  if (!aStart && lResult == TB_RESULT_NOT_FOUND) lResult = 0;
  if (aStart && lResult == 0) mKeptBuffers[lIndex].Keep(mPending.Get());
  mPending.Drop();
  return SetError(lResult);
}

HRESULT Display::StopDisplaying() {
  if (mObj == nullptr) return S_OK;
  ULONG lResult = mObj->StopDisplaying(0);
  if (lResult == 0) mKeptBuffers.erase(0);
  return SetError(lResult);
}

HRESULT Display::StopDisplayingEx(LONG aIndex) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  ULONG lResult = lDisplay->StopDisplaying(Cut(aIndex));
  if (lResult == 0) mKeptBuffers.erase(Cut(aIndex));
  return SetError(lResult);
}

HRESULT Display::Close() {
  TB_DISPLAY_OR_FAIL(lDisplay);
  ULONG lResult = lDisplay->Close();
  // Closing stops every sub-display.
  if (!lDisplay->IsOpened()) mKeptBuffers.clear();
  return SetError(lResult);
}

HRESULT Display::UpdateDisplay() {
  if (mObj != nullptr) mObj->OnSize(0, 0);
  return S_OK;
}

HRESULT Display::OpenEx(LONG aPosX, LONG aPosY, LONG aSizeX, LONG aSizeY, LONG aColumns, LONG aRows,
                        VARIANT_BOOL aFullScreen) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  mDialogBased = TRUE;
  if (!lDisplay->IsOpened()) WithdrawMonitors();
  return SetError(lDisplay->Open(nullptr, CutSigned(aPosX), CutSigned(aPosY), Cut(aSizeX), Cut(aSizeY),
                                 static_cast<ULONG>(aColumns), static_cast<ULONG>(aRows), aFullScreen != VARIANT_FALSE));
}

HRESULT Display::OpenEx2(LONG aColumns, LONG aRows, VARIANT_BOOL aFullScreen) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  mDialogBased = FALSE;
  if (!lDisplay->IsOpened()) WithdrawMonitors();
  return SetError(lDisplay->Open(ControlWindow(), static_cast<ULONG>(aColumns), static_cast<ULONG>(aRows),
                                 aFullScreen != VARIANT_FALSE));
}

// ---- geometry and view -----------------------------------------------------------------------

HRESULT Display::GetSize(LONG* aSizeX, LONG* aSizeY) {
  if (aSizeX == nullptr || aSizeY == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  LONG lWidth = 0, lHeight = 0;
  HRESULT lResult = SetError(lDisplay->GetSize(lWidth, lHeight));
  if (FAILED(lResult)) return lResult;
  *aSizeX = Cut(lWidth);
  *aSizeY = Cut(lHeight);
  return S_OK;
}

HRESULT Display::GetPosition(LONG* aPosX, LONG* aPosY) {
  if (aPosX == nullptr || aPosY == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  LONG lX = 0, lY = 0;
  HRESULT lResult = SetError(lDisplay->GetPosition(lX, lY));
  if (FAILED(lResult)) return lResult;
  *aPosX = CutSigned(lX);
  *aPosY = CutSigned(lY);
  return S_OK;
}

HRESULT Display::GetSubDisplay(LONG aIndex, LONG* aPosX, LONG* aPosY, LONG* aSizeX, LONG* aSizeY) {
  if (aPosX == nullptr || aPosY == nullptr || aSizeX == nullptr || aSizeY == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  LONG lX = 0, lY = 0, lWidth = 0, lHeight = 0;
  HRESULT lResult = SetError(lDisplay->GetSubDisplay(Cut(aIndex), lX, lY, lWidth, lHeight));
  if (FAILED(lResult)) return lResult;
  *aPosX = CutSigned(lX);
  *aPosY = CutSigned(lY);
  *aSizeX = Cut(lWidth);
  *aSizeY = Cut(lHeight);
  return S_OK;
}

HRESULT Display::GetSubDisplayIndex(LONG aPosX, LONG aPosY, LONG* aIndex) {
  if (aIndex == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  ULONG lIndex = 0;
  HRESULT lResult = SetError(lDisplay->GetSubDisplayIndex(CutSigned(aPosX), CutSigned(aPosY), lIndex));
  if (FAILED(lResult)) return lResult;
  *aIndex = Cut(static_cast<LONG>(lIndex));
  return S_OK;
}

HRESULT Display::get_SubDisplayFlag(LONG aIndex, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = static_cast<LONG>(lDisplay->GetSubDisplayFlag(Cut(aIndex)));
  return S_OK;
}

HRESULT Display::put_SubDisplayFlag(LONG aIndex, LONG aValue) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  HRESULT lResult = SetError(lDisplay->SetSubDisplayFlag(Cut(aIndex), static_cast<ULONG>(aValue)));
  if (SUCCEEDED(lResult)) SetModifiedFlag();
  return lResult;
}

HRESULT Display::ZoomFit(LONG aIndex) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->ZoomFit(Cut(aIndex)));
}

HRESULT Display::ZoomFullRes(LONG aIndex) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->ZoomFullRes(Cut(aIndex)));
}

HRESULT Display::ZoomIn(LONG aIndex) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->ZoomIn(Cut(aIndex)));
}

HRESULT Display::ZoomOut(LONG aIndex) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->ZoomOut(Cut(aIndex)));
}

HRESULT Display::ZoomRatio(LONG aIndex, DOUBLE aRatio) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->ZoomRatio(Cut(aIndex), aRatio));
}

HRESULT Display::GetZoomRatio(LONG aIndex, DOUBLE* aRatio) {
  if (aRatio == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  double lRatio = 0.0;
  HRESULT lResult = SetError(lDisplay->GetZoomRatio(Cut(aIndex), lRatio));
  if (SUCCEEDED(lResult)) *aRatio = lRatio;
  return lResult;
}

HRESULT Display::Move(LONG aIndex, LONG aTransX, LONG aTransY) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->Move(static_cast<ULONG>(Cut(aIndex)), aTransX, aTransY));
}

HRESULT Display::FocusOnSubDisplay(LONG aIndex, VARIANT_BOOL aEnabled) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->FocusOnSubDisplay(Cut(aIndex), aEnabled != VARIANT_FALSE));
}

HRESULT Display::Center(LONG aIndex) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->Center(Cut(aIndex)));
}

HRESULT Display::CenterLock(LONG aIndex, VARIANT_BOOL aLocked) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->CenterLock(Cut(aIndex), aLocked != VARIANT_FALSE));
}

HRESULT Display::get_CenterLocked(LONG aIndex, VARIANT_BOOL* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  bool lLocked = false;
  lDisplay->IsCenterLocked(Cut(aIndex), lLocked);
  *aValue = Bool(lLocked);
  return S_OK;
}

HRESULT Display::MoveWindow(LONG aPosX, LONG aPosY) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->Move(static_cast<LONG>(CutSigned(aPosX)), static_cast<LONG>(CutSigned(aPosY))));
}

HRESULT Display::ResizeWindow(LONG aSizeX, LONG aSizeY) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->Resize(Cut(aSizeX), Cut(aSizeY)));
}

HRESULT Display::MaximizeWindow() {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->MaximizeWindow());
}

HRESULT Display::MinimizeWindow() {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->MinimizeWindow());
}

HRESULT Display::RestoreWindow() {
  TB_DISPLAY_OR_FAIL(lDisplay);
  return SetError(lDisplay->RestoreWindow());
}

HRESULT Display::get_LastImageStatus(LONG aIndex, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = static_cast<LONG>(lDisplay->GetLastImageStatus(Cut(aIndex)));
  return S_OK;
}

HRESULT Display::get_LastImageID(LONG aIndex, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = static_cast<LONG>(lDisplay->GetLastImageID(Cut(aIndex)));
  return S_OK;
}

HRESULT Display::get_LastTimestamp(LONG aIndex, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = static_cast<LONG>(lDisplay->GetLastTimestamp(Cut(aIndex)));
  return S_OK;
}

HRESULT Display::get_IsDisplayingEx(LONG aIndex, VARIANT_BOOL* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = Bool(lDisplay->IsDisplaying(Cut(aIndex)));
  return S_OK;
}

// ---- filters ---------------------------------------------------------------------------------

HRESULT Display::get_HasRGBFilter(LONG aIndex, VARIANT_BOOL* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  *aValue = Bool(lDisplay->HasRGBFilter(Cut(aIndex)));
  return S_OK;
}

HRESULT Display::RemoveRGBFilter(LONG aIndex) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  ULONG lResult = lDisplay->RemoveRGBFilter(Cut(aIndex));
  if (lResult == 0) mKeptFilters.erase(Cut(aIndex));
  return SetError(lResult);
}

HRESULT Display::SetRGBFilter(LONG aIndex, IUnknown* aFilter) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  LONG lToken = 0;
  HRESULT lResult = TakeHandle(aFilter, IID_ITbRGBFilter, true, lToken);
  if (FAILED(lResult)) return lResult;
  auto* lFilter = static_cast<TbRGBFilter*>(
      tbcom::HandleTable::Instance().Find(lToken, Wrapper<TbRGBFilter>::HandleClass()));
  if (lFilter == nullptr) {
    mPending.Drop();
    return SetError(18, "Invalid object");
  }
  ULONG lSet = lDisplay->SetRGBFilter(Cut(aIndex), lFilter);
  // The display uses the filter until it is removed or replaced: its component stays till then.
  if (lSet == 0) mKeptFilters[Cut(aIndex)].Keep(mPending.Get());
  mPending.Drop();
  return SetError(lSet);
}

HRESULT Display::SetRGBFilter2(LONG aIndex, LONG aFilter) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  if (aFilter == 0) return SetError(18, "Invalid object state");
  auto* lFilter = static_cast<TbRGBFilter*>(
      tbcom::HandleTable::Instance().Find(aFilter, Wrapper<TbRGBFilter>::HandleClass()));
  if (lFilter == nullptr) return SetError(18, "Invalid object");
  ULONG lSet = lDisplay->SetRGBFilter(Cut(aIndex), lFilter);
  if (lSet == 0) mKeptFilters[Cut(aIndex)].KeepHolderOf(aFilter, Wrapper<TbRGBFilter>::HandleClass());
  return SetError(lSet);
}

// ---- raw pixels ------------------------------------------------------------------------------

HRESULT Display::DisplayBuffer(VARIANT aBuffer, LONG aSizeX, LONG aSizeY, LONG aPixelTypeID, LONG aIndex,
                               LONG aFlags) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  (void)lDisplay;
  bool lArray = ((aBuffer.vt & VT_ARRAY) != 0 && (aBuffer.vt & VT_BYREF) == 0) || aBuffer.vt == kSafeArrayType;
  SAFEARRAY* lData = lArray ? aBuffer.parray : nullptr;
  if (lData == nullptr) return SetError(18, "DisplayBuffer needs a safe-array aBuffer parameter!");
  std::size_t lBytes = lData->cbElements;
  for (USHORT lDim = 0; lDim < lData->cDims; ++lDim) lBytes *= lData->rgsabound[lDim].cElements;
  return ShowRaw(lData->pvData, lBytes, aSizeX, aSizeY, aPixelTypeID, aIndex, aFlags);
}

HRESULT Display::DisplayBuffer2(LONG aBuffer, LONG aSizeX, LONG aSizeY, LONG aPixelTypeID, LONG aIndex,
                                LONG aFlags) {
  TB_DISPLAY_OR_FAIL(lDisplay);
  (void)lDisplay;
  if (aBuffer == 0) return SetError(18, "Invalid image buffer");
  // A memory token of the caller's pixels, never an address.
  void* lAddress = nullptr;
  std::size_t lSize = 0;
  if (!tbcom::HandleTable::Instance().FindMemory(aBuffer, &lAddress, &lSize)) return SetError(18, "Invalid object");
  return ShowRaw(lAddress, lSize, aSizeX, aSizeY, aPixelTypeID, aIndex, aFlags);
}

HRESULT Display::ShowRaw(const void* aData, std::size_t aAvailable, LONG aSizeX, LONG aSizeY, LONG aPixelTypeID,
                         LONG aIndex, LONG aFlags) {
  const LONGLONG lType = aPixelTypeID;  // widened with its sign
  if (!TbPixelTypeFactory::HasPixelType(lType)) return SetError(18, "Invalid pixel type");
  USHORT lWidth = Cut(aSizeX);
  USHORT lHeight = Cut(aSizeY);
  // The whole image the type needs, never more than the caller's block holds.
  ULONG lNeeded = TbPixelTypeFactory::GetPixelType(lType).GetBufferSizeFor(lWidth, lHeight);
  if (aData == nullptr || aAvailable < lNeeded) return SetError(18, "Invalid image buffer");
  ULONG lResult = mObj->Display(aData, lNeeded, lWidth, lHeight, lType, Cut(aIndex), static_cast<ULONG>(aFlags));
  if (lResult == TB_RESULT_NOT_FOUND) lResult = 0;
  return SetError(lResult);
}

// ---- performance monitors --------------------------------------------------------------------

HRESULT Display::Monitor(LONG aIndex, IUnknown** aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_DISPLAY_OR_FAIL(lDisplay);
  void* lObject = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TbPerfMonitor, nullptr,
                              CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER, IID_ITbPerfMonitor,
                              &lObject)) ||
      lObject == nullptr) {
    return SetError(24, "Not enough memory");
  }
  auto* lMonitor = static_cast<IUnknown*>(lObject);
  // The statistics belong to the display object: their token goes with it.
  TbPerfMonitor* lStatistics = lDisplay->GetPerformanceMonitor(Cut(aIndex));
  LONG lToken = lStatistics != nullptr ? tbcom::HandleTable::Instance().Add(lStatistics, Wrapper<TbPerfMonitor>::HandleClass()) : 0;
  HRESULT lResult = E_FAIL;
  if (lToken != 0) {
    mMonitorTokens.push_back(lToken);
    VARIANT lArgs[2]{};
    lArgs[0].vt = VT_I4;  // aDelete, the last argument first
    lArgs[0].lVal = 0;
    lArgs[1].vt = VT_I4;
    lArgs[1].lVal = lToken;
    lResult = CallByName(lMonitor, "SetPrivateHandle", lArgs, 2);
  }
  if (FAILED(lResult)) {
    lMonitor->Release();
    return SetError(17, "Cannot create COM wrapper");
  }
  *aValue = lMonitor;
  return S_OK;
}
