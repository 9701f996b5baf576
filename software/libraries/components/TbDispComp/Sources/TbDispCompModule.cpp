// The TbDispComp server: the display control, its registration and its exports.
#include "ControlRegistration.h"
#include "Display.h"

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

// Recompose on resize, can't link inside, inside-out, activate when visible, set client site
// first.
constexpr ULONG kMiscStatus = 0x20191;

TB_COM_EXPORT HRESULT DllCanUnloadNow() { return TheModule().CanUnloadNow(); }
TB_COM_EXPORT HRESULT DllGetClassObject(REFCLSID aClsid, REFIID aIid, void** aObject) {
  return TheModule().GetClassObject(aClsid, aIid, aObject);
}
TB_COM_EXPORT HRESULT DllRegisterServer() {
  HRESULT lResult = TheModule().Register(reinterpret_cast<const void*>(&DllRegisterServer));
  if (FAILED(lResult)) return lResult;
  return RegisterControlRows(CLSID_TbDisplay, "TBDISPCOMP.TbDisplay.1", kMiscStatus, 1,
                             reinterpret_cast<const void*>(&DllRegisterServer))
             ? S_OK
             : SELFREG_E_CLASS;
}
TB_COM_EXPORT HRESULT DllUnregisterServer() { return TheModule().Unregister(); }
