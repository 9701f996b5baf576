/*
 * Holds an object's optional free-threaded marshaler and passes IMarshal queries on to it.
 */
#include "ComServer.h"

namespace tbcom {

ObjectRoot::~ObjectRoot() = default;

HRESULT ObjectRoot::AggregateMarshaler() {
  if (mMarshaler != nullptr) return S_OK;
  return CoCreateFreeThreadedMarshaler(mSelf, &mMarshaler);
}

void ObjectRoot::ReleaseMarshaler() {
  if (mMarshaler == nullptr) return;
  IUnknown* lMarshaler = mMarshaler;
  // Cleared before the Release, so a nested call finds nothing left to release.
  mMarshaler = nullptr;
  lMarshaler->Release();
}

HRESULT ObjectRoot::QueryMarshaler(REFIID aIid, void** aObject) {
  if (aIid != IID_IMarshal || mMarshaler == nullptr) return E_NOINTERFACE;
  return mMarshaler->QueryInterface(aIid, aObject);
}

}  // namespace tbcom
