/*
 * Shows the product version, the software root and a table of the versioned programs and libraries
 * in the root's Binaries folder. The dialog template is registered during static initialisation,
 * and the constructor selects it by its identifier. When the dialog opens, the controls are bound
 * first, then the texts are set, and the folder scan supplies the table rows.
 */
#include "TbAboutDlg.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "TbResultCodes.h"
#include "TrabonResources.h"
#include "TrabonSoftwareLocation.h"
#include "Win32Version.h"

#ifndef TB_PRODUCT_VERSION_TEXT
#error "the build gives the product's version text"
#endif

namespace {

// 0409 is US English and 04b0 is code page 1200 (Unicode); a version stored only under another
// pair is not found.
constexpr const char* kFileVersion = "\\StringFileInfo\\040904b0\\FileVersion";
constexpr DWORD kVersionBlockSize = 16384;

const TbResourceRegistration sTemplate(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_ABOUTBOX,
                     "About Trabon",
                     CSize(300, 0),
                     {tbmfc::Icon(IDR_MAINFRAME), tbmfc::Label("Trabon"), tbmfc::Label("", IDC_ABOUT_VERSION),
                      tbmfc::Label("", IDC_ABOUT_COMPANY), tbmfc::Label("", IDC_ABOUT_ROOT),
                      tbmfc::ListView(IDC_ABOUT_LIST, LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | WS_BORDER),
                      tbmfc::DefPushButton(IDOK, "OK")}});

enum class Kind { Program, Library, Other };

// The Linux forms of "*.exe" and "*.dll": executable files without an extension, and ".so"
// libraries.
Kind KindOf(const std::string& aFolder, const std::string& aName) {
  // The names are joined without a separator, so aFolder must end in a slash. stat follows links,
  // so a link to a library counts as one.
  struct stat lStat {};
  if (::stat((aFolder + aName).c_str(), &lStat) != 0 || !S_ISREG(lStat.st_mode)) return Kind::Other;
  // "libx.so" is a library; "libx.so.1" is neither kind, since it ends otherwise and contains a
  // dot.
  if (aName.size() > 3 && aName.compare(aName.size() - 3, 3, ".so") == 0) return Kind::Library;
  if (aName.find('.') == std::string::npos && (lStat.st_mode & S_IXUSR) != 0) return Kind::Program;
  return Kind::Other;
}

std::string FileVersionOf(const std::string& aPath) {
  std::vector<char> lBlock(kVersionBlockSize);
  if (!GetFileVersionInfo(aPath.c_str(), 0, kVersionBlockSize, lBlock.data())) return {};
  void* lValue = nullptr;
  UINT lLength = 0;
  if (!VerQueryValue(lBlock.data(), kFileVersion, &lValue, &lLength) || lLength == 0) return {};
  // The value points into lBlock, so it is copied into the returned string before the block is
  // freed.
  return static_cast<const char*>(lValue);
}

}  // namespace

TbAboutDlg::TbAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {}

void TbAboutDlg::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_ABOUT_ROOT, mRoot);
  DDX_Control(aExchange, IDC_ABOUT_VERSION, mVersion);
  DDX_Control(aExchange, IDC_ABOUT_COMPANY, mCompany);
  DDX_Control(aExchange, IDC_ABOUT_LIST, mList);
}

std::vector<std::pair<std::string, std::string>> TbAboutDlg::ListVersions(const std::string& aFolder) {
  std::vector<std::pair<std::string, std::string>> lRows;
  // One pass for each kind puts programs before libraries; within a kind the order is whatever
  // readdir gives.
  for (Kind lWanted : {Kind::Program, Kind::Library}) {
    std::unique_ptr<DIR, int (*)(DIR*)> lFolder(::opendir(aFolder.c_str()), &::closedir);
    // A folder that cannot be opened gives an empty list, not an error.
    if (!lFolder) return lRows;
    while (const dirent* lEntry = ::readdir(lFolder.get())) {
      const std::string lName = lEntry->d_name;
      if (KindOf(aFolder, lName) != lWanted) continue;
      const std::string lVersion = FileVersionOf(aFolder + lName);
      if (!lVersion.empty()) lRows.emplace_back(lName, lVersion);
    }
  }
  return lRows;
}

BOOL TbAboutDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the controls used below.
  CDialog::OnInitDialog();
  mVersion.SetWindowText(TB_PRODUCT_VERSION_TEXT);
  mCompany.SetWindowText("Vexlor Systems");
  mList.InsertColumn(0, "Library", LVCFMT_LEFT, 300);
  mList.InsertColumn(1, "Version", LVCFMT_LEFT, 150);
  char lRoot[4096];
  std::string lFolder;
  if (TrabonSoftwareLocation(lRoot, sizeof lRoot) != TB_RESULT_OK) {
    mRoot.SetWindowText("VEXLOR_ROOT = not defined");
  } else {
    mRoot.SetWindowText((std::string("VEXLOR_ROOT = ") + lRoot).c_str());
    lFolder = std::string(lRoot) + "/Binaries/";
  }
  // Without a root the folder stays empty and the table shows only its headings.
  if (!lFolder.empty()) {
    for (const auto& [lName, lVersion] : ListVersions(lFolder)) {
      const int lRow = mList.InsertItem(mList.GetItemCount(), lName.c_str());
      mList.SetItemText(lRow, 1, lVersion.c_str());
    }
  }
  return TRUE;
}
