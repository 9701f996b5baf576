// The notification machinery: hooks for derived classes, callbacks for users.
#include "TbParameterInternal.h"

using namespace tbparameter;

// Runs the hook chosen by aCallbackId, then the callback registered under the same id, and gives
// the code the caller has to go on with. The code of a registered callback replaces the hook's;
// without a callback the hook's code stands. The caller may go on using aEntry only after
// TB_RESULT_OK, since a hook or callback may have removed the parameter.
ULONG TbParameterRepository::Notify(ULONG aCallbackId, const TbParameterEntry& aEntry,
                                    bool aNotifyOnly, const TbString& aValueText, LONGLONG aValue,
                                    double aRealValue) const {
  // Copies: a hook may remove the parameter, and with it the entry's texts.
  const TbParameterEntry* lEntry = &aEntry;
  const ULONG lIndex = aEntry.mIndex;
  const ULONG lIdentifier = aEntry.mIdentifier;
  const ULONG lType = aEntry.mType;
  const TbString lName(aEntry.mName);
  const TbString lText(aValueText);
  // Reads are const, but their hooks are the derived class's own business.
  TbParameterRepository* lSelf = const_cast<TbParameterRepository*>(this);

  // The flag belongs to the repository, not to a thread: a write from inside a hook or
  // callback, or from another thread meanwhile, is stored without notifications.
  if (mData->mNotifying.exchange(true, std::memory_order_acquire)) return TB_RESULT_OK;

  // Between taking the flag and giving it back nothing may leave this function: both catch clauses
  // turn exceptions into codes. An exception that escaped would leave mNotifying set and silence
  // the notifications that follow.
  ULONG lResult = TB_RESULT_OK;
  try {
    switch (aCallbackId) {
      case TB_CALLBACK_SET:
        lResult = lSelf->OnParameterSet(lIndex, lIdentifier, lName, aNotifyOnly, lText, aValue,
                                        aRealValue);
        break;
      case TB_CALLBACK_GET:
        lResult = lSelf->OnParameterGet(lIndex, lIdentifier, lName);
        break;
      default:
        lResult = lSelf->OnParameterChanged(lIndex, lIdentifier, lName, lText, aValue, aRealValue);
        break;
    }
    // Read after the hook has run, so a callback registered by the hook is already the one called.
    // The copy keeps function and context paired even if the callback registers a successor during
    // its own call.
    const TbParameterRepositoryData::CallbackSlot lSlot = mData->mCallbacks[aCallbackId];
    if (lSlot.mCallback != nullptr) {
      lResult =
          lSlot.mCallback(aCallbackId, lIndex, lIdentifier, lName.c_str_ascii(), lSlot.mContext,
                          aNotifyOnly ? 1 : 0, lText.c_str_ascii(), aValue, aRealValue);
      if (lResult != TB_RESULT_OK) {
        TB_PARAMETER_RECORD(
            "Non-successful error code returned by user callback or derived "
            "OnParameter[Set/Get/Restart]!",
            lResult);
      }
    }
  } catch (const TbErrorInfo& aError) {
    lResult = SetErrorInfo(aError);
  } catch (...) {
    lResult = TB_PARAMETER_RECORD(
        "Unexpected exception from user callback or derived OnParameter[Set/Get/Restart]!",
        TB_RESULT_UNEXPECTED_EXCEPTION);
  }
  // Pairs with the acquire of the exchange above: the next thread to take the flag sees what was
  // written under it.
  mData->mNotifying.store(false, std::memory_order_release);

  // lEntry may dangle by now, so StillHeld only compares the address and finds the entry anew
  // through the identifier.
  if (lResult == TB_RESULT_OK && !StillHeld(lEntry, lIdentifier, lType)) {
    lResult = TB_PARAMETER_RECORD(TEXT_NO_PARAMETER, TB_RESULT_NOT_FOUND);
  }
  return lResult;
}

// A null callback unregisters and drops the context too. The previous callback comes back without
// its context, so whoever wants to restore it later must have kept that context.
TbParameterCallback TbParameterRepository::RegisterCallback(ULONG aCallbackId,
                                                            TbParameterCallback aCallback,
                                                            void* aContext) {
  if (aCallbackId >= TbParameterRepositoryData::CALLBACK_COUNT) {
    TB_PARAMETER_RECORD("Invalid callback ID!", TB_RESULT_INVALID_ARGUMENT);
    return nullptr;
  }
  TbParameterRepositoryData::CallbackSlot& lSlot = mData->mCallbacks[aCallbackId];
  TbParameterCallback lPrevious = lSlot.mCallback;
  lSlot.mCallback = aCallback;
  lSlot.mContext = aCallback == nullptr ? nullptr : aContext;
  return lPrevious;
}

// Null stands for an empty slot as well as for a bad id; only the bad id leaves a record.
TbParameterCallback TbParameterRepository::GetCallback(ULONG aCallbackId) const {
  if (aCallbackId >= TbParameterRepositoryData::CALLBACK_COUNT) {
    TB_PARAMETER_RECORD("Invalid callback ID!", TB_RESULT_INVALID_ARGUMENT);
    return nullptr;
  }
  return mData->mCallbacks[aCallbackId].mCallback;
}

ULONG TbParameterRepository::ApplyChanges() { return TB_RESULT_OK; }

// The base hooks accept everything, so without an override the outcome of Notify rests on the
// registered callback and on the parameter still being there.
ULONG TbParameterRepository::OnParameterGet(ULONG, ULONG, const TbString&) { return TB_RESULT_OK; }

ULONG TbParameterRepository::OnParameterSet(ULONG, ULONG, const TbString&, bool, const TbString&,
                                            LONGLONG, double) {
  return TB_RESULT_OK;
}

ULONG TbParameterRepository::OnParameterChanged(ULONG, ULONG, const TbString&, const TbString&,
                                                LONGLONG, double) {
  return TB_RESULT_OK;
}
