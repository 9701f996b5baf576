// A counted reference to a connection: while one exists, the context list's Clean keeps the
// context alive. Lookups of the list hand out contexts already counted; a ContextPtr adopts
// such a reference and gives it back when it goes.
#pragma once

#include <utility>

#include "Context.h"

class ContextPtr {
 public:
  ContextPtr() = default;
  // Adopts a reference the lookup already counted.
  static ContextPtr Adopt(Context* aContext) {
    ContextPtr lPtr;
    lPtr.mContext = aContext;
    return lPtr;
  }
  ~ContextPtr() { Reset(); }
  ContextPtr(const ContextPtr& aOther) : mContext(aOther.mContext) {
    if (mContext != nullptr) mContext->AddReference();
  }
  ContextPtr& operator=(const ContextPtr& aOther) {
    if (this != &aOther) {
      if (aOther.mContext != nullptr) aOther.mContext->AddReference();
      Reset();
      mContext = aOther.mContext;
    }
    return *this;
  }
  ContextPtr(ContextPtr&& aOther) noexcept : mContext(std::exchange(aOther.mContext, nullptr)) {}
  ContextPtr& operator=(ContextPtr&& aOther) noexcept {
    if (this != &aOther) {
      Reset();
      mContext = std::exchange(aOther.mContext, nullptr);
    }
    return *this;
  }

  void Reset() {
    if (mContext != nullptr) mContext->ReleaseReference();
    mContext = nullptr;
  }
  Context* Get() const { return mContext; }
  Context* operator->() const { return mContext; }
  explicit operator bool() const { return mContext != nullptr; }

 private:
  Context* mContext = nullptr;
};
