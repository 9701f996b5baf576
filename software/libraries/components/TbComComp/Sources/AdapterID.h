// The adapter ID component: one host network adapter identity, and the enumeration of the
// host's adapters by access mode.
#pragma once

#include "TbAdapterID.h"
#include "TbComCompInterfaces.h"
#include "wrapper.h"

// Joins the COM interface ITbAdapterID to a held TbAdapterID: the interface's handle methods
// forward to the Wrapper base, which keeps the object, while the Initialize methods supply that
// object. The destructor is protected, so outside code cannot delete a component directly and has
// to let it go through its references.
class AdapterID : public TbComponent<ITbAdapterID>, public Wrapper<TbAdapterID> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  HRESULT GetPrivateHandle(LONG* aValue) override { return GetHandle(aValue); }
  HRESULT SetPrivateHandle(LONG aValue, LONG aDelete) override { return SetHandle(aValue, aDelete); }
  HRESULT Initialize(ITbAdapterID* aAdapterID) override;
  HRESULT Initialize2(LONG aID1, LONG aID2, LONG aID3, LONG aID4, LONG aID5, LONG aID6) override;
  HRESULT Initialize3(BSTR aAdapterID) override;
  HRESULT get_Identifier(BSTR* aValue) override;
  HRESULT GetIdentifier(LONG aMode, LONG aIndex, ITbAdapterID** aAdapterID, LONG* aResult) override;

 protected:
  ~AdapterID() override = default;
};
