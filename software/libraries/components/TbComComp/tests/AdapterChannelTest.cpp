/*
 * Tests the adapter and channel components through the loaded server, calling them both through
 * their interfaces and by name, and comparing result codes, texts and the thread's error
 * information. Each test makes its components with Make, drives them and gives back the references
 * it holds, since later checks on unloading and on the handle table depend on nothing staying
 * alive. The tests and the server work on one HandleTable: a token added here can be handed to a
 * component, and a token read from a component can be looked up here. Error() has to follow
 * directly on the refused call whose text it checks.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ComBstr.h"
#include "ComGuid.h"
#include "ComHandleTable.h"
#include "ComRuntime.h"
#include "ComCompTest.h"
#include "ScriptedDriver.h"
#include "TbAdapterID.h"
#include "TbBuildPath.h"
#include "TbChannel.h"
#include "TbComCompInterfaces.h"
#include "Win32Registry.h"
#include "Win32Trace.h"
#include "wrapper.h"

namespace {

using comcomp::Ansi;
using comcomp::Error;
using comcomp::U;

class AdapterChannelTest : public comcomp::ComCompTest {};

TEST_F(AdapterChannelTest, TheClassesRegisterAndAreMadeByClassAndProgId) {
  // mProgId is the name looked up and mVersioned the name expected back from the class id. The
  // first two rows look up a name without the ".1" and must still get the versioned one back; the
  // third row uses the versioned name both ways.
  struct {
    const CLSID* mClsid;
    const char16_t* mProgId;
    const char* mVersioned;
    const char* mKey;
    const char* mDescription;
    const IID* mIid;
  } lClasses[] = {
      {&CLSID_TbChannel, u"TbComComp.TbChannel", "TbComComp.TbChannel.1", "CLSID\\{796FC307-A774-4164-A68B-66258E428105}",
       "TbChannel Class", &ITbChannel::Iid()},
      {&CLSID_TbPerfMonitor, u"TbComComp.TbPerfMonitor", "TbComComp.TbPerfMonitor.1",
       "CLSID\\{03295450-7AC8-4CF5-9181-B1E8C6B80F43}", "TbPerfMonitor Class", &ITbPerfMonitor::Iid()},
      {&CLSID_TbAdapterID, u"TbComComp.TbAdapterID.1", "TbComComp.TbAdapterID.1",
       "CLSID\\{02DFD32C-BAA5-4883-96ED-19E786B1A669}", "TbAdapterID Class", &ITbAdapterID::Iid()},
  };
  for (const auto& lClass : lClasses) {
    CLSID lClsid{};
    ASSERT_EQ(CLSIDFromProgID(lClass.mProgId, &lClsid), S_OK) << lClass.mVersioned;
    EXPECT_EQ(lClsid, *lClass.mClsid) << lClass.mVersioned;
    EXPECT_EQ(tbcom::ProgIdOfClsid(lClsid), lClass.mVersioned);
    void* lObject = nullptr;
    ASSERT_EQ(CoCreateInstance(lClsid, nullptr, CLSCTX_INPROC_SERVER, *lClass.mIid, &lObject), S_OK);
    // Asked while lObject still holds a reference, so the server must refuse to unload. The same
    // question after the loop must give S_OK, which fails if a pass leaves an object behind.
    EXPECT_EQ(Export("DllCanUnloadNow")(), S_FALSE) << "a component is alive";
    static_cast<IUnknown*>(lObject)->Release();
    HKEY lKey = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, lClass.mKey, 0, KEY_READ, &lKey), ERROR_SUCCESS);
    // Zero-filled because the query's result is not checked: if the read fails, the text stays
    // empty and the comparison with the description fails.
    char lText[64] = {};
    DWORD lSize = sizeof(lText);
    RegQueryValueEx(lKey, "", nullptr, nullptr, reinterpret_cast<BYTE*>(lText), &lSize);
    EXPECT_STREQ(lText, lClass.mDescription);
    RegCloseKey(lKey);
  }
  EXPECT_EQ(Export("DllCanUnloadNow")(), S_OK);
}

TEST_F(AdapterChannelTest, AnAdapterIsBuiltFromBytesTextOrAnotherAdapter) {
  ITbAdapterID* lAdapter = Make<ITbAdapterID>(CLSID_TbAdapterID);
  BSTR lText = nullptr;
  EXPECT_EQ(U(lAdapter->get_Identifier(&lText)), 0x8004001Cu);
  EXPECT_EQ(Error(), "Object is not initialized|TbComComp.TbAdapterID.1");
  // 0 and 255 are the two ends of the accepted range, and the read-back shows two upper-case hex
  // digits per byte, so 255 becomes FF.
  ASSERT_EQ(lAdapter->Initialize2(0, 1, 2, 3, 4, 255), S_OK);
  EXPECT_EQ(Identifier(lAdapter), "00:01:02:03:04:FF");
  // Puts 256 and -1, the nearest values outside 0 to 255, into each of the six places, twelve
  // refusals in total. With lPlace 2 and lBad 256 the call gets 1, 2, 256, 4, 5, 6. The array is
  // rebuilt in every round so that just one byte is wrong.
  for (int lPlace = 0; lPlace < 6; ++lPlace) {
    for (LONG lBad : {256, -1}) {
      LONG lBytes[6] = {1, 2, 3, 4, 5, 6};
      lBytes[lPlace] = lBad;
      EXPECT_EQ(U(lAdapter->Initialize2(lBytes[0], lBytes[1], lBytes[2], lBytes[3], lBytes[4], lBytes[5])),
                0x80040012u)
          << lPlace << " " << lBad;
      EXPECT_EQ(Error(), "Invalid Adapter ID|TbComComp.TbAdapterID.1");
    }
  }
  EXPECT_EQ(Identifier(lAdapter), "00:01:02:03:04:FF") << "a refused byte changes nothing";
  EXPECT_EQ(U(lAdapter->Initialize3(nullptr)), 0x80040012u);
  // Goes by name through Call, which also frees the text argument. The dashes of the input come
  // back as colons, so the text is parsed into bytes and not merely stored.
  ASSERT_EQ(Call(lAdapter, u"Initialize3", DISPATCH_METHOD, {Text("00-0C-8D-0A-0B-0C")}, nullptr), S_OK);
  EXPECT_EQ(Identifier(lAdapter), "00:0C:8D:0A:0B:0C");
  ITbAdapterID* lCopy = Make<ITbAdapterID>(CLSID_TbAdapterID);
  EXPECT_EQ(U(lCopy->Initialize(nullptr)), 0x80040012u);
  // A live component that was never initialized is refused with the same code as a null pointer.
  ITbAdapterID* lEmpty = Make<ITbAdapterID>(CLSID_TbAdapterID);
  EXPECT_EQ(U(lCopy->Initialize(lEmpty)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid Adapter ID|TbComComp.TbAdapterID.1");
  ASSERT_EQ(lCopy->Initialize(lAdapter), S_OK);
  // The source is released before the copy is read, so the copy cannot be leaning on it.
  lAdapter->Release();
  EXPECT_EQ(Identifier(lCopy), "00:0C:8D:0A:0B:0C") << "a copy of its own";
  lCopy->Release();
  lEmpty->Release();
}

TEST_F(AdapterChannelTest, GetIdentifierEnumeratesEachAdapterOnceAndLeaksNothing) {
  ITbAdapterID* lAdapter = Make<ITbAdapterID>(CLSID_TbAdapterID);
  ITbAdapterID* lFound = nullptr;
  // Starts at -1, a value the enumeration does not report, to show that the refused call leaves
  // the result alone.
  LONG lResult = -1;
  EXPECT_EQ(U(lAdapter->GetIdentifier(MODE_DRV, 0, &lFound, &lResult)), 0x8004001Cu);
  EXPECT_EQ(lResult, -1);
  // The enumeration needs an initialized component, but the address given here is not among its
  // expected results; six zero bytes are enough.
  ASSERT_EQ(lAdapter->Initialize2(0, 0, 0, 0, 0, 0), S_OK);
  for (bool lFilter : {false, true}) {
    ScriptedDriver lDriver(lFilter, 3);
    // Counted after the driver is set up and compared after every found adapter has been released,
    // so a difference can only come from the enumeration itself.
    const size_t lBefore = tbcom::HandleTable::Instance().Count();
    std::vector<std::string> lSeen;
    // The loop has no bound of its own: running past the last adapter is reported as S_OK with
    // lResult 0. With three adapters, indexes 0, 1 and 2 give 1 and index 3 ends it. lFound is
    // reset each round so that an untouched pointer can be told from an old one.
    for (LONG lIndex = 0;; ++lIndex) {
      lFound = nullptr;
      ASSERT_EQ(lAdapter->GetIdentifier(lFilter ? MODE_FILTER : MODE_DRV, lIndex, &lFound, &lResult), S_OK);
      if (lResult == 0) {
        EXPECT_EQ(lFound, nullptr) << "left untouched";
        break;
      }
      ASSERT_EQ(lResult, 1);
      ASSERT_NE(lFound, nullptr);
      lSeen.push_back(Identifier(lFound));
      lFound->Release();
    }
    std::vector<std::string> lExpected;
    // The expected texts are made by the library class from the driver's own addresses. Comparing
    // whole vectors also catches a wrong order, a duplicate or a missing adapter.
    for (int lAt = 0; lAt < 3; ++lAt) lExpected.push_back(TbAdapterID(lDriver[lAt].mMAC).GetIdentifier().c_str_ascii());
    EXPECT_EQ(lSeen, lExpected);
    EXPECT_EQ(tbcom::HandleTable::Instance().Count(), lBefore) << "no identity left behind";
  }
  lAdapter->Release();
}

TEST_F(AdapterChannelTest, AChannelHoldsItsNumberAndName) {
  ITbChannel* lChannel = Make<ITbChannel>(CLSID_TbChannel);
  LONG lID = -1;
  EXPECT_EQ(U(lChannel->get_ID(&lID)), 0x8004001Cu);
  EXPECT_EQ(Error(), "Object is not initialized|TbComComp.TbChannel.1");
  LONG lHandle = -1;
  // Unlike get_ID, asking for the handle succeeds before initialization and answers 0, which
  // stands for no object.
  ASSERT_EQ(lChannel->GetPrivateHandle(&lHandle), S_OK);
  EXPECT_EQ(lHandle, 0);
  EXPECT_EQ(U(lChannel->Initialize(3, nullptr)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid name|TbComComp.TbChannel.1");
  ASSERT_EQ(Call(lChannel, u"Initialize", DISPATCH_METHOD, {Long(3), Text("Video")}, nullptr), S_OK);
  VARIANT lValue;
  VariantInit(&lValue);
  ASSERT_EQ(Call(lChannel, u"ID", DISPATCH_PROPERTYGET, {}, &lValue), S_OK);
  EXPECT_EQ(lValue.lVal, 3);
  ASSERT_EQ(Call(lChannel, u"Name", DISPATCH_PROPERTYGET, {}, &lValue), S_OK);
  // Ansi frees the string inside lValue, so the variant must not be cleared afterwards or the text
  // would be freed twice.
  EXPECT_EQ(Ansi(lValue.bstrVal), "Video");
  BSTR lName = tbcom::BstrFromAnsi("Audio");
  ASSERT_EQ(lChannel->Initialize(4, lName), S_OK);
  // Freed before the name is read back, so the channel must have kept its own copy. This second
  // Initialize also shows that number and name can be replaced.
  SysFreeString(lName);
  ASSERT_EQ(lChannel->get_ID(&lID), S_OK);
  EXPECT_EQ(lID, 4);
  BSTR lBack = nullptr;
  ASSERT_EQ(lChannel->get_Name(&lBack), S_OK);
  EXPECT_EQ(Ansi(lBack), "Audio");
  lChannel->Release();
}

// The frame's rule for handing objects between components, the same for both classes.
TEST_F(AdapterChannelTest, SetPrivateHandleFollowsTheFrameForBothClasses) {
  // One row of operations per class lets a single loop check both. The casts from IUnknown are
  // valid because mMake returns exactly the interface that the other functions of its row cast to.
  struct Subject {
    const char* mName;
    IUnknown* (*mMake)(AdapterChannelTest&);
    HRESULT (*mFill)(IUnknown*);
    HRESULT (*mSet)(IUnknown*, LONG, LONG);
    LONG (*mHandle)(IUnknown*);
    LONG (*mNew)();  // a new library object, unclaimed
  };
  const Subject lSubjects[] = {
      {"channel", [](AdapterChannelTest& aTest) -> IUnknown* { return aTest.Make<ITbChannel>(CLSID_TbChannel); },
       [](IUnknown* aOne) {
         BSTR lName = tbcom::BstrFromAnsi("Video");
         HRESULT lResult = static_cast<ITbChannel*>(aOne)->Initialize(3, lName);
         SysFreeString(lName);
         return lResult;
       },
       [](IUnknown* aOne, LONG aHandle, LONG aDelete) {
         return static_cast<ITbChannel*>(aOne)->SetPrivateHandle(aHandle, aDelete);
       },
       [](IUnknown* aOne) {
         LONG lHandle = 0;
         static_cast<ITbChannel*>(aOne)->GetPrivateHandle(&lHandle);
         return lHandle;
       },
       [] {
         // The handle class stored with the token must be the one the component expects, or
         // SetPrivateHandle would refuse it as foreign.
         return tbcom::HandleTable::Instance().AddUnclaimed(new TbChannel(9, TbString("Nine")),
                                                             Wrapper<TbChannel>::HandleClass());
       }},
      {"adapter", [](AdapterChannelTest& aTest) -> IUnknown* { return aTest.Make<ITbAdapterID>(CLSID_TbAdapterID); },
       [](IUnknown* aOne) { return static_cast<ITbAdapterID*>(aOne)->Initialize2(1, 2, 3, 4, 5, 6); },
       [](IUnknown* aOne, LONG aHandle, LONG aDelete) {
         return static_cast<ITbAdapterID*>(aOne)->SetPrivateHandle(aHandle, aDelete);
       },
       [](IUnknown* aOne) {
         LONG lHandle = 0;
         static_cast<ITbAdapterID*>(aOne)->GetPrivateHandle(&lHandle);
         return lHandle;
       },
       [] {
         const UCHAR lMAC[6] = {9, 9, 9, 9, 9, 9};
         return tbcom::HandleTable::Instance().AddUnclaimed(new TbAdapterID(lMAC),
                                                             Wrapper<TbAdapterID>::HandleClass());
       }},
  };
  for (const Subject& lSubject : lSubjects) {
    SCOPED_TRACE(lSubject.mName);
    IUnknown* lOwner = lSubject.mMake(*this);
    IUnknown* lOther = lSubject.mMake(*this);
    ASSERT_EQ(lSubject.mFill(lOwner), S_OK);
    const LONG lToken = lSubject.mHandle(lOwner);
    ASSERT_NE(lToken, 0);
    // (h, 1): another component owns it already.
    EXPECT_EQ(U(lSubject.mSet(lOther, lToken, 1)), 0x80040012u);
    // (h, 0): a view that keeps the owner alive.
    ASSERT_EQ(lSubject.mSet(lOther, lToken, 0), S_OK);
    // The view reports the owner's own token and not a new one for the same object.
    EXPECT_EQ(lSubject.mHandle(lOther), lToken);
    lOwner->Release();
    EXPECT_EQ(lSubject.mHandle(lOther), lToken) << "the view keeps the owner";
    // (0, 1) refused, (0, 0) empties.
    EXPECT_EQ(U(lSubject.mSet(lOther, 0, 1)), 0x80040018u);
    // The refused call must not have dropped the view on its way.
    EXPECT_EQ(lSubject.mHandle(lOther), lToken);
    // Drops the last hold on the first object, as lOwner has already been released. That is what
    // makes the next use of lToken fail.
    ASSERT_EQ(lSubject.mSet(lOther, 0, 0), S_OK);
    EXPECT_EQ(lSubject.mHandle(lOther), 0);
    // The owner is gone with the view: its token names nothing.
    EXPECT_EQ(U(lSubject.mSet(lOther, lToken, 0)), 0x80040012u);
    // A new object is taken with ownership; a token of the other class is foreign.
    const LONG lNew = lSubject.mNew();
    ASSERT_EQ(lSubject.mSet(lOther, lNew, 1), S_OK);
    EXPECT_EQ(lSubject.mHandle(lOther), lNew);
    int lForeign = 0;
    // A token that is valid in the table but names plain memory, so the refusal comes from its
    // class and not from an unknown number. It is withdrawn below, before lForeign goes out of
    // scope.
    const LONG lMemory = tbcom::HandleTable::Instance().AddMemory(&lForeign, sizeof(lForeign));
    EXPECT_EQ(U(lSubject.mSet(lOther, lMemory, 0)), 0x80040012u);
    // "Invalid object|" is 15 characters long; the source after it depends on the class, so it is
    // cut off.
    EXPECT_EQ(Error().substr(0, 15), "Invalid object|");
    EXPECT_EQ(lSubject.mHandle(lOther), lNew) << "a refused token changes nothing";
    tbcom::HandleTable::Instance().WithdrawMemory(lMemory);
    lOther->Release();
    // lOther took lNew with ownership, so its release must remove the object from the table too.
    EXPECT_EQ(tbcom::HandleTable::Instance().Find(lNew, nullptr), nullptr);
  }
}

TEST_F(AdapterChannelTest, TheChannelTracesAndTheAdapterDoesNot) {
  std::string lTrace;
  // The sink writes into the local lTrace by reference, so the old sink has to be put back before
  // this test returns.
  tbplatform::TraceSink lOld = tbplatform::SetTraceSink([&](const std::string& aText) { lTrace += aText; });
  Make<ITbChannel>(CLSID_TbChannel)->Release();
  Make<ITbAdapterID>(CLSID_TbAdapterID)->Release();
  tbplatform::SetTraceSink(lOld);
  EXPECT_EQ(lTrace, "Channel::FinalConstruct()\nChannel::FinalRelease()\n");
}

}  // namespace
