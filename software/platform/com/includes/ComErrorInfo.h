// Error information: the description of a thread's last failure, which a failed member leaves
// for its caller. Each thread holds at most one; GetErrorInfo hands it over and clears it.
#pragma once

#include "ComBstr.h"

struct IErrorInfo : IUnknown {
  virtual HRESULT GetGUID(GUID* aGuid) = 0;
  virtual HRESULT GetSource(BSTR* aSource) = 0;
  virtual HRESULT GetDescription(BSTR* aDescription) = 0;
  virtual HRESULT GetHelpFile(BSTR* aHelpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* aContext) = 0;

 protected:
  ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
  virtual HRESULT SetGUID(REFGUID aGuid) = 0;
  virtual HRESULT SetSource(const OLECHAR* aSource) = 0;
  virtual HRESULT SetDescription(const OLECHAR* aDescription) = 0;
  virtual HRESULT SetHelpFile(const OLECHAR* aHelpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD aContext) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};

struct ISupportErrorInfo : IUnknown {
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID aIid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

HRESULT CreateErrorInfo(ICreateErrorInfo** aInfo);
// Replaces the thread's error information (NULL clears it); aReserved must be 0.
HRESULT SetErrorInfo(ULONG aReserved, IErrorInfo* aInfo);
// Hands the thread's error information to the caller (S_OK) and clears it; S_FALSE with
// *aInfo NULL when there is none.
HRESULT GetErrorInfo(ULONG aReserved, IErrorInfo** aInfo);

namespace tbcom {

// Installs error information made of aIid, aSource and aDescription (8-bit, through the ANSI
// code page) as the thread's; false when it could not be made.
bool SetThreadError(REFIID aIid, const char* aSource, const char* aDescription);

}  // namespace tbcom
