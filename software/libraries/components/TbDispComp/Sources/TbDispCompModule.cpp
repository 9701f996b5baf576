// The TbDispComp server: the display control, its registration and its exports.
// The control is a window too: the COM object's static Create stands beside the window's
// Create, never in its place (the warning is given where the window declares it).
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

#include "Display.h"
#include "DisplayDialogs.h"

namespace {

tbcom::Module& TheModule() {
  static tbcom::Module sModule("TbDispComp", LIBID_TBDISPCOMPLib, "TbDispComp ActiveX Control module",
                               {{&CLSID_TbDisplay, "TBDISPCOMP.TbDisplay.1", "TBDISPCOMP.TbDisplay",
                                 "TbDisplay Control", &tbcom::Object<Display>::Create}},
                               {{&DTbDisplay::Iid(), "_DTbDisplay"}});
  return sModule;
}

// Made when the library loads and ended when it unloads.
[[maybe_unused]] tbcom::Module& sModule = TheModule();

}  // namespace

tbcom::Module& Display::Module() { return TheModule(); }

namespace {

// Recompose on resize, can't link inside, inside-out, activate when visible, set client site
// first.
constexpr ULONG kMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
static_assert(kMiscStatus == 0x20191);

const COleObjectFactory sDisplayFactory(CLSID_TbDisplay, "TBDISPCOMP.TbDisplay.1",
                                        COleObjectFactory::Control{"TbDisplay Control", kMiscStatus, 1, true,
                                                                   "Apartment", &LIBID_TBDISPCOMPLib, "1.0"});
const COleObjectFactory sPageFactory(CLSID_TbDisplayPropPage, "TBDISPCOMP.TbDisplayPropPage.1",
                                     "Display Property Page", []() -> COlePropertyPage* {
                                       AFX_MANAGE_STATE(DispCompModuleState());
                                       return new DisplayPropPage();
                                     });

// The test seam for a failing class factory's rows.
bool& FailClassRows() {
  static bool sFail = false;
  return sFail;
}

}  // namespace

TB_COM_EXPORT void Display_FailClassRows(bool aFail) { FailClassRows() = aFail; }

TB_COM_EXPORT HRESULT DllCanUnloadNow() { return TheModule().CanUnloadNow(); }
TB_COM_EXPORT HRESULT DllGetClassObject(REFCLSID aClsid, REFIID aIid, void** aObject) {
  return TheModule().GetClassObject(aClsid, aIid, aObject);
}
TB_COM_EXPORT HRESULT DllRegisterServer() {
  const void* lAddress = reinterpret_cast<const void*>(&DllRegisterServer);
  HRESULT lResult = TheModule().Register(lAddress);
  if (FAILED(lResult)) return lResult;
  return !FailClassRows() && COleObjectFactory::UpdateRegistryAll(TRUE, lAddress) ? S_OK : SELFREG_E_CLASS;
}
TB_COM_EXPORT HRESULT DllUnregisterServer() {
  HRESULT lResult = TheModule().Unregister();
  if (FAILED(lResult)) return lResult;
  return COleObjectFactory::UpdateRegistryAll(FALSE, reinterpret_cast<const void*>(&DllRegisterServer))
             ? S_OK
             : SELFREG_E_CLASS;
}
