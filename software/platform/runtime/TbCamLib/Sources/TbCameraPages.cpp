// The camera's property sheet and the base's generic page.
#include <memory>
#include <vector>

#include "MfcPropertySheet.h"
#include "TbCameraInterface.h"
#include "TbGrabber.h"
#include "TbParameterRepositoryPage.h"
#include "TbPropertySheet.h"
#include "TbResultCodes.h"
#include "TbSheetPages.h"

namespace {

// The generic pages of every live camera, so OnApply knows its own.
std::vector<const void*>& BasePages() {
  static std::vector<const void*> sPages;
  return sPages;
}

// The generic page: the camera's parameters. Once its values are written it hands itself to
// the camera, which sends the settings unless the sheet says store only.
class TbCameraParametersPage : public TbParameterRepositoryPage {
 public:
  explicit TbCameraParametersPage(TbCameraInterface& aCamera)
      : TbParameterRepositoryPage("Camera"), mCamera(aCamera) {
    AddParameterRepository(&aCamera);
    BasePages().push_back(this);
  }
  ~TbCameraParametersPage() override { std::erase(BasePages(), static_cast<const void*>(this)); }
  BOOL OnApply() override {
    if (!TbParameterRepositoryPage::OnApply()) return FALSE;
    return mCamera.OnApply(this) == TB_RESULT_OK ? TRUE : FALSE;
  }

 private:
  TbCameraInterface& mCamera;
};

bool IsBasePage(const void* aPage) {
  for (const void* lPage : BasePages()) {
    if (lPage == aPage) return true;
  }
  return false;
}

}  // namespace

ULONG TbCameraInterface::AddPropertyPage(void* aSheet) {
  if (aSheet == nullptr) return SetErrorInfo("Invalid property sheet", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  auto* lSheet = static_cast<CPropertySheet*>(aSheet);
  auto* lPage = new TbCameraParametersPage(*this);
  lSheet->AddPage(lPage);
  return TB_RESULT_OK;
}

ULONG TbCameraInterface::OnApply(void* aPage) {
  if (aPage == nullptr) return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  if (!IsBasePage(aPage)) return TB_RESULT_OK;  // a page of a model without its own OnApply
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  auto* lPage = static_cast<CPropertyPage*>(aPage);
  CWnd* lSheet = lPage->GetParent();
  // A non-zero user-data word on the sheet asks to store the values without sending them.
  if (lSheet != nullptr && lSheet->GetWindowLong(GWL_USERDATA) != 0) return TB_RESULT_OK;
  return UpdateToCamera(false);
}

ULONG TbCameraInterface::ShowDialog(void* aParent) {
  TbPropertySheet lSheet("Camera Configuration", CWnd::FromHandle(static_cast<HWND>(aParent)));
  lSheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  const ULONG lResult = AddPropertyPage(&lSheet);
  INT_PTR lAnswer = IDCANCEL;
  if (lResult == TB_RESULT_OK) lAnswer = lSheet.DoModal();
  TakeSheetPages(lSheet);  // the pages end with the sheet
  if (lResult != TB_RESULT_OK) return lResult;
  return lAnswer == IDOK ? TB_RESULT_OK : TB_RESULT_ABORTED;
}
