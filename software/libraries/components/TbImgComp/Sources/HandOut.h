// Handing out a component: created through the COM run time by CLSID (also for a class of this
// server), asked for interface I, then given the library object's token.
#pragma once

#include "ComRuntime.h"
#include "wrapper.h"

// aDelete 1 hands a new object (registered unclaimed) to be owned, 0 one the library keeps.
// Creation or interface failure: 24 "Not enough memory" from aSelf. Otherwise *aOut is the new
// component (one reference for the caller) and its SetPrivateHandle's result is the result.
template <class I, class S>
HRESULT TbHandOut(S& aSelf, REFCLSID aClsid, LONG aToken, LONG aDelete, I** aOut) {
  MULTI_QI lWanted{&I::Iid(), nullptr, S_OK};
  HRESULT lResult = CoCreateInstanceEx(aClsid, nullptr, 0x17, nullptr, 1, &lWanted);
  if (FAILED(lResult) || FAILED(lWanted.hr) || lWanted.pItf == nullptr) return aSelf.SetError(24, "Not enough memory");
  I* lComponent = static_cast<I*>(lWanted.pItf);
  *aOut = lComponent;
  return lComponent->SetPrivateHandle(aToken, aDelete);
}
