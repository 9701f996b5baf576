// Property sheets and pages.
//
// A sheet is a window with a tab control (one tab per page), the page area and the buttons OK,
// Cancel, Apply (unless PSH_NOAPPLYNOW; enabled while a page is modified) and Help (enabled
// while the active page has PSP_HASHELP, which pages have unless they remove it). A page's
// window is made from its template, as a child of the sheet, the first time it is shown:
// OnInitDialog, then OnSetActive; later activations call OnSetActive only (which loads the
// controls again from the members).
//
// - Changing pages: the active page's OnKillActive (default: UpdateData) must return true,
//   else the page stays; the new page's OnSetActive returning false keeps the old page.
// - Apply: OnKillActive of the active page, then OnApply of every page that has a window, in
//   order (default: OnOK, true). A page refusing (false) becomes the active page and the sheet
//   stays as it is; after all accepted the pages are no longer modified.
// - OK: the same as Apply, then the sheet ends with IDOK.
// - Cancel (also Escape and closing the window): OnQueryCancel of the active page must return
//   true; then OnReset (default: OnCancel) of every page that has a window; IDCANCEL.
// - EndDialog ends the sheet without asking the pages.
// The sheet's window carries the user-data word (GWL_USERDATA) that hosts set for the pages.
#pragma once

#include <string>
#include <vector>

#include "MfcControls.h"
#include "MfcDialog.h"

class CPropertySheet;

inline constexpr DWORD PSP_DEFAULT = 0x0;
inline constexpr DWORD PSP_USETITLE = 0x8;
inline constexpr DWORD PSP_HASHELP = 0x20;
inline constexpr DWORD PSH_DEFAULT = 0x0;
inline constexpr DWORD PSH_PROPTITLE = 0x1;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x80;
inline constexpr DWORD PSH_HASHELP = 0x200;
inline constexpr DWORD PSH_MODELESS = 0x400;
inline constexpr DWORD PSH_NOCONTEXTHELP = 0x2000000;
inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr int AFX_IDC_TAB_CONTROL = 0x3020;
inline constexpr int PSBTN_BACK = 0;
inline constexpr int PSBTN_NEXT = 1;
inline constexpr int PSBTN_FINISH = 2;
inline constexpr int PSBTN_OK = 3;
inline constexpr int PSBTN_APPLYNOW = 4;
inline constexpr int PSBTN_CANCEL = 5;
inline constexpr int PSBTN_HELP = 6;

struct PROPSHEETPAGE {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  UINT pszTemplate;
  LPCTSTR pszTitle;
  LPARAM lParam;
};

struct PROPSHEETHEADER {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  LPCTSTR pszCaption;
  UINT nStartPage;
};

class CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT aTemplateId, UINT aCaptionId = 0);
  ~CPropertyPage() override;

  // dwFlags (PSP_USETITLE with pszTitle, PSP_HASHELP) may be changed before the page is added.
  PROPSHEETPAGE m_psp;

  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  void OnOK() override;
  void OnCancel() override;

  // Marks the page changed (the sheet's Apply button follows).
  void SetModified(BOOL aChanged = TRUE);
  BOOL IsModified() const { return mModified ? TRUE : FALSE; }
  // The tab text: pszTitle with PSP_USETITLE, else the template's caption.
  std::string GetTitle() const;

 private:
  friend class CPropertySheet;
  CPropertySheet* mSheet = nullptr;
  bool mModified = false;
  bool mFirstSetActive = true;
  std::string mCaption;
};

class CPropertySheet : public CWnd {
 public:
  CPropertySheet();
  explicit CPropertySheet(LPCTSTR aCaption, CWnd* aParent = nullptr, UINT aSelectPage = 0);
  explicit CPropertySheet(UINT aCaptionId, CWnd* aParent = nullptr, UINT aSelectPage = 0);
  ~CPropertySheet() override;

  PROPSHEETHEADER m_psh;

  void AddPage(CPropertyPage* aPage);
  void RemovePage(CPropertyPage* aPage);
  void RemovePage(int aIndex);
  int GetPageCount() const;
  CPropertyPage* GetPage(int aIndex) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  int GetPageIndex(CPropertyPage* aPage) const;
  // Before the sheet is shown, the page it starts on; afterwards a change of pages.
  BOOL SetActivePage(int aIndex);
  BOOL SetActivePage(CPropertyPage* aPage);
  void SetTitle(LPCTSTR aText, UINT aStyle = 0);
  CTabCtrl* GetTabControl() const;

  using CWnd::Create;
  virtual INT_PTR DoModal();
  // Modeless.
  BOOL Create(CWnd* aParent = nullptr, DWORD aStyle = static_cast<DWORD>(-1), DWORD aExStyle = 0);
  void EndDialog(int aResult);
  BOOL PressButton(int aButton);

  virtual BOOL OnInitDialog();
  BOOL PreTranslateMessage(MSG* aMessage) override;
  BOOL OnCmdMsg(UINT aId, int aCode, void* aExtra, void* aHandlerInfo) override;
  BOOL OnCommand(WPARAM aWParam, LPARAM aLParam) override;
  BOOL OnWndMsg(UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult) override;
  LRESULT DefWindowProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam) override;

  // A page reports its modified state.
  void PageChanged(CPropertyPage* aPage);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  bool CreateSheetWindow(HWND aParent, bool aModal);
  bool CreatePageWindow(CPropertyPage& aPage);
  bool Activate(int aIndex, bool aAskCurrent);
  bool Apply();
  void Cancel();
  void UpdateButtons();
  CRect PageArea() const;
  int PageWidthBound() const;
  int TabHeader() const;
  CSize ButtonSize() const;  // the sheet's buttons, wide enough for each caption

  std::vector<CPropertyPage*> mPages;
  int mActive = -1;
  std::string mCaption;
  CTabCtrl mTab;
};
