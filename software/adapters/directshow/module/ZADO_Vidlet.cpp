// ZADO_Vidlet's module: the factory templates of the filter (with its setup data) and of its
// property page, and its registration as
// a video input source.
#include "ComRuntime.h"
#include "DShowFactory.h"
#include "SourceFilter.h"
#include "SourcePropertyPage.h"

namespace {

// Registers and unregisters the module in two steps: first the classes and filter data of the
// template table through AMovieDllRegisterServer2, then the filter's entry in the video input
// category through the filter mapper. Either export stops at the first failing step and returns
// its result, so the mapper is not reached when the first step fails.
const GUID kVideoMajorType = MEDIATYPE_Video;  // the pin connects to filters of video

const AMOVIESETUP_MEDIATYPE kPinTypes[] = {{&MEDIATYPE_Video, &GUID_NULL}};
const AMOVIESETUP_PIN kPins[] = {{"Output", 0, 1, 0, 0, &kVideoMajorType, nullptr, 1, kPinTypes}};
const AMOVIESETUP_FILTER kFilter = {&CLSID_VidletSourceFilter, "Vidlet Source Filter", MERIT_DO_NOT_USE, 1, kPins};

const CFactoryTemplate kTemplates[] = {
    {"Vidlet Source Filter", &CLSID_VidletSourceFilter, SourceFilter::CreateInstance, nullptr, &kFilter},
    {"Vidlet Source Filter", &CLSID_VidletSourcePropertyPage, SourcePropertyPage::CreateInstance, nullptr, nullptr},
};

// The mapper is created for this one call and released on both branches; what is returned is the
// outcome of the registration or removal, not of the release.
HRESULT WithMapper(bool aRegister) {
  IFilterMapper2* lMapper = nullptr;
  HRESULT lResult = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                     reinterpret_cast<void**>(&lMapper));
  if (FAILED(lResult)) return lResult;
  if (aRegister) {
    // The category entry itself names no pins; the pin description travels with kFilter in the
    // template table.
    const REGFILTER2 lData{1, MERIT_DO_NOT_USE, 0, nullptr};
    void* lMoniker = nullptr;
    lResult = lMapper->RegisterFilter(CLSID_VidletSourceFilter, "Vidlet Source Filter", &lMoniker,
                                      &CLSID_VideoInputDeviceCategory, "Vidlet Source Filter", &lData);
  } else {
    lResult = lMapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, "Vidlet Source Filter", CLSID_VidletSourceFilter);
  }
  lMapper->Release();
  return lResult;
}

}  // namespace

// The 2 is the number of entries in kTemplates and has to change with the table.
TB_DSHOW_SERVER(kTemplates, 2)

TB_DSHOW_EXPORT HRESULT DllRegisterServer() {
  const HRESULT lResult = AMovieDllRegisterServer2(1);
  if (FAILED(lResult)) return lResult;
  return WithMapper(true);
}

TB_DSHOW_EXPORT HRESULT DllUnregisterServer() {
  const HRESULT lResult = AMovieDllRegisterServer2(0);
  if (FAILED(lResult)) return lResult;
  return WithMapper(false);
}
