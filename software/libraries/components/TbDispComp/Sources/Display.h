// The display control: one TbDisplayEx, made by Initialize and owned, behind the dispatch
// interface. Apartment-threaded: every call comes on the thread that made the control.
#pragma once

#include <map>
#include <vector>

#include "DisplayDialogs.h"
#include "MfcOleControl.h"
#include "TbDispCompInterfaces.h"
#include "TbDisplayEx.h"
#include "wrapper.h"

class TbImageBuffer;


class Display : public TbComponent<DTbDisplay>,
                public ITbOleControl,
                public COleControl,
                public Wrapper<TbDisplayEx> {
 public:
  void* FindInterface(REFIID aIid);

  // The container's side (ITbOleControl).
  HRESULT CreateControlWindow(HWND aParent, const RECT& aRect, HWND* aWindow) override;
  HRESULT DestroyControlWindow() override;
  HRESULT SetAmbientUserMode(BOOL aUserMode) override;
  HRESULT GetExtent(LONG* aWidth, LONG* aHeight) override;
  HRESULT SetExtent(LONG aWidth, LONG aHeight) override;
  HRESULT DoVerb(LONG aVerb, HWND aParent) override;
  HRESULT SaveState(TbOleState* aState) override;
  HRESULT LoadState(const TbOleState* aState) override;
  HRESULT ResetState() override;
  HRESULT IsDirty() override;

  void DoPropExchange(CPropExchange* aExchange) override;
  void OnDraw(CDC* aDc, const CRect& aBounds, const CRect& aInvalid) override;
  std::vector<CLSID> GetPropertyPages() const override { return {CLSID_TbDisplayPropPage}; }

  // Makes the display object of Initialize; tests put a recording display here.
  using DisplayMaker = TbDisplayEx* (*)();
  static DisplayMaker& Maker();

  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  // Raises the automation exception: the call fails, no output is written.
  HRESULT SetError(ULONG aCode, const char* aText) override;
  // The result test: 0 passes, any other code reports the display's last error text.
  HRESULT SetError(ULONG aCode) override;

  HRESULT get_DialogBased(VARIANT_BOOL* aValue) override;
  HRESULT put_DialogBased(VARIANT_BOOL aValue) override;
  HRESULT get_FlagAllowScroll(LONG* aValue) override { return Constant(0, aValue); }
  HRESULT get_FlagWait(LONG* aValue) override { return Constant(TbDisplayEx::FLAG_WAIT, aValue); }
  HRESULT get_IsClosed(VARIANT_BOOL* aValue) override;
  HRESULT put_IsClosed(VARIANT_BOOL aValue) override;
  HRESULT get_IsOpened(VARIANT_BOOL* aValue) override;
  HRESULT put_IsOpened(VARIANT_BOOL aValue) override;
  HRESULT get_IsStarted(VARIANT_BOOL* aValue) override;
  HRESULT put_IsStarted(VARIANT_BOOL aValue) override;
  HRESULT get_IsStopped(VARIANT_BOOL* aValue) override;
  HRESULT put_IsStopped(VARIANT_BOOL aValue) override;
  HRESULT get_PerformanceMonitor(IUnknown** aValue) override { return Monitor(0, aValue); }
  HRESULT get_FlagInvertDeinterlacing(LONG* aValue) override {
    return Constant(TbDisplayEx::FLAG_INVERT_DEINTERLACING, aValue);
  }
  HRESULT Open(IUnknown* aBuf) override;
  HRESULT Close() override;
  HRESULT DisplayImage(IUnknown* aBuf, LONG aFlags) override { return ShowBuffer(aBuf, 0, aFlags, false); }
  HRESULT StartDisplaying(IUnknown* aBuf, LONG aFlags) override { return ShowBuffer(aBuf, 0, aFlags, true); }
  HRESULT StopDisplaying() override;
  HRESULT Initialize(IUnknown* aBuf) override;
  HRESULT get_FlagBayerGRBG(LONG* aValue) override { return Constant(TbDisplayEx::FLAG_BAYER_GRBG, aValue); }
  HRESULT get_FlagBayerGBRG(LONG* aValue) override { return Constant(TbDisplayEx::FLAG_BAYER_GBRG, aValue); }
  HRESULT get_FlagBayerRGGB(LONG* aValue) override { return Constant(TbDisplayEx::FLAG_BAYER_RGGB, aValue); }
  HRESULT get_FlagBayerBGGR(LONG* aValue) override { return Constant(TbDisplayEx::FLAG_BAYER_BGGR, aValue); }
  HRESULT get_FlagBayerInterpolate(LONG* aValue) override {
    return Constant(TbDisplayEx::FLAG_BAYER_INTERPOLATE, aValue);
  }
  HRESULT get_SubDisplayCount(LONG* aValue) override;
  HRESULT get_BackgroundColor(OLE_COLOR* aValue) override;
  HRESULT put_BackgroundColor(OLE_COLOR aValue) override;
  HRESULT get_BGRMode(VARIANT_BOOL* aValue) override;
  HRESULT put_BGRMode(VARIANT_BOOL aValue) override;
  HRESULT get_SystemDisplayCount(LONG* aValue) override;
  HRESULT get_CurrentSystemDisplay(LONG* aValue) override;
  HRESULT put_CurrentSystemDisplay(LONG aValue) override;
  HRESULT get_IsFocusedOnSubDisplay(VARIANT_BOOL* aValue) override;
  HRESULT get_FocusedSubDisplay(LONG* aValue) override;
  HRESULT get_WindowTitle(BSTR* aValue) override;
  HRESULT put_WindowTitle(BSTR aValue) override;
  HRESULT get_Maximized(VARIANT_BOOL* aValue) override;
  HRESULT get_Minimized(VARIANT_BOOL* aValue) override;
  HRESULT StartDisplaying2(LONG aBuf, LONG aFlags) override { return ShowHandle(aBuf, 0, aFlags, true); }
  HRESULT UpdateDisplay() override;
  HRESULT OpenEx(LONG aPosX, LONG aPosY, LONG aSizeX, LONG aSizeY, LONG aColumns, LONG aRows,
                 VARIANT_BOOL aFullScreen) override;
  HRESULT OpenEx2(LONG aColumns, LONG aRows, VARIANT_BOOL aFullScreen) override;
  HRESULT StartDisplayingEx(IUnknown* aBuf, LONG aIndex, LONG aFlags) override {
    return ShowBuffer(aBuf, aIndex, aFlags, true);
  }
  HRESULT StartDisplayingEx2(LONG aBuf, LONG aIndex, LONG aFlags) override {
    return ShowHandle(aBuf, aIndex, aFlags, true);
  }
  HRESULT StopDisplayingEx(LONG aIndex) override;
  HRESULT GetSize(LONG* aSizeX, LONG* aSizeY) override;
  HRESULT GetPosition(LONG* aPosX, LONG* aPosY) override;
  HRESULT GetSubDisplay(LONG aIndex, LONG* aPosX, LONG* aPosY, LONG* aSizeX, LONG* aSizeY) override;
  HRESULT GetSubDisplayIndex(LONG aPosX, LONG aPosY, LONG* aIndex) override;
  HRESULT get_SubDisplayFlag(LONG aIndex, LONG* aValue) override;
  HRESULT put_SubDisplayFlag(LONG aIndex, LONG aValue) override;
  HRESULT ZoomFit(LONG aIndex) override;
  HRESULT ZoomFullRes(LONG aIndex) override;
  HRESULT ZoomIn(LONG aIndex) override;
  HRESULT ZoomOut(LONG aIndex) override;
  HRESULT ZoomRatio(LONG aIndex, DOUBLE aRatio) override;
  HRESULT GetZoomRatio(LONG aIndex, DOUBLE* aRatio) override;
  HRESULT Move(LONG aIndex, LONG aTransX, LONG aTransY) override;
  HRESULT FocusOnSubDisplay(LONG aIndex, VARIANT_BOOL aEnabled) override;
  HRESULT Center(LONG aIndex) override;
  HRESULT CenterLock(LONG aIndex, VARIANT_BOOL aLocked) override;
  HRESULT get_CenterLocked(LONG aIndex, VARIANT_BOOL* aValue) override;
  HRESULT MoveWindow(LONG aPosX, LONG aPosY) override;
  HRESULT ResizeWindow(LONG aSizeX, LONG aSizeY) override;
  HRESULT get_ColumnCount(LONG aSubDisplayCount, LONG* aValue) override;
  HRESULT get_RowCount(LONG aSubDisplayCount, LONG* aValue) override;
  HRESULT MaximizeWindow() override;
  HRESULT MinimizeWindow() override;
  HRESULT RestoreWindow() override;
  HRESULT DisplayEx(IUnknown* aBuf, LONG aIndex, LONG aFlags) override { return ShowBuffer(aBuf, aIndex, aFlags, false); }
  HRESULT DisplayEx2(LONG aBuf, LONG aIndex, LONG aFlags) override { return ShowHandle(aBuf, aIndex, aFlags, false); }
  HRESULT get_LastImageStatus(LONG aIndex, LONG* aValue) override;
  HRESULT get_LastImageID(LONG aIndex, LONG* aValue) override;
  HRESULT get_LastTimestamp(LONG aIndex, LONG* aValue) override;
  HRESULT get_HasRGBFilter(LONG aIndex, VARIANT_BOOL* aValue) override;
  HRESULT RemoveRGBFilter(LONG aIndex) override;
  HRESULT SetRGBFilter(LONG aIndex, IUnknown* aFilter) override;
  HRESULT SetRGBFilter2(LONG aIndex, LONG aFilter) override;
  HRESULT DisplayBuffer(VARIANT aBuffer, LONG aSizeX, LONG aSizeY, LONG aPixelTypeID, LONG aIndex,
                        LONG aFlags) override;
  HRESULT DisplayBuffer2(LONG aBuffer, LONG aSizeX, LONG aSizeY, LONG aPixelTypeID, LONG aIndex,
                         LONG aFlags) override;
  HRESULT get_IsDisplayingEx(LONG aIndex, VARIANT_BOOL* aValue) override;
  HRESULT get_PerformanceMonitorEx(LONG aIndex, IUnknown** aValue) override { return Monitor(aIndex, aValue); }
  HRESULT get_DEFAULT_POSITION(LONG* aValue) override;
  HRESULT get_DEFAULT_SIZE(LONG* aValue) override;
  HRESULT PutReadOnly(VARIANT aValue) override;
  HRESULT PutReadOnlyAt(LONG aIndex, VARIANT aValue) override;

 protected:
  Display();
  ~Display() override;

 private:
  // The display object, or 28 "Object is not initialized" reported (then NULL).
  TbDisplayEx* Need();
  static HRESULT Constant(ULONG aValue, LONG* aOut);
  HRESULT Refuse(HRESULT aResult, const char* aText);
  // The buffer and private-handle forms of the display and start entries.
  HRESULT ShowBuffer(IUnknown* aBuf, LONG aIndex, LONG aFlags, bool aStart);
  HRESULT ShowHandle(LONG aBuf, LONG aIndex, LONG aFlags, bool aStart);
  // A partner's private handle, asked through its interface aIid: no such interface 18
  // "Invalid object", a failing GetPrivateHandle 17 "Invalid object", 0 18 "Invalid object
  // state". With aKeep the partner stays in mPending for the call.
  HRESULT TakeHandle(IUnknown* aPartner, REFIID aIid, bool aKeep, LONG& aToken);
  // The control's window, the display's parent outside the dialog-based state (none while the
  // control has no window).
  HWND ControlWindow() const { return m_hWnd; }
  // Reports 18 "Invalid object" and gives NULL for a token naming no live image buffer.
  TbImageBuffer* ResolveBuffer(LONG aToken);
  HRESULT Show(TbImageBuffer& aBuffer, LONG aIndex, LONG aFlags, bool aStart);
  HRESULT ShowRaw(const void* aData, std::size_t aAvailable, LONG aSizeX, LONG aSizeY, LONG aPixelTypeID,
                  LONG aIndex, LONG aFlags);
  HRESULT Monitor(LONG aIndex, IUnknown** aValue);
  // Lets go of the display object: its statistics' tokens first, the references kept for its
  // sub-displays last.
  void DropDisplay();
  // The statistics tokens handed to monitor objects mean nothing once the sub-displays go.
  void WithdrawMonitors();
  // The statistics dialog goes before the display it reads.
  void CloseProperties();
  // The sub-display under a client point into aIndex (left alone on a miss); false on a miss.
  bool HitSubDisplay(CPoint aPoint, USHORT& aIndex) const;
  bool CenterLocked(USHORT aIndex) const;

  // The window (the control's own handling around the frame's).
  int OnCreate(LPCREATESTRUCT aCreate);
  void OnPaint();
  void OnSize(UINT aType, int aWidth, int aHeight);
  LRESULT OnMoveMessage(WPARAM aWParam, LPARAM aLParam);
  BOOL OnMouseWheel(UINT aFlags, short aDelta, CPoint aPoint);
  void OnLButtonDown(UINT aFlags, CPoint aPoint);
  void OnMouseMove(UINT aFlags, CPoint aPoint);
  void OnLButtonUp(UINT aFlags, CPoint aPoint);
  void OnLButtonDblClk(UINT aFlags, CPoint aPoint);
  void OnContextMenu(CWnd* aWindow, CPoint aPoint);
  void OnGetMinMaxInfo(MINMAXINFO* aInfo);
  LRESULT OnSettingChange(WPARAM aWParam, LPARAM aLParam);
  LRESULT OnDisplayChange(WPARAM aWParam, LPARAM aLParam);
  void OnPropertiesCommand();
  void OnZoomFit();
  void OnZoomFullRes();
  void OnZoomIn();
  void OnZoomOut();
  void OnZoomUser();
  void OnFocus();
  void OnRecenter();
  void OnLockCenter();
  void OnBackground();
  void OnCloseProperties();
  DECLARE_MESSAGE_MAP()

  BOOL mDialogBased = FALSE;
  LONG mSavedSizeX = 0;
  LONG mSavedSizeY = 0;
  USHORT mSubDisplayIndex = 0;
  USHORT mHoverSubDisplayIndex = 0;
  Properties* mProperties = nullptr;
  bool mDragging = false;
  CPoint mLastPoint;
  // The component of the buffer being handed over (for the one display call), and by
  // sub-display the buffer and filter components kept while the display uses them.
  TbKeptReference mPending;
  std::map<ULONG, TbKeptReference> mKeptBuffers;
  std::map<ULONG, TbKeptReference> mKeptFilters;
  std::vector<LONG> mMonitorTokens;
};
