// A filter module's class factories and registration: the factory templates the module lists,
// the class factory each template is served by, the filter mapper's interface, and the
// registration of the module's classes and filters.
//
// Choices of this layer:
// - One filter module per process: TB_DSHOW_SERVER gives its templates to the layer when it
//   loads and defines its DllGetClassObject and DllCanUnloadNow over them.
// - DllCanUnloadNow says S_OK while no object of the layer lives and no factory is locked.
// - AMovieDllRegisterServer2 (TRUE) writes, per template, HKEY_CLASSES_ROOT\CLSID\{...} (the
//   template's name) with InprocServer32 (the module's file, ThreadingModel "Both"), and hands
//   a template's filter setup to the filter mapper in the category of DirectShow filters;
//   FALSE takes both back.
// - The filter mapper (CLSID_FilterMapper2, the server library TbFilterMapper) keeps a
//   registered filter under HKEY_CLASSES_ROOT\CLSID\{category}\Instance\<instance name, else
//   the filter's CLSID>: "FriendlyName", "CLSID", "Merit", and one key "Pins\<n>" per pin
//   ("Name", "Output", "Rendered", "Zero", "Many", "ConnectsToFilter", "MediaTypes").
#pragma once

#include "DShowBase.h"

struct AMOVIESETUP_MEDIATYPE {
  const GUID* clsMajorType;
  const GUID* clsMinorType;
};

struct AMOVIESETUP_PIN {
  const char* strName;
  BOOL bRendered;
  BOOL bOutput;
  BOOL bZero;
  BOOL bMany;
  const CLSID* clsConnectsToFilter;
  const char* strConnectsToPin;
  UINT nMediaTypes;
  const AMOVIESETUP_MEDIATYPE* lpMediaType;
};

struct AMOVIESETUP_FILTER {
  const CLSID* clsID;
  const char* strName;
  DWORD dwMerit;
  UINT nPins;
  const AMOVIESETUP_PIN* lpPin;
};

using LPFNNewCOMObject = CUnknown* (*)(IUnknown* aOuter, HRESULT* aResult);
using LPFNInitRoutine = void (*)(BOOL aLoading, const CLSID* aClsid);

struct CFactoryTemplate {
  const char* m_Name;
  const CLSID* m_ClsID;
  LPFNNewCOMObject m_lpfnNew;
  LPFNInitRoutine m_lpfnInit;
  const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;
};

inline constexpr DWORD MERIT_DO_NOT_USE = 0x200000;

struct REGFILTER2 {
  DWORD dwVersion;  // 1: rgPins are AMOVIESETUP_PIN records
  DWORD dwMerit;
  ULONG cPins;
  const AMOVIESETUP_PIN* rgPins;
};

extern const CLSID CLSID_FilterMapper2;
extern const CLSID CLSID_LegacyAmFilterCategory;
extern const CLSID CLSID_VideoInputDeviceCategory;  // {860BB310-5D01-11D0-BD3B-00A0C911CE86}
extern const IID IID_IFilterMapper2;

struct IFilterMapper2 : IUnknown {
  virtual HRESULT CreateCategory(REFCLSID aCategory, DWORD aMerit, const char* aDescription) = 0;
  virtual HRESULT UnregisterFilter(const CLSID* aCategory, const char* aInstance, REFCLSID aFilter) = 0;
  virtual HRESULT RegisterFilter(REFCLSID aFilter, const char* aName, void** aMoniker, const CLSID* aCategory,
                                 const char* aInstance, const REGFILTER2* aFilterData) = 0;

 protected:
  ~IFilterMapper2() = default;
};

namespace tbdshow {

// aAnchor lies in the module: its file is the registered server.
void SetModuleTemplates(const CFactoryTemplate* aTemplates, int aCount, const void* aAnchor);
HRESULT GetClassObject(REFCLSID aClsid, REFIID aIid, void** aObject);
HRESULT CanUnloadNow();
// Objects of the layer alive now.
LONG LiveObjectCount();

}  // namespace tbdshow

HRESULT AMovieDllRegisterServer2(BOOL aRegister);

#define TB_DSHOW_EXPORT extern "C" __attribute__((visibility("default")))
#define TB_DSHOW_SERVER(aTemplates, aCount)                                                        \
  TB_DSHOW_EXPORT HRESULT DllGetClassObject(REFCLSID aClsid, REFIID aIid, void** aObject) {        \
    return tbdshow::GetClassObject(aClsid, aIid, aObject);                                         \
  }                                                                                                \
  TB_DSHOW_EXPORT HRESULT DllCanUnloadNow() { return tbdshow::CanUnloadNow(); }                   \
  namespace {                                                                                      \
  [[maybe_unused]] const bool sTbDShowTemplates =                                                  \
      (tbdshow::SetModuleTemplates((aTemplates), (aCount), reinterpret_cast<const void*>(&DllCanUnloadNow)), true); \
  }
