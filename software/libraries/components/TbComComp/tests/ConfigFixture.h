// The configuration tests' fixture: both servers a configuration needs registered (TbComComp
// and, for XML documents, TbUtilsComp), a look at the library object behind a component, and
// stand-ins for partner components.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <string>

#include "ComCompTest.h"
#include "ComHandleTable.h"
#include "TbConfig.h"
#include "TbParameterAccess.h"
#include "wrapper.h"

namespace comcomp {

class ConfigFixture : public ComCompTest {
 public:
  void SetUp() override {
    // The base points the registry at the test's own file first, so the second server is
    // registered into that same file.
    ComCompTest::SetUp();
    mUtils = ::dlopen(TB_UTILS_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mUtils, nullptr) << ::dlerror();
    ASSERT_EQ(reinterpret_cast<ServerFunction>(::dlsym(mUtils, "DllRegisterServer"))(), S_OK);
  }
  void TearDown() override {
    // Components no longer in use are let go before the library holding their code is closed. The
    // base then closes the first server and removes the registry file, the reverse of SetUp.
    CoFreeUnusedLibraries();
    if (mUtils != nullptr) ::dlclose(mUtils);
    ComCompTest::TearDown();
  }

  // The list behind a configuration component (NULL when it holds none).
  static TbConfig* ListOf(ITbConfig* aConfig) {
    // Stays 0 when the component holds no list. Asking with the TbConfig handle class is what
    // makes the cast below valid. The pointer is borrowed: the component's side keeps the list, so
    // it must not be deleted or used after that is gone.
    LONG lToken = 0;
    aConfig->GetPrivateHandle(&lToken);
    return static_cast<TbConfig*>(tbcom::HandleTable::Instance().Find(lToken, Wrapper<TbConfig>::HandleClass()));
  }
  // Parameter aIdentifier of entry aIndex (which becomes current).
  static ULONG EntryValue(ITbConfig* aConfig, LONG aIndex, ULONG aIdentifier) {
    // The component must hold a list here, as the pointer is used unchecked.
    TbConfig* lList = ListOf(aConfig);
    lList->SetCurrentIndex(aIndex);
    return TbGetParameterValue(*lList, aIdentifier);
  }
  // Like EntryValue, it moves the list's current index and does not put it back, so a later step
  // that works on the current entry will see aIndex.
  static std::string EntryText(ITbConfig* aConfig, LONG aIndex, ULONG aIdentifier) {
    TbConfig* lList = ListOf(aConfig);
    lList->SetCurrentIndex(aIndex);
    TbString lText;
    lList->GetParameter(aIdentifier, lText);
    return lText.c_str_ascii();
  }
  static LONG Count(ITbConfig* aConfig) {
    LONG lCount = -1;
    EXPECT_EQ(aConfig->get_Count(&lCount), S_OK);
    return lCount;
  }
  // Works for any text getter, passed as a member pointer such as &ITbDeviceConfig::get_Name. A
  // failing getter gives "<failed>" instead of failing the test.
  static std::string ReadText(ITbDeviceConfig* aDevice, HRESULT (ITbDeviceConfig::*aGet)(BSTR*)) {
    BSTR lText = nullptr;
    if (FAILED((aDevice->*aGet)(&lText))) return "<failed>";
    return Ansi(lText);
  }
  static LONG Number(ITbDeviceConfig* aDevice, HRESULT (ITbDeviceConfig::*aGet)(LONG*)) {
    // An unlikely start value, so a getter that returns S_OK without writing shows up in the
    // caller's comparison.
    LONG lValue = -12345;
    EXPECT_EQ((aDevice->*aGet)(&lValue), S_OK);
    return lValue;
  }
  static HRESULT PutText(ITbDeviceConfig* aDevice, HRESULT (ITbDeviceConfig::*aPut)(BSTR), const char* aText) {
    // A null aText is passed on as a null BSTR, which lets tests try that case; freeing null
    // afterwards does nothing.
    BSTR lText = aText != nullptr ? tbcom::BstrFromAnsi(aText) : nullptr;
    HRESULT lResult = (aDevice->*aPut)(lText);
    SysFreeString(lText);
    return lResult;
  }
  // A filled unbound device configuration.
  ITbDeviceConfig* Filled(const char* aName) {
    // The caller owns the returned reference. Fields not set below keep what the new component
    // gives them.
    ITbDeviceConfig* lDevice = Make<ITbDeviceConfig>(CLSID_TbDeviceConfig);
    EXPECT_EQ(PutText(lDevice, &ITbDeviceConfig::put_Name, aName), S_OK);
    EXPECT_EQ(PutText(lDevice, &ITbDeviceConfig::put_Address, "192.168.10.20"), S_OK);
    EXPECT_EQ(lDevice->put_AccessMode(MODE_FILTER), S_OK);
    EXPECT_EQ(lDevice->put_PacketSize(4096), S_OK);
    return lDevice;
  }

  // A component as a late-bound argument (the call releases its reference).
  static VARIANT Object(IUnknown* aObject) {
    VARIANT lValue;
    VariantInit(&lValue);
    lValue.vt = VT_UNKNOWN;
    lValue.punkVal = aObject;
    aObject->AddRef();
    return lValue;
  }
  // A late-bound call expected to fail: "<code>|<description>" of its exception.
  static std::string Raised(IDispatch* aObject, const char16_t* aName, WORD aFlags, std::vector<VARIANT> aArguments) {
    OLECHAR* lNames[] = {const_cast<OLECHAR*>(aName)};
    DISPID lId = 0;
    if (FAILED(aObject->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId))) return "<unknown name>";
    std::vector<VARIANT> lReversed(aArguments.rbegin(), aArguments.rend());
    DISPPARAMS lParams{lReversed.data(), nullptr, static_cast<UINT>(lReversed.size()), 0};
    VARIANT lResult;
    VariantInit(&lResult);
    // Zeroed so that strings the call does not fill are null and can be freed without harm.
    EXCEPINFO lException{};
    const HRESULT lCall = aObject->Invoke(lId, IID_NULL, 0, aFlags, &lParams, &lResult, &lException, nullptr);
    for (VARIANT& lArgument : lReversed) VariantClear(&lArgument);
    VariantClear(&lResult);
    // A call that succeeds and one that fails with some other code both end here; only a filled
    // exception is turned into text.
    if (lCall != DISP_E_EXCEPTION) return "<not raised>";
    // Eight hex digits and the terminator need nine bytes. An scode of 0x8004001C gives
    // "8004001C", padded with zeros and in upper case.
    char lCode[16];
    std::snprintf(lCode, sizeof(lCode), "%08X", static_cast<unsigned>(lException.scode));
    std::string lText = std::string(lCode) + "|" + Ansi(lException.bstrDescription);
    // The caller of Invoke owns the three strings of the exception. Ansi has already freed the
    // description, which leaves these two.
    SysFreeString(lException.bstrSource);
    SysFreeString(lException.bstrHelpFile);
    return lText;
  }

  void* mUtils = nullptr;
};

// The reference counting and IDispatch of a stand-in partner of interface I.
template <class I>
class FakeComponent : public I {
 public:
  HRESULT QueryInterface(REFIID aIid, void** aObject) override {
    if (aIid == I::Iid() || aIid == IID_IUnknown || aIid == IID_IDispatch) {
      // A successful query hands out a reference, which the asker must release. For any other
      // interface the pointer is set to null and the count stays as it is.
      AddRef();
      *aObject = static_cast<I*>(this);
      return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++mCount; }
  // Reaching zero deletes nothing, so the object must outlive every component that still holds it.
  ULONG Release() override { return --mCount; }  // lives on the test's stack
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  // Starts at 1 for the test itself. A test can read it to see whether a component gave back what
  // it took.
  std::atomic<ULONG> mCount{1};

 protected:
  ~FakeComponent() = default;
};

// A device configuration of the client's own making: NULL texts where asked, one read failing.
class FakeDeviceConfig final : public FakeComponent<ITbDeviceConfig> {
 public:
  // A test may set either text to null; the getter then still returns S_OK, but with a null BSTR.
  const char* mName = "Fake";
  const char* mAddress = "10.0.0.9";
  // Set to a failure code, it makes get_PacketSize alone fail while the other getters go on
  // working.
  HRESULT mPacketSizeRead = S_OK;

  // Getters give fixed values and setters refuse. The time-outs 777, 55, 66 and 88 all differ, so
  // a reader that mixes up two fields gets a visibly wrong number.
  HRESULT get_AccessMode(LONG* aValue) override { return Put(aValue, MODE_UDP); }
  HRESULT put_AccessMode(LONG) override { return E_NOTIMPL; }
  HRESULT get_AnswerTimeOut(LONG* aValue) override { return Put(aValue, 777); }
  HRESULT put_AnswerTimeOut(LONG) override { return E_NOTIMPL; }
  HRESULT get_FirstPacketTimeOut(LONG* aValue) override { return Put(aValue, 55); }
  HRESULT put_FirstPacketTimeOut(LONG) override { return E_NOTIMPL; }
  HRESULT get_PacketTimeOut(LONG* aValue) override { return Put(aValue, 66); }
  HRESULT put_PacketTimeOut(LONG) override { return E_NOTIMPL; }
  HRESULT get_RequestTimeOut(LONG* aValue) override { return Put(aValue, 88); }
  HRESULT put_RequestTimeOut(LONG) override { return E_NOTIMPL; }
  HRESULT get_PacketSize(LONG* aValue) override {
    // Returns before aValue is written, so the reader's variable keeps its old content.
    if (FAILED(mPacketSizeRead)) return mPacketSizeRead;
    return Put(aValue, 1024);
  }
  HRESULT put_PacketSize(LONG) override { return E_NOTIMPL; }
  // A null text together with S_OK, as for the multicast address: the reader has to cope with null
  // on success.
  HRESULT get_DeviceType(BSTR* aValue) override { return PutText(aValue, nullptr); }
  HRESULT put_DeviceType(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Address(BSTR* aValue) override { return PutText(aValue, mAddress); }
  HRESULT put_Address(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Name(BSTR* aValue) override { return PutText(aValue, mName); }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_MulticastAddress(BSTR* aValue) override { return PutText(aValue, nullptr); }
  HRESULT put_MulticastAddress(BSTR) override { return E_NOTIMPL; }
  HRESULT get_AdapterID(BSTR* aValue) override { return PutText(aValue, "00-01-02-03-04-05"); }
  HRESULT put_AdapterID(BSTR) override { return E_NOTIMPL; }
  HRESULT get_MulticastEnabled(LONG* aValue) override { return Put(aValue, 1); }
  HRESULT get_MulticastMaster(LONG* aValue) override { return Put(aValue, 0); }
  HRESULT SetMulticast(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Initialize(LONG, LONG) override { return E_NOTIMPL; }

 private:
  static HRESULT Put(LONG* aValue, LONG aNumber) {
    *aValue = aNumber;
    return S_OK;
  }
  // Makes a new string on every call, which the reader must free, as with a real getter.
  static HRESULT PutText(BSTR* aValue, const char* aText) {
    *aValue = aText != nullptr ? tbcom::BstrFromAnsi(aText) : nullptr;
    return S_OK;
  }
};

// A document whose private handle cannot be had.
class FakeXMLDocument final : public FakeComponent<ITbXMLDocument> {
 public:
  // Fails without writing the handle, so whoever asks must go by the result and not by the
  // variable.
  HRESULT GetPrivateHandle(LONG*) override { return E_FAIL; }
  HRESULT Initialize(BSTR) override { return E_NOTIMPL; }
  HRESULT WriteToFile() override { return E_NOTIMPL; }
  HRESULT LoadDocument() override { return E_NOTIMPL; }
  HRESULT CreateDocument(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT CreateElement(BSTR) override { return E_NOTIMPL; }
  HRESULT DeleteElement() override { return E_NOTIMPL; }
  HRESULT GotoElement(BSTR) override { return E_NOTIMPL; }
  HRESULT GotoFirstChild() override { return E_NOTIMPL; }
  HRESULT GotoLastChild() override { return E_NOTIMPL; }
  HRESULT GotoNextElement() override { return E_NOTIMPL; }
  HRESULT GotoParentElement() override { return E_NOTIMPL; }
  HRESULT GotoPreviousElement() override { return E_NOTIMPL; }
  HRESULT get_HasChildElements(LONG*) override { return E_NOTIMPL; }
};

}  // namespace comcomp
