/*
 * Drives the TbDeviceConfig component in its two states: unbound, where it answers from values of
 * its own, and bound, where its properties read and write one entry of a TbConfig component. The
 * binding is a token from the configuration's GetPrivateHandle plus an entry index, both passed to
 * Initialize. Views of one configuration share its list and that list's current index, so an
 * access must select its entry first. The tests check each write behind the view, through
 * EntryValue or EntryText, and move the current index between accesses.
 */
#include <gtest/gtest.h>

#include <string>

#include "ConfigFixture.h"
#include "TbAdapterID.h"

namespace {

using comcomp::Ansi;
using comcomp::Error;
using comcomp::U;
using I = ITbDeviceConfig;

class DeviceConfigTest : public comcomp::ConfigFixture {
 public:
  // A configuration component with aCount entries named E0, E1, ... and a view of entry aIndex.
  ITbDeviceConfig* Bound(ITbConfig*& aConfig, int aCount, LONG aIndex) {
    // The caller owns both results, the configuration through aConfig and the returned view, and
    // has to release each.
    aConfig = Make<ITbConfig>(CLSID_TbConfig);
    for (int lAt = 0; lAt < aCount; ++lAt) {
      ITbDeviceConfig* lDevice = Filled(("E" + std::to_string(lAt)).c_str());
      // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so does
      // not compile in a function that returns a pointer.
      EXPECT_EQ(aConfig->AddDevice2(lDevice), S_OK);
      // Gives up the helper's own reference once the entry is added; the entry stays readable
      // through the configuration, as the later reads of E0 and E1 show.
      lDevice->Release();
    }
    ITbDeviceConfig* lView = Make<ITbDeviceConfig>(CLSID_TbDeviceConfig);
    LONG lToken = 0;
    aConfig->GetPrivateHandle(&lToken);
    EXPECT_EQ(lView->Initialize(lToken, aIndex), S_OK);
    return lView;
  }
};

TEST_F(DeviceConfigTest, ANewComponentAnswersItsOwnDefaults) {
  ITbDeviceConfig* lDevice = Make<ITbDeviceConfig>(CLSID_TbDeviceConfig);
  // mText selects the check: with nullptr the number is compared, otherwise the result must be a
  // BSTR with that text. The empty string for MulticastAddress is therefore a real expectation and
  // not a missing one.
  struct {
    const char16_t* mName;
    LONG mNumber;
    const char* mText;
  } const kDefaults[] = {
      {u"AnswerTimeOut", 1000, nullptr}, {u"PacketSize", 8128, nullptr},       {u"PacketTimeOut", 1, nullptr},
      {u"RequestTimeOut", 1, nullptr},   {u"FirstPacketTimeOut", 0, nullptr}, {u"AccessMode", MODE_DRV, nullptr},
      {u"MulticastEnabled", 0, nullptr}, {u"MulticastMaster", 0, nullptr},    {u"Address", 0, "Default address"},
      {u"Name", 0, "Default name"},      {u"DeviceType", 0, "Default type"},  {u"MulticastAddress", 0, ""},
      {u"AdapterID", 0, "FF:FF:FF:FF:FF:FF"},
  };
  for (const auto& lDefault : kDefaults) {
    VARIANT lValue;
    VariantInit(&lValue);
    ASSERT_EQ(Call(lDevice, lDefault.mName, DISPATCH_PROPERTYGET, {}, &lValue), S_OK);
    if (lDefault.mText != nullptr) {
      ASSERT_EQ(lValue.vt, VT_BSTR);
      EXPECT_EQ(Ansi(lValue.bstrVal), lDefault.mText);
    } else {
      EXPECT_EQ(lValue.lVal, lDefault.mNumber);
    }
  }
  // The typed getter must agree with the identifier of a default-constructed TbAdapterID, which
  // ties the literal in the table to that class.
  EXPECT_EQ(ReadText(lDevice, &I::get_AdapterID), TbAdapterID().GetIdentifier().c_str_ascii());
  lDevice->Release();
}

// Unbound the values are kept as given; bound they are the entry's parameters.
TEST_F(DeviceConfigTest, SetMulticastKeepsOwnValuesAndWritesTheEntryWhenBound) {
  ITbDeviceConfig* lOwn = Make<ITbDeviceConfig>(CLSID_TbDeviceConfig);
  ASSERT_EQ(Call(lOwn, u"SetMulticast", DISPATCH_METHOD, {Long(5), Long(7)}, nullptr), S_OK);
  // Unbound, 5 and 7 come back unchanged; the same pair given to a bound view below reads back as
  // 1 and 1.
  EXPECT_EQ(Number(lOwn, &I::get_MulticastEnabled), 5);
  EXPECT_EQ(Number(lOwn, &I::get_MulticastMaster), 7);
  lOwn->Release();
  ITbConfig* lConfig = nullptr;
  ITbDeviceConfig* lView = Bound(lConfig, 1, 0);
  // Bound, nonzero arguments are reduced to 1: (5, 7) stores mode 1 and master 1. With (0, 0) the
  // mode becomes 0 but the stored master is 1, so the master argument does not reach the entry
  // when multicast is off. The row before also leaves a 1 there, so the order of the rows matters.
  // (1, 0) then stores master 0.
  struct {
    LONG mEnabled, mMaster;
    ULONG mMode, mStoredMaster;
    LONG mGetEnabled, mGetMaster;
  } const kCases[] = {{5, 7, 1, 1, 1, 1}, {0, 0, 0, 1, 0, 1}, {1, 0, 1, 0, 1, 0}};
  for (const auto& lCase : kCases) {
    ASSERT_EQ(lView->SetMulticast(lCase.mEnabled, lCase.mMaster), S_OK);
    EXPECT_EQ(EntryValue(lConfig, 0, TbConfig::ID_TRANSMISSION_MODE), lCase.mMode) << lCase.mEnabled;
    EXPECT_EQ(EntryValue(lConfig, 0, TbConfig::ID_MULTICAST_MASTER), lCase.mStoredMaster) << lCase.mEnabled;
    EXPECT_EQ(Number(lView, &I::get_MulticastEnabled), lCase.mGetEnabled);
    EXPECT_EQ(Number(lView, &I::get_MulticastMaster), lCase.mGetMaster);
  }
  // A mode other than multicast reads as not enabled.
  ListOf(lConfig)->SetParameter(ULONG{TbConfig::ID_TRANSMISSION_MODE}, ULONG{2}, false);
  // The last case left mode 1, so the 0 read here comes from mode 2: the getter compares with the
  // multicast mode and does not just test for nonzero.
  EXPECT_EQ(Number(lView, &I::get_MulticastEnabled), 0);
  lView->Release();
  lConfig->Release();
}

TEST_F(DeviceConfigTest, BoundPropertiesReadAndWriteTheirEntrysParameters) {
  ITbConfig* lConfig = nullptr;
  // Entry 1 of 2 is bound, so an access that falls back to the first entry is noticed.
  ITbDeviceConfig* lView = Bound(lConfig, 2, 1);
  struct {
    HRESULT (I::*mPut)(LONG);
    HRESULT (I::*mGet)(LONG*);
    ULONG mIdentifier;
  } const kNumbers[] = {
      {&I::put_AccessMode, &I::get_AccessMode, TbConfig::ID_ACCESS_MODE},
      {&I::put_AnswerTimeOut, &I::get_AnswerTimeOut, TbConfig::ID_ANSWER_TIMEOUT},
      {&I::put_FirstPacketTimeOut, &I::get_FirstPacketTimeOut, TbConfig::ID_FIRST_PACKET_TIMEOUT},
      {&I::put_PacketTimeOut, &I::get_PacketTimeOut, TbConfig::ID_PACKET_TIMEOUT},
      {&I::put_RequestTimeOut, &I::get_RequestTimeOut, TbConfig::ID_REQUEST_TIMEOUT},
      {&I::put_PacketSize, &I::get_PacketSize, TbConfig::ID_PACKET_SIZE},
  };
  // Each property gets a number of its own, 301 for AccessMode up to 306 for PacketSize, so a
  // setter that writes another property's parameter shows up.
  LONG lValue = 300;
  for (const auto& lNumber : kNumbers) {
    ++lValue;
    ASSERT_EQ((lView->*lNumber.mPut)(lValue), S_OK);
    EXPECT_EQ(EntryValue(lConfig, 1, lNumber.mIdentifier), static_cast<ULONG>(lValue)) << lNumber.mIdentifier;
    // Moves the shared selection to the other entry, so the getter can succeed only by selecting
    // entry 1 itself.
    ListOf(lConfig)->SetCurrentIndex(0);
    EXPECT_EQ(Number(lView, lNumber.mGet), lValue) << "selects its entry first";
  }
  struct {
    HRESULT (I::*mPut)(BSTR);
    HRESULT (I::*mGet)(BSTR*);
    ULONG mIdentifier;
    const char* mNullText;
  } const kTexts[] = {
      {&I::put_DeviceType, &I::get_DeviceType, TbConfig::ID_DEVICE_TYPE, "Invalid device type"},
      {&I::put_Address, &I::get_Address, TbConfig::ID_ADDRESS, "Invalid address"},
      {&I::put_Name, &I::get_Name, TbConfig::ID_NAME, "Invalid name"},
      {&I::put_MulticastAddress, &I::get_MulticastAddress, TbConfig::ID_MULTICAST_ADDRESS, "Invalid multicast address"},
  };
  for (const auto& lText : kTexts) {
    // The identifier makes each text different, so two swapped text parameters cannot pass.
    const std::string lWritten = "text " + std::to_string(lText.mIdentifier);
    ASSERT_EQ(PutText(lView, lText.mPut, lWritten.c_str()), S_OK);
    EXPECT_EQ(EntryText(lConfig, 1, lText.mIdentifier), lWritten);
    ListOf(lConfig)->SetCurrentIndex(0);
    EXPECT_EQ(ReadText(lView, lText.mGet), lWritten);
    // A null BSTR is refused with a message naming the property; Error() gives that message and
    // the component's ProgID, joined by a bar.
    EXPECT_EQ(U(PutText(lView, lText.mPut, nullptr)), 0x80040012u);
    EXPECT_EQ(Error(), std::string(lText.mNullText) + "|TbComComp.TbDeviceConfig.1");
    EXPECT_EQ(EntryText(lConfig, 1, lText.mIdentifier), lWritten) << "a NULL text changes nothing";
  }
  // The adapter goes in as the identity's identifier text, not as written.
  ASSERT_EQ(Call(lView, u"AdapterID", DISPATCH_PROPERTYPUT, {Text("00-0c-8d-0a-0b-0c")}, nullptr), S_OK);
  // Parsing to an identity changes both separators and case: 00-0c-8d-0a-0b-0c is stored with
  // colons and capitals.
  EXPECT_EQ(EntryText(lConfig, 1, TbConfig::ID_ADAPTER_ID), "00:0C:8D:0A:0B:0C");
  EXPECT_EQ(ReadText(lView, &I::get_AdapterID), "00:0C:8D:0A:0B:0C");
  EXPECT_EQ(EntryText(lConfig, 0, TbConfig::ID_NAME), "E0") << "the other entry is untouched";
  lView->Release();
  lConfig->Release();
}

TEST_F(DeviceConfigTest, InitializeBindsWithoutTestingTheIndex) {
  ITbConfig* lConfig = nullptr;
  ITbDeviceConfig* lView = Bound(lConfig, 1, 0);
  ITbDeviceConfig* lOwn = Make<ITbDeviceConfig>(CLSID_TbDeviceConfig);
  // Token 0 has an error text of its own, different from that of a live token belonging to another
  // type of component.
  EXPECT_EQ(U(lOwn->Initialize(0, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid config handle|TbComComp.TbDeviceConfig.1");
  ITbAdapterID* lAdapter = Make<ITbAdapterID>(CLSID_TbAdapterID);
  ASSERT_EQ(lAdapter->Initialize2(1, 2, 3, 4, 5, 6), S_OK);
  LONG lForeign = 0;
  // This token is live, so the refusal below is about the type of the object behind it.
  lAdapter->GetPrivateHandle(&lForeign);
  EXPECT_EQ(U(lOwn->Initialize(lForeign, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid object|TbComComp.TbDeviceConfig.1");
  EXPECT_EQ(ReadText(lOwn, &I::get_Name), "Default name") << "still unbound";
  lAdapter->Release();
  LONG lToken = 0;
  lConfig->GetPrivateHandle(&lToken);
  // Past the end: the list's selection error at the first access; below 0: refused here.
  ASSERT_EQ(lOwn->Initialize(lToken, 1), S_OK);
  LONG lValue = 0;
  EXPECT_EQ(U(lOwn->get_AnswerTimeOut(&lValue)), 0x80040012u);
  ASSERT_EQ(lOwn->Initialize(lToken, -1), S_OK);
  EXPECT_EQ(Raised(lOwn, u"PacketSize", DISPATCH_PROPERTYGET, {}), "80040012|Device index is out of range");
  // Both failed accesses, with index 1 and with -1, leave the current index at entry 0.
  EXPECT_EQ(TbGetParameterValue(*ListOf(lConfig), TbConfig::ID_CURRENT), 0u) << "no entry deselected";
  // A later Initialize rebinds; the own values are not copied either way.
  ASSERT_EQ(lOwn->Initialize(lToken, 0), S_OK);
  EXPECT_EQ(ReadText(lOwn, &I::get_Name), "E0");
  lOwn->Release();
  lView->Release();
  lConfig->Release();
}

TEST_F(DeviceConfigTest, ATextTooLongForTheBufferFailsWithAnEmptyText) {
  ITbConfig* lConfig = nullptr;
  ITbDeviceConfig* lView = Bound(lConfig, 1, 0);
  // The setter takes both lengths; the limit lies in reading back, where 511 characters fit and
  // 600 do not.
  for (size_t lLength : {511u, 600u}) {
    const std::string lName(lLength, 'n');
    ASSERT_EQ(PutText(lView, &I::put_Name, lName.c_str()), S_OK);
    BSTR lText = nullptr;
    const HRESULT lResult = lView->get_Name(&lText);
    // Even the failing read hands out a BSTR, an empty one, which callers have to expect beside
    // the error code.
    ASSERT_NE(lText, nullptr);
    if (lLength == 511) {
      EXPECT_EQ(lResult, S_OK);
      EXPECT_EQ(Ansi(lText), lName);
    } else {
      EXPECT_EQ(U(lResult), 0x80040004u);
      EXPECT_EQ(Ansi(lText), "");
    }
  }
  lView->Release();
  lConfig->Release();
}

TEST_F(DeviceConfigTest, TwoViewsUsedInTurnEachReadTheirOwnEntry) {
  ITbConfig* lConfig = nullptr;
  ITbDeviceConfig* lFirst = Bound(lConfig, 2, 0);
  ITbDeviceConfig* lSecond = nullptr;
  // The second view comes from the configuration itself, already bound to entry 1, without a call
  // to Initialize.
  ASSERT_EQ(lConfig->get_Item2(1, &lSecond), S_OK);
  for (int lRound = 0; lRound < 3; ++lRound) {
    EXPECT_EQ(ReadText(lFirst, &I::get_Name), "E0");
    EXPECT_EQ(ReadText(lSecond, &I::get_Name), "E1");
    // Both writes come before both reads, so a write landing in the other view's entry is seen.
    // Round 1, for example, must give 1001 and 2001.
    ASSERT_EQ(lFirst->put_PacketSize(1000 + lRound), S_OK);
    ASSERT_EQ(lSecond->put_PacketSize(2000 + lRound), S_OK);
    EXPECT_EQ(Number(lFirst, &I::get_PacketSize), 1000 + lRound);
    EXPECT_EQ(Number(lSecond, &I::get_PacketSize), 2000 + lRound);
  }
  lSecond->Release();
  lFirst->Release();
  lConfig->Release();
}

}  // namespace
