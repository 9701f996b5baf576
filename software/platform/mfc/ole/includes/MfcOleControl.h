// The OLE control frame: a control is a window of its container (a child CWnd) and a COM
// object whose dispatch table is the COM stand-in's (tbcom::DispTable, DISPID = position).
//
// - Errors: ThrowError gives the result the dispatch entry returns; the call then fails with
//   DISP_E_EXCEPTION, the exception's scode 0x80040000 | code (a full HRESULT passes as it is),
//   the text as its description, help context 0, and no output argument written.
// - The container talks to the control through ITbOleControl: it creates the control's window
//   in its own, tells it the ambient user mode (design or run), sets and reads its extent, runs
//   its verbs, and saves, loads and resets its state (a property exchange, the version first).
// - Painting: WM_PAINT runs OnPaint, whose default draws through OnDraw with the client
//   rectangle. What a paint drew stays with the control (Drawing()): fills with stock brushes
//   and texts; a fill also becomes the window's picture, which the Qt backend shows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ComBase.h"
#include "MfcDialog.h"
#include "MfcPropertySheet.h"
#include "MfcWindow.h"

using SCODE = HRESULT;

// The standard verbs.
inline constexpr LONG OLEIVERB_PRIMARY = 0;
inline constexpr LONG OLEIVERB_PROPERTIES = -7;
// The miscellaneous status bits a control registers.
inline constexpr ULONG OLEMISC_RECOMPOSEONRESIZE = 0x1;
inline constexpr ULONG OLEMISC_CANTLINKINSIDE = 0x10;
inline constexpr ULONG OLEMISC_INSIDEOUT = 0x80;
inline constexpr ULONG OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
inline constexpr ULONG OLEMISC_SETCLIENTSITEFIRST = 0x20000;

// Stock brushes (GetStockObject's numbers).
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;

// DrawText formats.
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_SINGLELINE = 0x20;

class CBrush {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF aColor) : mColor(aColor) {}
  // False for a number that is no stock brush.
  BOOL CreateStockObject(int aObject);
  COLORREF GetColor() const { return mColor; }

 private:
  COLORREF mColor = 0;
};

// One step of a paint: a fill of aRect with a colour, or a text in aRect with its format.
struct TbPaintStep {
  enum class Kind { Fill, Text };
  Kind mKind = Kind::Fill;
  CRect mRect;
  COLORREF mColor = 0;
  std::string mText;
  UINT mFormat = 0;
};

class COleControl;

class CDC {
 public:
  explicit CDC(COleControl* aControl) : mControl(aControl) {}
  void FillRect(LPCRECT aRect, CBrush* aBrush);
  int DrawText(LPCTSTR aText, LPRECT aRect, UINT aFormat);

 private:
  COleControl* mControl;
};

// Starts a new drawing of the control (what the last paint drew goes).
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(COleControl* aControl);
};

// A saved state: named values, the exchange version under "_Version".
using TbOleState = std::map<std::string, LONG>;

class CPropExchange {
 public:
  enum class Mode { Save, Load, Reset };
  CPropExchange(Mode aMode, TbOleState* aState) : mMode(aMode), mState(aState) {}

  BOOL IsLoading() const { return mMode != Mode::Save ? TRUE : FALSE; }
  bool IsResetting() const { return mMode == Mode::Reset; }
  DWORD GetVersion() const { return mVersion; }
  // Saving writes aVersion; loading reads the saved one (aDefault when none).
  BOOL ExchangeVersion(DWORD& aVersion, DWORD aDefault, BOOL aConvert = TRUE);
  // A value by name. Loading a missing value, or a reset, gives aDefault when there is one and
  // leaves aValue otherwise; the result tells whether a value was read or written.
  BOOL ExchangeValue(LPCTSTR aName, LONG& aValue, const LONG* aDefault);

 private:
  Mode mMode;
  TbOleState* mState;
  DWORD mVersion = 0;
};

BOOL PX_Bool(CPropExchange* aExchange, LPCTSTR aName, BOOL& aValue);
BOOL PX_Bool(CPropExchange* aExchange, LPCTSTR aName, BOOL& aValue, BOOL aDefault);
BOOL PX_Long(CPropExchange* aExchange, LPCTSTR aName, LONG& aValue, LONG aDefault);

// What a container holds of a control besides its dispatch interface.
struct ITbOleControl : IUnknown {
  static const IID& Iid();
  // Makes the control's window as a child of aParent at aRect (client coordinates).
  virtual HRESULT CreateControlWindow(HWND aParent, const RECT& aRect, HWND* aWindow) = 0;
  virtual HRESULT DestroyControlWindow() = 0;
  virtual HRESULT SetAmbientUserMode(BOOL aUserMode) = 0;
  virtual HRESULT GetExtent(LONG* aWidth, LONG* aHeight) = 0;
  virtual HRESULT SetExtent(LONG aWidth, LONG aHeight) = 0;
  virtual HRESULT DoVerb(LONG aVerb, HWND aParent) = 0;
  virtual HRESULT SaveState(TbOleState* aState) = 0;
  virtual HRESULT LoadState(const TbOleState* aState) = 0;
  virtual HRESULT ResetState() = 0;
  // S_OK while the control has changes to save, S_FALSE when not.
  virtual HRESULT IsDirty() = 0;

 protected:
  ~ITbOleControl() = default;
};

class COleControl : public CWnd {
 public:
  COleControl();
  ~COleControl() override;

  // The dispatch interface whose errors the control reports, and the source it names.
  void InitializeIIDs(const IID* aDispatch, const IID* aEvents, const char* aSource);
  // The result a dispatch entry returns to raise the automation exception.
  HRESULT ThrowError(SCODE aCode, LPCTSTR aDescription, UINT aHelpId = 0);

  void SetModifiedFlag(BOOL aModified = TRUE) { mModified = aModified != FALSE; }
  BOOL IsModified() const { return mModified ? TRUE : FALSE; }

  // The container's ambient user mode: true at run time, false in design mode.
  BOOL AmbientUserMode() const { return mUserMode ? TRUE : FALSE; }
  void SetAmbientUserMode(BOOL aUserMode);

  // The control's extent in the container (pixels).
  void GetControlSize(int* aWidth, int* aHeight) const;
  BOOL SetControlSize(int aWidth, int aHeight);

  BOOL CreateControlWindow(HWND aParent, const CRect& aRect);
  // Redraws the control's window now.
  void InvalidateControl();

  // Standard verbs: Properties shows the class's property pages; Edit (primary) activates.
  virtual HRESULT OnDoVerb(LONG aVerb, HWND aParent);
  virtual BOOL OnProperties(HWND aParent);
  // The class ids of the control's property pages.
  virtual std::vector<CLSID> GetPropertyPages() const { return {}; }

  // The stock properties' exchange, then the control's own.
  virtual void DoPropExchange(CPropExchange* aExchange);
  void ExchangeExtent(CPropExchange* aExchange);
  void ExchangeStockProps(CPropExchange* aExchange);
  virtual void OnResetState();
  HRESULT Save(TbOleState& aState);
  HRESULT Load(const TbOleState& aState);

  // The control's drawing, with the bounds of the whole control.
  virtual void OnDraw(CDC* aDc, const CRect& aBounds, const CRect& aInvalid);
  const std::vector<TbPaintStep>& Drawing() const { return mDrawing; }

 protected:
  void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  friend class CDC;
  friend class CPaintDC;

  const IID* mDispatchIid = nullptr;
  std::string mErrorSource;
  bool mModified = false;
  bool mUserMode = true;
  LONG mExtentX = 0;
  LONG mExtentY = 0;
  std::vector<TbPaintStep> mDrawing;
};

// A property page of a control: a page of the sheet the Properties verb shows.
class COlePropertyPage : public CPropertyPage {
 public:
  COlePropertyPage(UINT aTemplateId, UINT aCaptionId) : CPropertyPage(aTemplateId, aCaptionId) {}
};

// A class of the server: its registry rows as a control, and how its property pages are made.
class COleObjectFactory {
 public:
  struct Control {
    const char* mTypeName = nullptr;  // the type name (string 1 of a control)
    ULONG mMiscStatus = 0;
    int mToolboxBitmap = 0;
    bool mInsertable = false;
    const char* mThreadingModel = "Apartment";
    const GUID* mTypeLibrary = nullptr;
    const char* mTypeLibraryVersion = "1.0";
  };
  using PageMaker = COlePropertyPage* (*)();

  // A control class, or (aPageMaker) a property page class.
  COleObjectFactory(REFCLSID aClsid, const char* aProgId, Control aControl);
  COleObjectFactory(REFCLSID aClsid, const char* aProgId, const char* aTypeName, PageMaker aPageMaker);
  ~COleObjectFactory();
  COleObjectFactory(const COleObjectFactory&) = delete;
  COleObjectFactory& operator=(const COleObjectFactory&) = delete;

  // The rows of this class (aRegister) or their removal. aAddress lies in the server library.
  BOOL UpdateRegistry(BOOL aRegister, const void* aAddress);
  // Every factory of the library of aAddress.
  static BOOL UpdateRegistryAll(BOOL aRegister, const void* aAddress);
  // The page of a property page class; null for another class.
  static COlePropertyPage* CreatePage(REFCLSID aClsid);

  const CLSID& GetClassID() const { return mClsid; }

 private:
  CLSID mClsid;
  std::string mProgId;
  Control mControl;
  PageMaker mPageMaker = nullptr;
};
