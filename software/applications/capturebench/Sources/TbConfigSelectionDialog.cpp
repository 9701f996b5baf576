/*
 * Lets the user pick one camera element of an XML configuration and hands back its name and type.
 * The list is filled from the document when the dialog opens, with both strings kept per row. OnOK
 * copies the chosen row into mName and mType, which the caller reads after DoModal returns IDOK.
 */
#include "TbConfigSelectionDialog.h"

#include "TbXMLDocument.h"
#include "TrabonResources.h"

namespace {

const TbResourceRegistration sTemplate(AfxGetAppModuleState(),
                                       TbDialogTemplate{IDD_CONFIG_SELECTION,
                                                        "Select camera configuration",
                                                        CSize(180, 110),
                                                        {tbmfc::ListBox(IDC_CONFIG_LIST), tbmfc::DefPushButton(IDOK, "OK"),
                                                         tbmfc::PushButton(IDCANCEL, "Cancel")}});

}  // namespace

BEGIN_MESSAGE_MAP(TbConfigSelectionDialog, CDialog)
  ON_LBN_DBLCLK(IDC_CONFIG_LIST, OnDoubleClick)
END_MESSAGE_MAP()

TbConfigSelectionDialog::TbConfigSelectionDialog(TbXMLDocument& aDocument, CWnd* aParent)
    : CDialog(IDD_CONFIG_SELECTION, aParent), mDocument(aDocument) {}

BOOL TbConfigSelectionDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  mList.SubclassDlgItem(IDC_CONFIG_LIST, this);
  if (mDocument.GotoFirstChild() == TB_RESULT_OK) {
    do {
      TbString lElement;
      TbString lName;
      TbString lType;
      // In a do loop, continue jumps to the condition, so a skipped element still advances to the
      // next one.
      if (mDocument.GetName(lElement) != TB_RESULT_OK || lElement != "camera") continue;
      if (mDocument.GetAttribute("name", lName) != TB_RESULT_OK ||
          mDocument.GetAttribute("type", lType) != TB_RESULT_OK) {
        continue;
      }
      // The row number is the key for both maps, which holds only while the list box appends and
      // does not sort.
      const int lPosition = mList.GetCount();
      mNames[lPosition] = lName.c_str_ascii();
      mTypes[lPosition] = lType.c_str_ascii();
      mList.AddString(lName.c_str_ascii());
    } while (mDocument.GotoNextElement() == TB_RESULT_OK);
    // Undoes GotoFirstChild, so the caller gets the document back at the element where it stood.
    mDocument.GotoParentElement();
  }
  if (mList.GetCount() == 1) mList.SetCurSel(0);
  return TRUE;
}

void TbConfigSelectionDialog::OnOK() {
  const int lSelection = mList.GetCurSel();
  if (lSelection < 0) {
    AfxMessageBox("You need to select a configuration!");
    mList.SetFocus();
    return;
  }
  mName = mNames[lSelection].c_str();
  mType = mTypes[lSelection].c_str();
  CDialog::OnOK();
}

void TbConfigSelectionDialog::OnDoubleClick() {
  if (mList.GetCurSel() >= 0) OnOK();
}
