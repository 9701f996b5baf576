// CDialog: modal and modeless dialogs made from a dialog template of the module that was
// current when the dialog object was constructed (MfcResources.h).
//
// DoModal creates the window and its controls, sends WM_CREATE and WM_INITDIALOG
// (OnInitDialog: the data exchange loads the controls), runs the modal loop of the backend
// (headless: the next dialog script) and destroys the window; it returns the value given to
// EndDialog, or -1 when the template is missing or the window refused to be created.
// Enter presses the default button and Escape is Cancel. Commands the dialog does not handle
// go on to its owners and to the application object.
#pragma once

#include "MfcResources.h"
#include "MfcWindow.h"

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT aTemplateId = 0, CWnd* aParent = nullptr);
  ~CDialog() override;

  using CWnd::Create;
  virtual INT_PTR DoModal();
  // Modeless: creates the window; it shows when its template has WS_VISIBLE or on ShowWindow.
  BOOL Create(UINT aTemplateId, CWnd* aParent = nullptr);
  void EndDialog(int aResult);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  void SetDefID(UINT aId) { mDefaultId = aId; }
  DWORD GetDefID() const { return mDefaultId; }
  void GotoDlgCtrl(CWnd* aControl);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void MapDialogRect(LPRECT aRect) const;

  BOOL PreTranslateMessage(MSG* aMessage) override;
  BOOL OnCmdMsg(UINT aId, int aCode, void* aExtra, void* aHandlerInfo) override;
  BOOL OnWndMsg(UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult) override;
  LRESULT DefWindowProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam) override;

  UINT GetTemplateId() const { return m_nIDTemplate; }

 protected:
  // The template this dialog is made from: the module bound at construction, then the
  // application's. Dialogs without a resource (the common dialogs) override it.
  virtual const TbDialogTemplate* FindTemplate() const;
  // Creates the window from the template (child of aParent with aChild, else owned by it),
  // sends WM_CREATE and WM_INITDIALOG. False when the template is missing or creation failed.
  bool CreateFromTemplate(TbWindow* aParent, bool aChild);

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
  AFX_MODULE_STATE* mModule;  // the module current at construction
  UINT mDefaultId = IDOK;

  DECLARE_MESSAGE_MAP()
};

// Routes a command that a window's own maps did not handle to its parents and owners, then to
// the application object. Only commands (code 0) below 0xF000 travel.
BOOL TbRouteCommand(HWND aFrom, UINT aId, int aCode);
// The first control of aDialog that takes the focus (tab stop, visible, enabled).
HWND TbFirstTabStop(HWND aDialog);
