/*
 * Lets the user pick a movie file and a codec, and hands both back in mFileName and mCompVars,
 * which the caller may fill before DoModal. The codec's shown name is derived from mCompVars
 * whenever the dialog opens or a codec is chosen. OK is enabled only while both a file and a codec
 * name are present.
 */
#include "TbMovieSelectionDialog.h"

#include <cstring>
#include <string>

#include "TbErrorInfo.h"
#include "TbVideoCompressor.h"
#include "TrabonResources.h"

namespace {

const TbResourceRegistration sMovie(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_MOVIE_SELECTION, "Save movie to...", CSize(300, 0),
                     {tbmfc::Label("Save movie to:"), tbmfc::Edit(IDC_MOVIE_FILE),
                      tbmfc::PushButton(IDC_MOVIE_CHOOSE_FILE, "..."), tbmfc::Label("Codec:"),
                      tbmfc::Edit(IDC_MOVIE_CODEC, ES_AUTOHSCROLL | ES_READONLY),
                      tbmfc::PushButton(IDC_MOVIE_CHOOSE_CODEC, "..."), tbmfc::DefPushButton(IDOK, "OK"),
                      tbmfc::PushButton(IDCANCEL, "Cancel")}});

}  // namespace

BEGIN_MESSAGE_MAP(TbMovieSelectionDialog, CDialog)
  ON_BN_CLICKED(IDC_MOVIE_CHOOSE_FILE, OnChooseFile)
  ON_BN_CLICKED(IDC_MOVIE_CHOOSE_CODEC, OnChooseCompressor)
  ON_EN_CHANGE(IDC_MOVIE_FILE, OnFileChanged)
END_MESSAGE_MAP()

TbMovieSelectionDialog::TbMovieSelectionDialog(CWnd* aParent) : CDialog(IDD_MOVIE_SELECTION, aParent) {
  // A caller that sets no codec thus passes zeroed settings, not random memory, to
  // GetCompressorName.
  std::memset(&mCompVars, 0, sizeof mCompVars);
}

void TbMovieSelectionDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Text(aExchange, IDC_MOVIE_CODEC, mCompressorName);
  DDX_Text(aExchange, IDC_MOVIE_FILE, mFileName);
}

BOOL TbMovieSelectionDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  mInitialised = true;
  RefreshCompressorName();
  EnableOk();
  return TRUE;
}

void TbMovieSelectionDialog::EnableOk() {
  GetDlgItem(IDOK)->EnableWindow(!mFileName.IsEmpty() && !mCompressorName.IsEmpty());
}

void TbMovieSelectionDialog::RefreshCompressorName() {
  std::string lName;
  try {
    if (TbVideoCompressor::GetCompressorName(&mCompVars, lName) != 0) return;
  } catch (const TbErrorInfo& aError) {
    // A compressor that cannot be asked shows as none chosen.
    AfxMessageBox(aError.mMessage, MB_OK | MB_ICONEXCLAMATION);
    lName.clear();
  }
  // Fetches a file name typed meanwhile; otherwise the UpdateData(FALSE) below would overwrite it
  // with the old member. The codec name is assigned after this call because it is read back too.
  UpdateData(TRUE);
  mCompressorName = lName.c_str();
  UpdateData(FALSE);
  EnableOk();
}

void TbMovieSelectionDialog::OnChooseFile() {
  CFileDialog lDialog(TRUE, "avi", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT,
                      "Movie files (*.avi)|*.avi|All Files (*.*)|*.*||", this);
  if (lDialog.DoModal() != IDOK) return;
  UpdateData(TRUE);
  mFileName = lDialog.GetPathName();
  UpdateData(FALSE);
  EnableOk();
}

void TbMovieSelectionDialog::OnChooseCompressor() {
  if (TbVideoCompressor::ChooseCompressor(&mCompVars, m_hWnd) == 0) RefreshCompressorName();
}

void TbMovieSelectionDialog::OnFileChanged() {
  // Filling the edit control while the dialog is being set up also raises this notification,
  // before the members and controls are ready for an exchange.
  if (!mInitialised) return;
  UpdateData(TRUE);
  EnableOk();
}
