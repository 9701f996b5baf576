// The server kit: what an in-process server is made of.
//
//   Module        the server's class table, its lock count (live objects and LockServer),
//                 one class factory per class made on its first request and kept until the
//                 module ends, and the registrar writing and removing the server's rows.
//   ObjectRoot    the base of an implementation class: the 32-bit reference count and the
//                 aggregated free-threaded marshaler.
//   Object<T>     the component itself: IUnknown over T's interfaces, FinalConstruct and
//                 FinalRelease, the module's lock held for its life.
//   TB_COM_SERVER the four exports, DllCanUnloadNow, DllGetClassObject, DllRegisterServer and
//                 DllUnregisterServer.
//
// An implementation class T derives from ObjectRoot and its interfaces and declares
//   using DefaultInterface = ITbSomething;      // answers IUnknown, and is the identity
//   static tbcom::Module& Module();
//   void* FindInterface(REFIID aIid);           // its interfaces, NULL for others
// and may hide FinalConstruct / FinalRelease (calling the root's to keep the marshaler).
// The module is a static object of the server: made when the library loads, ended when it
// unloads (the work of DllMain on the platform).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "ComBase.h"

namespace tbcom {

struct ClassInfo {
  const CLSID* mClsid;
  const char* mProgId;                    // versioned, "TbImgComp.TbPixelType.1"
  const char* mVersionIndependentProgId;  // "TbImgComp.TbPixelType"
  const char* mDescription;               // "TbPixelType Class"
  HRESULT (*mCreate)(REFIID aIid, void** aObject);
};

struct InterfaceInfo {
  const IID* mIid;
  const char* mName;
};

class Module {
 public:
  // aLibraryHelp: the type library's help string ("TbImgComp 1.0 Type Library").
  Module(const char* aName, const GUID& aLibid, const char* aLibraryHelp, std::vector<ClassInfo> aClasses,
         std::vector<InterfaceInfo> aInterfaces);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::string& Name() const { return mName; }
  void Lock() { ++mLocks; }
  void Unlock() { --mLocks; }
  LONG LockCount() const { return mLocks; }
  const ClassInfo* FindClass(REFCLSID aClsid) const;

  HRESULT CanUnloadNow() const { return mLocks == 0 ? S_OK : S_FALSE; }
  HRESULT GetClassObject(REFCLSID aClsid, REFIID aIid, void** aObject);
  // aAddress lies in the server library: its file is the module path of the rows.
  HRESULT Register(const void* aAddress);
  HRESULT Unregister();

 private:
  class Factory;

  std::string mName;
  GUID mLibid;
  std::string mLibraryHelp;
  std::vector<ClassInfo> mClasses;
  std::vector<InterfaceInfo> mInterfaces;
  std::atomic<LONG> mLocks{0};
  std::mutex mFactoryLock;
  std::vector<Factory*> mFactories;  // by class, made on demand
};

class ObjectRoot {
 public:
  virtual ~ObjectRoot();
  ObjectRoot(const ObjectRoot&) = delete;
  ObjectRoot& operator=(const ObjectRoot&) = delete;

  // The object's controlling IUnknown and its count (the handle table takes references on
  // a keeper only while the count is not 0).
  IUnknown* ControllingUnknown() const { return mSelf; }
  std::atomic<ULONG>& ReferenceCount() { return mCount; }

 protected:
  ObjectRoot() = default;
  HRESULT FinalConstruct() { return AggregateMarshaler(); }
  void FinalRelease() { ReleaseMarshaler(); }
  HRESULT AggregateMarshaler();
  void ReleaseMarshaler();
  // IMarshal through the aggregated marshaler.
  HRESULT QueryMarshaler(REFIID aIid, void** aObject);

 private:
  template <class>
  friend class Object;
  std::atomic<ULONG> mCount{0};
  IUnknown* mSelf = nullptr;
  IUnknown* mMarshaler = nullptr;
};

template <class T>
class Object final : public T {
 public:
  // A new component answering aIid: FinalConstruct's failure is the result, the object is then
  // destroyed; so is one that does not answer aIid.
  static HRESULT Create(REFIID aIid, void** aObject) {
    if (aObject == nullptr) return E_POINTER;
    *aObject = nullptr;
    auto* lObject = new (std::nothrow) Object<T>();
    if (lObject == nullptr) return E_OUTOFMEMORY;
    lObject->mCount = 1;  // FinalConstruct may hand the object around
    HRESULT lResult = lObject->FinalConstruct();
    if (SUCCEEDED(lResult)) lResult = lObject->QueryInterface(aIid, aObject);
    if (FAILED(lResult)) {
      lObject->mCount = 0;
      if (lObject->mMarshaler != nullptr) lObject->ReleaseMarshaler();
      delete lObject;
      return lResult;
    }
    lObject->Release();
    return S_OK;
  }

  HRESULT QueryInterface(REFIID aIid, void** aObject) override {
    if (aObject == nullptr) return E_POINTER;
    *aObject = nullptr;
    void* lInterface = aIid == IID_IUnknown ? Identity() : this->FindInterface(aIid);
    if (lInterface == nullptr) return this->QueryMarshaler(aIid, aObject);
    AddRef();
    *aObject = lInterface;
    return S_OK;
  }
  ULONG AddRef() override { return ++this->mCount; }
  ULONG Release() override {
    ULONG lCount = --this->mCount;
    if (lCount == 0) {
      this->mCount = 1;  // a reference taken and dropped in FinalRelease must not free it again
      this->FinalRelease();
      delete this;
    }
    return lCount;
  }

 private:
  Object() {
    this->mSelf = Identity();
    T::Module().Lock();
  }
  ~Object() override { T::Module().Unlock(); }
  IUnknown* Identity() { return static_cast<typename T::DefaultInterface*>(this); }
};

}  // namespace tbcom

#define TB_COM_EXPORT extern "C" __attribute__((visibility("default")))

// The server's exports over its module (an expression of type tbcom::Module&).
#define TB_COM_SERVER(aModule)                                                                  \
  TB_COM_EXPORT HRESULT DllCanUnloadNow() { return (aModule).CanUnloadNow(); }                 \
  TB_COM_EXPORT HRESULT DllGetClassObject(REFCLSID aClsid, REFIID aIid, void** aObject) {      \
    return (aModule).GetClassObject(aClsid, aIid, aObject);                                     \
  }                                                                                             \
  TB_COM_EXPORT HRESULT DllRegisterServer() {                                                   \
    return (aModule).Register(reinterpret_cast<const void*>(&DllRegisterServer));               \
  }                                                                                             \
  TB_COM_EXPORT HRESULT DllUnregisterServer() { return (aModule).Unregister(); }
