/*
 * Lets the user edit a look-up table as hexadecimal text. SetLUT formats the bytes before the
 * dialog is shown, DoDataExchange moves the text to and from the edit control, and GetLUT parses
 * the accepted text back into bytes. Text that does not parse keeps the dialog from closing with
 * OK.
 */
#include "TbLUTDialog.h"

#include "MfcDataExchange.h"
#include "MfcPrompts.h"
#include "MfcResources.h"
#include "TbLUTText.h"

namespace {

using D = TbLUTDialog;

const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{D::IDD,
                     "Look-Up Table",
                     CSize(330, 240),
                     // Wide enough for a line of 16 codes.
                     {tbmfc::Fits(tbmfc::Edit(D::IDC_TEXT, ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL),
                                  "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF  "),
                      tbmfc::DefPushButton(IDOK, "OK"),
                      tbmfc::PushButton(IDCANCEL, "Cancel")}});

}  // namespace

TbLUTDialog::TbLUTDialog(CWnd* aParent) : CDialog(IDD, aParent) {}

TbLUTDialog::~TbLUTDialog() = default;

void TbLUTDialog::SetLUT(const UCHAR* aData) { mText = tbphotonfocus::FormatLUT(aData).c_str(); }

bool TbLUTDialog::GetLUT(UCHAR* aData) const { return tbphotonfocus::ParseLUT(mText.GetString(), aData); }

BOOL TbLUTDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Must follow the base call, whose data exchange attaches mEdit to its control.
  mFont.CreateStockObject(OEM_FIXED_FONT);
  mEdit.SetFont(&mFont, TRUE);
  return TRUE;
}

void TbLUTDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_TEXT, mEdit);
  DDX_Text(aExchange, IDC_TEXT, mText);
  if (aExchange->m_bSaveAndValidate) {
    // A scratch table: this parse just validates, and GetLUT parses mText again.
    tbphotonfocus::TbLUTTable lTable{};
    if (!tbphotonfocus::ParseLUT(mText.GetString(), lTable.data())) {
      AfxMessageBox("Invalid LUT, must contain 1024 8-bit hex decimal code ", MB_OK);
      // Names the control that gets the focus back, so it has to precede Fail, which throws.
      aExchange->PrepareEditCtrl(IDC_TEXT);
      aExchange->Fail();
    }
  }
}
