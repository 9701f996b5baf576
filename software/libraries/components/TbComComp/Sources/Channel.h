// The channel component: one data channel of a device, by number and name.
#pragma once

#include "TbChannel.h"
#include "TbComCompInterfaces.h"
#include "wrapper.h"

// Binds the ITbChannel interface to a held TbChannel, with the handle methods forwarded to the
// Wrapper base. Number and name have getters but no setters, so changing them means another
// Initialize or another handle.
class Channel : public TbComponent<ITbChannel>, public Wrapper<TbChannel> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  HRESULT GetPrivateHandle(LONG* aValue) override { return GetHandle(aValue); }
  HRESULT Initialize(LONG aID, BSTR aName) override;
  HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) override { return SetHandle(aHandle, aDelete); }
  HRESULT get_ID(LONG* aValue) override;
  HRESULT get_Name(BSTR* aValue) override;

 protected:
  ~Channel() override = default;
};
