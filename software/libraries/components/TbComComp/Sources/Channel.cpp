/*
 * Exposes a TbChannel's number and name through COM. Initialize builds the channel and attaches
 * it; until a channel is held, by that call or through a handle, both getters answer 28. Failures
 * pass through SetError, which turns a code and a text into the HRESULT.
 */
#include "Channel.h"

#include <new>

#include "ComBstr.h"
#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

HRESULT Channel::FinalConstruct() {
  OutputDebugString("Channel::FinalConstruct()\n");
  BindKeeper(Self());
  return ObjectRoot::FinalConstruct();
}

void Channel::FinalRelease() {
  ReleaseObject();
  ObjectRoot::FinalRelease();
  OutputDebugString("Channel::FinalRelease()\n");
}

HRESULT Channel::SetError(ULONG aCode, const char* aText) { return ReportError(aCode, aText, "TbComComp.TbChannel.1"); }

// A channel keeps no error record: a library code is told by its status message.
HRESULT Channel::SetError(ULONG aCode) { return aCode == 0 ? S_OK : SetError(aCode, TrabonStatusMessage(aCode)); }

HRESULT Channel::Initialize(LONG aID, BSTR aName) {
  // A null name is refused before a channel is built, so the one already held stays.
  if (aName == nullptr) return SetError(18, "Invalid name");
  return Attach(new (std::nothrow) TbChannel(static_cast<ULONG>(aID), tbcom::StringFromBstr(aName)));
}

HRESULT Channel::get_ID(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbChannel* lChannel = GetObject();
  if (lChannel == nullptr) return SetError(28, "Object is not initialized");
  *aValue = static_cast<LONG>(lChannel->GetID());
  // The number was cast to unsigned in Initialize and is cast back here, so -1 goes in as
  // 4294967295 and comes out as -1.
  return S_OK;
}

HRESULT Channel::get_Name(BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbChannel* lChannel = GetObject();
  if (lChannel == nullptr) return SetError(28, "Object is not initialized");
  *aValue = tbcom::BstrFromString(lChannel->GetName());
  return S_OK;
}
