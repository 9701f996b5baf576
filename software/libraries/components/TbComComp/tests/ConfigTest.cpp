/*
 * Exercises the configuration components through their COM interfaces and compares the results
 * with the list behind them. Tests make components by class, fill entries from device
 * configurations or fakes, and then read the stored parameters back from the list itself, so a
 * wrong copy cannot hide behind a matching wrong getter. Components are tied to lists by tokens in
 * the shared handle table, and the flag given to SetPrivateHandle decides between owning a list
 * and merely referring to it. A failed call leaves its text in one report per thread, so a text
 * has to be read before the next failing call. Interface pointers are released by hand, and
 * several tests depend on exactly when that happens.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ConfigFixture.h"
#include "TbErrorInfo.h"
#include "Win32Trace.h"

namespace {

using comcomp::Ansi;
using comcomp::Error;
using comcomp::FakeDeviceConfig;
using comcomp::FakeXMLDocument;
using comcomp::U;

// Adds a maker of XML document components to the shared fixture; the tests for resolving documents
// and for the save and load round trip both build on it.
class ConfigComponentTest : public comcomp::ConfigFixture {
 public:
  // Returns a document bound to a path, with one reference that the caller must release.
  // Initialize is expected to succeed even when no such file exists; a missing file shows up only
  // when the content is loaded.
  ITbXMLDocument* Document(const std::string& aPath) {
    ITbXMLDocument* lDocument = Make<ITbXMLDocument>(CLSID_TbXMLDocument);
    BSTR lPath = tbcom::BstrFromAnsi(aPath.c_str());
    EXPECT_EQ(lDocument->Initialize(lPath), S_OK);
    // An input string still belongs to the caller after a COM call, so it is freed here whatever
    // Initialize answered.
    SysFreeString(lPath);
    return lDocument;
  }
};

// A list that refuses one value, as a stricter list would.
class RefusingConfig : public TbConfig {
 protected:
  // Called with each value about to go into the list, which makes it the place to refuse one.
  // Whatever is not refused must reach the base class, or the value would skip the base's own
  // handling.
  ULONG OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName, bool aNotifyOnly,
                       const TbString& aValueText, LONGLONG aValue, double aRealValue) override {
    // A call that only notifies is passed on even for 1024; only a real setting of the packet size
    // is refused. FakeDeviceConfig supplies exactly 1024, while devices from Filled carry 4096 and
    // pass.
    if (aIdentifier == ID_PACKET_SIZE && aValue == 1024 && !aNotifyOnly) {
      // The code returned here comes out of the component as 0x8004001A, and this text becomes the
      // description in its error report.
      return SetErrorInfo("Packet size 1024 is not taken", TB_RESULT_NOT_SUPPORTED, __FILE__, __LINE__, 0);
    }
    return TbConfig::OnParameterSet(aIndex, aIdentifier, aName, aNotifyOnly, aValueText, aValue, aRealValue);
  }
};

// Follows each class from its ProgID to a live object and then into the registry. The first row
// uses the ProgID without a version and the second the versioned one, so both spellings have to
// resolve.
TEST_F(ConfigComponentTest, BothClassesRegisterAndAreMadeByClassAndProgId) {
  struct {
    const CLSID* mClsid;
    const char16_t* mProgId;
    const char* mVersioned;
    const char* mKey;
    const char* mDescription;
    const IID* mIid;
  } lClasses[] = {
      {&CLSID_TbConfig, u"TbComComp.TbConfig", "TbComComp.TbConfig.1", "CLSID\\{3D6D31C9-CE04-4A30-8ACA-77D24E1F4D4A}",
       "TbConfig Class", &ITbConfig::Iid()},
      {&CLSID_TbDeviceConfig, u"TbComComp.TbDeviceConfig.1", "TbComComp.TbDeviceConfig.1",
       "CLSID\\{08FBFAF4-7E74-4546-9DE2-1AD110F20326}", "TbDeviceConfig Class", &ITbDeviceConfig::Iid()},
  };
  for (const auto& lClass : lClasses) {
    CLSID lClsid{};
    ASSERT_EQ(CLSIDFromProgID(lClass.mProgId, &lClsid), S_OK) << lClass.mVersioned;
    EXPECT_EQ(lClsid, *lClass.mClsid) << lClass.mVersioned;
    // The way back from the class identifier gives the versioned name, also for the row that was
    // looked up without a version.
    EXPECT_EQ(tbcom::ProgIdOfClsid(lClsid), lClass.mVersioned);
    void* lObject = nullptr;
    ASSERT_EQ(CoCreateInstance(lClsid, nullptr, CLSCTX_INPROC_SERVER, *lClass.mIid, &lObject), S_OK);
    auto* lSupport = static_cast<ISupportErrorInfo*>(nullptr);
    // The void pointer holds the interface asked for by mIid. Casting it to IUnknown works because
    // each COM interface begins with the three IUnknown members.
    ASSERT_EQ(static_cast<IUnknown*>(lObject)->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&lSupport)),
              S_OK);
    EXPECT_EQ(lSupport->InterfaceSupportsErrorInfo(*lClass.mIid), S_OK);
    // S_FALSE is the regular negative answer of this method and counts as success for SUCCEEDED,
    // so the test compares the exact value.
    EXPECT_EQ(lSupport->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    lSupport->Release();
    // Must be asked while lObject is still held. The reference in lSupport is already gone, so
    // this one object is what keeps the server loaded.
    EXPECT_EQ(Export("DllCanUnloadNow")(), S_FALSE) << "a component is alive";
    static_cast<IUnknown*>(lObject)->Release();
    // The empty suffix opens the class key itself, whose unnamed value is the description. The
    // second suffix opens the server subkey, where the threading model is read.
    for (const char* lSub : {"", "\\InprocServer32"}) {
      HKEY lKey = nullptr;
      ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, (std::string(lClass.mKey) + lSub).c_str(), 0, KEY_READ, &lKey),
                ERROR_SUCCESS);
      char lText[64] = {};
      // The size goes in as the buffer's capacity and comes back as the bytes stored. The buffer
      // starts zeroed, so a failed read would compare as an empty text and fail the check below.
      DWORD lSize = sizeof(lText);
      RegQueryValueEx(lKey, *lSub == 0 ? "" : "ThreadingModel", nullptr, nullptr, reinterpret_cast<BYTE*>(lText),
                      &lSize);
      EXPECT_STREQ(lText, *lSub == 0 ? lClass.mDescription : "Free");
      RegCloseKey(lKey);
    }
  }
  // Both objects have been released by now, so a reference leaked in either round of the loop
  // would show here as S_FALSE.
  EXPECT_EQ(Export("DllCanUnloadNow")(), S_OK);
}

// A component emptied with token 0 still has to check its arguments first: a null argument gives
// 0x80040012, and only a valid one gets as far as the answer 0x8004001C.
TEST_F(ConfigComponentTest, AnEmptiedComponentAnswersNotInitializedAfterItsNullChecks) {
  ITbConfig* lConfig = Make<ITbConfig>(CLSID_TbConfig);
  ASSERT_EQ(lConfig->SetPrivateHandle(0, 0), S_OK);
  LONG lHandle = -1;
  ASSERT_EQ(lConfig->GetPrivateHandle(&lHandle), S_OK);
  EXPECT_EQ(lHandle, 0);
  ITbDeviceConfig* lDevice = Make<ITbDeviceConfig>(CLSID_TbDeviceConfig);
  ITbXMLDocument* lDocument = Make<ITbXMLDocument>(CLSID_TbXMLDocument);
  BSTR lName = tbcom::BstrFromAnsi("x");
  IUnknown* lItem = nullptr;
  LONG lValue = 0;
  // The calls run while this array is being filled, from top to bottom, before the loop starts.
  // Only their results are kept, since each failure replaces the error report of the one before;
  // that is why the texts are tested separately further down.
  struct {
    const char* mMember;
    HRESULT mResult;
    const char* mText;
  } const kCases[] = {
      {"Item put null", lConfig->put_Item(0, nullptr), "Invalid device config"},
      {"AddDevice null", lConfig->AddDevice(nullptr), "The name cannot be null"},
      {"AddDevice2 null", lConfig->AddDevice2(nullptr), "The name cannot be null"},
      {"FindDeviceByName null", lConfig->FindDeviceByName(nullptr, &lValue), "Invalid name"},
      {"LoadFromXML null", lConfig->LoadFromXML(nullptr), "Invalid XML document object"},
      {"SaveToXML2 null", lConfig->SaveToXML2(nullptr), "Invalid XML document object"},
      {"Item get", lConfig->get_Item(0, &lItem), "Object is not initialized"},
      {"Item put", lConfig->put_Item(0, lDevice), "Object is not initialized"},
      {"Count", lConfig->get_Count(&lValue), "Object is not initialized"},
      {"AddDevice", lConfig->AddDevice(lDevice), "Object is not initialized"},
      {"DeleteDevice", lConfig->DeleteDevice(0), "Object is not initialized"},
      {"FindDeviceByName", lConfig->FindDeviceByName(lName, &lValue), "Object is not initialized"},
      {"LoadFromXML", lConfig->LoadFromXML(lDocument), "Object is not initialized"},
      {"SaveToXML", lConfig->SaveToXML(lDocument), "Object is not initialized"},
  };
  for (const auto& lCase : kCases) {
    // The first letter picks the expected code. 'O' can only be "Object is not initialized" and
    // means 0x8004001C; the other texts begin with 'I' or 'T' and mean 0x80040012.
    EXPECT_EQ(U(lCase.mResult), lCase.mText[0] == 'O' ? 0x8004001Cu : 0x80040012u) << lCase.mMember;
  }
  // The texts, one call at a time (the thread keeps only the last report).
  EXPECT_EQ(U(lConfig->get_Count(&lValue)), 0x8004001Cu);
  // The helper joins the description and the source with a bar, the source being the versioned
  // ProgID of the component that failed.
  EXPECT_EQ(Error(), "Object is not initialized|TbComComp.TbConfig.1");
  EXPECT_EQ(U(lConfig->put_Item2(0, nullptr)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid device config|TbComComp.TbConfig.1");
  EXPECT_EQ(U(lConfig->AddDevice(nullptr)), 0x80040012u);
  EXPECT_EQ(Error(), "The name cannot be null|TbComComp.TbConfig.1");
  EXPECT_EQ(U(lConfig->FindDeviceByName(nullptr, &lValue)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid name|TbComComp.TbConfig.1");
  EXPECT_EQ(U(lConfig->LoadFromXML2(nullptr)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid XML document object|TbComComp.TbConfig.1");
  // The refused get_Item above must leave the output pointer as it was, so there is nothing to
  // release.
  EXPECT_EQ(lItem, nullptr);
  SysFreeString(lName);
  lDocument->Release();
  lDevice->Release();
  lConfig->Release();
}

// The edge cases of entry editing, by name as a script does them.
TEST_F(ConfigComponentTest, EntriesAreAddedFoundAndSelectedByIndexThroughDispatch) {
  // Goes through IDispatch by member name, and where a result alone is not enough also through the
  // direct interface, so the name lookup and the variant conversions are tested along with the
  // list editing.
  ITbConfig* lConfig = Make<ITbConfig>(CLSID_TbConfig);
  ITbDeviceConfig* lDevice = Filled("Left");
  ASSERT_EQ(lDevice->SetMulticast(0, 0), S_OK);
  ASSERT_EQ(Call(lConfig, u"AddDevice", DISPATCH_METHOD, {Object(lDevice)}, nullptr), S_OK);
  VARIANT lValue;
  VariantInit(&lValue);
  ASSERT_EQ(Call(lConfig, u"Count", DISPATCH_PROPERTYGET, {}, &lValue), S_OK);
  EXPECT_EQ(lValue.lVal, 1);
  ASSERT_EQ(Call(lConfig, u"FindDeviceByName", DISPATCH_METHOD, {Text("Left")}, &lValue), S_OK);
  EXPECT_EQ(lValue.lVal, 0);
  // For a failing call the helper gives the result in hexadecimal and the description, joined by a
  // bar.
  EXPECT_EQ(Raised(lConfig, u"FindDeviceByName", DISPATCH_METHOD, {Text("Nobody")}), "80040019|Device not found");
  // Multicast off with master 0 is stored as unicast with master true.
  EXPECT_EQ(EntryValue(lConfig, 0, TbConfig::ID_TRANSMISSION_MODE), 0u);
  EXPECT_EQ(EntryValue(lConfig, 0, TbConfig::ID_MULTICAST_MASTER), 1u);
  EXPECT_EQ(EntryText(lConfig, 0, TbConfig::ID_ADDRESS), "192.168.10.20");
  EXPECT_EQ(EntryValue(lConfig, 0, TbConfig::ID_PACKET_SIZE), 4096u);
  EXPECT_EQ(EntryValue(lConfig, 0, TbConfig::ID_ACCESS_MODE), static_cast<ULONG>(MODE_FILTER));
  // Past the end and below 0: the selection's refusal, and no component.
  for (LONG lIndex : {1, -1}) {
    // With one entry, index 1 is the first one past the end and -1 the first below 0. Both have to
    // fail alike for reading and deleting, and the entry has to survive, because index 0 is read
    // afterwards.
    EXPECT_EQ(Raised(lConfig, u"Item", DISPATCH_PROPERTYGET, {Long(lIndex)}), "80040012|Device index is out of range")
        << lIndex;
    IUnknown* lItem = nullptr;
    EXPECT_EQ(U(lConfig->get_Item(lIndex, &lItem)), 0x80040012u);
    EXPECT_EQ(lItem, nullptr);
    EXPECT_EQ(U(lConfig->DeleteDevice(lIndex)), 0x80040012u);
  }
  ASSERT_EQ(Call(lConfig, u"Item", DISPATCH_PROPERTYGET, {Long(0)}, &lValue), S_OK);
  ASSERT_EQ(lValue.vt, VT_UNKNOWN);
  // The query takes its own reference before VariantClear drops the one held by the variant. In
  // the reverse order the object could be destroyed before it is used.
  void* lQueried = nullptr;
  ASSERT_EQ(lValue.punkVal->QueryInterface(ITbDeviceConfig::Iid(), &lQueried), S_OK);
  VariantClear(&lValue);
  auto* lItem = static_cast<ITbDeviceConfig*>(lQueried);
  EXPECT_EQ(ReadText(lItem, &ITbDeviceConfig::get_Name), "Left");
  EXPECT_EQ(Number(lItem, &ITbDeviceConfig::get_MulticastMaster), 1);
  lItem->Release();
  // The indexed put and the typed get.
  ITbDeviceConfig* lRight = Filled("Right");
  ASSERT_EQ(Call(lConfig, u"Item", DISPATCH_PROPERTYPUT, {Long(0), Object(lRight)}, nullptr), S_OK);
  lRight->Release();
  // The source has been released already, so reading "Right" here shows that the entry holds
  // copied values and not a link to the component.
  EXPECT_EQ(EntryText(lConfig, 0, TbConfig::ID_NAME), "Right");
  ASSERT_EQ(Call(lConfig, u"Item2", DISPATCH_PROPERTYGET, {Long(0)}, &lValue), S_OK);
  // Item hands out a plain IUnknown, while Item2 hands out a dispatch pointer that a script can
  // call at once. Both lead to the same kind of view.
  ASSERT_EQ(lValue.vt, VT_DISPATCH);
  ASSERT_EQ(lValue.pdispVal->QueryInterface(ITbDeviceConfig::Iid(), &lQueried), S_OK);
  VariantClear(&lValue);
  lItem = static_cast<ITbDeviceConfig*>(lQueried);
  EXPECT_EQ(ReadText(lItem, &ITbDeviceConfig::get_Name), "Right");
  lItem->Release();
  lDevice->Release();
  lConfig->Release();
}

// Copying sets every parameter the device configuration has, the adapter as its identifier text.
TEST_F(ConfigComponentTest, ItemPutCopiesEveryPropertyIntoTheEntry) {
  // The same device is added twice, which gives two separate entries both named "First". Only
  // index 1 is overwritten, so index 0 shows whether the copy strayed.
  ITbConfig* lConfig = Make<ITbConfig>(CLSID_TbConfig);
  ITbDeviceConfig* lDevice = Filled("First");
  ASSERT_EQ(lConfig->AddDevice2(lDevice), S_OK);
  ASSERT_EQ(lConfig->AddDevice2(lDevice), S_OK);
  // The fake lives on the stack and starts with a count of 1. The component may take references
  // while it copies but has to give them back, which the count at the end checks.
  FakeDeviceConfig lFake;
  ASSERT_EQ(lConfig->put_Item(1, &lFake), S_OK);
  struct {
    ULONG mIdentifier;
    // These values come from the fake and differ from what Filled stored. The packet size, for
    // example, has to change from 4096 to 1024 and the access mode from MODE_FILTER to MODE_UDP,
    // so a parameter left out of the copy is noticed.
    ULONG mValue;
  } const kNumbers[] = {{TbConfig::ID_ACCESS_MODE, static_cast<ULONG>(MODE_UDP)},
                        {TbConfig::ID_ANSWER_TIMEOUT, 777},
                        {TbConfig::ID_FIRST_PACKET_TIMEOUT, 55},
                        {TbConfig::ID_TRANSMISSION_MODE, 1},
                        {TbConfig::ID_MULTICAST_MASTER, 0},
                        {TbConfig::ID_PACKET_SIZE, 1024},
                        {TbConfig::ID_PACKET_TIMEOUT, 66},
                        {TbConfig::ID_REQUEST_TIMEOUT, 88}};
  for (const auto& lNumber : kNumbers) {
    EXPECT_EQ(EntryValue(lConfig, 1, lNumber.mIdentifier), lNumber.mValue) << lNumber.mIdentifier;
  }
  EXPECT_EQ(EntryText(lConfig, 1, TbConfig::ID_ADAPTER_ID), "00:01:02:03:04:05");
  EXPECT_EQ(EntryText(lConfig, 1, TbConfig::ID_ADDRESS), "10.0.0.9");
  EXPECT_EQ(EntryText(lConfig, 1, TbConfig::ID_NAME), "Fake");
  EXPECT_EQ(EntryText(lConfig, 1, TbConfig::ID_DEVICE_TYPE), "") << "a NULL type is stored empty";
  EXPECT_EQ(EntryText(lConfig, 1, TbConfig::ID_MULTICAST_ADDRESS), "");
  EXPECT_EQ(EntryText(lConfig, 0, TbConfig::ID_NAME), "First") << "the other entry is untouched";
  EXPECT_EQ(lFake.mCount, 1u) << "the argument is released";
  lDevice->Release();
  lConfig->Release();
}

// A copy that fails ends at once; AddDevice then takes its entry away again and reselects the
// entry that was current, Item put keeps what was written.
TEST_F(ConfigComponentTest, AFailedCopyLeavesNoHalfFilledEntryBehindAddDevice) {
  // Two entries named "Kept" are the starting point of each case: index 0 is the one to be
  // reselected, and index 1 is the target of the failing put.
  ITbConfig* lConfig = Make<ITbConfig>(CLSID_TbConfig);
  ITbDeviceConfig* lDevice = Filled("Kept");
  ASSERT_EQ(lConfig->AddDevice(lDevice), S_OK);
  ASSERT_EQ(lConfig->AddDevice(lDevice), S_OK);
  struct {
    const char* mCase;
    const char* mName;
    const char* mAddress;
    // What the fake answers when its packet size is read. E_FAIL stops the copy in the middle,
    // after the name but before the packet size is written.
    HRESULT mPacketSizeRead;
    std::uint32_t mResult;
    const char* mError;
  } const kCases[] = {
      {"no name", nullptr, "10.0.0.9", S_OK, 0x80040012, "The name cannot be null|TbComComp.TbConfig.1"},
      {"no address", "Fake", nullptr, S_OK, 0x80040012, "The address cannot be null|TbComComp.TbConfig.1"},
      {"a read fails", "Fake", "10.0.0.9", E_FAIL, U(E_FAIL), nullptr},
  };
  for (const auto& lCase : kCases) {
    SCOPED_TRACE(lCase.mCase);
    // Sets a known selection. A failed add that did not reselect would leave something other than
    // 0, such as the index 2 of the entry it had just appended.
    ListOf(lConfig)->SetCurrentIndex(0);
    FakeDeviceConfig lFake;
    lFake.mName = lCase.mName;
    lFake.mAddress = lCase.mAddress;
    lFake.mPacketSizeRead = lCase.mPacketSizeRead;
    // The second try starts from what the first left behind. An entry that was not taken away
    // would already give a count of 3 in the first round and 4 in the second.
    for (int lTry = 0; lTry < 2; ++lTry) {
      EXPECT_EQ(U(lConfig->AddDevice(&lFake)), lCase.mResult);
      // The row with the failing read has no expected text; there only the E_FAIL result has to
      // come through unchanged.
      if (lCase.mError != nullptr) {
        EXPECT_EQ(Error(), lCase.mError);
      }
      EXPECT_EQ(Count(lConfig), 2) << "no entry added, also on a retry";
      EXPECT_EQ(TbGetParameterValue(*ListOf(lConfig), TbConfig::ID_CURRENT), 0u) << "the previous entry is current";
    }
    EXPECT_EQ(lFake.mCount, 1u);
    // Item put keeps its partial update: the access mode came before the failure.
    EXPECT_EQ(U(lConfig->put_Item(1, &lFake)), lCase.mResult);
    EXPECT_EQ(EntryValue(lConfig, 1, TbConfig::ID_ACCESS_MODE), static_cast<ULONG>(MODE_UDP));
    // Shows the order of the copy. The address is tested before the name is written, so a missing
    // address leaves "Kept" although the fake has a name. The packet size comes later, so when
    // reading it fails "Fake" is already stored.
    EXPECT_EQ(EntryText(lConfig, 1, TbConfig::ID_NAME), FAILED(lCase.mPacketSizeRead) ? "Fake" : "Kept");
    // Puts the name and MODE_FILTER back. Without this the next round would find MODE_UDP left
    // over from this one, and its check for a partial update would prove nothing.
    ASSERT_EQ(lConfig->put_Item(1, lDevice), S_OK);
  }
  // With no entry current before, none is after.
  ListOf(lConfig)->SetCurrentIndex(-1);
  FakeDeviceConfig lNameless;
  lNameless.mName = nullptr;
  EXPECT_EQ(U(lConfig->AddDevice(&lNameless)), 0x80040012u);
  // The parameter is read as unsigned, so "no entry" arrives as 0xFFFFFFFF; the cast turns it back
  // into -1.
  EXPECT_EQ(static_cast<LONG>(TbGetParameterValue(*ListOf(lConfig), TbConfig::ID_CURRENT)), -1);
  lDevice->Release();
  lConfig->Release();
}

// Here the source reads without error and the list itself says no. The list's code and text have
// to come out under the component's name, and the rest of the copy must not run.
TEST_F(ConfigComponentTest, AValueTheListRefusesEndsTheCopyWithTheListsError) {
  ITbConfig* lConfig = Make<ITbConfig>(CLSID_TbConfig);
  // The list goes into the table without an owner, under the class that the component looks for.
  // SetPrivateHandle with 1 then makes the component its owner, so the test does not delete it.
  const LONG lToken = tbcom::HandleTable::Instance().AddUnclaimed(new RefusingConfig, Wrapper<TbConfig>::HandleClass());
  ASSERT_EQ(lConfig->SetPrivateHandle(lToken, 1), S_OK);
  FakeDeviceConfig lFake;  // its packet size 1024 is refused
  EXPECT_EQ(U(lConfig->AddDevice(&lFake)), 0x8004001Au);
  EXPECT_EQ(Error(), "Packet size 1024 is not taken|TbComComp.TbConfig.1");
  EXPECT_EQ(Count(lConfig), 0);
  ITbDeviceConfig* lDevice = Filled("Plain");
  ASSERT_EQ(lConfig->AddDevice(lDevice), S_OK);
  // Changed after the add, so the entry keeps the earlier value 1. That makes three distinct
  // numbers: 1 in the entry, 4321 in the device and 88 in the fake.
  ASSERT_EQ(lDevice->put_RequestTimeOut(4321), S_OK);
  EXPECT_EQ(U(lConfig->put_Item(0, &lFake)), 0x8004001Au);
  EXPECT_EQ(EntryText(lConfig, 0, TbConfig::ID_NAME), "Fake") << "written before the refusal";
  EXPECT_EQ(EntryValue(lConfig, 0, TbConfig::ID_PACKET_SIZE), 4096u);
  // The request timeout follows the packet size in the copy. A copy that went on after the refusal
  // would have stored 88.
  EXPECT_EQ(EntryValue(lConfig, 0, TbConfig::ID_REQUEST_TIMEOUT), 1u) << "not written after it";
  lDevice->Release();
  lConfig->Release();
}

// A view from Item keeps the configuration component alive and reads its entry; once the
// component's list is replaced the view's token names nothing.
TEST_F(ConfigComponentTest, ABoundViewOutlivesItsConfigurationComponentButNotItsList) {
  ITbConfig* lConfig = Make<ITbConfig>(CLSID_TbConfig);
  ITbDeviceConfig* lDevice = Filled("Kept");
  ASSERT_EQ(lConfig->AddDevice2(lDevice), S_OK);
  ITbDeviceConfig* lView = nullptr;
  ASSERT_EQ(lConfig->get_Item2(0, &lView), S_OK);
  ITbDeviceConfig* lSecond = nullptr;
  ASSERT_EQ(lConfig->get_Item2(0, &lSecond), S_OK);
  // Gives up the test's only direct reference. From here the two views are what keeps the
  // component, and with it the list, alive.
  lConfig->Release();
  EXPECT_EQ(ReadText(lView, &ITbDeviceConfig::get_Name), "Kept");
  ASSERT_EQ(PutText(lView, &ITbDeviceConfig::put_Name, "Renamed"), S_OK);
  // Both views name index 0 of one list, so a change written through the first is read through the
  // second without any refresh.
  EXPECT_EQ(ReadText(lSecond, &ITbDeviceConfig::get_Name), "Renamed");
  lView->Release();
  EXPECT_EQ(ReadText(lSecond, &ITbDeviceConfig::get_Name), "Renamed") << "the other view keeps it too";
  lSecond->Release();

  lConfig = Make<ITbConfig>(CLSID_TbConfig);
  ASSERT_EQ(lConfig->AddDevice2(lDevice), S_OK);
  ASSERT_EQ(lConfig->get_Item2(0, &lView), S_OK);
  // Taking over the new list makes the component drop the old one. The view still holds the old
  // token, which the table no longer resolves.
  const LONG lNew = tbcom::HandleTable::Instance().AddUnclaimed(new TbConfig, Wrapper<TbConfig>::HandleClass());
  ASSERT_EQ(lConfig->SetPrivateHandle(lNew, 1), S_OK);
  LONG lValue = 0;
  EXPECT_EQ(U(lView->get_PacketSize(&lValue)), 0x80040012u);
  // The source is the device configuration class, since the view itself finds that its token is
  // dead; the configuration component is not involved in the report.
  EXPECT_EQ(Error(), "Invalid object|TbComComp.TbDeviceConfig.1");
  BSTR lText = nullptr;
  EXPECT_EQ(U(lView->get_Name(&lText)), 0x80040012u);
  EXPECT_EQ(Ansi(lText), "");
  EXPECT_EQ(U(lView->put_AnswerTimeOut(5)), 0x80040012u);
  EXPECT_EQ(U(lView->SetMulticast(1, 1)), 0x80040012u);
  lView->Release();
  lConfig->Release();
  lDevice->Release();
}

// One shared cursor: deleting an entry shifts what views of later indexes see.
TEST_F(ConfigComponentTest, DeleteDeviceShiftsTheEntriesLaterViewsSee) {
  // Each device is released right after it is added, which is allowed because the list keeps
  // copies.
  ITbConfig* lConfig = Make<ITbConfig>(CLSID_TbConfig);
  for (const char* lName : {"A", "B", "C"}) {
    ITbDeviceConfig* lDevice = Filled(lName);
    ASSERT_EQ(lConfig->AddDevice(lDevice), S_OK);
    lDevice->Release();
  }
  ITbDeviceConfig* lViewOfB = nullptr;
  ASSERT_EQ(lConfig->get_Item2(1, &lViewOfB), S_OK);
  ASSERT_EQ(Call(lConfig, u"DeleteDevice", DISPATCH_METHOD, {Long(1)}, nullptr), S_OK);
  EXPECT_EQ(Count(lConfig), 2);
  // The view stores index 1, not the entry B. With B deleted the entries are A and C, so index 1
  // now reads C.
  EXPECT_EQ(ReadText(lViewOfB, &ITbDeviceConfig::get_Name), "C");
  ASSERT_EQ(lConfig->DeleteDevice(1), S_OK);
  LONG lValue = 0;
  EXPECT_EQ(U(lViewOfB->get_PacketSize(&lValue)), 0x80040012u) << "its index is past the end now";
  lViewOfB->Release();
  lConfig->Release();
}

// Copying an entry onto another of the same list: the source selects its own entry as it is
// read, the target is selected again before each write.
TEST_F(ConfigComponentTest, AnEntryCopiesOntoAnotherEntryOfTheSameList) {
  // The source is a view into the list being written, so reading it moves the very selection that
  // the writes depend on.
  ITbConfig* lConfig = Make<ITbConfig>(CLSID_TbConfig);
  for (const char* lName : {"A", "B"}) {
    ITbDeviceConfig* lDevice = Filled(lName);
    ASSERT_EQ(lConfig->AddDevice(lDevice), S_OK);
    lDevice->Release();
  }
  ITbDeviceConfig* lViewOfB = nullptr;
  ASSERT_EQ(lConfig->get_Item2(1, &lViewOfB), S_OK);
  // Makes B differ from A in more than its name, so that 999 in the target proves that numbers
  // were copied too.
  ASSERT_EQ(lViewOfB->put_AnswerTimeOut(999), S_OK);
  ASSERT_EQ(lConfig->put_Item2(0, lViewOfB), S_OK);
  EXPECT_EQ(EntryText(lConfig, 0, TbConfig::ID_NAME), "B");
  EXPECT_EQ(EntryValue(lConfig, 0, TbConfig::ID_ANSWER_TIMEOUT), 999u);
  // The new entry is index 2 while the source stays at index 1. Without reselecting between read
  // and write, values could land in the source or be read from the unfinished target.
  ASSERT_EQ(lConfig->AddDevice2(lViewOfB), S_OK);
  EXPECT_EQ(Count(lConfig), 3);
  EXPECT_EQ(EntryText(lConfig, 2, TbConfig::ID_NAME), "B");
  EXPECT_EQ(EntryValue(lConfig, 2, TbConfig::ID_ANSWER_TIMEOUT), 999u);
  lViewOfB->Release();
  lConfig->Release();
}

// Each argument gets one step further than the one before: null, an object that is no document, a
// document that does not give its handle, and one that was never initialized. Load and save have
// to answer alike.
TEST_F(ConfigComponentTest, XMLDocumentArgumentsAreResolvedInTheFramesOrder) {
  ITbConfig* lConfig = Make<ITbConfig>(CLSID_TbConfig);
  ITbDeviceConfig* lNotADocument = Make<ITbDeviceConfig>(CLSID_TbDeviceConfig);
  FakeXMLDocument lNoHandle;
  ITbXMLDocument* lEmpty = Make<ITbXMLDocument>(CLSID_TbXMLDocument);
  struct {
    IUnknown* mDocument;
    std::uint32_t mResult;
    const char* mText;
  } const kCases[] = {
      {nullptr, 0x80040012u, "Invalid XML document object|TbComComp.TbConfig.1"},
      {lNotADocument, 0x80040012u, "Invalid object|TbComComp.TbConfig.1"},
      {&lNoHandle, 0x80040011u, "Invalid object|TbComComp.TbConfig.1"},
      {lEmpty, 0x80040012u, "Invalid object state|TbComComp.TbConfig.1"},
  };
  for (const auto& lCase : kCases) {
    for (bool lSave : {false, true}) {
      EXPECT_EQ(U(lSave ? lConfig->SaveToXML(lCase.mDocument) : lConfig->LoadFromXML(lCase.mDocument)), lCase.mResult);
      // Read directly after its call, because the save in the next round replaces the report of
      // the load.
      EXPECT_EQ(Error(), lCase.mText);
    }
  }
  EXPECT_EQ(lNoHandle.mCount, 1u) << "the queried reference is released";
  // A document never loaded whose file does not exist: the list's own error.
  ITbXMLDocument* lMissing = Document(::testing::TempDir() + "no-such-config-" + std::to_string(::getpid()) + ".xml");
  // This document has been initialized, so it passes the four refusals above; the failure comes
  // from loading the file.
  EXPECT_EQ(U(lConfig->LoadFromXML2(lMissing)), 0x80040006u);
  lMissing->Release();
  lEmpty->Release();
  lNotADocument->Release();
  lConfig->Release();
}

// Saves two entries, loads them into a fresh component and compares them parameter by parameter.
TEST_F(ConfigComponentTest, ASavedListLoadsIntoANewComponentUnchanged) {
  // The process number in the name keeps test runs going on at the same time from writing to each
  // other's file.
  const std::string lPath = ::testing::TempDir() + "config-component-" + std::to_string(::getpid()) + ".xml";
  ITbConfig* lConfig = Make<ITbConfig>(CLSID_TbConfig);
  ITbDeviceConfig* lDevice = Filled("One");
  ASSERT_EQ(lDevice->put_AnswerTimeOut(1234), S_OK);
  ASSERT_EQ(PutText(lDevice, &ITbDeviceConfig::put_AdapterID, "00:0C:8D:0A:0B:0C"), S_OK);
  ASSERT_EQ(PutText(lDevice, &ITbDeviceConfig::put_MulticastAddress, "239.1.2.3"), S_OK);
  // Multicast on and not the master: a pair stored as given, unlike multicast off, where the
  // master would be stored as true.
  ASSERT_EQ(lDevice->SetMulticast(1, 0), S_OK);
  ASSERT_EQ(lConfig->AddDevice(lDevice), S_OK);
  FakeDeviceConfig lFake;
  ASSERT_EQ(lConfig->AddDevice(&lFake), S_OK);
  ITbXMLDocument* lWriter = Document(lPath);
  BSTR lRoot = tbcom::BstrFromAnsi("Configuration");
  // The root has to exist before the list is saved into the document, and WriteToFile has to
  // follow, because saving fills only the document in memory.
  ASSERT_EQ(lWriter->CreateDocument(lRoot), S_OK);
  SysFreeString(lRoot);
  ASSERT_EQ(Call(lConfig, u"SaveToXML", DISPATCH_METHOD, {Object(lWriter)}, nullptr), S_OK);
  ASSERT_EQ(lWriter->WriteToFile(), S_OK);
  lWriter->Release();

  // A second document reads the file back, so the comparison covers what reached the disk and not
  // what the writer still held.
  ITbXMLDocument* lReader = Document(lPath);
  ASSERT_EQ(lReader->LoadDocument(), S_OK);
  ITbConfig* lLoaded = Make<ITbConfig>(CLSID_TbConfig);
  ASSERT_EQ(lLoaded->LoadFromXML2(lReader), S_OK);
  lReader->Release();
  ASSERT_EQ(Count(lLoaded), 2);
  for (LONG lIndex : {0, 1}) {
    // Walks the identifiers up to the last one, so a parameter added within this range is compared
    // without changing the test. The type decides whether text or number is read.
    for (ULONG lIdentifier = TbConfig::ID_ANSWER_TIMEOUT; lIdentifier <= TbConfig::ID_LAST; ++lIdentifier) {
      if (ListOf(lConfig)->GetParameterType(lIdentifier) == TB_PARAMETER_STRING) {
        EXPECT_EQ(EntryText(lLoaded, lIndex, lIdentifier), EntryText(lConfig, lIndex, lIdentifier)) << lIdentifier;
      } else {
        EXPECT_EQ(EntryValue(lLoaded, lIndex, lIdentifier), EntryValue(lConfig, lIndex, lIdentifier)) << lIdentifier;
      }
    }
  }
  EXPECT_EQ(EntryText(lLoaded, 0, TbConfig::ID_ADAPTER_ID), "00:0C:8D:0A:0B:0C") << "as identifier text";
  EXPECT_EQ(EntryText(lLoaded, 0, TbConfig::ID_MULTICAST_ADDRESS), "239.1.2.3");
  lLoaded->Release();
  lDevice->Release();
  lConfig->Release();
  std::remove(lPath.c_str());
}

// A view of a list another component keeps follows the frame: once the owner replaces its list
// the view holds nothing.
TEST_F(ConfigComponentTest, SetPrivateHandleFollowsTheFrame) {
  // One component owns a list and another refers to it. The steps cover taking over, referring,
  // refusals that change nothing, and the loss of the list.
  ITbConfig* lOwner = Make<ITbConfig>(CLSID_TbConfig);
  ITbConfig* lOther = Make<ITbConfig>(CLSID_TbConfig);
  LONG lToken = 0;
  ASSERT_EQ(lOwner->GetPrivateHandle(&lToken), S_OK);
  ASSERT_NE(lToken, 0);
  // A list has one owner at most, so a second claim with flag 1 is refused; with flag 0 the same
  // token is accepted.
  EXPECT_EQ(U(lOther->SetPrivateHandle(lToken, 1)), 0x80040012u) << "owned already";
  ASSERT_EQ(lOther->SetPrivateHandle(lToken, 0), S_OK);
  EXPECT_EQ(ListOf(lOther), ListOf(lOwner));
  EXPECT_EQ(U(lOther->SetPrivateHandle(0, 1)), 0x80040018u);
  EXPECT_EQ(Error(), "Not enough memory|TbComComp.TbConfig.1");
  EXPECT_EQ(ListOf(lOther), ListOf(lOwner)) << "unchanged";
  const LONG lNew = tbcom::HandleTable::Instance().AddUnclaimed(new TbConfig, Wrapper<TbConfig>::HandleClass());
  ASSERT_EQ(lOwner->SetPrivateHandle(lNew, 1), S_OK);
  EXPECT_EQ(Raised(lOther, u"Count", DISPATCH_PROPERTYGET, {}), "8004001C|Object is not initialized")
      << "the referred list is gone";
  int lForeign = 0;
  // This token is valid in the table but names a block of memory, so it must be refused as a list.
  // It is withdrawn again before lForeign goes out of scope.
  const LONG lMemory = tbcom::HandleTable::Instance().AddMemory(&lForeign, sizeof(lForeign));
  EXPECT_EQ(U(lOther->SetPrivateHandle(lMemory, 0)), 0x80040012u);
  tbcom::HandleTable::Instance().WithdrawMemory(lMemory);
  ASSERT_EQ(lOther->SetPrivateHandle(0, 0), S_OK);
  lOther->Release();
  lOwner->Release();
  // Flag 1 had passed the new list to the owner, so releasing the owner deletes the list and its
  // token finds nothing.
  EXPECT_EQ(tbcom::HandleTable::Instance().Find(lNew, nullptr), nullptr) << "the owner deleted its list";
}

TEST_F(ConfigComponentTest, BothClassesTrace) {
  std::string lTrace;
  // The sink appends to a local string by reference. The old sink has to be back before the
  // function ends, or later traces would write to a string that no longer exists.
  tbplatform::TraceSink lOld = tbplatform::SetTraceSink([&](const std::string& aText) { lTrace += aText; });
  // Made and released in one statement, so the construct and release lines of this class both come
  // before those of the next.
  Make<ITbConfig>(CLSID_TbConfig)->Release();
  Make<ITbDeviceConfig>(CLSID_TbDeviceConfig)->Release();
  tbplatform::SetTraceSink(lOld);
  EXPECT_EQ(lTrace,
            "Config::FinalConstruct()\nConfig::FinalRelease()\n"
            "DeviceConfig::FinalConstruct()\nDeviceConfig::FinalRelease()\n");
}

}  // namespace
