// The discovery components as a script uses them: a finder searching into a list component
// (through the grabber driver stand-in with scripted answers), the list handing out device info
// components, the finder's dialog, and what each refuses.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ComCompTest.h"
#include "ComHandleTable.h"
#include "ScriptedDriver.h"
#include "TbAdapterID.h"
#include "TbConfig.h"
#include "TbDeviceChooser.h"
#include "TbDeviceFinderInterfaces.h"
#include "TbDeviceInterfaces.h"
#include "TrabonStatusMessage.h"
#include "Win32Clock.h"

namespace {

using comcomp::Error;
using comcomp::U;
using Entry = TbDeviceFinder::DeviceEntry;

// Shared helpers for the discovery tests. Answer builds the bytes a scripted driver returns, while
// Text, Number and Count wrap the getters so that a failed call cannot pass for an expected value.
class DeviceFinderTest : public comcomp::ComCompTest {
 protected:
  // An identify answer of the device with MAC 00:0C:8D:00:00:<aLast>, module aModule, IP
  // 10.0.0.<aLast>, multicast group 224.64.<aGroup>.1 when aGroup is not 0.
  static std::vector<UCHAR> Answer(UCHAR aLast, UCHAR aModule, UCHAR aGroup = 0) {
    // The head fills the first 30 of the 62 bytes and the rest stay 0. The values at offsets 10 to
    // 15 differ from each other, so the getters show a mix-up: 0xFF is read as DeviceID, then come
    // aModule, SubID 3, VendorID 7 and the software version, with minor 4 standing before major 2.
    // The MAC starts at offset 16, the IP at 22 and the group bytes at 26.
    std::vector<UCHAR> lAnswer(62, 0);
    const UCHAR lHead[] = {9, 0, 1, 0, 20, 0, 0, 0, 0, 0, 0xFF, aModule, 3, 7, 4, 2,
                           0x00, 0x0C, 0x8D, 0x00, 0x00, aLast, 10, 0, 0, aLast,
                           aGroup, static_cast<UCHAR>(aGroup != 0 ? 1 : 0), 1, 0};
    std::memcpy(lAnswer.data(), lHead, sizeof(lHead));
    return lAnswer;
  }
  static std::string Text(ITbDeviceInfo* aInfo, HRESULT (ITbDeviceInfo::*aGet)(BSTR*)) {
    BSTR lText = nullptr;
    // A marker that no test expects, so a failed getter shows up as a text mismatch at the caller.
    if ((aInfo->*aGet)(&lText) != S_OK) return "<failed>";
    return comcomp::Ansi(lText);
  }
  static LONG Number(ITbDeviceInfo* aInfo, HRESULT (ITbDeviceInfo::*aGet)(LONG*)) {
    // Preset to -1, so that a getter which writes nothing does not look like a plausible value.
    LONG lValue = -1;
    EXPECT_EQ((aInfo->*aGet)(&lValue), S_OK);
    return lValue;
  }
  static LONG Count(ITbDeviceList* aList) {
    LONG lCount = -1;
    EXPECT_EQ(aList->get_Count(&lCount), S_OK);
    return lCount;
  }

  // As a member it is built after the base fixture and before the test body, and is destroyed
  // before the base fixture.
  tbplatform::VirtualClockScope mClock;
};

TEST_F(DeviceFinderTest, TheDeviceAndDiscoveryClassesRegister) {
  // mProgId is the name looked up and mVersioned the one the CLSID must map back to. They differ
  // by the trailing .1 except for the list class, which is looked up by its versioned name.
  const struct {
    const CLSID* mClsid;
    const char16_t* mProgId;
    const char* mVersioned;
    const char* mKey;
    const char* mDescription;
    const IID* mIid;
  } kClasses[] = {
      {&CLSID_TbDevice, u"TbComComp.TbDevice", "TbComComp.TbDevice.1", "CLSID\\{CD7DA83C-93EB-4BE3-9503-B22E25AC0F14}",
       "TbDevice Class", &ITbDevice::Iid()},
      {&CLSID_TbDeviceFinder, u"TbComComp.TbDeviceFinder", "TbComComp.TbDeviceFinder.1",
       "CLSID\\{89BD8138-E0DE-4366-92A6-C21F311BEDA5}", "TbDeviceFinder Class", &ITbDeviceFinder::Iid()},
      {&CLSID_TbDeviceInfo, u"TbComComp.TbDeviceInfo", "TbComComp.TbDeviceInfo.1",
       "CLSID\\{6DE37AF8-D671-4C2C-8B7C-90FCB47F500F}", "TbDeviceInfo Class", &ITbDeviceInfo::Iid()},
      {&CLSID_TbDeviceList, u"TbComComp.TbDeviceList.1", "TbComComp.TbDeviceList.1",
       "CLSID\\{99DCA4A8-86A9-47CA-A961-2D933F7E4D75}", "TbDeviceList Class", &ITbDeviceList::Iid()},
  };
  for (const auto& lClass : kClasses) {
    CLSID lClsid{};
    ASSERT_EQ(CLSIDFromProgID(lClass.mProgId, &lClsid), S_OK) << lClass.mVersioned;
    EXPECT_EQ(lClsid, *lClass.mClsid) << lClass.mVersioned;
    EXPECT_EQ(tbcom::ProgIdOfClsid(lClsid), lClass.mVersioned);
    void* lObject = nullptr;
    ASSERT_EQ(CoCreateInstance(lClsid, nullptr, CLSCTX_INPROC_SERVER, *lClass.mIid, &lObject), S_OK);
    // The interface pointer arrives as void*. Since COM interfaces begin with the IUnknown
    // methods, this cast is enough to release any of the four classes.
    static_cast<IUnknown*>(lObject)->Release();
    HKEY lKey = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, lClass.mKey, 0, KEY_READ, &lKey), ERROR_SUCCESS);
    char lText[64] = {};
    DWORD lSize = sizeof(lText);
    // The result is not tested, because lText starts zeroed: a failed read leaves it empty and the
    // comparison below fails.
    RegQueryValueEx(lKey, "", nullptr, nullptr, reinterpret_cast<BYTE*>(lText), &lSize);
    EXPECT_STREQ(lText, lClass.mDescription);
    RegCloseKey(lKey);
  }
  // By COM convention S_OK means that no object is alive in the module, so this also checks that
  // each instance created above was released.
  EXPECT_EQ(Export("DllCanUnloadNow")(), S_OK);
}

// Find by name through IDispatch, as a script does: Count, Item, the info's values, a flush
// and no flush, an index past the end, and an info that outlives the list's Clear.
TEST_F(DeviceFinderTest, AScriptFindsDevicesIntoAListAndReadsThem) {
  ScriptedDriver lDriver(false, 1);
  // Module 5 with group 7 and module 6 without a group: the pair covers a device that announces
  // multicast and one that does not.
  lDriver[0].mAnswers = {ScriptedDriver::Frame(Answer(1, 5, 7)), ScriptedDriver::Frame(Answer(2, 6))};
  ITbDeviceFinder* lFinder = Make<ITbDeviceFinder>(CLSID_TbDeviceFinder);
  ITbDeviceList* lList = Make<ITbDeviceList>(CLSID_TbDeviceList);
  // The variant gets a reference of its own, so clearing the argument cannot take away the one
  // that lList still needs until the end of the test.
  lList->AddRef();
  VARIANT lListArgument;
  VariantInit(&lListArgument);
  lListArgument.vt = VT_UNKNOWN;
  lListArgument.punkVal = lList;
  // The last argument is the flush flag: 1 empties the list before the search and 0 keeps what is
  // there.
  ASSERT_EQ(Call(lFinder, u"Find", DISPATCH_METHOD, {Long(MODE_DRV), lListArgument, Long(100), Long(1)}, nullptr),
            S_OK)
      << Error();
  EXPECT_EQ(Count(lList), 2);

  VARIANT lItem;
  VariantInit(&lItem);
  ASSERT_EQ(Call(lList, u"Item", DISPATCH_PROPERTYGET, {Long(0)}, &lItem), S_OK) << Error();
  ASSERT_EQ(lItem.vt, VT_UNKNOWN);
  ITbDeviceInfo* lFirst = nullptr;
  ASSERT_EQ(lItem.punkVal->QueryInterface(ITbDeviceInfo::Iid(), reinterpret_cast<void**>(&lFirst)), S_OK);
  // Clearing drops the variant's reference, so it has to follow QueryInterface, which gave lFirst
  // its own.
  VariantClear(&lItem);
  EXPECT_EQ(Number(lFirst, &ITbDeviceInfo::get_AccessMode), MODE_DRV);
  EXPECT_EQ(Text(lFirst, &ITbDeviceInfo::get_AddressIP), "[10.0.0.1]");
  EXPECT_EQ(Text(lFirst, &ITbDeviceInfo::get_AddressMAC), "00-0C-8D-00-00-01");
  // This is the adapter the device was found through, taken from the scripted driver, and not the
  // device's MAC address.
  EXPECT_EQ(Text(lFirst, &ITbDeviceInfo::get_AdapterID), TbAdapterID(lDriver[0].mMAC).GetIdentifier().c_str_ascii());
  // Group 7 in the answer gives the 7 in the third place; the second device was built with group 0
  // and reads as an empty text.
  EXPECT_EQ(Text(lFirst, &ITbDeviceInfo::get_MulticastAddress), "[224.64.7.1]");
  EXPECT_EQ(Number(lFirst, &ITbDeviceInfo::get_DeviceID), 0xFF);
  EXPECT_EQ(Number(lFirst, &ITbDeviceInfo::get_ModuleID), 5);
  EXPECT_EQ(Number(lFirst, &ITbDeviceInfo::get_SubID), 3);
  EXPECT_EQ(Number(lFirst, &ITbDeviceInfo::get_VendorID), 7);
  EXPECT_EQ(Number(lFirst, &ITbDeviceInfo::get_SoftVerMaj), 2);
  EXPECT_EQ(Number(lFirst, &ITbDeviceInfo::get_SoftVerMin), 4);

  ITbDeviceInfo* lSecond = nullptr;
  ASSERT_EQ(lList->get_Item2(1, &lSecond), S_OK);
  EXPECT_EQ(Text(lSecond, &ITbDeviceInfo::get_MulticastAddress), "");
  lSecond->Release();
  // With two entries the valid indexes are 0 and 1, so these are the nearest values outside on
  // either side. The output pointer must stay null.
  for (LONG lBad : {LONG{-1}, LONG{2}}) {
    ITbDeviceInfo* lNone = nullptr;
    EXPECT_EQ(U(lList->get_Item2(lBad, &lNone)), 0x80040012u) << lBad;
    EXPECT_EQ(Error(), "Invalid index|TbComComp.TbDeviceList.1");
    EXPECT_EQ(lNone, nullptr);
  }

  // Without flush a new search appends only the devices not listed yet.
  lDriver[0].mAnswers = {ScriptedDriver::Frame(Answer(2, 6)), ScriptedDriver::Frame(Answer(3, 6))};
  // Device 2 is already listed and device 3 is new, so two answers raise the count from 2 to 3 and
  // not to 4.
  ASSERT_EQ(lFinder->Find2(MODE_DRV, lList, 100, 0), S_OK) << Error();
  EXPECT_EQ(Count(lList), 3);

  // The info holds its own copy.
  ASSERT_EQ(lList->Clear(), S_OK);
  EXPECT_EQ(Count(lList), 0);
  // lFirst was taken before Clear and still answers, so it does not depend on the list's entry.
  EXPECT_EQ(Text(lFirst, &ITbDeviceInfo::get_AddressMAC), "00-0C-8D-00-00-01");

  // A flushing search that finds nothing fails and leaves the list empty.
  lDriver[0].mAnswers = {ScriptedDriver::Frame(Answer(4, 6))};
  // One device is listed first, so that the empty list after the failing search shows the flush at
  // work.
  ASSERT_EQ(lFinder->Find2(MODE_DRV, lList, 100, 1), S_OK);
  EXPECT_EQ(Count(lList), 1);
  lDriver[0].mAnswers.clear();
  // The low part of the result is the status number: 0x14 is 20, the same number whose message the
  // error text carries.
  EXPECT_EQ(U(lFinder->Find2(MODE_DRV, lList, 100, 1)), 0x80040014u);
  EXPECT_EQ(Count(lList), 0);
  EXPECT_EQ(Error(), std::string(TrabonStatusMessage(20)) + "|TbComComp.TbDeviceFinder.1");

  lFirst->Release();
  lList->Release();
  lFinder->Release();
}

TEST_F(DeviceFinderTest, FindTakesOnlyAListComponent) {
  ITbDeviceFinder* lFinder = Make<ITbDeviceFinder>(CLSID_TbDeviceFinder);
  // Find takes a plain IUnknown, so it has to test the object itself: null and a component of
  // another kind each have their own message.
  EXPECT_EQ(U(lFinder->Find(MODE_DRV, nullptr, 10, 1)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid output list|TbComComp.TbDeviceFinder.1");
  ITbChannel* lChannel = Make<ITbChannel>(CLSID_TbChannel);
  EXPECT_EQ(U(lFinder->Find(MODE_DRV, lChannel, 10, 1)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid object|TbComComp.TbDeviceFinder.1");
  lChannel->Release();
  // Through IDispatch the typed twin refuses what is no list before the call.
  ITbDeviceInfo* lInfo = Make<ITbDeviceInfo>(CLSID_TbDeviceInfo);
  // As with the list argument above, the variant holds a separate reference and lInfo is released
  // on its own.
  lInfo->AddRef();
  VARIANT lArgument;
  VariantInit(&lArgument);
  lArgument.vt = VT_UNKNOWN;
  lArgument.punkVal = lInfo;
  // Tests just for failure, because the refusal comes from the argument conversion and not from
  // the finder with its own code and message.
  EXPECT_TRUE(FAILED(Call(lFinder, u"Find2", DISPATCH_METHOD, {Long(MODE_DRV), lArgument, Long(10), Long(1)}, nullptr)));
  lInfo->Release();
  lFinder->Release();
}

namespace {
// Stands in for the dialog: DoModal returns at once with the answer given at construction, and the
// entry is offered as the selection whatever that answer was. The finder itself must therefore
// ignore the selection after a cancel.
class ScriptedChooser : public TbDeviceChooser {
 public:
  ScriptedChooser(int aAnswer, const Entry& aEntry) : mAnswer(aAnswer), mEntry(aEntry) {}
  void SetTitle(const char*) override {}
  int DoModal() override { return mAnswer; }
  const Entry& GetSelectedEntry() const override { return mEntry; }

 private:
  int mAnswer;
  // A copy, so the reference returned by GetSelectedEntry is valid for as long as the chooser
  // lives.
  Entry mEntry;
};
}  // namespace

// The dialog as a user answers it: cancelled, then a device chosen.
TEST_F(DeviceFinderTest, SelectDeviceGivesTheChosenDeviceOrItsCancel) {
  Entry lChosen;
  lChosen.mAddressIP = "[10.1.2.3]";
  lChosen.mAddressMAC = "00-0C-8D-00-01-02";
  lChosen.mModuleID = 12;
  int lAnswer = 2;  // cancelled
  // The lambda captures by reference, so a chooser made later sees the current lAnswer. Changing
  // that variable switches the dialog from cancel to OK without installing another factory.
  TbDeviceChooserFactory lPrevious = TbSetDeviceChooserFactory(
      [&](void*) { return std::make_unique<ScriptedChooser>(lAnswer, lChosen); });
  ITbDeviceFinder* lFinder = Make<ITbDeviceFinder>(CLSID_TbDeviceFinder);
  IUnknown* lPicked = nullptr;
  // 0x19 is 25, the status whose message is expected next; cancelling is reported as a failure and
  // the output stays null.
  EXPECT_EQ(U(lFinder->SelectDevice(&lPicked)), 0x80040019u);
  EXPECT_EQ(Error(), std::string(TrabonStatusMessage(25)) + "|TbComComp.TbDeviceFinder.1");
  EXPECT_EQ(lPicked, nullptr);

  lAnswer = TB_CHOOSER_IDOK;
  VARIANT lResult;
  VariantInit(&lResult);
  // Called by name without arguments, the method's output pointer arrives as the result variant.
  ASSERT_EQ(Call(lFinder, u"SelectDevice", DISPATCH_METHOD, {}, &lResult), S_OK) << Error();
  ASSERT_EQ(lResult.vt, VT_UNKNOWN);
  ITbDeviceInfo* lInfo = nullptr;
  ASSERT_EQ(lResult.punkVal->QueryInterface(ITbDeviceInfo::Iid(), reinterpret_cast<void**>(&lInfo)), S_OK);
  VariantClear(&lResult);
  EXPECT_EQ(Text(lInfo, &ITbDeviceInfo::get_AddressIP), "[10.1.2.3]");
  EXPECT_EQ(Number(lInfo, &ITbDeviceInfo::get_ModuleID), 12);
  ITbDeviceInfo* lAgain = nullptr;
  // The typed twin asks the chooser again and gives an ITbDeviceInfo directly, with no
  // QueryInterface needed.
  ASSERT_EQ(lFinder->SelectDevice2(&lAgain), S_OK);
  EXPECT_EQ(Text(lAgain, &ITbDeviceInfo::get_AddressMAC), "00-0C-8D-00-01-02");
  lAgain->Release();
  lInfo->Release();
  lFinder->Release();
  // The installed factory refers to this test's local variables, so it has to be replaced before
  // they go out of scope.
  TbSetDeviceChooserFactory(lPrevious);
}

// A new info holds nothing; Initialize takes only the token of a live entry, and copies it.
TEST_F(DeviceFinderTest, AnInfoIsEmptyUntilInitializedWithAnEntryToken) {
  ITbDeviceInfo* lInfo = Make<ITbDeviceInfo>(CLSID_TbDeviceInfo);
  LONG lValue = 7;
  EXPECT_EQ(U(lInfo->get_AccessMode(&lValue)), 0x8004001Cu);
  EXPECT_EQ(Error(), "Object is not initialized|TbComComp.TbDeviceInfo.1");
  BSTR lText = nullptr;
  EXPECT_EQ(U(lInfo->get_MulticastAddress(&lText)), 0x8004001Cu);
  EXPECT_EQ(lText, nullptr);
  ASSERT_EQ(lInfo->GetPrivateHandle(&lValue), S_OK);
  // An empty info succeeds here and gives token 0. The variable held 7 before, so the 0 was really
  // written.
  EXPECT_EQ(lValue, 0);

  ITbChannel* lChannel = Make<ITbChannel>(CLSID_TbChannel);
  BSTR lChannelName = tbcom::BstrFromAnsi("c");
  // The channel is initialized first so that it has a token to offer, one that is live but belongs
  // to another type.
  ASSERT_EQ(lChannel->Initialize(1, lChannelName), S_OK);
  SysFreeString(lChannelName);
  LONG lChannelToken = 0;
  ASSERT_EQ(lChannel->GetPrivateHandle(&lChannelToken), S_OK);
  // No token, a token of the wrong type and a number not handed out here get the same refusal,
  // after which the info must still be uninitialized.
  for (LONG lBad : {LONG{0}, lChannelToken, LONG{0x7FFFFFF0}}) {
    EXPECT_EQ(U(lInfo->Initialize(lBad)), 0x80040012u) << lBad;
    EXPECT_EQ(Error(), "Invalid object|TbComComp.TbDeviceInfo.1");
    EXPECT_EQ(U(lInfo->get_AccessMode(&lValue)), 0x8004001Cu) << "nothing changed";
  }
  lChannel->Release();

  Entry lEntry;
  lEntry.mAccessMode = MODE_FILTER;
  lEntry.mAddressMAC = "00-0C-8D-00-00-09";
  // An entry is registered under its type name, and a lookup has to use the same name. The table
  // is given the address of a local variable, so the token has to be withdrawn while lEntry still
  // exists.
  const LONG lToken = tbcom::HandleTable::Instance().Add(&lEntry, typeid(Entry).name());
  ASSERT_EQ(lInfo->Initialize(lToken), S_OK) << Error();
  tbcom::HandleTable::Instance().Withdraw(lToken);
  // Changing the source after Initialize shows that the info does not read through the pointer it
  // was given.
  lEntry.mAddressMAC = "changed";
  EXPECT_EQ(Number(lInfo, &ITbDeviceInfo::get_AccessMode), MODE_FILTER);
  EXPECT_EQ(Text(lInfo, &ITbDeviceInfo::get_AddressMAC), "00-0C-8D-00-00-09");

  // Another info takes this one's handle and holds a copy of its own.
  ITbDeviceInfo* lCopy = Make<ITbDeviceInfo>(CLSID_TbDeviceInfo);
  LONG lHandle = 0;
  ASSERT_EQ(lInfo->GetPrivateHandle(&lHandle), S_OK);
  EXPECT_NE(lHandle, 0);
  // An initialized info's own handle is accepted just like the table token made by hand above, so
  // infos can be chained.
  ASSERT_EQ(lCopy->Initialize(lHandle), S_OK);
  // Released before the copy is read, so a copy that still leaned on this object would be found
  // out.
  lInfo->Release();
  EXPECT_EQ(Text(lCopy, &ITbDeviceInfo::get_AddressMAC), "00-0C-8D-00-00-09");
  lCopy->Release();
}

TEST_F(DeviceFinderTest, NamesAndAddressesCheckTheirTexts) {
  ITbDeviceFinder* lFinder = Make<ITbDeviceFinder>(CLSID_TbDeviceFinder);
  BSTR lMAC = tbcom::BstrFromAnsi("00-0C-8D-00-00-01");
  BSTR lName = tbcom::BstrFromAnsi("kept");
  // Each call is wrapped so that it runs inside the loop, directly before its error text is read.
  // One checked argument is null per case. The second argument of SetIP is null in both of its
  // cases, yet the message names the MAC or the IP address, so a null there is not what gets
  // reported.
  const std::vector<std::pair<std::function<HRESULT()>, const char*>> kCases = {
      {[&] { return lFinder->SetName(nullptr, lName); }, "Invalid MAC address"},
      {[&] { return lFinder->SetName(lMAC, nullptr); }, "Invalid name"},
      {[&] { return lFinder->GetName(nullptr, lName); }, "Invalid MAC address"},
      {[&] { return lFinder->GetName(lMAC, nullptr); }, "Invalid name"},
      {[&] { return lFinder->SetIP(MODE_UDP, nullptr, nullptr, lName); }, "Invalid MAC address"},
      {[&] { return lFinder->SetIP(MODE_UDP, nullptr, lMAC, nullptr); }, "Invalid IP address"},
  };
  for (const auto& [lCall, lText] : kCases) {
    EXPECT_EQ(U(lCall()), 0x80040012u) << lText;
    EXPECT_EQ(Error(), std::string(lText) + "|TbComComp.TbDeviceFinder.1");
  }
  // The finder keeps no names: both give its result, and the name argument stays as it was.
  EXPECT_EQ(U(lFinder->GetName(lMAC, lName)), 0x8004001Au);
  EXPECT_EQ(tbcom::StringFromBstr(lName), TbString("kept"));
  EXPECT_EQ(U(lFinder->SetName(lMAC, lName)), 0x8004001Au);
  SysFreeString(lMAC);
  SysFreeString(lName);
  lFinder->Release();
}

}  // namespace

// The configuration a found device gives holds one entry that reaches it; only a device
// announcing a multicast group makes the entry a slave of that group.
TEST_F(DeviceFinderTest, ConfigGivesOneEntryForTheDevice) {
  ITbDeviceInfo* lEmpty = Make<ITbDeviceInfo>(CLSID_TbDeviceInfo);
  IUnknown* lNone = nullptr;
  EXPECT_EQ(U(lEmpty->get_Config(&lNone)), 0x8004001Cu);
  EXPECT_EQ(Error(), "Object is not initialized|TbComComp.TbDeviceInfo.1");
  EXPECT_EQ(lNone, nullptr);
  lEmpty->Release();

  // A fresh configuration with one entry supplies the expected multicast flags for a device
  // without a group, so the test does not fix those defaults itself.
  TbConfig lDefaults;
  lDefaults.AddDevice();
  bool lDefaultEnabled = true;
  bool lDefaultMaster = false;
  lDefaults.GetMulticast(&lDefaultEnabled, &lDefaultMaster);

  // The MAC of the network adapter, deliberately unlike the device's own, so that mixing up the
  // two addresses is noticed.
  const UCHAR lMac[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C};
  const struct {
    const char* mGroup;
    bool mEnabled;
    bool mMaster;
  } lCases[] = {{"", lDefaultEnabled, lDefaultMaster}, {"[224.64.3.1]", true, false}};
  for (const auto& lCase : lCases) {
    Entry lEntry;
    lEntry.mAccessMode = MODE_FILTER;
    lEntry.mAdapterID = TbAdapterID(lMac);
    lEntry.mAddressIP = "[10.0.0.7]";
    lEntry.mAddressMAC = "00-0C-8D-00-00-07";
    lEntry.mMulticastAddress = lCase.mGroup;
    lEntry.mName = "Line 3";
    const LONG lToken = tbcom::HandleTable::Instance().Add(&lEntry, typeid(Entry).name());
    ITbDeviceInfo* lInfo = Make<ITbDeviceInfo>(CLSID_TbDeviceInfo);
    ASSERT_EQ(lInfo->Initialize(lToken), S_OK) << Error();
    // Withdrawn before the configuration is requested, so it can be built only from the info's own
    // copy of the entry.
    tbcom::HandleTable::Instance().Withdraw(lToken);

    // As a script asks for it: by name, the typed twin giving the same.
    VARIANT lResult;
    VariantInit(&lResult);
    ASSERT_EQ(Call(lInfo, u"Config", DISPATCH_PROPERTYGET, {}, &lResult), S_OK) << Error();
    ASSERT_TRUE(lResult.vt == VT_UNKNOWN || lResult.vt == VT_DISPATCH);
    ITbConfig* lConfig = nullptr;
    ASSERT_EQ(lResult.punkVal->QueryInterface(ITbConfig::Iid(), reinterpret_cast<void**>(&lConfig)), S_OK);
    VariantClear(&lResult);
    ITbConfig* lTwin = nullptr;
    ASSERT_EQ(lInfo->get_Config2(&lTwin), S_OK);
    // Both configurations are examined after the info is gone and so must not depend on it.
    lInfo->Release();

    for (ITbConfig* lGiven : {lConfig, lTwin}) {
      LONG lHandle = 0;
      ASSERT_EQ(lGiven->GetPrivateHandle(&lHandle), S_OK);
      // Reaches the TbConfig behind the component by token and type name. The pointer is borrowed:
      // it belongs to lGiven and must not be used after the Release at the end of this loop.
      auto* lHeld = static_cast<TbConfig*>(tbcom::HandleTable::Instance().Find(lHandle, typeid(TbConfig).name()));
      ASSERT_NE(lHeld, nullptr);
      EXPECT_EQ(lHeld->GetCount(), 1u);
      // Preset to 99 so that a getter which reports success without writing is caught.
      ULONG lMode = 99;
      EXPECT_EQ(lHeld->GetAccessMode(&lMode), 0u);
      EXPECT_EQ(lMode, ULONG{MODE_FILTER});
      TbAdapterID lAdapter;
      EXPECT_EQ(lHeld->GetAdapterID(&lAdapter), 0u);
      EXPECT_EQ(std::string(lAdapter.GetIdentifier().c_str_ascii()), "00:1B:21:0A:0B:0C");
      char lText[64] = {};
      EXPECT_EQ(lHeld->GetAddress(lText, sizeof(lText)), 0u);
      EXPECT_STREQ(lText, "[10.0.0.7]");
      // The buffer still holds the device address, so for a device without a group the call has to
      // write an empty text over it.
      EXPECT_EQ(lHeld->GetMulticastAddress(lText, sizeof(lText)), 0u);
      EXPECT_STREQ(lText, lCase.mGroup);
      // Both flags start as the opposite of what is expected, so an output left unwritten fails in
      // either case.
      bool lEnabled = !lCase.mEnabled;
      bool lMaster = !lCase.mMaster;
      lHeld->GetMulticast(&lEnabled, &lMaster);
      EXPECT_EQ(lEnabled, lCase.mEnabled) << lCase.mGroup;
      EXPECT_EQ(lMaster, lCase.mMaster) << lCase.mGroup;
      // Emptied because the multicast text is still in the buffer. The result of GetName is not
      // tested, since what matters is that the entry's name does not appear.
      lText[0] = 0;
      lHeld->GetName(lText, sizeof(lText));
      EXPECT_STRNE(lText, "Line 3") << "the name is not copied";
      lGiven->Release();
    }
  }
}
