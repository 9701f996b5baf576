// The error reports every component over a library object makes alike.
#pragma once

#include "TbErrorInfo.h"
#include "TrabonStatusMessage.h"
#include "wrapper.h"

// A library result as the component's error: S_OK for 0; else the held object's own text, or
// the status text of aCode when the component holds none.
template <class T>
HRESULT TbObjectError(Wrapper<T>& aSelf, ULONG aCode) {
  if (aCode == 0) return S_OK;
  T* lObject = aSelf.GetObject();
  if (lObject == nullptr) return aSelf.SetError(aCode, TrabonStatusMessage(aCode));
  TbErrorInfo lRecord;
  lObject->GetErrorInfo(&lRecord);
  return aSelf.SetError(aCode, lRecord.mMessage);
}

// The held object, or NULL with 28 "Object is not initialized" recorded.
template <class T>
T* TbHeldObject(Wrapper<T>& aSelf) {
  T* lObject = aSelf.GetObject();
  if (lObject == nullptr) aSelf.SetError(28, "Object is not initialized");
  return lObject;
}
