// A filter's property page: the page object a property frame creates by the CLSID the filter's
// ISpecifyPropertyPages names, over a dialog template of the MFC stand-in's model.
//
// Choices of this layer:
// - The page binds to the module current when it is constructed (its creation function makes
//   its module current, AFX_MANAGE_STATE) and makes its dialog from that module's template.
// - Activate makes the dialog a child of the frame's window at the rectangle given; every
//   message of the dialog goes to OnReceiveMessage first, and what it answers 0 goes on to the
//   dialog's own handling. Deactivate destroys the window.
// - SetObjects (count 0) calls OnDisconnect; with objects, OnConnect with the first. Apply
//   calls OnApplyChanges while the page is dirty and clears the mark on success.
#pragma once

#include <memory>

#include "DShowBase.h"
#include "MfcResources.h"
#include "MfcTypes.h"

extern const IID IID_IPropertyPage;
extern const IID IID_IPropertyPageSite;

inline constexpr DWORD PROPPAGESTATUS_DIRTY = 0x1;
inline constexpr DWORD PROPPAGESTATUS_VALIDATE = 0x2;

struct IPropertyPageSite : IUnknown {
  virtual HRESULT OnStatusChange(DWORD aFlags) = 0;

 protected:
  ~IPropertyPageSite() = default;
};

struct PROPPAGEINFO {
  ULONG cb;
  char* pszTitle;  // from CoTaskMemAlloc, the caller frees it
  SIZE size;       // pixels
  char* pszDocString;
  char* pszHelpFile;
  DWORD dwHelpContext;
};

struct IPropertyPage : IUnknown {
  virtual HRESULT SetPageSite(IPropertyPageSite* aSite) = 0;
  virtual HRESULT Activate(HWND aParent, const RECT* aRect, BOOL aModal) = 0;
  virtual HRESULT Deactivate() = 0;
  virtual HRESULT GetPageInfo(PROPPAGEINFO* aInfo) = 0;
  virtual HRESULT SetObjects(ULONG aCount, IUnknown** aObjects) = 0;
  virtual HRESULT Show(UINT aCommand) = 0;
  virtual HRESULT Move(const RECT* aRect) = 0;
  virtual HRESULT IsPageDirty() = 0;
  virtual HRESULT Apply() = 0;

 protected:
  ~IPropertyPage() = default;
};

class CBasePropertyPage : public CUnknown, public IPropertyPage {
 public:
  CBasePropertyPage(const char* aName, IUnknown* aOuter, int aDialogId, int aTitleId);
  ~CBasePropertyPage() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID aIid, void** aObject) override;

  HRESULT SetPageSite(IPropertyPageSite* aSite) override;
  HRESULT Activate(HWND aParent, const RECT* aRect, BOOL aModal) override;
  HRESULT Deactivate() override;
  HRESULT GetPageInfo(PROPPAGEINFO* aInfo) override;
  HRESULT SetObjects(ULONG aCount, IUnknown** aObjects) override;
  HRESULT Show(UINT aCommand) override;
  HRESULT Move(const RECT* aRect) override;
  HRESULT IsPageDirty() override { return m_bDirty ? S_OK : S_FALSE; }
  HRESULT Apply() override;

  // The page's window (null while not active).
  HWND GetWindow() const { return m_hwnd; }

 protected:
  virtual HRESULT OnConnect(IUnknown* aObject);
  virtual HRESULT OnDisconnect() { return S_OK; }
  virtual HRESULT OnActivate() { return S_OK; }
  virtual HRESULT OnDeactivate() { return S_OK; }
  virtual HRESULT OnApplyChanges() { return S_OK; }
  // A message of the page's dialog; non-zero when handled.
  virtual INT_PTR OnReceiveMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

  HWND m_hwnd = nullptr;
  IPropertyPageSite* m_pPageSite = nullptr;
  bool m_bDirty = false;

 private:
  class PageDialog;
  int mDialogId;
  int mTitleId;
  AFX_MODULE_STATE* mModule;
  std::unique_ptr<PageDialog> mDialog;
};
