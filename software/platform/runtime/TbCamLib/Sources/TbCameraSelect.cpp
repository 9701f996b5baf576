// The registry's picker: a dialog listing the models registered for one camera identifier.
#include <string>
#include <vector>

#include "Mfc.h"
#include "TbCameraRegistry.h"
#include "TbResultCodes.h"

TB_DEFINE_MODULE_STATE("TbCamLib")

namespace {

constexpr UINT IDD_SELECT_CAMERA = 30200;
constexpr int IDC_CAMERAS = 30201;

// Registered under the same module state that SelectCamera switches to before it opens the dialog,
// which finds the template by its identifier.
const TbResourceRegistration sSelectTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{IDD_SELECT_CAMERA,
                     "Select Camera",
                     CSize(200, 150),
                     {tbmfc::Label("Cameras for this device:"), tbmfc::ListBox(IDC_CAMERAS),
                      tbmfc::DefPushButton(IDOK, "OK"), tbmfc::PushButton(IDCANCEL, "Cancel")}});

class TbCameraSelectDialog : public CDialog {
 public:
  TbCameraSelectDialog(CWnd* aParent, std::vector<std::string> aModels, int aSelected)
      : CDialog(IDD_SELECT_CAMERA, aParent), mModels(std::move(aModels)), mSelected(aSelected) {}

  // An index into the model list given to the constructor, or -1 for none. The list box has to
  // keep the order of insertion for the two to agree.
  int GetSelected() const { return mSelected; }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CListBox lList;
    lList.Attach(::GetDlgItem(m_hWnd, IDC_CAMERAS));
    for (const std::string& lModel : mModels) lList.AddString(lModel.c_str());
    lList.SetCurSel(mSelected);
    // Without this, the local CListBox would destroy the dialog's list control when it goes out of
    // scope.
    lList.Detach();
    GetDlgItem(IDOK)->EnableWindow(mSelected >= 0 ? TRUE : FALSE);
    return TRUE;
  }
  // The selection is read while the control still exists, before the base closes the dialog. With
  // nothing selected the dialog stays open, which also covers Enter and a double click.
  void OnOK() override {
    mSelected = static_cast<CListBox*>(GetDlgItem(IDC_CAMERAS))->GetCurSel();
    if (mSelected < 0) return;
    CDialog::OnOK();
  }

 protected:
  void OnSelectionChanged() {
    const int lSelection = static_cast<CListBox*>(GetDlgItem(IDC_CAMERAS))->GetCurSel();
    GetDlgItem(IDOK)->EnableWindow(lSelection >= 0 ? TRUE : FALSE);
  }
  void OnDoubleClick() { OnOK(); }
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<std::string> mModels;
  int mSelected;
};

BEGIN_MESSAGE_MAP(TbCameraSelectDialog, CDialog)
  ON_LBN_SELCHANGE(IDC_CAMERAS, OnSelectionChanged)
  ON_LBN_DBLCLK(IDC_CAMERAS, OnDoubleClick)
END_MESSAGE_MAP()

}  // namespace

ULONG TbCameraRegistry::SelectCamera(void* aParentWindow, ULONG aCameraID) {
  TbString lCurrent;
  const bool lHasCurrent = GetName(lCurrent) == TB_RESULT_OK;
  // Having no earlier selection is no failure here, so the error that GetName left is dropped.
  ClearErrorInfo();
  std::vector<std::string> lModels;
  int lSelected = -1;
  for (ULONG lResult = FindCamera(aCameraID); lResult == TB_RESULT_OK; lResult = FindNextCamera(aCameraID)) {
    TbString lName;
    GetName(lName);
    // The size before the append is the index this model is about to get: if two names are already
    // listed, the current model becomes index 2.
    if (lHasCurrent && lName == lCurrent) lSelected = static_cast<int>(lModels.size());
    lModels.emplace_back(lName.c_str_ascii());
  }
  // The loop ends on the search's own "not found" error, which is expected.
  ClearErrorInfo();
  if (lModels.empty()) {
    // The search restores the cursor before the error is set, so that it cannot replace the error
    // the caller should see.
    if (lHasCurrent) FindCamera(lCurrent);
    return SetErrorInfo("No camera is registered for this device", TB_RESULT_NOT_FOUND, __FILE__, __LINE__, 0);
  }
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbCameraSelectDialog lDialog(CWnd::FromHandle(static_cast<HWND>(aParentWindow)), lModels, lSelected);
  if (lDialog.DoModal() != IDOK || lDialog.GetSelected() < 0) {
    if (lHasCurrent) FindCamera(lCurrent);
    ClearErrorInfo();
    return TB_RESULT_ABORTED;
  }
  // Selects by name, because the lock is not held while the dialog is open and the table may have
  // changed. A model removed meanwhile gives TB_RESULT_NOT_FOUND.
  return FindCamera(TbString(lModels[static_cast<size_t>(lDialog.GetSelected())].c_str()));
}
