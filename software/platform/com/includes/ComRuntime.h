// Creating components: the class identifier is looked up in the registry
// (HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32), the server library is loaded with dlopen and
// asked for its class factory (DllGetClassObject). Servers stay loaded until
// CoFreeUnusedLibraries finds them willing to unload (DllCanUnloadNow).
#pragma once

#include <cstddef>
#include <string>

#include "ComBase.h"

using DWORD_CLSCTX = DWORD;
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_ALL = 0x17;
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

struct COSERVERINFO;

struct MULTI_QI {
  const IID* pIID;
  IUnknown* pItf;
  HRESULT hr;
};

// There are no apartments here; these keep the calls of the system's code as they are.
HRESULT CoInitialize(void* aReserved);
HRESULT CoInitializeEx(void* aReserved, DWORD aModel);
void CoUninitialize();

// Only in-process servers exist: a context without CLSCTX_INPROC_SERVER finds no class
// (REGDB_E_CLASSNOTREG), as does a class without an InprocServer32 row. A library that cannot
// be loaded gives CO_E_DLLNOTFOUND, one without DllGetClassObject CO_E_ERRORINDLL.
HRESULT CoGetClassObject(REFCLSID aClsid, DWORD aContext, COSERVERINFO* aServer, REFIID aIid, void** aObject);
HRESULT CoCreateInstance(REFCLSID aClsid, IUnknown* aOuter, DWORD aContext, REFIID aIid, void** aObject);
// Each requested interface gets its own result; the call's result is S_OK when all were
// found, CO_S_NOTALLINTERFACES when some, E_NOINTERFACE when none.
inline constexpr HRESULT CO_S_NOTALLINTERFACES = 0x00080012;
HRESULT CoCreateInstanceEx(REFCLSID aClsid, IUnknown* aOuter, DWORD aContext, COSERVERINFO* aServer, ULONG aCount,
                           MULTI_QI* aResults);
// Unloads every loaded server that answers DllCanUnloadNow with S_OK.
void CoFreeUnusedLibraries();
// The task allocator: blocks a callee hands its caller, who frees them. NULL when out of
// memory; freeing NULL does nothing.
void* CoTaskMemAlloc(std::size_t aSize);
void CoTaskMemFree(void* aBlock);
// HKEY_CLASSES_ROOT\<ProgID>\CLSID; CO_E_CLASSSTRING when there is none.
HRESULT CLSIDFromProgID(const char16_t* aProgId, CLSID* aClsid);

namespace tbcom {

HRESULT ClsidFromProgId(const char* aProgId, CLSID& aClsid);
// The versioned ProgID registered for aClsid (HKEY_CLASSES_ROOT\CLSID\{...}\ProgID); empty
// when there is none.
std::string ProgIdOfClsid(REFCLSID aClsid);
// How many server libraries are loaded now (tests).
size_t LoadedServerCount();

}  // namespace tbcom
