/*
 * Runs the report dialog, then asks where to save the text and writes it there. InitInstance
 * returns FALSE because all the work is done inside it, so MFC starts no message loop.
 */
#include "SupportSnap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ReportDialog.h"
#include "TbLinuxFacts.h"

bool TbSaveReport(const std::string& aPath, const std::string& aText, std::string& aError) {
  // Binary mode, as the report text already carries its own \r\n.
  std::FILE* lFile = std::fopen(aPath.c_str(), "wb");
  if (lFile == nullptr) {
    aError = std::strerror(errno);
    return false;
  }
  const bool lWritten = std::fwrite(aText.data(), 1, aText.size(), lFile) == aText.size();
  // Kept because fclose may change errno. A short write is then reported with its own cause, and a
  // failed close with the errno that fclose left.
  const int lWriteError = errno;
  const bool lClosed = std::fclose(lFile) == 0;
  if (!lWritten || !lClosed) {
    aError = std::strerror(lWritten ? errno : lWriteError);
    return false;
  }
  return true;
}

void TbRunSupportSnap(TbSystemFacts& aFacts) {
  ReportDialog lDialog(aFacts);
  lDialog.DoModal();
  CFileDialog lSave(FALSE, "TXT", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "Text Files (*.txt)|*.txt|All files (*.*)|*.*||");
  if (lSave.DoModal() != IDOK) return;
  // The report thread may still be running when the window was closed early.
  const std::string lText = lDialog.CopyReport();
  std::string lError;
  const std::string lPath = static_cast<const char*>(lSave.GetPathName());
  if (!TbSaveReport(lPath, lText, lError)) {
    AfxMessageBox(("The report could not be saved as\n" + lPath + "\n\n" + lError).c_str(), MB_OK | MB_ICONERROR);
  }
}

BOOL ReportApp::InitInstance() {
  TbLinuxFacts lFacts;
  TbRunSupportSnap(lFacts);
  return FALSE;
}
