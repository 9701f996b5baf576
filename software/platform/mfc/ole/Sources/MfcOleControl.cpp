/*
 * Implements how a control draws, keeps its state and answers verbs. A change that must show goes
 * through InvalidateControl, which sends WM_PAINT at once; OnPaint then makes a CPaintDC, which
 * empties mDrawing, and OnDraw refills it through the CDC calls. Save, Load and OnResetState run
 * the same DoPropExchange, and the mode of the CPropExchange decides which way each value goes.
 * The extent lives in mExtentX and mExtentY, so it can be set and saved before a window exists.
 */
#include "MfcOleControl.h"

#include <algorithm>
#include <memory>

#include "ComErrorInfo.h"
#include "MfcWindowState.h"

namespace {

// The frame's own window class: a custom window the control draws into.
constexpr const char* kControlClass = "TbOleControl";

}  // namespace

const IID& ITbOleControl::Iid() {
  // {5B0E8D61-3C1F-4A7E-9D2B-6F4C8A1E7B30}
  static const IID sIid = {0x5B0E8D61, 0x3C1F, 0x4A7E, {0x9D, 0x2B, 0x6F, 0x4C, 0x8A, 0x1E, 0x7B, 0x30}};
  return sIid;
}

// The number indexes kColors directly, so the table must stay in the order of the brush constants.
// A number out of range leaves the colour as it was.
BOOL CBrush::CreateStockObject(int aObject) {
  static constexpr COLORREF kColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                         RGB(64, 64, 64), RGB(0, 0, 0)};
  if (aObject < WHITE_BRUSH || aObject > BLACK_BRUSH) return FALSE;
  mColor = kColors[aObject];
  return TRUE;
}

void CDC::FillRect(LPCRECT aRect, CBrush* aBrush) {
  if (aRect == nullptr || aBrush == nullptr) return;
  // Recorded before the window is looked at, so a control without a window, or a fill of an empty
  // rectangle, still has its step in Drawing().
  mControl->mDrawing.push_back({TbPaintStep::Kind::Fill, CRect(*aRect), aBrush->GetColor(), {}, 0});
  // The fill becomes the window's picture, so a shown window has the colour too.
  TbWindow* lWindow = mControl->GetState();
  const CRect lRect(*aRect);
  if (lWindow == nullptr || lRect.Width() <= 0 || lRect.Height() <= 0) return;
  auto lImage = std::make_shared<TbWindowImage>();
  lImage->mWidth = lRect.Width();
  lImage->mHeight = lRect.Height();
  // The cast comes first so that the whole product is computed in size_t. A fill of 100 x 50 takes
  // 20000 bytes.
  lImage->mPixels.resize(static_cast<std::size_t>(lImage->mWidth) * lImage->mHeight * 4);
  const COLORREF lColor = aBrush->GetColor();
  for (std::size_t lAt = 0; lAt < lImage->mPixels.size(); lAt += 4) {
    lImage->mPixels[lAt] = GetBValue(lColor);
    lImage->mPixels[lAt + 1] = GetGValue(lColor);
    lImage->mPixels[lAt + 2] = GetRValue(lColor);
    lImage->mPixels[lAt + 3] = 0;
  }
  lWindow->mImage = std::move(lImage);
  // The fitted picture was made from the old mImage and must not outlive it.
  lWindow->mImageFitted.reset();
  // InvalidateControl must not be used here: it sends WM_PAINT, which would run OnDraw and this
  // fill again without end.
  mControl->Invalidate(FALSE);
}

// The result tells only whether the text was recorded. The step holds its own copy of the text, so
// the caller's buffer may go.
int CDC::DrawText(LPCTSTR aText, LPRECT aRect, UINT aFormat) {
  if (aText == nullptr || aRect == nullptr) return 0;
  mControl->mDrawing.push_back({TbPaintStep::Kind::Text, CRect(*aRect), 0, aText, aFormat});
  return 1;
}

CPaintDC::CPaintDC(COleControl* aControl) : CDC(aControl) { aControl->mDrawing.clear(); }

// ---- property exchange ----------------------------------------------------------------------

BOOL CPropExchange::ExchangeVersion(DWORD& aVersion, DWORD aDefault, BOOL) {
  if (mMode == Mode::Save) {
    (*mState)["_Version"] = static_cast<LONG>(aVersion);
    mVersion = aVersion;
    return TRUE;
  }
  // The default goes in first and stays for a reset or for a state without a version. Run this
  // before the values, so that GetVersion is right while they are exchanged.
  mVersion = aDefault;
  if (mMode == Mode::Load && mState != nullptr) {
    auto lFound = mState->find("_Version");
    if (lFound != mState->end()) mVersion = static_cast<DWORD>(lFound->second);
  }
  aVersion = mVersion;
  return TRUE;
}

BOOL CPropExchange::ExchangeValue(LPCTSTR aName, LONG& aValue, const LONG* aDefault) {
  if (mMode == Mode::Save) {
    (*mState)[aName] = aValue;
    return TRUE;
  }
  // A reset skips the lookup, which is why its state may be null, and ends at the default below
  // with FALSE.
  if (mMode == Mode::Load && mState != nullptr) {
    auto lFound = mState->find(aName);
    if (lFound != mState->end()) {
      aValue = lFound->second;
      return TRUE;
    }
  }
  if (aDefault != nullptr) aValue = *aDefault;
  return FALSE;
}

BOOL PX_Bool(CPropExchange* aExchange, LPCTSTR aName, BOOL& aValue) {
  LONG lValue = aValue;
  // No default is passed, so a missing value or a reset keeps what aValue held.
  BOOL lDone = aExchange->ExchangeValue(aName, lValue, nullptr);
  aValue = lValue != 0 ? TRUE : FALSE;
  return lDone;
}

BOOL PX_Bool(CPropExchange* aExchange, LPCTSTR aName, BOOL& aValue, BOOL aDefault) {
  LONG lValue = aValue;
  const LONG lDefault = aDefault != FALSE ? 1 : 0;
  BOOL lDone = aExchange->ExchangeValue(aName, lValue, &lDefault);
  aValue = lValue != 0 ? TRUE : FALSE;
  return lDone;
}

BOOL PX_Long(CPropExchange* aExchange, LPCTSTR aName, LONG& aValue, LONG aDefault) {
  return aExchange->ExchangeValue(aName, aValue, &aDefault);
}

// ---- the control ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COleControl, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

COleControl::COleControl() = default;

// The derived class is already gone here, so virtual calls made while the window is destroyed
// reach COleControl's own versions.
COleControl::~COleControl() {
  if (m_hWnd != nullptr) DestroyWindow();
}

// aDispatch is kept by address and must outlive the control; the source name is copied.
void COleControl::InitializeIIDs(const IID* aDispatch, const IID*, const char* aSource) {
  mDispatchIid = aDispatch;
  mErrorSource = aSource != nullptr ? aSource : "";
}

HRESULT COleControl::ThrowError(SCODE aCode, LPCTSTR aDescription, UINT aHelpId) {
  // Codes of the control's own (below 0x10000) become its range of results; full results pass.
  const auto lCode = static_cast<ULONG>(aCode);
  // Code 28 (0x1C) gives 0x8004001C. A full failure result is above 0xFFFF once unsigned and stays
  // as it is. Nothing is thrown: the caller has to return the result.
  const HRESULT lResult = lCode <= 0xFFFFu ? static_cast<HRESULT>(0x80040000u | lCode) : aCode;
  (void)aHelpId;  // help contexts are no part of the error information here
  tbcom::SetThreadError(mDispatchIid != nullptr ? *mDispatchIid : IID_NULL, mErrorSource.c_str(),
                        aDescription != nullptr ? aDescription : "");
  return lResult;
}

void COleControl::SetAmbientUserMode(BOOL aUserMode) {
  mUserMode = aUserMode != FALSE;
  InvalidateControl();
}

void COleControl::GetControlSize(int* aWidth, int* aHeight) const {
  if (aWidth != nullptr) *aWidth = mExtentX;
  if (aHeight != nullptr) *aHeight = mExtentY;
}

BOOL COleControl::SetControlSize(int aWidth, int aHeight) {
  mExtentX = std::max(aWidth, 0);
  mExtentY = std::max(aHeight, 0);
  if (m_hWnd != nullptr) {
    CRect lRect;
    // GetWindowRect gives screen coordinates but a child is moved in its parent's client area.
    // Without the conversion the control would jump when it is resized.
    GetWindowRect(&lRect);
    if (CWnd* lParent = GetParent()) lParent->ScreenToClient(&lRect);
    MoveWindow(lRect.left, lRect.top, mExtentX, mExtentY);
  }
  return TRUE;
}

BOOL COleControl::CreateControlWindow(HWND aParent, const CRect& aRect) {
  // The extent is set before the window is made, so a message handled during creation already
  // finds it.
  mExtentX = aRect.Width();
  mExtentY = aRect.Height();
  return CWnd::Create(kControlClass, "", WS_CHILD | WS_VISIBLE, aRect, CWnd::FromHandle(aParent), 0);
}

void COleControl::InvalidateControl() {
  if (m_hWnd != nullptr) SendMessage(WM_PAINT);
}

HRESULT COleControl::OnDoVerb(LONG aVerb, HWND aParent) {
  if (aVerb == OLEIVERB_PROPERTIES) return OnProperties(aParent) ? S_OK : E_FAIL;
  if (aVerb == OLEIVERB_PRIMARY) return S_OK;
  return E_NOTIMPL;
}

BOOL COleControl::OnProperties(HWND aParent) {
  // Declared before the sheet, so the sheet is destroyed first and its pages outlive it. Class ids
  // without a page factory are skipped; FALSE means that no page was made.
  std::vector<std::unique_ptr<COlePropertyPage>> lPages;
  for (const CLSID& lPage : GetPropertyPages()) {
    if (COlePropertyPage* lMade = COleObjectFactory::CreatePage(lPage)) lPages.emplace_back(lMade);
  }
  if (lPages.empty()) return FALSE;
  CPropertySheet lSheet("Properties", CWnd::FromHandle(aParent));
  for (auto& lPage : lPages) lSheet.AddPage(lPage.get());
  lSheet.DoModal();
  return TRUE;
}

void COleControl::ExchangeExtent(CPropExchange* aExchange) {
  // The current extent serves as its own default, so a reset or a state without these names leaves
  // the size alone.
  PX_Long(aExchange, "_ExtentX", mExtentX, mExtentX);
  PX_Long(aExchange, "_ExtentY", mExtentY, mExtentY);
}

void COleControl::ExchangeStockProps(CPropExchange* aExchange) {
  // No stock properties beyond the extent: their mask is saved as empty.
  LONG lStock = 0;
  PX_Long(aExchange, "_StockProps", lStock, 0);
}

void COleControl::DoPropExchange(CPropExchange* aExchange) {
  ExchangeExtent(aExchange);
  ExchangeStockProps(aExchange);
}

void COleControl::OnResetState() {
  CPropExchange lExchange(CPropExchange::Mode::Reset, nullptr);
  DoPropExchange(&lExchange);
}

HRESULT COleControl::Save(TbOleState& aState) {
  // Names from an earlier save would otherwise stay in the state.
  aState.clear();
  CPropExchange lExchange(CPropExchange::Mode::Save, &aState);
  DoPropExchange(&lExchange);
  mModified = false;
  return S_OK;
}

HRESULT COleControl::Load(const TbOleState& aState) {
  // The exchange takes a state it could write to, hence the copy.
  TbOleState lState = aState;
  CPropExchange lExchange(CPropExchange::Mode::Load, &lState);
  DoPropExchange(&lExchange);
  mModified = false;
  // The exchange changed only the two members; the window has to follow, and before the redraw, so
  // that OnDraw gets the new bounds.
  if (m_hWnd != nullptr) SetControlSize(mExtentX, mExtentY);
  InvalidateControl();
  return S_OK;
}

void COleControl::OnDraw(CDC*, const CRect&, const CRect&) {}

void COleControl::OnPaint() {
  CPaintDC lDc(this);
  CRect lBounds;
  GetClientRect(&lBounds);
  OnDraw(&lDc, lBounds, lBounds);
}
