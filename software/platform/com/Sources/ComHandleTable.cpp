/*
 * Gives out LONG tokens that stand for object addresses and memory blocks, so callers can pass a
 * number in place of a pointer. mEntries maps a token to its record and mTokens maps an object's
 * address back to its token; both change together under mLock. A memory block has an empty class
 * name and no row in mTokens, which is how the object and memory methods reject each other's
 * tokens. An object may have a keeper, a counted COM object on which Find can take a reference.
 */
#include "ComHandleTable.h"

#include <limits>

namespace tbcom {

namespace {

// A reference on the keeper unless it is already in its last Release.
IUnknown* TakeKeeper(const HandleKeeper& aKeeper) {
  // The count is read through a stored pointer, so an entry must be withdrawn or given another
  // keeper before that count's memory goes away.
  if (aKeeper.mObject == nullptr || aKeeper.mCount == nullptr) return nullptr;
  ULONG lCount = aKeeper.mCount->load();
  while (lCount != 0) {
    // Adds one only if the count is still the value just seen. On failure lCount is reloaded, so
    // the loop ends once the count has reached zero, and a dying keeper is not revived.
    if (aKeeper.mCount->compare_exchange_weak(lCount, lCount + 1)) return aKeeper.mObject;
  }
  return nullptr;
}

}  // namespace

HandleTable& HandleTable::Instance() {
  static HandleTable sTable;
  return sTable;
}

LONG HandleTable::NextToken() {
  // Stops at the largest LONG instead of overflowing, so tokens aren't reused. Zero means no
  // token. Callers hold mLock.
  if (mLast == std::numeric_limits<LONG>::max()) return 0;
  return ++mLast;
}

// Adding the same address and class again returns the existing token. A keeper given then replaces
// the old one and makes the owner Component; without one the entry stays unchanged, whatever
// aOwner says.
LONG HandleTable::Insert(void* aObject, const char* aClass, HandleKeeper aKeeper, HandleOwner aOwner) {
  if (aObject == nullptr || aClass == nullptr || *aClass == '\0') return 0;
  std::lock_guard<std::mutex> lHold(mLock);
  if (auto lAt = mTokens.find(aObject); lAt != mTokens.end()) {
    Entry& lEntry = mEntries[lAt->second];
    if (lEntry.mClass == aClass) {
      if (aKeeper.mObject != nullptr) {
        lEntry.mKeeper = aKeeper;
        lEntry.mOwner = HandleOwner::Component;
      }
      return lAt->second;
    }
    // The address now holds an object of another class: the old token is stale.
    mEntries.erase(lAt->second);
    mTokens.erase(lAt);
  }
  LONG lToken = NextToken();
  if (lToken == 0) return 0;
  Entry lEntry{aObject, aClass, aKeeper, 0};
  lEntry.mOwner = aOwner;
  mEntries[lToken] = lEntry;
  mTokens[aObject] = lToken;
  return lToken;
}

LONG HandleTable::Add(void* aObject, const char* aClass, HandleKeeper aKeeper) {
  return Insert(aObject, aClass, aKeeper, aKeeper.mObject != nullptr ? HandleOwner::Component : HandleOwner::Library);
}

LONG HandleTable::AddUnclaimed(void* aObject, const char* aClass) {
  return Insert(aObject, aClass, HandleKeeper{}, HandleOwner::Unclaimed);
}

bool HandleTable::Claim(LONG aToken, const char* aClass, HandleKeeper aKeeper) {
  if (aClass == nullptr || aKeeper.mObject == nullptr) return false;
  std::lock_guard<std::mutex> lHold(mLock);
  auto lAt = mEntries.find(aToken);
  if (lAt == mEntries.end() || lAt->second.mClass != aClass) return false;
  Entry& lEntry = lAt->second;
  // Claiming again with the same keeper object succeeds, so a repeated claim is harmless. Entries
  // owned by the library or held by another keeper are refused.
  bool lHeld = lEntry.mOwner == HandleOwner::Component && lEntry.mKeeper.mObject == aKeeper.mObject;
  if (lEntry.mOwner != HandleOwner::Unclaimed && !lHeld) return false;
  lEntry.mOwner = HandleOwner::Component;
  lEntry.mKeeper = aKeeper;
  return true;
}

HandleOwner HandleTable::OwnerOf(LONG aToken) const {
  std::lock_guard<std::mutex> lHold(mLock);
  auto lAt = mEntries.find(aToken);
  // An unknown token counts as owned by the library.
  return lAt == mEntries.end() ? HandleOwner::Library : lAt->second.mOwner;
}

LONG HandleTable::TokenOf(const void* aObject) const {
  std::lock_guard<std::mutex> lHold(mLock);
  auto lAt = mTokens.find(aObject);
  return lAt == mTokens.end() ? 0 : lAt->second;
}

// Returns the object only if the class name matches exactly. A keeper returned in aKeeper carries
// a reference that the caller must release; it can be null even when the object is found.
void* HandleTable::Find(LONG aToken, const char* aClass, IUnknown** aKeeper) const {
  if (aKeeper != nullptr) *aKeeper = nullptr;
  if (aClass == nullptr) return nullptr;
  std::lock_guard<std::mutex> lHold(mLock);
  auto lAt = mEntries.find(aToken);
  if (lAt == mEntries.end() || lAt->second.mClass.empty() || lAt->second.mClass != aClass) return nullptr;
  if (aKeeper != nullptr) *aKeeper = TakeKeeper(lAt->second.mKeeper);
  return lAt->second.mObject;
}

std::string HandleTable::ClassOf(LONG aToken) const {
  std::lock_guard<std::mutex> lHold(mLock);
  auto lAt = mEntries.find(aToken);
  return lAt == mEntries.end() ? std::string() : lAt->second.mClass;
}

bool HandleTable::SetKeeper(LONG aToken, HandleKeeper aKeeper) {
  std::lock_guard<std::mutex> lHold(mLock);
  auto lAt = mEntries.find(aToken);
  if (lAt == mEntries.end() || lAt->second.mClass.empty()) return false;
  // Replaces the keeper alone; unlike Claim, this leaves the owner as it is.
  lAt->second.mKeeper = aKeeper;
  return true;
}

bool HandleTable::Withdraw(LONG aToken) {
  std::lock_guard<std::mutex> lHold(mLock);
  auto lAt = mEntries.find(aToken);
  if (lAt == mEntries.end() || lAt->second.mClass.empty()) return false;
  // The address is read from the entry, so this row must go before the entry does.
  mTokens.erase(lAt->second.mObject);
  mEntries.erase(lAt);
  return true;
}

bool HandleTable::WithdrawObject(const void* aObject) {
  std::lock_guard<std::mutex> lHold(mLock);
  auto lAt = mTokens.find(aObject);
  if (lAt == mTokens.end()) return false;
  mEntries.erase(lAt->second);
  mTokens.erase(lAt);
  return true;
}

LONG HandleTable::AddMemory(void* aAddress, std::size_t aSize) {
  if (aAddress == nullptr) return 0;
  std::lock_guard<std::mutex> lHold(mLock);
  LONG lToken = NextToken();
  // No row in mTokens, so adding one address twice gives two tokens.
  if (lToken != 0) mEntries[lToken] = Entry{aAddress, std::string(), HandleKeeper{}, aSize};
  return lToken;
}

bool HandleTable::FindMemory(LONG aToken, void** aAddress, std::size_t* aSize) const {
  std::lock_guard<std::mutex> lHold(mLock);
  auto lAt = mEntries.find(aToken);
  if (lAt == mEntries.end() || !lAt->second.mClass.empty()) return false;
  if (aAddress != nullptr) *aAddress = lAt->second.mObject;
  if (aSize != nullptr) *aSize = lAt->second.mSize;
  return true;
}

bool HandleTable::WithdrawMemory(LONG aToken) {
  std::lock_guard<std::mutex> lHold(mLock);
  auto lAt = mEntries.find(aToken);
  if (lAt == mEntries.end() || !lAt->second.mClass.empty()) return false;
  mEntries.erase(lAt);
  return true;
}

size_t HandleTable::Count() const {
  std::lock_guard<std::mutex> lHold(mLock);
  // Counts objects and memory blocks together.
  return mEntries.size();
}

}  // namespace tbcom
