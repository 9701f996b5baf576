/*
 * Keeps one adapter identity behind a COM interface, filled by copying another component, from six
 * byte values or from text. Each of these routes builds a new TbAdapterID and gives it to Attach,
 * and get_Identifier then reads it back as text. The enumeration hands a found identity to a newly
 * created component through the shared handle table: the object is registered under a token, and
 * the new component claims it by that token.
 */
#include "AdapterID.h"

#include <new>

#include "ComBstr.h"
#include "ComRuntime.h"
#include "TrabonStatusMessage.h"

namespace {
const char* const kInvalid = "Invalid Adapter ID";
}

// The component writes no traces.
HRESULT AdapterID::FinalConstruct() {
  BindKeeper(Self());
  return ObjectRoot::FinalConstruct();
}

void AdapterID::FinalRelease() {
  // The held identity is let go while the base part is still in place, the reverse of the order in
  // FinalConstruct.
  ReleaseObject();
  ObjectRoot::FinalRelease();
}

HRESULT AdapterID::SetError(ULONG aCode, const char* aText) {
  return ReportError(aCode, aText, "TbComComp.TbAdapterID.1");
}

// An identity keeps no error record: a library code is told by its status message.
HRESULT AdapterID::SetError(ULONG aCode) { return aCode == 0 ? S_OK : SetError(aCode, TrabonStatusMessage(aCode)); }

HRESULT AdapterID::Initialize(ITbAdapterID* aAdapterID) {
  if (aAdapterID == nullptr) return SetError(18, kInvalid);
  LONG lToken = 0;
  if (HRESULT lResult = aAdapterID->GetPrivateHandle(&lToken); FAILED(lResult)) return lResult;
  if (lToken == 0) return SetError(18, kInvalid);
  // The lookup is made with this wrapper's class name, which is what makes the cast sound. A token
  // with no matching entry gives null.
  auto* lOther = static_cast<TbAdapterID*>(tbcom::HandleTable::Instance().Find(lToken, HandleClass()));
  if (lOther == nullptr) return SetError(18, "Invalid object");
  // A copy is attached, so this identity does not depend on how long the source component lives.
  return Attach(new (std::nothrow) TbAdapterID(*lOther));
}

HRESULT AdapterID::Initialize2(LONG aID1, LONG aID2, LONG aID3, LONG aID4, LONG aID5, LONG aID6) {
  const LONG lValues[6] = {aID1, aID2, aID3, aID4, aID5, aID6};
  UCHAR lMAC[6] = {};
  for (int lAt = 0; lAt < 6; ++lAt) {
    // Checked before narrowing, since a cast alone would turn 256 into 0 and -1 into 255. A
    // refusal leaves the held identity as it was.
    if (lValues[lAt] < 0 || lValues[lAt] > 255) return SetError(18, kInvalid);
    lMAC[lAt] = static_cast<UCHAR>(lValues[lAt]);
  }
  return Attach(new (std::nothrow) TbAdapterID(lMAC));
}

HRESULT AdapterID::Initialize3(BSTR aAdapterID) {
  if (aAdapterID == nullptr) return SetError(18, kInvalid);
  return Attach(new (std::nothrow) TbAdapterID(tbcom::StringFromBstr(aAdapterID)));
}

HRESULT AdapterID::get_Identifier(BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbAdapterID* lAdapter = GetObject();
  if (lAdapter == nullptr) return SetError(28, "Object is not initialized");
  *aValue = tbcom::BstrFromString(lAdapter->GetIdentifier());
  return S_OK;
}

// The search fills an identity of the caller's; only a found one is allocated, and it is
// deleted again when no component takes it, so enumerating to the end leaks nothing.
HRESULT AdapterID::GetIdentifier(LONG aMode, LONG aIndex, ITbAdapterID** aAdapterID, LONG* aResult) {
  if (aAdapterID == nullptr || aResult == nullptr) return E_POINTER;
  if (GetObject() == nullptr) return SetError(28, "Object is not initialized");
  TbAdapterID lFound;
  if (!TbAdapterID::GetIdentifier(static_cast<ULONG>(aMode), static_cast<ULONG>(aIndex), lFound)) {
    *aResult = 0;
    // Finding nothing is a success with result 0, and aAdapterID is not written, so a caller has
    // to test aResult first.
    return S_OK;
  }
  *aResult = 1;
  auto* lCopy = new (std::nothrow) TbAdapterID(lFound);
  if (lCopy == nullptr) return SetError(24);
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  LONG lToken = lTable.AddUnclaimed(lCopy, HandleClass());
  MULTI_QI lWanted{&ITbAdapterID::Iid(), nullptr, S_OK};
  HRESULT lResult = CoCreateInstanceEx(CLSID_TbAdapterID, nullptr, 0x17, nullptr, 1, &lWanted);
  if (FAILED(lResult) || FAILED(lWanted.hr) || lWanted.pItf == nullptr) {
    // The token goes before the object, so the table does not keep an entry for freed memory.
    lTable.Withdraw(lToken);
    delete lCopy;
    return SetError(24);
  }
  auto* lComponent = static_cast<ITbAdapterID*>(lWanted.pItf);
  *aAdapterID = lComponent;
  lResult = lComponent->SetPrivateHandle(lToken, 1);
  // Ownership is decided by the table and not by lResult: an entry still unclaimed belongs to this
  // method.
  if (lTable.OwnerOf(lToken) == tbcom::HandleOwner::Unclaimed) {
    lTable.Withdraw(lToken);
    delete lCopy;
  }
  return lResult;
}
