// The medium grabber's pages in the grabber's configuration sheet, after the grabber's own:
// the extensions of each inner grabber and of each device, one page each when there are any.
// Its XML form is the grabber's.
#include <cstdio>

#include "MfcPropertySheet.h"
#include "TbDevice.h"
#include "TbGrabberExtension.h"
#include "TbGrabberMedium.h"
#include "TbParameterRepositoryPage.h"
#include "TbResultCodes.h"

namespace {

// Offers each extension owner a page and keeps it only when it has something to show.
// AddPropertyPage lets the base class add its pages first, then runs both inner grabbers and both
// devices through this helper, whose callback fills a fresh page before the count is checked.
// Saving and loading pass straight to the base class and add nothing of their own.
template <typename Extensions>
void AddExtensionPage(CPropertySheet& aSheet, const char* aKind, UINT aNumber, Extensions aExtensions) {
  char lTitle[64];
  // Callers pass index plus one, so inner grabber 0 is titled "Grabber #1 Features".
  std::snprintf(lTitle, sizeof(lTitle), "%s #%d Features", aKind, static_cast<int>(aNumber));
  auto* lPage = new TbParameterRepositoryPage(lTitle);
  aExtensions(*lPage);
  if (lPage->GetParameterRepositoryCount() > 0) {
    aSheet.AddPage(lPage);
  } else {
    // A page that was not added has no other holder and is freed here; an added one must outlive
    // this call.
    delete lPage;
  }
}

}  // namespace

ULONG TbGrabberMedium::AddPropertyPage(void* aSheet) {
  // When the base class fails, no extension page is added.
  if (TbGrabber::AddPropertyPage(aSheet) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  CPropertySheet& lSheet = *static_cast<CPropertySheet*>(aSheet);
  for (UINT lIndex = 0; lIndex < 2; ++lIndex) {
    TbGrabber& lGrabber = GetGrabber(lIndex);
    AddExtensionPage(lSheet, "Grabber", lIndex + 1, [&](TbParameterRepositoryPage& aPage) {
      for (ULONG i = 0; i < lGrabber.GetExtensionCount(); ++i) aPage.AddParameterRepository(lGrabber.GetExtensionByIndex(i));
    });
  }
  for (UINT lIndex = 0; lIndex < 2; ++lIndex) {
    TbDevice& lDevice = GetDevice(lIndex);
    AddExtensionPage(lSheet, "Device", lIndex + 1, [&](TbParameterRepositoryPage& aPage) {
      for (ULONG i = 0; i < lDevice.GetExtensionCount(); ++i) aPage.AddParameterRepository(&lDevice.GetExtensionByIndex(i));
    });
  }
  return TB_RESULT_OK;
}

ULONG TbGrabberMedium::InternalSave(TbXMLDocument& aDocument) const {
  if (TbGrabber::InternalSave(aDocument) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  return TB_RESULT_OK;
}

ULONG TbGrabberMedium::InternalLoad(TbXMLDocument& aDocument) {
  if (TbGrabber::InternalLoad(aDocument) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  return TB_RESULT_OK;
}
