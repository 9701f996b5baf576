// The device component as a script drives it: connected to the device stand-in on loopback
// through a configuration handed over by token, its serial port, its parameters, its blocks
// (the stand-in's and blocks kept in memory), and what it refuses.
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ComCompTest.h"
#include "ComHandleTable.h"
#include "LoopbackAddress.h"
#include "MemoryBlockDevice.h"
#include "TbConfig.h"
#include "TbDeviceInterfaces.h"
#include "TokenConfig.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

namespace {

using comcomp::Error;
using comcomp::U;
using Bytes = std::vector<UCHAR>;
using tbtest::BlockDevice;
using tbtest::TokenConfig;

// Takes the bytes up to the first zero and leaves the terminator out, so the result can be
// compared directly with what went over the line.
Bytes Raw(const char* aText) { return Bytes(aText, aText + std::strlen(aText)); }

// Waits (really) for what the stand-in's threads make true; bounded so that a fault fails.
template <typename Condition>
bool Eventually(Condition aCondition) {
  // The condition runs repeatedly until it holds or the 120 seconds are over. Callers use this to
  // collect data piece by piece inside the condition.
  return tbplatform::Clock::PollUntil(aCondition, 120 * tbplatform::kSecond);
}

// Sets up both ends of a connection: a unit that answers on a loopback address, and a component
// with a configuration that points to it. The configuration reaches the component as a token and
// never as a C++ pointer.
class DeviceComponentTest : public comcomp::ComCompTest {
 protected:
  void SetUp() override {
    ComCompTest::SetUp();
    mSettings.mAddress = TestAddress(40);
    mSettings.mListenSetIP = false;
    // The connect test reads this number back as the second value of GetId.
    mSettings.mModuleID = 1;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    mUnit->GetSerialBridge().SetPeer(1, &mPeer);
    // The unit has to be up before a test connects to it, so it starts before the component is
    // even made.
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    mConfig.AddDevice();
    mConfig.SetAddress(Bracketed(mSettings.mAddress).c_str());
    mConfig.SetAccessMode(TbConfig::MODE_UDP);
    mConfig.SetAnswerTimeout(1000);
    // Add leaves ownership with the fixture, as mConfig is a plain member. The class name has to
    // be this one, because a lookup names the class it expects.
    mConfigToken = tbcom::HandleTable::Instance().Add(&mConfig, typeid(TbConfig).name());
    mDevice = Make<ITbDevice>(CLSID_TbDevice);
  }
  // Takes things down from the user to what is used: the component first, then the token of the
  // configuration, then the unit.
  void TearDown() override {
    // A setup that stops at a failed assertion never makes the component, yet TearDown still runs,
    // so the pointer may be null here.
    if (mDevice != nullptr) mDevice->Release();
    tbcom::HandleTable::Instance().Withdraw(mConfigToken);
    mUnit.reset();
    ComCompTest::TearDown();
  }
  // Connect by name, as a script does.
  HRESULT ConnectByName(IUnknown* aConfig, LONG aIndex, const char16_t* aMember = u"Connect") {
    VARIANT lConfig;
    VariantInit(&lConfig);
    lConfig.vt = VT_UNKNOWN;
    lConfig.punkVal = aConfig;
    // Pays for the reference that the variant holds. The variant is not cleared here; the count of
    // 1 checked after a connect shows that the call gives it back.
    aConfig->AddRef();
    // The device's answers arrive on a thread the virtual clock cannot see: give it time.
    tbplatform::Clock::SetAutoGrace(500 * tbplatform::kMillisecond);
    HRESULT lResult = Call(mDevice, aMember, DISPATCH_METHOD, {lConfig, Long(aIndex), Long(0)}, nullptr);
    // Back to the short grace time, on failure too, so that later waits on the virtual clock do
    // not each take half a second.
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
    return lResult;
  }
  // Works for any member that has one LONG output, GetPrivateHandle included. The -1 shows up in
  // the result if the member fails to write.
  LONG Get(HRESULT (ITbDevice::*aGet)(LONG*)) {
    LONG lValue = -1;
    EXPECT_EQ((mDevice->*aGet)(&lValue), S_OK) << Error();
    return lValue;
  }
  // The component refers to aDevice from now on.
  void Refer(TbDevice& aDevice) {
    // The component only refers to the device. A test must therefore empty the component or
    // withdraw the device before the device is destroyed.
    const LONG lToken = tbcom::HandleTable::Instance().Add(&aDevice, typeid(TbDevice).name());
    ASSERT_EQ(mDevice->SetPrivateHandle(lToken, 0), S_OK) << Error();
  }

  // Declared first, so it is built before the unit and the configuration and destroyed after them;
  // virtual time covers their whole life.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletSettings mSettings;
  // Declared before mUnit because the unit is given its address; the unit has to go first.
  tbhardware::VidletScriptedPeer mPeer;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TbConfig mConfig;
  LONG mConfigToken = 0;
  ITbDevice* mDevice = nullptr;
};

// First the arguments that Connect refuses, each in turn, then an entry that does not exist, and
// last a real connection. The device has to stay unconnected until then.
TEST_F(DeviceComponentTest, ConnectTakesAConfigurationAndItsEntry) {
  EXPECT_EQ(Get(&ITbDevice::get_IsConnected), 0) << "a new component holds a new device";
  EXPECT_EQ(U(mDevice->Connect(nullptr, 0, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid configuration list|TbComComp.TbDevice.1");
  ITbChannel* lChannel = Make<ITbChannel>(CLSID_TbChannel);
  EXPECT_EQ(U(mDevice->Connect(lChannel, 0, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid object|TbComComp.TbDevice.1");
  lChannel->Release();
  // Token 0 names no configuration. The object has the right interface but nothing behind it,
  // which gives a different text from an object of the wrong class.
  TokenConfig lNone(0);
  EXPECT_EQ(U(mDevice->Connect(&lNone, 0, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid object state|TbComComp.TbDevice.1");
  TokenConfig lFailing(mConfigToken);
  // Asking for the token itself fails now, which gives 0x80040011 instead of 0x80040012.
  lFailing.mFail = true;
  EXPECT_EQ(U(mDevice->Connect(&lFailing, 0, 0)), 0x80040011u);
  EXPECT_EQ(Error(), "Invalid object|TbComComp.TbDevice.1");
  TokenConfig lConfig(mConfigToken);
  // An entry the configuration does not have: its own error, and the device stays alone.
  const HRESULT lBad = mDevice->Connect(&lConfig, 5, 0);
  EXPECT_TRUE(FAILED(lBad));
  TbErrorInfo lRecord;
  // The expected result is worked out from the configuration's own report rather than written as a
  // number. Code and message both have to pass through the component unchanged, with only the
  // source added.
  EXPECT_EQ(TbHResultOfCode(mConfig.GetErrorInfo(&lRecord)), lBad);
  EXPECT_EQ(Error(), std::string(lRecord.mMessage) + "|TbComComp.TbDevice.1");
  EXPECT_EQ(Get(&ITbDevice::get_IsConnected), 0);
  EXPECT_EQ(lFailing.mCount, 1u) << "every reference taken is given back";
  EXPECT_EQ(lConfig.mCount, 1u);

  ASSERT_EQ(ConnectByName(&lConfig, 0), S_OK) << Error();
  EXPECT_EQ(lConfig.mCount, 1u);
  EXPECT_EQ(Get(&ITbDevice::get_IsConnected), 1);
  LONG lId[3] = {-1, -1, -1};
  ASSERT_EQ(mDevice->GetId(&lId[0], &lId[1], &lId[2]), S_OK);
  // The first two values are checked: 255, and 1, the module number given in SetUp.
  EXPECT_EQ(lId[0], 255);
  EXPECT_EQ(lId[1], 1);
  EXPECT_EQ(Get(&ITbDevice::get_ChannelCount), 2);
  EXPECT_EQ(Get(&ITbDevice::get_PulseGeneratorCount), 4);
  EXPECT_EQ(Get(&ITbDevice::get_CanEnableGPIOInterrupts), 1);
  EXPECT_EQ(Get(&ITbDevice::get_SupportsDebouncing), 0);
  // Refused for the null argument although the device is connected; the test without a device
  // expects the same code.
  EXPECT_EQ(U(mDevice->FlushData(nullptr)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid channel information|TbComComp.TbDevice.1");
  EXPECT_EQ(mDevice->Disconnect(), S_OK);
}

TEST_F(DeviceComponentTest, TheSerialPortSendsTextAndBytesAndReadsAnswers) {
  TokenConfig lConfig(mConfigToken);
  ASSERT_EQ(ConnectByName(&lConfig, 0), S_OK) << Error();
  BSTR lAnswer = nullptr;
  // An empty port gives 0x8004001E and leaves the output null, so there is no string to free.
  EXPECT_EQ(U(mDevice->ReceiveAnswer(PORT_SERIAL_0, 16, 0, &lAnswer)), 0x8004001Eu) << "nothing has arrived";
  EXPECT_EQ(lAnswer, nullptr);
  // A size of 0 is refused before anything is read, with the code and text for lack of memory.
  EXPECT_EQ(U(mDevice->ReceiveAnswer(PORT_SERIAL_0, 0, 0, &lAnswer)), 0x80040018u);
  EXPECT_EQ(Error(), "Not enough memory|TbComComp.TbDevice.1");

  // Scripts the peer: once it has received "abc" it answers with "OK" and a carriage return.
  mPeer.Expect(Raw("abc"), {{Raw("OK\r"), 0}});
  BSTR lCommand = tbcom::BstrFromAnsi("abc");
  ASSERT_EQ(mDevice->SendCommand(PORT_SERIAL_0, lCommand, 0), S_OK) << Error();
  SysFreeString(lCommand);
  std::string lText;
  EXPECT_TRUE(Eventually([&] {
    BSTR lPart = nullptr;
    // An answer may arrive in pieces, so each successful read is appended. A read that finds
    // nothing only means another round.
    if (mDevice->ReceiveAnswer(PORT_SERIAL_0, 16, 0, &lPart) == S_OK) lText += comcomp::Ansi(lPart);
    return lText.size() >= 3;
  }));
  EXPECT_EQ(lText, "OK\r");
  EXPECT_EQ(mPeer.GetReceived(), Raw("abc"));

  // A text holding a zero sends what comes before it, never past the converted text.
  mPeer.ClearReceived();
  const OLECHAR lWithZero[] = {u'a', u'b', 0, u'c', u'd'};
  // The length is given explicitly so that the zero stays inside the string. SysAllocString would
  // already have stopped at "ab", and the test would miss its case.
  BSTR lZero = SysAllocStringLen(lWithZero, 5);
  ASSERT_EQ(mDevice->SendCommand(PORT_SERIAL_0, lZero, 0), S_OK);
  SysFreeString(lZero);

  // Bytes: at most what the array holds, none for a negative count, only arrays of bytes.
  SAFEARRAY* lBytes = SafeArrayCreateVector(VT_UI1, 3, 4);
  void* lData = nullptr;
  ASSERT_EQ(SafeArrayAccessData(lBytes, &lData), S_OK);
  // The array's indexes run from 3 to 6, but the data pointer starts at the first element whatever
  // the lower bound. Code that took the upper bound for the size would count wrongly.
  std::memcpy(lData, "wxyz", 4);
  SafeArrayUnaccessData(lBytes);
  // Asks for 100 bytes of an array of four, so "wxyz" is sent. The next call, with -5, sends
  // nothing, and the one after it sends "wx".
  ASSERT_EQ(mDevice->SendCommandBin(PORT_SERIAL_0, lBytes, 100, 0), S_OK);
  ASSERT_EQ(mDevice->SendCommandBin(PORT_SERIAL_0, lBytes, -5, 0), S_OK);
  ASSERT_EQ(mDevice->SendCommandBin(PORT_SERIAL_0, lBytes, 2, 0), S_OK);
  SAFEARRAY* lLongs = SafeArrayCreateVector(VT_I4, 0, 4);
  // Elements of four bytes are refused in both directions, so the count cannot be mistaken for a
  // number of elements of another size.
  EXPECT_EQ(mDevice->SendCommandBin(PORT_SERIAL_0, lLongs, 4, 0), E_INVALIDARG);
  LONG lSize = 4;
  EXPECT_EQ(mDevice->ReceiveAnswerBin(PORT_SERIAL_0, &lLongs, &lSize, 0), E_INVALIDARG);
  SafeArrayDestroy(lLongs);
  // Waits for the 2 + 4 + 0 + 2 = 8 bytes of the calls above. The comparison after it also fails
  // if anything extra or out of order came through.
  EXPECT_TRUE(Eventually([&] { return mPeer.GetReceived().size() >= 8; }));
  EXPECT_EQ(mPeer.GetReceived(), Raw("abwxyzwx"));

  mPeer.Expect(Raw("ping"), {{Raw("pong!"), 0}});
  BSTR lPing = tbcom::BstrFromAnsi("ping");
  mPeer.ClearReceived();
  ASSERT_EQ(mDevice->SendCommand(PORT_SERIAL_0, lPing, 0), S_OK);
  SysFreeString(lPing);
  std::string lReceived;
  EXPECT_TRUE(Eventually([&] {
    lSize = 100;  // more than the array: the array's bytes at most
    const HRESULT lResult = mDevice->ReceiveAnswerBin(PORT_SERIAL_0, &lBytes, &lSize, 0);
    // The size holds the capacity on the way in and the bytes read on the way out, which is why it
    // is set again in each round. The answer has five bytes and the array four, so at least two
    // reads are needed.
    EXPECT_LE(lSize, 4);
    if (lResult == S_OK && SafeArrayAccessData(lBytes, &lData) == S_OK) {
      lReceived.append(static_cast<const char*>(lData), static_cast<size_t>(lSize));
      SafeArrayUnaccessData(lBytes);
    }
    return lReceived.size() >= 5;
  }));
  EXPECT_EQ(lReceived, "pong!");
  SafeArrayDestroy(lBytes);
}

// Checks values set through the component on the device object behind it, first unconnected and
// then against the unit.
TEST_F(DeviceComponentTest, ParametersAndTheStandInsBlocks) {
  ASSERT_EQ(mDevice->put_RequestTimeOut(321), S_OK);
  ASSERT_EQ(mDevice->put_PacketTimeOut(123), S_OK);
  EXPECT_EQ(Get(&ITbDevice::get_RequestTimeOut), 321);
  EXPECT_EQ(Get(&ITbDevice::get_PacketTimeOut), 123);
  ULONG lValue = 0;
  TbDevice* lHeld = nullptr;
  LONG lToken = 0;
  ASSERT_EQ(mDevice->GetPrivateHandle(&lToken), S_OK);
  // Turns the token back into the device, so parameters can be read by number. Number 9 has to
  // hold the request timeout of 321 and number 8 the packet timeout of 123, which would expose
  // swapped members.
  lHeld = static_cast<TbDevice*>(tbcom::HandleTable::Instance().Find(lToken, typeid(TbDevice).name()));
  ASSERT_NE(lHeld, nullptr);
  ASSERT_EQ(lHeld->GetParameter(ULONG{9}, lValue), 0u);
  EXPECT_EQ(lValue, 321u);
  ASSERT_EQ(lHeld->GetParameter(ULONG{8}, lValue), 0u);
  EXPECT_EQ(lValue, 123u);
  // A multicast slave: transmission mode 1 and not the master; unconnected as well.
  ASSERT_EQ(lHeld->SetParameter(ULONG{23}, ULONG{1}, false), 0u);
  ASSERT_EQ(lHeld->SetParameter(ULONG{24}, true, false), 0u);
  EXPECT_EQ(Get(&ITbDevice::get_IsMulticastSlave), 0);
  ASSERT_EQ(lHeld->SetParameter(ULONG{24}, false, false), 0u);
  EXPECT_EQ(Get(&ITbDevice::get_IsMulticastSlave), 1);

  TokenConfig lConfig(mConfigToken);
  ASSERT_EQ(ConnectByName(&lConfig, 0), S_OK) << Error();
  // Trigger mode 2 is no level trigger, but the mode itself reads back.
  ASSERT_EQ(mDevice->SetPulseGenerator2(1, 20, 10, 2, 1, 2), S_OK) << Error();
  LONG lDelay = 0, lWidth = 0, lGranularity = 0, lPeriodic = 0, lMode = -1;
  ASSERT_EQ(mDevice->GetPulseGenerator(1, &lDelay, &lWidth, &lGranularity, &lPeriodic, &lMode), S_OK);
  EXPECT_EQ(lMode, 0);
  EXPECT_EQ(lDelay, 20);
  EXPECT_EQ(lWidth, 10);
  EXPECT_EQ(lPeriodic, 1);
  // This variant returns the mode as it was stored, while the one above reduces it to whether the
  // trigger is a level trigger; 2 therefore reads as 2 here and as 0 there.
  ASSERT_EQ(mDevice->GetPulseGenerator2(1, &lDelay, &lWidth, &lGranularity, &lPeriodic, &lMode), S_OK);
  EXPECT_EQ(lMode, 2);
  // The unit has four pulse generators, so 99 lies outside and gives 0x8004001A.
  EXPECT_EQ(U(mDevice->GetPulseGenerator2(99, &lDelay, &lWidth, &lGranularity, &lPeriodic, &lMode)), 0x8004001Au);
  EXPECT_EQ(Error(), "Not supported|TbComComp.TbDevice.1");
  ASSERT_EQ(mDevice->put_GPIOInterrupts(0x0005), S_OK) << Error();
  EXPECT_EQ(Get(&ITbDevice::get_GPIOInterrupts), 0x0005);
  EXPECT_EQ(U(mDevice->SetDebouncing(5, 6)), 0x8004001Au) << "the stand-in has no debouncing";
  EXPECT_EQ(U(mDevice->SetGPIOLookUpTable(nullptr)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid program|TbComComp.TbDevice.1");
}

// Uses a device whose blocks are kept in memory and record each write as a pair of register and
// value, so exact writes and their order can be compared.
TEST_F(DeviceComponentTest, BlockMembersNarrowAndFillTheirArguments) {
  BlockDevice lBlocks({0x1001, 0x1002, 0x1004});
  Refer(lBlocks);
  ASSERT_EQ(mDevice->SetGPIOFunction(1, 2, 3, 4), S_OK) << Error();
  using Writes = std::vector<std::pair<ULONG, LONGLONG>>;
  // The four arguments go to registers 0 to 3 and the remaining functions are set to 0. Register 8
  // is left out of the sequence.
  EXPECT_EQ(lBlocks.At(0x1002).mWrites, (Writes{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {5, 0}, {6, 0}, {7, 0},
                                                {9, 0}, {10, 0}, {11, 0}, {12, 0}}));
  ASSERT_EQ(mDevice->SetDebouncing(5, 6), S_OK);
  EXPECT_EQ(lBlocks.At(0x1001).mWrites, (Writes{{0, 5}, {1, 6}, {2, 0}, {3, 0}}));
  // The time is carried whole: 1000 stays 1000.
  ASSERT_EQ(mDevice->SetTimestampTrigger(0x10003, 0x102, 1000), S_OK);
  // The first two arguments are cut down to their low bits: 0x10003 becomes 3 and 0x102 becomes 2.
  // A time cut to one byte would turn 1000 into 232. Register 5 is written last, after the values
  // it goes with.
  EXPECT_EQ(lBlocks.At(0x1004).mWrites, (Writes{{2, 3}, {3, 2}, {4, 1000}, {5, 1}}));
  LONG lGPIO[16];
  // Filled with -1 so that a 0 read later was really written by the call and is not left over.
  std::fill(std::begin(lGPIO), std::end(lGPIO), -1);
  ASSERT_EQ(mDevice->GetGPIOFunction2(&lGPIO[0], &lGPIO[1], &lGPIO[2], &lGPIO[3], &lGPIO[4], &lGPIO[5], &lGPIO[6],
                                      &lGPIO[7], &lGPIO[8], &lGPIO[9], &lGPIO[10], &lGPIO[11], &lGPIO[12], &lGPIO[13],
                                      &lGPIO[14], &lGPIO[15]),
            S_OK);
  EXPECT_EQ(lGPIO[3], 4);
  EXPECT_EQ(lGPIO[8], 0);
  EXPECT_EQ(Get(&ITbDevice::get_SupportsGPIOFunctionSelect), 1);
  // Only the three blocks named at the top exist in this device, and with them the component has
  // to report no timestamp counter.
  EXPECT_EQ(Get(&ITbDevice::get_SupportsTimestampCounter), 0);
  EXPECT_EQ(Get(&ITbDevice::get_RescalerSize), 0);
  LONG lMask = 77;
  EXPECT_EQ(U(mDevice->get_GPIOInterrupts(&lMask)), 0x8004001Au);
  EXPECT_EQ(lMask, 77) << "written only on success";
  EXPECT_EQ(U(mDevice->put_GPIOInterrupts(1)), 0x8004001Au);
  EXPECT_EQ(Get(&ITbDevice::get_CanEnableGPIOInterrupts), 0);
  // Lets go of lBlocks while it still exists; it is a local object, and the component lives on
  // until TearDown.
  ASSERT_EQ(mDevice->SetPrivateHandle(0, 0), S_OK);
}

// Without a device every member the device test covers answers 28; the flags, the flush and
// the handle members answer all the same.
TEST_F(DeviceComponentTest, WithoutADeviceMembersAnswerNotInitialized) {
  // Drops the device that the component was made with; from here there is nothing behind it.
  ASSERT_EQ(mDevice->SetPrivateHandle(0, 0), S_OK);
  LONG lValue = -1;
  EXPECT_EQ(U(mDevice->get_IsConnected(&lValue)), 0x8004001Cu);
  EXPECT_EQ(Error(), "Object is not initialized|TbComComp.TbDevice.1");
  EXPECT_EQ(U(mDevice->get_IsMulticastSlave(&lValue)), 0x8004001Cu);
  EXPECT_EQ(U(mDevice->get_PacketSize(&lValue)), 0x8004001Cu);
  EXPECT_EQ(U(mDevice->put_AnswerTimeOut(5)), 0x8004001Cu);
  EXPECT_EQ(U(mDevice->Disconnect()), 0x8004001Cu);
  EXPECT_EQ(U(mDevice->WriteGPIO(1, 0)), 0x8004001Cu);
  EXPECT_EQ(U(mDevice->get_GPIOInterrupts(&lValue)), 0x8004001Cu);
  EXPECT_EQ(U(mDevice->get_IsStatusChanged(&lValue)), 0x8004001Cu);
  IUnknown* lView = nullptr;
  EXPECT_EQ(U(mDevice->get_Config(&lView)), 0x8004001Cu);
  EXPECT_EQ(lView, nullptr);
  TokenConfig lConfig(mConfigToken);
  // The configuration is valid, so the missing device is the only reason left for the refusal.
  EXPECT_EQ(U(mDevice->Connect(&lConfig, 0, 0)), 0x8004001Cu);
  BSTR lText = tbcom::BstrFromAnsi("8N1-9600");
  EXPECT_EQ(U(mDevice->ConfigPort(PORT_SERIAL_0, lText)), 0x8004001Cu);
  EXPECT_EQ(U(mDevice->ConfigPort(PORT_SERIAL_0, nullptr)), 0x80040012u) << "the text is tested first";
  EXPECT_EQ(Error(), "Invalid config|TbComComp.TbDevice.1");
  SysFreeString(lText);
  EXPECT_EQ(U(mDevice->FlushData(nullptr)), 0x80040012u);
  // The flags are constants and need no device, so these members succeed here and have to match
  // the values of the C++ class.
  EXPECT_EQ(Get(&ITbDevice::get_FLAG_COMMAND_ONLY), static_cast<LONG>(TbDevice::FLAG_COMMAND_ONLY));
  EXPECT_EQ(Get(&ITbDevice::get_FLAG_SET_IP_ON_CONNECT), static_cast<LONG>(TbDevice::FLAG_SET_IP_ON_CONNECT));
  EXPECT_EQ(Get(&ITbDevice::get_FLAG_MULTICAST_NO_DATA), static_cast<LONG>(TbDevice::FLAG_MULTICAST_NO_DATA));
  EXPECT_EQ(Get(&ITbDevice::get_FLAG_NO_DATA_LINK_CHECK_ON_ERROR),
            static_cast<LONG>(TbDevice::FLAG_NO_DATA_LINK_CHECK_ON_ERROR));
  // An empty component reports its handle as 0 and succeeds, so a caller can test for emptiness
  // without an error.
  EXPECT_EQ(Get(&ITbDevice::GetPrivateHandle), 0);
}

// A component referring to a device it does not own holds nothing once the owner deletes it.
TEST_F(DeviceComponentTest, AReferredDeviceDeletedByItsOwnerLeavesNothingHeld) {
  auto lDevice = std::make_unique<TbDevice>();
  // The component gives up its own device and refers to this one, which the test owns and destroys
  // itself.
  Refer(*lDevice);
  EXPECT_EQ(Get(&ITbDevice::get_IsConnected), 0);
  // Withdrawn by address, since Refer does not hand out the token. This has to come before the
  // reset, so that the table never leads to a destroyed device.
  tbcom::HandleTable::Instance().WithdrawObject(lDevice.get());
  lDevice.reset();
  LONG lValue = -1;
  EXPECT_EQ(U(mDevice->get_IsConnected(&lValue)), 0x8004001Cu);
}

// A script connects with a configuration component of the server (the typed Connect2), sees
// the device's status change once per connect and disconnect, and reads the configuration the
// device was connected with through a view, which answers 28 once the device is gone.
TEST_F(DeviceComponentTest, Connect2ConfigAndStatusChanges) {
  ITbConfig* lConfig = Make<ITbConfig>(CLSID_TbConfig);
  LONG lHandle = 0;
  ASSERT_EQ(lConfig->GetPrivateHandle(&lHandle), S_OK);
  auto* lHeld = static_cast<TbConfig*>(tbcom::HandleTable::Instance().Find(lHandle, typeid(TbConfig).name()));
  ASSERT_NE(lHeld, nullptr);
  // Fills the component's list from the fixture's configuration through the C++ object, source
  // first, so that the component points to the running unit.
  ASSERT_EQ(TbConfig::CopyConfig(mConfig, *lHeld), 0u);

  EXPECT_EQ(Get(&ITbDevice::get_IsStatusChanged), 0) << "a new device has not changed";
  ASSERT_EQ(ConnectByName(lConfig, 0, u"Connect2"), S_OK) << Error();
  EXPECT_EQ(Get(&ITbDevice::get_IsConnected), 1);
  EXPECT_EQ(Get(&ITbDevice::get_IsStatusChanged), 1);
  // Reading the property also resets it, so the second read without a new change gives 0.
  EXPECT_EQ(Get(&ITbDevice::get_IsStatusChanged), 0) << "once per change";
  // The configuration component is released while the device is connected. The views made below
  // read the device's own configuration and do not need it.
  lConfig->Release();

  VARIANT lResult;
  VariantInit(&lResult);
  ASSERT_EQ(Call(mDevice, u"Config", DISPATCH_PROPERTYGET, {}, &lResult), S_OK) << Error();
  // Either kind of pointer is accepted. IDispatch derives from IUnknown and the variant's members
  // share storage, so punkVal can be used for both.
  ASSERT_TRUE(lResult.vt == VT_UNKNOWN || lResult.vt == VT_DISPATCH);
  ITbConfig* lView = nullptr;
  ASSERT_EQ(lResult.punkVal->QueryInterface(ITbConfig::Iid(), reinterpret_cast<void**>(&lView)), S_OK);
  VariantClear(&lResult);
  ITbConfig* lTwin = nullptr;
  ASSERT_EQ(mDevice->get_Config2(&lTwin), S_OK) << Error();
  LONG lDeviceHandle = 0;
  ASSERT_EQ(mDevice->GetPrivateHandle(&lDeviceHandle), S_OK);
  auto* lDevice = static_cast<TbDevice*>(tbcom::HandleTable::Instance().Find(lDeviceHandle, typeid(TbDevice).name()));
  ASSERT_NE(lDevice, nullptr);
  for (ITbConfig* lGiven : {lView, lTwin}) {
    ASSERT_EQ(lGiven->GetPrivateHandle(&lHandle), S_OK);
    // Both views have to lead to the device's own configuration object, not to a copy, so the
    // addresses are compared.
    EXPECT_EQ(tbcom::HandleTable::Instance().Find(lHandle, typeid(TbConfig).name()), &lDevice->GetConfig());
    LONG lCount = -1;
    EXPECT_EQ(lGiven->get_Count(&lCount), S_OK) << Error();
    EXPECT_EQ(lCount, 1);
  }

  EXPECT_EQ(mDevice->Disconnect(), S_OK);
  EXPECT_EQ(Get(&ITbDevice::get_IsStatusChanged), 1);
  EXPECT_EQ(Get(&ITbDevice::get_IsStatusChanged), 0);
  // Refused with 0x80040017, as the device is already disconnected; the status must not count this
  // as another change.
  EXPECT_EQ(U(mDevice->Disconnect()), 0x80040017u);
  EXPECT_EQ(Get(&ITbDevice::get_IsStatusChanged), 0) << "a refused disconnect changes nothing";

  // The component lets go of its device: the views have nothing left to read.
  ASSERT_EQ(mDevice->SetPrivateHandle(0, 0), S_OK);
  // The views still exist as objects and must answer with an error instead of reading the deleted
  // configuration. Each one is released here.
  for (ITbConfig* lGiven : {lView, lTwin}) {
    LONG lCount = -1;
    EXPECT_EQ(U(lGiven->get_Count(&lCount)), 0x8004001Cu) << "the device and its configuration are gone";
    lGiven->Release();
  }

  // A view keeps the component owning the device: released first, it leaves the view working.
  ITbDevice* lOther = Make<ITbDevice>(CLSID_TbDevice);
  ASSERT_EQ(lOther->get_Config2(&lView), S_OK) << Error();
  lOther->Release();
  // The component's last direct reference is gone, so this call works only if the view holds on to
  // it. Releasing the view then ends both.
  LONG lCount = -1;
  EXPECT_EQ(lView->get_Count(&lCount), S_OK) << Error();
  lView->Release();
}

}  // namespace
