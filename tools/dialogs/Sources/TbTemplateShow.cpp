/*
 * Finds the dialog templates that the loaded libraries registered and puts one of them on screen.
 * Loading comes first: the listing then walks the module states and turns what it finds into
 * sorted refs, and a TbShownTemplate made from such a ref holds the window for as long as it
 * lives. The mPage flag worked out in the listing decides later whether a property sheet or a
 * plain dialog is built.
 */
#include "TbTemplateShow.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <fstream>

std::vector<std::string> TbLoadTreeLibraries(const std::string& aListFile) {
  std::vector<std::string> lFailed;
  std::ifstream lList(aListFile);
  if (!lList) return {aListFile + ": cannot be read"};
  std::string lPath;
  while (std::getline(lList, lPath)) {
    if (lPath.empty()) continue;
    // Kept loaded for the life of the process: their templates stay registered.
    if (dlopen(lPath.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
      // dlerror clears its message when read, so one call is kept and its result used twice.
      const char* lError = dlerror();
      lFailed.push_back(lPath + ": " + (lError != nullptr ? lError : "not loaded"));
    }
  }
  return lFailed;
}

namespace {

// A run of other characters becomes one dash, with none left at either end: "Save As..." gives
// "Save-As".
std::string FileNamePart(const std::string& aText) {
  std::string lPart;
  for (char lCharacter : aText) {
    if (std::isalnum(static_cast<unsigned char>(lCharacter)) != 0) {
      lPart += lCharacter;
    } else if (!lPart.empty() && lPart.back() != '-') {
      lPart += '-';
    }
  }
  while (!lPart.empty() && lPart.back() == '-') lPart.pop_back();
  return lPart;
}

bool HasDialogButtons(const TbDialogTemplate& aTemplate) {
  return std::any_of(aTemplate.mControls.begin(), aTemplate.mControls.end(), [](const TbControlTemplate& aControl) {
    return aControl.mKind == TbControlKind::PushButton && (aControl.mId == IDOK || aControl.mId == IDCANCEL);
  });
}

}  // namespace

std::vector<TbTemplateRef> TbRegisteredTemplates() {
  std::vector<TbTemplateRef> lTemplates;
  for (AFX_MODULE_STATE* lModule : TbModuleStates()) {
    for (UINT lId : lModule->DialogIds()) {
      const TbDialogTemplate* lTemplate = lModule->FindDialog(lId);
      if (lTemplate == nullptr) continue;
      TbTemplateRef lRef;
      lRef.mModule = lModule;
      lRef.mId = lId;
      lRef.mName = FileNamePart(lModule->GetName()) + "." + std::to_string(lId) + "." + FileNamePart(lTemplate->mCaption);
      lRef.mPage = !HasDialogButtons(*lTemplate);
      lTemplates.push_back(std::move(lRef));
    }
  }
  std::sort(lTemplates.begin(), lTemplates.end(), [](const TbTemplateRef& aOne, const TbTemplateRef& aOther) {
    return aOne.mName < aOther.mName;
  });
  return lTemplates;
}

TbShownTemplate::TbShownTemplate(const TbTemplateRef& aTemplate) {
  // The template's own module stays current until the constructor returns, so the identifier is
  // looked up among that module's resources.
  AFX_MANAGE_STATE(aTemplate.mModule);
  if (aTemplate.mPage) {
    const TbDialogTemplate* lTemplate = aTemplate.mModule->FindDialog(aTemplate.mId);
    mSheet = std::make_unique<CPropertySheet>(lTemplate != nullptr ? lTemplate->mCaption.c_str() : "");
    mPage = std::make_unique<CPropertyPage>(aTemplate.mId);
    mSheet->AddPage(mPage.get());
    // Without a sheet Window() returns null, which is how callers learn of the failure.
    if (!mSheet->Create()) mSheet.reset();
    return;
  }
  mDialog = std::make_unique<CDialog>(aTemplate.mId);
  if (mDialog->Create(aTemplate.mId)) {
    mDialog->ShowWindow(SW_SHOW);
  } else {
    mDialog.reset();
  }
}

TbShownTemplate::~TbShownTemplate() {
  // IsWindow skips a window that is already gone. The page object still exists while the sheet's
  // window is destroyed.
  if (mSheet && IsWindow(mSheet->m_hWnd)) mSheet->DestroyWindow();
  if (mDialog && IsWindow(mDialog->m_hWnd)) mDialog->DestroyWindow();
}

HWND TbShownTemplate::Window() const {
  if (mSheet) return mSheet->m_hWnd;
  if (mDialog) return mDialog->m_hWnd;
  return nullptr;
}
