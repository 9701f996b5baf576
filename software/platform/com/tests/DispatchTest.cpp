/*
 * Drives a counter component through IDispatch and checks how names, arguments, results and
 * failures cross that boundary. The fixture makes one component per test; its Call helper turns a
 * readable argument list into the reversed array of DISPPARAMS, looks the name up, invokes and
 * frees the arguments. Calls the helper cannot express, such as a put without a named value, fill
 * DISPPARAMS by hand. The two ComponentObject tests leave the fixture aside and use
 * Object<TestCounter> directly. They compare exact reference and lock counts, so a reference left
 * over in them shows as a failure.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ComDispatch.h"
#include "server/TestCounter.h"

namespace {

// A counter made in-process through the test program's own module.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    void* lObject = nullptr;
    // Create hands back exactly one reference, which TearDown gives up. The void pointer may only
    // be cast to the interface whose IID was asked for.
    ASSERT_EQ(tbcom::Object<TestCounter>::Create(ITestCounter::Iid(), &lObject), S_OK);
    mCounter = static_cast<ITestCounter*>(lObject);
  }
  void TearDown() override {
    // A failed assertion in SetUp still leads here, then with mCounter NULL.
    if (mCounter != nullptr) mCounter->Release();
  }
  DISPID Id(const char16_t* aName) {
    OLECHAR* lNames[] = {const_cast<OLECHAR*>(aName)};
    // A preset no member uses: if the lookup left the id alone, the calls that follow would not
    // hit a real member by chance.
    DISPID lId = 12345;
    EXPECT_EQ(mCounter->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId), S_OK) << "name";
    return lId;
  }
  // Arguments in their natural order; the call passes them last first.
  HRESULT Call(const char16_t* aName, WORD aFlags, std::vector<VARIANT> aArguments, VARIANT* aResult,
               EXCEPINFO* aException = nullptr, UINT* aArgError = nullptr) {
    // For a put of Scaled with {2, 10} the array becomes {10, 2}: the new value lands at index 0,
    // where the named argument DISPID_PROPERTYPUT refers to it.
    std::vector<VARIANT> lReversed(aArguments.rbegin(), aArguments.rend());
    DISPID lPut = DISPID_PROPERTYPUT;
    // The name array is always passed, but its count is 1 only for a put, so other calls carry no
    // named argument.
    DISPPARAMS lParams{lReversed.data(), &lPut, static_cast<UINT>(lReversed.size()),
                       (aFlags & DISPATCH_PROPERTYPUT) != 0 ? 1u : 0u};
    HRESULT lResult = mCounter->Invoke(Id(aName), IID_NULL, 0, aFlags, &lParams, aResult, aException, aArgError);
    // VARIANT has no destructor and the vectors hold plain copies of it, so the argument's text,
    // array or reference is freed here, once. A caller therefore gives up what it passes in and
    // must not clear it again; by-reference arguments own nothing and stay usable.
    for (VARIANT& lArgument : lReversed) VariantClear(&lArgument);
    return lResult;
  }
  static VARIANT Long(LONG aValue) {
    VARIANT lValue;
    VariantInit(&lValue);
    lValue.vt = VT_I4;
    lValue.lVal = aValue;
    return lValue;
  }
  static VARIANT Text(const char* aText) {
    VARIANT lValue;
    VariantInit(&lValue);
    lValue.vt = VT_BSTR;
    // The text is freed by Call, which clears its arguments.
    lValue.bstrVal = tbcom::BstrFromAnsi(aText);
    return lValue;
  }

  ITestCounter* mCounter = nullptr;
};

TEST_F(DispatchTest, NamesIgnoreCaseAndUnknownNamesAreRefused) {
  EXPECT_EQ(Id(u"Value"), 1);
  EXPECT_EQ(Id(u"vALUE"), 1);
  EXPECT_EQ(Id(u"GETPAIR"), 4);
  // "Valu" is only the beginning of a member's name and must not match. With the first name
  // unknown, the second id comes back as DISPID_UNKNOWN as well.
  OLECHAR* lNames[] = {const_cast<OLECHAR*>(u"Valu"), const_cast<OLECHAR*>(u"aFactor")};
  // Preset to 7 so that DISPID_UNKNOWN below can only have been written by the call.
  DISPID lIds[2] = {7, 7};
  EXPECT_EQ(mCounter->GetIDsOfNames(IID_NULL, lNames, 2, 0, lIds), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(lIds[0], DISPID_UNKNOWN);
  EXPECT_EQ(lIds[1], DISPID_UNKNOWN);
  UINT lCount = 9;
  EXPECT_EQ(mCounter->GetTypeInfoCount(&lCount), S_OK);
  // A count of 0 tells clients that there is no type information to ask for.
  EXPECT_EQ(lCount, 0u);
}

TEST_F(DispatchTest, PropertiesGetAndPutWithCoercion) {
  VARIANT lResult;
  VariantInit(&lResult);
  // A script's text "640" is a long to the member.
  ASSERT_EQ(Call(u"value", DISPATCH_PROPERTYPUT, {Text("640")}, nullptr), S_OK);
  // Method and property get are asked for together, as script engines do when the syntax does not
  // tell a call from a read.
  ASSERT_EQ(Call(u"Value", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &lResult), S_OK);
  EXPECT_EQ(lResult.vt, VT_I4);
  EXPECT_EQ(lResult.lVal, 640);
  // Parameterised: the get takes an index, the put an index and the value.
  ASSERT_EQ(Call(u"Scaled", DISPATCH_PROPERTYGET, {Long(3)}, &lResult), S_OK);
  // 640 times the index 3.
  EXPECT_EQ(lResult.lVal, 1920);
  ASSERT_EQ(Call(u"Scaled", DISPATCH_PROPERTYPUT, {Long(2), Long(10)}, nullptr), S_OK);
  ASSERT_EQ(Call(u"Value", DISPATCH_PROPERTYGET, {}, &lResult), S_OK);
  // The put of 10 at index 2 left 10 / 2 = 5 in the plain value, so both properties work on the
  // same number.
  EXPECT_EQ(lResult.lVal, 5);
  // Texts both ways, the euro sign through the code page.
  ASSERT_EQ(Call(u"Name", DISPATCH_PROPERTYPUT, {Text("\x80 x")}, nullptr), S_OK);
  ASSERT_EQ(Call(u"Name", DISPATCH_PROPERTYGET, {}, &lResult), S_OK);
  ASSERT_EQ(lResult.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(lResult.bstrVal), u"\u20AC x");
  // The result belongs to the caller; the earlier ones were plain longs with nothing to free.
  VariantClear(&lResult);
}

TEST_F(DispatchTest, ArgumentFaultsAreReportedWithTheirPlace) {
  VARIANT lResult;
  VariantInit(&lResult);
  UINT lArgError = 99;
  // One argument too few and one too many are both refused, with no default filled in.
  EXPECT_EQ(Call(u"Add", DISPATCH_METHOD, {Long(1)}, &lResult), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(u"Add", DISPATCH_METHOD, {Long(1), Long(2), Long(3)}, &lResult), DISP_E_BADPARAMCOUNT);
  // The second argument, the first in the array: index 0.
  EXPECT_EQ(Call(u"Add", DISPATCH_METHOD, {Long(1), Text("two")}, &lResult, nullptr, &lArgError), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(lArgError, 0u);
  EXPECT_EQ(Call(u"Add", DISPATCH_METHOD, {Text("x"), Long(2)}, &lResult, nullptr, &lArgError), DISP_E_TYPEMISMATCH);
  // The bad argument is now the first of two, which is the last in the reversed array: index 1.
  EXPECT_EQ(lArgError, 1u);
  ASSERT_EQ(Call(u"Add", DISPATCH_METHOD, {Text("40"), Long(2)}, &lResult), S_OK);
  EXPECT_EQ(lResult.lVal, 42);

  // A put must name its value; a method takes no named arguments.
  VARIANT lValue = Long(1);
  // One argument, no names. The members are addressed by id from here on, because Call would add
  // the name to a put by itself.
  DISPPARAMS lUnnamed{&lValue, nullptr, 1, 0};
  EXPECT_EQ(mCounter->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &lUnnamed, nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTFOUND);
  DISPID lPut = DISPID_PROPERTYPUT;
  DISPPARAMS lNamed{&lValue, &lPut, 1, 1};
  EXPECT_EQ(mCounter->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &lNamed, nullptr, nullptr, nullptr), DISP_E_NONAMEDARGS);
  EXPECT_EQ(mCounter->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &lUnnamed, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // Add has no put.
  EXPECT_EQ(mCounter->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &lNamed, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST_F(DispatchTest, OutParametersWithoutRetvalAreByReference) {
  // Set through the C++ interface, so only GetPair itself goes through Invoke.
  mCounter->put_Value(7);
  LONG lFirst = 0;
  LONG lSecond = 0;
  VARIANT lFirstRef;
  VariantInit(&lFirstRef);
  lFirstRef.vt = VT_BYREF | VT_I4;
  lFirstRef.plVal = &lFirst;
  // A script passes a reference to a VARIANT of its own.
  VARIANT lHeld = Text("old");
  VARIANT lSecondRef;
  VariantInit(&lSecondRef);
  lSecondRef.vt = VT_BYREF | VT_VARIANT;
  // The holder starts as text, so VT_I4 afterwards shows that the call replaced the type along
  // with the value.
  lSecondRef.pvarVal = &lHeld;
  // Call clears its copies of the arguments, but a by-reference VARIANT owns nothing: lFirst and
  // lHeld keep what was written, and lSecondRef can be passed again below.
  ASSERT_EQ(Call(u"GetPair", DISPATCH_METHOD, {lFirstRef, lSecondRef}, nullptr), S_OK);
  EXPECT_EQ(lFirst, 7);
  EXPECT_EQ(lHeld.vt, VT_I4);
  EXPECT_EQ(lHeld.lVal, -7);
  // A value where a reference belongs is refused.
  UINT lArgError = 99;
  EXPECT_EQ(Call(u"GetPair", DISPATCH_METHOD, {Long(1), lSecondRef}, nullptr, nullptr, &lArgError),
            DISP_E_TYPEMISMATCH);
  // The first of two arguments sits at index 1 of the reversed array.
  EXPECT_EQ(lArgError, 1u);
  (void)lSecond;
}

TEST_F(DispatchTest, AFailedMemberIsAnExceptionWithItsErrorInformation) {
  EXCEPINFO lException{};
  EXPECT_EQ(Call(u"Fail", DISPATCH_METHOD, {Long(18)}, nullptr, &lException), DISP_E_EXCEPTION);
  // The code is the low part of the result: 18 is 0x12, giving 0x80040012.
  EXPECT_EQ(static_cast<std::uint32_t>(lException.scode), 0x80040012u);
  EXPECT_EQ(std::u16string(lException.bstrDescription), u"Counter failed");
  EXPECT_EQ(std::u16string(lException.bstrSource), u"TestServer.TestCounter.1");
  // The strings in EXCEPINFO belong to the caller. The help file is freed without a look at it,
  // since SysFreeString accepts NULL.
  SysFreeString(lException.bstrDescription);
  SysFreeString(lException.bstrSource);
  SysFreeString(lException.bstrHelpFile);
  // The dispatcher took the thread's error information over.
  IErrorInfo* lInfo = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &lInfo), S_FALSE);

  // Through C++ the error information stays for the caller, also across a later success.
  EXPECT_EQ(static_cast<std::uint32_t>(mCounter->Fail(28)), 0x8004001Cu);
  LONG lValue = 0;
  EXPECT_EQ(mCounter->get_Value(&lValue), S_OK);
  ASSERT_EQ(GetErrorInfo(0, &lInfo), S_OK);
  // GetErrorInfo passed a reference on with the object.
  lInfo->Release();
}

TEST_F(DispatchTest, InterfacesArraysAndVariantsPassAsTheirTypes) {
  void* lOther = nullptr;
  ASSERT_EQ(tbcom::Object<TestCounter>::Create(ITestCounter::Iid(), &lOther), S_OK);
  auto* lPeer = static_cast<ITestCounter*>(lOther);
  lPeer->put_Value(33);
  VARIANT lPeerValue;
  VariantInit(&lPeerValue);
  lPeerValue.vt = VT_DISPATCH;
  lPeerValue.pdispVal = lPeer;
  // Call releases the reference held by the VARIANT. This extra one keeps lPeer alive until the
  // Release at the end of the test.
  lPeer->AddRef();
  ASSERT_EQ(Call(u"SetPeer2", DISPATCH_METHOD, {lPeerValue}, nullptr), S_OK);
  LONG lValue = 0;
  mCounter->get_Value(&lValue);
  // The value read back is the peer's 33, so the interface arrived as a usable ITestCounter.
  EXPECT_EQ(lValue, 33);

  // An object that is not a counter does not pass the typed form.
  ICreateErrorInfo* lStranger = nullptr;
  ASSERT_EQ(CreateErrorInfo(&lStranger), S_OK);
  VARIANT lStrangerValue;
  VariantInit(&lStrangerValue);
  lStrangerValue.vt = VT_UNKNOWN;
  // No AddRef here: the only reference moves into the VARIANT, and Call's clearing ends the
  // object.
  lStrangerValue.punkVal = lStranger;
  UINT lArgError = 99;
  EXPECT_EQ(Call(u"SetPeer2", DISPATCH_METHOD, {lStrangerValue}, nullptr, nullptr, &lArgError), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(lArgError, 0u);

  VARIANT lArray;
  VariantInit(&lArray);
  lArray.vt = VT_ARRAY | VT_UI1;
  // The array is handed over too and freed by Call; it is not destroyed again below.
  lArray.parray = SafeArrayCreateVector(VT_UI1, 0, 480);
  VARIANT lResult;
  VariantInit(&lResult);
  ASSERT_EQ(Call(u"ArraySize", DISPATCH_METHOD, {lArray}, &lResult), S_OK);
  EXPECT_EQ(lResult.lVal, 480);
  // Text is not turned into an array, even where it reads as a number.
  EXPECT_EQ(Call(u"ArraySize", DISPATCH_METHOD, {Text("480")}, &lResult), DISP_E_TYPEMISMATCH);

  ASSERT_EQ(Call(u"Echo", DISPATCH_METHOD, {Text("same")}, &lResult), S_OK);
  ASSERT_EQ(lResult.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(lResult.bstrVal), u"same");
  VariantClear(&lResult);
  lPeer->Release();
}

TEST(ComponentObject, AnswersItsInterfacesWithOneIdentity) {
  // Other objects of this module may be alive, so the lock count is compared with its value at the
  // start and not with 0.
  ULONG lLocks = static_cast<ULONG>(TestCounterModule().LockCount());
  std::string lTrace;
  // The sink writes into the local lTrace by reference, which is why the old sink is put back
  // before the test ends.
  tbplatform::TraceSink lOld = tbplatform::SetTraceSink([&](const std::string& aText) { lTrace += aText; });
  void* lObject = nullptr;
  ASSERT_EQ(tbcom::Object<TestCounter>::Create(IID_IDispatch, &lObject), S_OK);
  EXPECT_EQ(lTrace, "TestCounter::FinalConstruct()\n");
  // The lock is taken in the constructor of Object, one for each live component.
  EXPECT_EQ(static_cast<ULONG>(TestCounterModule().LockCount()), lLocks + 1);
  auto* lDispatch = static_cast<IDispatch*>(lObject);

  void* lUnknown = nullptr;
  void* lMarshal = nullptr;
  void* lSupport = nullptr;
  void* lBack = nullptr;
  ASSERT_EQ(lDispatch->QueryInterface(IID_IUnknown, &lUnknown), S_OK);
  ASSERT_EQ(lDispatch->QueryInterface(IID_IMarshal, &lMarshal), S_OK);
  ASSERT_EQ(lDispatch->QueryInterface(IID_ISupportErrorInfo, &lSupport), S_OK);
  // The marshaler answers for the object: back from it is the same identity.
  ASSERT_EQ(static_cast<IMarshal*>(lMarshal)->QueryInterface(IID_IUnknown, &lBack), S_OK);
  EXPECT_EQ(lBack, lUnknown);
  auto* lErrors = static_cast<ISupportErrorInfo*>(lSupport);
  EXPECT_EQ(lErrors->InterfaceSupportsErrorInfo(ITestCounter::Iid()), S_OK);
  EXPECT_EQ(lErrors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  // Preset to a non-null value to show that a refused query also clears the caller's pointer.
  void* lNone = reinterpret_cast<void*>(1);
  EXPECT_EQ(lDispatch->QueryInterface(IID_IClassFactory, &lNone), E_NOINTERFACE);
  EXPECT_EQ(lNone, nullptr);
  EXPECT_EQ(lDispatch->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  // Four successful queries, four releases. Only the reference from Create is left, so the Release
  // after them can be expected to return 0.
  static_cast<IUnknown*>(lBack)->Release();
  static_cast<IUnknown*>(lUnknown)->Release();
  static_cast<IMarshal*>(lMarshal)->Release();
  lErrors->Release();
  lTrace.clear();
  EXPECT_EQ(lDispatch->Release(), 0u);
  EXPECT_EQ(lTrace, "TestCounter::FinalRelease()\n");
  // The destructor gave the module's lock back, after FinalRelease had run.
  EXPECT_EQ(static_cast<ULONG>(TestCounterModule().LockCount()), lLocks);
  tbplatform::SetTraceSink(lOld);
}

TEST(ComponentObject, CountsReferencesOnEightThreads) {
  void* lObject = nullptr;
  ASSERT_EQ(tbcom::Object<TestCounter>::Create(ITestCounter::Iid(), &lObject), S_OK);
  auto* lCounter = static_cast<ITestCounter*>(lObject);
  // Holds the threads back until all eight are started, so that their rounds overlap.
  std::atomic<bool> lGo{false};
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < 8; ++lThread) {
    lThreads.emplace_back([&] {
      while (!lGo) std::this_thread::yield();
      for (int lRound = 0; lRound < 20000; ++lRound) {
        // Each round takes two references and drops two. Over 8 times 20000 rounds the sum is
        // zero, while one lost update would shift the final count.
        lCounter->AddRef();
        void* lDispatch = nullptr;
        lCounter->QueryInterface(IID_IDispatch, &lDispatch);
        static_cast<IDispatch*>(lDispatch)->Release();
        lCounter->Release();
      }
    });
  }
  lGo = true;
  for (std::thread& lThread : lThreads) lThread.join();
  // One reference from Create plus this one. The first has kept the object alive through all
  // rounds.
  EXPECT_EQ(lCounter->AddRef(), 2u);
  EXPECT_EQ(lCounter->Release(), 1u);
  EXPECT_EQ(lCounter->Release(), 0u);
}

}  // namespace
