// The TbDispComp control's identifiers and its dispatch interface, for containers and scripts.
#pragma once

#include "ComDispatch.h"

// {A704898B-3559-4BD8-8220-586FF9211FC7}
inline const GUID LIBID_TBDISPCOMPLib = {0xA704898B, 0x3559, 0x4BD8, {0x82, 0x20, 0x58, 0x6F, 0xF9, 0x21, 0x1F, 0xC7}};
// {D7C8E24C-80CC-452D-93B8-4133E6798DE8}
inline const CLSID CLSID_TbDisplay = {0xD7C8E24C, 0x80CC, 0x452D, {0x93, 0xB8, 0x41, 0x33, 0xE6, 0x79, 0x8D, 0xE8}};
// {E25B8877-B948-476F-8B2D-89A284EB0971}
inline const CLSID CLSID_TbDisplayPropPage = {0xE25B8877, 0xB948, 0x476F, {0x8B, 0x2D, 0x89, 0xA2, 0x84, 0xEB, 0x09, 0x71}};
// {1908AF26-0B8E-4584-9B01-EE0DF607D799}: fires nothing.
inline const IID DIID_DTbDisplayEvents = {0x1908AF26, 0x0B8E, 0x4584, {0x9B, 0x01, 0xEE, 0x0D, 0xF6, 0x07, 0xD7, 0x99}};

using OLE_COLOR = ULONG;

// The control's dispatch interface "_DTbDisplay", entries in DISPID order (1 to 75).
struct DTbDisplay : IDispatch {
  // The static object gives callers one lasting address: the server's module table stores a
  // pointer to it, which a value returned from here could not offer. The same identifier names the
  // registered interface row, so containers find the interface by it.
  static const IID& Iid() {
    static const IID sIid = {0x723333EA, 0x8569, 0x49B3, {0xB5, 0xC0, 0xD7, 0x75, 0x5B, 0x1E, 0xB1, 0x24}};
    return sIid;
  }
  // Rows are keyed by DISPID and call kind. A method has one row and a property has two, a get and
  // a put, even when it is read-only. With 39 methods and 36 properties that makes 39 + 2 * 36 =
  // 111 rows for 75 identifiers.
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT get_DialogBased(VARIANT_BOOL* aValue) = 0;
  virtual HRESULT put_DialogBased(VARIANT_BOOL aValue) = 0;
  // A get and its put share one DISPID but take two vtable slots, so the position here is not the
  // identifier: this is the third function declared, yet its DISPID is 2. C++ callers bind to the
  // slots, so reordering or inserting functions breaks clients built earlier.
  virtual HRESULT get_FlagAllowScroll(LONG* aValue) = 0;
  virtual HRESULT get_FlagWait(LONG* aValue) = 0;
  virtual HRESULT get_IsClosed(VARIANT_BOOL* aValue) = 0;
  virtual HRESULT put_IsClosed(VARIANT_BOOL aValue) = 0;
  virtual HRESULT get_IsOpened(VARIANT_BOOL* aValue) = 0;
  virtual HRESULT put_IsOpened(VARIANT_BOOL aValue) = 0;
  virtual HRESULT get_IsStarted(VARIANT_BOOL* aValue) = 0;
  // Only false has an effect: it stops every sub-display and lets go of the buffers kept for them.
  // True is refused with 0x8004001A.
  virtual HRESULT put_IsStarted(VARIANT_BOOL aValue) = 0;
  virtual HRESULT get_IsStopped(VARIANT_BOOL* aValue) = 0;
  virtual HRESULT put_IsStopped(VARIANT_BOOL aValue) = 0;
  virtual HRESULT get_PerformanceMonitor(IUnknown** aValue) = 0;
  virtual HRESULT get_FlagInvertDeinterlacing(LONG* aValue) = 0;
  // A null buffer is valid and asks for the default size, 65535 x 65535; otherwise the buffer's
  // own size is used. Both open at the default position with one column and one row.
  virtual HRESULT Open(IUnknown* aBuf) = 0;
  virtual HRESULT Close() = 0;
  // "Display" (the class of the control bears that name).
  virtual HRESULT DisplayImage(IUnknown* aBuf, LONG aFlags) = 0;
  virtual HRESULT StartDisplaying(IUnknown* aBuf, LONG aFlags) = 0;
  // Stops sub-display 0 alone and succeeds even before Initialize. Other indexes need
  // StopDisplayingEx.
  virtual HRESULT StopDisplaying() = 0;
  // Accepts null. It replaces the display and releases the buffers kept for running sub-displays;
  // when no new display can be made it returns 0x80040018 and the previous one stays in use.
  virtual HRESULT Initialize(IUnknown* aBuf) = 0;
  virtual HRESULT get_FlagBayerGRBG(LONG* aValue) = 0;
  virtual HRESULT get_FlagBayerGBRG(LONG* aValue) = 0;
  virtual HRESULT get_FlagBayerRGGB(LONG* aValue) = 0;
  virtual HRESULT get_FlagBayerBGGR(LONG* aValue) = 0;
  virtual HRESULT get_FlagBayerInterpolate(LONG* aValue) = 0;
  virtual HRESULT get_SubDisplayCount(LONG* aValue) = 0;
  virtual HRESULT get_BackgroundColor(OLE_COLOR* aValue) = 0;
  virtual HRESULT put_BackgroundColor(OLE_COLOR aValue) = 0;
  virtual HRESULT get_BGRMode(VARIANT_BOOL* aValue) = 0;
  virtual HRESULT put_BGRMode(VARIANT_BOOL aValue) = 0;
  virtual HRESULT get_SystemDisplayCount(LONG* aValue) = 0;
  virtual HRESULT get_CurrentSystemDisplay(LONG* aValue) = 0;
  virtual HRESULT put_CurrentSystemDisplay(LONG aValue) = 0;
  virtual HRESULT get_IsFocusedOnSubDisplay(VARIANT_BOOL* aValue) = 0;
  virtual HRESULT get_FocusedSubDisplay(LONG* aValue) = 0;
  virtual HRESULT get_WindowTitle(BSTR* aValue) = 0;
  virtual HRESULT put_WindowTitle(BSTR aValue) = 0;
  virtual HRESULT get_Maximized(VARIANT_BOOL* aValue) = 0;
  virtual HRESULT get_Minimized(VARIANT_BOOL* aValue) = 0;
  // The number is a token from the handle table, not an address. Zero is refused before the
  // display is looked for, so that error comes first even on an uninitialized control.
  virtual HRESULT StartDisplaying2(LONG aBuf, LONG aFlags) = 0;
  virtual HRESULT UpdateDisplay() = 0;
  virtual HRESULT OpenEx(LONG aPosX, LONG aPosY, LONG aSizeX, LONG aSizeY, LONG aColumns, LONG aRows,
                         VARIANT_BOOL aFullScreen) = 0;
  virtual HRESULT OpenEx2(LONG aColumns, LONG aRows, VARIANT_BOOL aFullScreen) = 0;
  virtual HRESULT StartDisplayingEx(IUnknown* aBuf, LONG aIndex, LONG aFlags) = 0;
  virtual HRESULT StartDisplayingEx2(LONG aBuf, LONG aIndex, LONG aFlags) = 0;
  virtual HRESULT StopDisplayingEx(LONG aIndex) = 0;
  virtual HRESULT GetSize(LONG* aSizeX, LONG* aSizeY) = 0;
  virtual HRESULT GetPosition(LONG* aPosX, LONG* aPosY) = 0;
  virtual HRESULT GetSubDisplay(LONG aIndex, LONG* aPosX, LONG* aPosY, LONG* aSizeX, LONG* aSizeY) = 0;
  virtual HRESULT GetSubDisplayIndex(LONG aPosX, LONG aPosY, LONG* aIndex) = 0;
  virtual HRESULT get_SubDisplayFlag(LONG aIndex, LONG* aValue) = 0;
  virtual HRESULT put_SubDisplayFlag(LONG aIndex, LONG aValue) = 0;
  virtual HRESULT ZoomFit(LONG aIndex) = 0;
  virtual HRESULT ZoomFullRes(LONG aIndex) = 0;
  virtual HRESULT ZoomIn(LONG aIndex) = 0;
  virtual HRESULT ZoomOut(LONG aIndex) = 0;
  virtual HRESULT ZoomRatio(LONG aIndex, DOUBLE aRatio) = 0;
  virtual HRESULT GetZoomRatio(LONG aIndex, DOUBLE* aRatio) = 0;
  // Pans the image inside a sub-display; MoveWindow moves the window. The offsets pass whole,
  // while the index is cut to 16 bits.
  virtual HRESULT Move(LONG aIndex, LONG aTransX, LONG aTransY) = 0;
  virtual HRESULT FocusOnSubDisplay(LONG aIndex, VARIANT_BOOL aEnabled) = 0;
  virtual HRESULT Center(LONG aIndex) = 0;
  virtual HRESULT CenterLock(LONG aIndex, VARIANT_BOOL aLocked) = 0;
  virtual HRESULT get_CenterLocked(LONG aIndex, VARIANT_BOOL* aValue) = 0;
  virtual HRESULT MoveWindow(LONG aPosX, LONG aPosY) = 0;
  virtual HRESULT ResizeWindow(LONG aSizeX, LONG aSizeY) = 0;
  virtual HRESULT get_ColumnCount(LONG aSubDisplayCount, LONG* aValue) = 0;
  virtual HRESULT get_RowCount(LONG aSubDisplayCount, LONG* aValue) = 0;
  virtual HRESULT MaximizeWindow() = 0;
  virtual HRESULT MinimizeWindow() = 0;
  virtual HRESULT RestoreWindow() = 0;
  virtual HRESULT DisplayEx(IUnknown* aBuf, LONG aIndex, LONG aFlags) = 0;
  virtual HRESULT DisplayEx2(LONG aBuf, LONG aIndex, LONG aFlags) = 0;
  virtual HRESULT get_LastImageStatus(LONG aIndex, LONG* aValue) = 0;
  virtual HRESULT get_LastImageID(LONG aIndex, LONG* aValue) = 0;
  virtual HRESULT get_LastTimestamp(LONG aIndex, LONG* aValue) = 0;
  virtual HRESULT get_HasRGBFilter(LONG aIndex, VARIANT_BOOL* aValue) = 0;
  virtual HRESULT RemoveRGBFilter(LONG aIndex) = 0;
  // The filter's component is kept alive until the filter is removed or another takes its index.
  virtual HRESULT SetRGBFilter(LONG aIndex, IUnknown* aFilter) = 0;
  virtual HRESULT SetRGBFilter2(LONG aIndex, LONG aFilter) = 0;
  virtual HRESULT DisplayBuffer(VARIANT aBuffer, LONG aSizeX, LONG aSizeY, LONG aPixelTypeID, LONG aIndex,
                                LONG aFlags) = 0;
  // Takes a memory token, whose registered length is checked against the size and pixel type.
  virtual HRESULT DisplayBuffer2(LONG aBuffer, LONG aSizeX, LONG aSizeY, LONG aPixelTypeID, LONG aIndex,
                                 LONG aFlags) = 0;
  virtual HRESULT get_IsDisplayingEx(LONG aIndex, VARIANT_BOOL* aValue) = 0;
  virtual HRESULT get_PerformanceMonitorEx(LONG aIndex, IUnknown** aValue) = 0;
  virtual HRESULT get_DEFAULT_POSITION(LONG* aValue) = 0;
  virtual HRESULT get_DEFAULT_SIZE(LONG* aValue) = 0;

  // Writing a read-only property (plain, and with an argument): the framework's refusal.
  virtual HRESULT PutReadOnly(VARIANT aValue) = 0;
  // The index comes first and the refused value last, the order in which a script's indexed write
  // arrives.
  virtual HRESULT PutReadOnlyAt(LONG aIndex, VARIANT aValue) = 0;

 protected:
  // Protected and not virtual, so deleting through an interface pointer does not compile; Release
  // ends the object.
  ~DTbDisplay() = default;
};
