// Private handles: the tokens by which components hand library objects to each other.
//
// A token stands for one library object of one library class, with the component keeping the
// object alive (its owner, or its owner's owner; none for an object the library keeps, such
// as a converter). Tokens are positive 32-bit numbers, never given twice in a process; 0 is no
// token. A token is resolved at each use, so an object its owner has deleted (and withdrawn)
// is never reached through it: an unknown, withdrawn or wrongly typed token resolves to
// nothing. Memory tokens stand for a caller's buffer (address and byte size) where a member
// takes an address.
//
// Thread-safe. A keeper is named by its controlling IUnknown and its reference count; the
// table takes a reference on it only while that count is above 0, so a keeper in its last
// Release is never revived, and it withdraws its tokens before it is freed.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "ComBase.h"

namespace tbcom {

// Who deletes the object of a token: the library (a converter it keeps), nobody yet (a new
// object handed out, to be claimed by exactly one component), or the keeper component.
enum class HandleOwner { Library, Unclaimed, Component };

struct HandleKeeper {
  IUnknown* mObject = nullptr;
  std::atomic<ULONG>* mCount = nullptr;
};

class HandleTable {
 public:
  // The table of the process.
  static HandleTable& Instance();

  HandleTable() = default;
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // A new token for aObject of library class aClass; 0 when aObject is NULL or the tokens
  // are used up. With a keeper the object is that component's, else the library's. An object
  // already in the table keeps its token, and its keeper unless aKeeper names one.
  LONG Add(void* aObject, const char* aClass, HandleKeeper aKeeper = {});
  // A new object that one component is to own (see Claim).
  LONG AddUnclaimed(void* aObject, const char* aClass);
  // The object of aToken becomes aKeeper's: only an unclaimed one (or one aKeeper holds
  // already), so no object ever has two owners and no library object gets one.
  bool Claim(LONG aToken, const char* aClass, HandleKeeper aKeeper);
  HandleOwner OwnerOf(LONG aToken) const;
  // The token of aObject, 0 when it has none.
  LONG TokenOf(const void* aObject) const;
  // The object of aToken when it is of aClass, else NULL. With aKeeper: a new reference on the
  // keeper (NULL when none or it is going), which the caller releases.
  void* Find(LONG aToken, const char* aClass, IUnknown** aKeeper = nullptr) const;
  // The class of aToken, empty when it is unknown.
  std::string ClassOf(LONG aToken) const;
  // A new keeper for the object of aToken (its owner changed); false for an unknown token.
  bool SetKeeper(LONG aToken, HandleKeeper aKeeper);
  // The object is gone or no longer handed out: its token means nothing from now on.
  bool Withdraw(LONG aToken);
  bool WithdrawObject(const void* aObject);

  // Memory tokens: aSize bytes at aAddress.
  LONG AddMemory(void* aAddress, std::size_t aSize);
  // False for an unknown or withdrawn memory token (or an object token).
  bool FindMemory(LONG aToken, void** aAddress, std::size_t* aSize) const;
  bool WithdrawMemory(LONG aToken);

  size_t Count() const;

 private:
  struct Entry {
    void* mObject = nullptr;
    std::string mClass;  // empty for memory
    HandleKeeper mKeeper;
    std::size_t mSize = 0;
    HandleOwner mOwner = HandleOwner::Library;
  };
  LONG NextToken();
  LONG Insert(void* aObject, const char* aClass, HandleKeeper aKeeper, HandleOwner aOwner);

  mutable std::mutex mLock;
  LONG mLast = 0;
  std::map<LONG, Entry> mEntries;
  std::map<const void*, LONG> mTokens;  // objects only
};

}  // namespace tbcom
