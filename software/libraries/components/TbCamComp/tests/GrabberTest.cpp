// The grabber component as a script drives it, against the device stand-in on loopback: both
// servers loaded as a client loads them, a configuration handed over by token, images grabbed
// into image buffer components, the views it hands out, its properties, and the lifetimes of
// what it uses when the script releases things in any order.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ComBstr.h"
#include "ComHandleTable.h"
#include "ComRuntime.h"
#include "LoopbackAddress.h"
#include "TbBuildPath.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbGrabberInterfaces.h"
#include "TbImageBuffer.h"
#include "TokenConfig.h"
#include "VidletImageGenerator.h"
#include "VidletUnit.h"
#include "Win32Registry.h"
#include "wrapper.h"

// Named, so that a unity build beside the image buffer tests keeps both sets of helpers apart.
namespace grabbertest {

using ServerFunction = HRESULT (*)();
using tbtest::TokenConfig;

// Casts to unsigned so that a failure, negative as an HRESULT, compares with a literal such as
// 0x8004001Cu without a sign mismatch and shows the same number in both operands. The codes
// expected below are 0x80040000 plus the library's error number, so error 28 (0x1C) appears as
// 0x8004001C.
std::uint32_t U(HRESULT aResult) { return static_cast<std::uint32_t>(aResult); }

// Takes over the BSTR and frees it after copying, so a caller must not use or free aText
// afterwards.
std::string Ansi(BSTR aText) {
  std::string lText = tbcom::StringFromBstr(aText).c_str_ascii();
  SysFreeString(aText);
  return lText;
}

// "description|source" of the thread's error information.
std::string Error() {
  IErrorInfo* lInfo = nullptr;
  if (GetErrorInfo(0, &lInfo) != S_OK) return "<none>";
  BSTR lDescription = nullptr;
  BSTR lSource = nullptr;
  lInfo->GetDescription(&lDescription);
  lInfo->GetSource(&lSource);
  lInfo->Release();
  return Ansi(lDescription) + "|" + Ansi(lSource);
}

VARIANT Long(LONG aValue) {
  VARIANT lValue;
  VariantInit(&lValue);
  lValue.vt = VT_I4;
  lValue.lVal = aValue;
  return lValue;
}

// The VARIANT owns a reference of its own, which Call gives back when it clears its arguments. The
// caller's reference is untouched and still has to be released. aObject must not be null.
VARIANT Object(IUnknown* aObject) {
  VARIANT lValue;
  VariantInit(&lValue);
  lValue.vt = VT_UNKNOWN;
  lValue.punkVal = aObject;
  aObject->AddRef();
  return lValue;
}

// Calls a member by name, the late-bound way a script does, instead of through the virtual table.
// Arguments are given in declaration order and are consumed: once the name has resolved, Call
// clears them, so an Object argument must be made anew for each call.
HRESULT Call(IDispatch* aObject, const char16_t* aName, WORD aFlags, std::vector<VARIANT> aArguments,
             VARIANT* aResult) {
  OLECHAR* lNames[] = {const_cast<OLECHAR*>(aName)};
  DISPID lId = 0;
  if (HRESULT lResult = aObject->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId); FAILED(lResult)) return lResult;
  // DISPPARAMS holds arguments last to first. For Connect with {config, 0} the array becomes {0,
  // config}. The vector copies the VARIANTs bitwise without adding references, so clearing this
  // copy alone balances what Object added.
  std::vector<VARIANT> lReversed(aArguments.rbegin(), aArguments.rend());
  // A property put must name its value with DISPID_PROPERTYPUT, and after the reversal that value
  // stands first, where named arguments belong. For other calls the count of named arguments is 0
  // and the pointer is not looked at.
  DISPID lPut = DISPID_PROPERTYPUT;
  DISPPARAMS lParams{lReversed.data(), &lPut, static_cast<UINT>(lReversed.size()),
                     (aFlags & DISPATCH_PROPERTYPUT) != 0 ? 1u : 0u};
  HRESULT lResult = aObject->Invoke(lId, IID_NULL, 0, aFlags, &lParams, aResult, nullptr, nullptr);
  for (VARIANT& lArgument : lReversed) VariantClear(&lArgument);
  return lResult;
}

// An unknown name records a test failure and gives 0 instead of ending the test, because a
// function that returns a value cannot use ASSERT.
DISPID IdOf(IDispatch* aObject, const char16_t* aName) {
  OLECHAR* lNames[] = {const_cast<OLECHAR*>(aName)};
  DISPID lId = 0;
  EXPECT_EQ(aObject->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId), S_OK);
  return lId;
}

// Whether aData holds the generator's pattern of one frame (after the block ID).
bool HoldsPattern(const UCHAR* aData, ULONG aSize) {
  // The first four bytes are the block ID, so comparison starts at index 4. PatternByte takes the
  // offset within the whole frame, not the offset after the ID.
  for (ULONG i = 4; i < aSize; ++i) {
    if (aData[i] != tbhardware::VidletImageGenerator::PatternByte(i)) return false;
  }
  // An image of four bytes or fewer has nothing to compare and must not count as a match just
  // because the loop never ran.
  return aSize > 4;
}

// Each test gets its own registry file, freshly loaded servers, a running unit, an unconnected
// grabber and an initialised channel. A failed ASSERT in SetUp ends it early, yet TearDown still
// runs, so the pointers start as null and are checked there.
class GrabberComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID in the name keeps test processes running side by side from sharing a
    // registry. A leftover file of the same name is removed before the registry is pointed at it.
    mRegistry = ::testing::TempDir() + "grabber-components-" + std::to_string(::getpid()) + ".reg";
    std::remove(mRegistry.c_str());
    tbplatform::Registry::SetLocation(mRegistry);
    for (const char* lPath : {TB_COM_SERVER_PATH, TB_COMCOMP_SERVER_PATH}) {
      // RTLD_LOCAL keeps the two servers' symbols apart. Both export DllRegisterServer, so the
      // function has to be looked up through each server's own handle.
      void* lServer = ::dlopen(lPath, RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(lServer, nullptr) << ::dlerror();
      // Stored before registration is attempted, so that TearDown closes the library even when
      // registering fails.
      mServers.push_back(lServer);
      ASSERT_EQ(reinterpret_cast<ServerFunction>(::dlsym(lServer, "DllRegisterServer"))(), S_OK);
    }
    mSettings.mAddress = TestAddress(61);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    // The unit has to be up before a test connects the grabber, since the configuration below
    // carries the same address that the unit is given here.
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    ASSERT_EQ(mUnit->GetGrabber().SetImageSize(64, 32, 1), 0u);
    mConfig.AddDevice();
    mConfig.SetAddress(Bracketed(mSettings.mAddress).c_str());
    mConfig.SetAccessMode(TbConfig::MODE_UDP);
    mConfig.SetAnswerTimeout(1000);
    mConfig.SetCommandRetryCount(3);
    mConfig.SetRequestTimeout(2000);
    mConfig.SetFirstPacketTimeout(2000);
    // The table gets the address of the fixture's own TbConfig, not an owned object. The entry is
    // filed under the type's name, and a lookup has to ask with that same name. It must be
    // withdrawn before mConfig is destroyed.
    mConfigToken = tbcom::HandleTable::Instance().Add(&mConfig, typeid(TbConfig).name());
    mGrabber = Make<ITbGrabber>(CLSID_TbGrabber);
    mChannel = Make<ITbChannel>(CLSID_TbChannel);
    BSTR lName = Name("");
    ASSERT_EQ(mChannel->Initialize(0, lName), S_OK);
    SysFreeString(lName);
  }
  // Order matters: the components go while the server code they run is still loaded, and the
  // grabber goes before the unit it may be connected to. The libraries are closed after both.
  void TearDown() override {
    if (mChannel != nullptr) mChannel->Release();
    if (mGrabber != nullptr) mGrabber->Release();
    // Takes the entry out while mConfig still exists, since the table is a singleton that outlives
    // this fixture.
    tbcom::HandleTable::Instance().Withdraw(mConfigToken);
    if (mUnit != nullptr) mUnit->Disconnect();
    mUnit.reset();
    // Lets the COM runtime give up its unused servers before the handles opened by SetUp are
    // closed.
    CoFreeUnusedLibraries();
    for (void* lServer : mServers) ::dlclose(lServer);
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistry.c_str());
  }
  static BSTR Name(const char* aText) { return tbcom::BstrFromAnsi(aText); }
  template <class I>
  static I* Make(REFCLSID aClsid) {
    // Stays null when creation fails. The failure is recorded but the test goes on, as ASSERT is
    // not possible in a function that returns a value. On success the caller owns the one
    // reference.
    void* lObject = nullptr;
    EXPECT_EQ(CoCreateInstance(aClsid, nullptr, CLSCTX_ALL, I::Iid(), &lObject), S_OK);
    return static_cast<I*>(lObject);
  }
  // Matches the 64 by 32 image set on the unit in SetUp. The queue of four leaves room for images
  // that arrive before the test reads them. The caller releases the result.
  ITbImageBuffer* Buffer() {
    auto* lBuffer = Make<ITbImageBuffer>(CLSID_TbImageBuffer);
    EXPECT_EQ(lBuffer->Initialize(64, 32, 0x10001), S_OK);
    EXPECT_EQ(lBuffer->put_QueueSize(4), S_OK);
    return lBuffer;
  }
  // Goes through IDispatch with a TokenConfig, so the settings reach the grabber by way of
  // mConfigToken. The ASSERT here leaves this helper and not the calling test, which runs on after
  // a failed connect.
  void Connect() {
    TokenConfig lConfig(mConfigToken);
    ASSERT_EQ(Call(mGrabber, u"Connect", DISPATCH_METHOD, {Object(&lConfig), Long(0)}, nullptr), S_OK) << Error();
    // Object added a reference and Call has cleared it again, so a count of 1 shows that the
    // grabber kept no reference to the configuration object, which lives on this stack frame.
    EXPECT_EQ(lConfig.mCount, 1u);
  }
  // The image last grabbed into aBuffer holds the stand-in's pattern.
  static bool ReadsPattern(ITbImageBuffer* aBuffer) {
    // With flags of 0 LockForRead waits for an image, so during a stream this blocks until the
    // next one is queued.
    SAFEARRAY* lImage = nullptr;
    if (aBuffer->LockForRead(0, &lImage) != S_OK) return false;
    void* lData = nullptr;
    SafeArrayAccessData(lImage, &lData);
    const bool lGood = HoldsPattern(static_cast<const UCHAR*>(lData), static_cast<ULONG>(tbcom::ByteArraySize(lImage)));
    SafeArrayUnaccessData(lImage);
    SafeArrayDestroy(lImage);
    // The array is a copy that belongs to the caller, while the image itself stays locked in the
    // queue until this call. Leaving it out would take a frame away from the stream on each read.
    aBuffer->SignalReadEnd();
    return lGood;
  }
  // Reads a LONG property through a pointer to member. The starting value of -1 tells a getter
  // that wrote nothing apart from one that answered 0 or 1.
  LONG Get(HRESULT (ITbGrabber::*aGet)(LONG*)) {
    LONG lValue = -1;
    EXPECT_EQ((mGrabber->*aGet)(&lValue), S_OK) << Error();
    return lValue;
  }

  std::string mRegistry;
  std::vector<void*> mServers;
  tbhardware::VidletSettings mSettings;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  // Owned by the fixture and lent to the handle table under mConfigToken.
  TbConfig mConfig;
  LONG mConfigToken = 0;
  ITbGrabber* mGrabber = nullptr;
  ITbChannel* mChannel = nullptr;
};

// Scripts may store these numbers at compile time, so they are part of the binary contract: moving
// or inserting a member in the interface shifts them and breaks existing callers.
TEST_F(GrabberComponentTest, TheDispatchIdsFollowTheVirtualTable) {
  EXPECT_EQ(IdOf(mGrabber, u"GetPrivateHandle"), 1);
  EXPECT_EQ(IdOf(mGrabber, u"Initialize2"), 0x27);
  EXPECT_EQ(IdOf(mGrabber, u"IsStarted2"), 0x2B);
  EXPECT_EQ(IdOf(mGrabber, u"StopContinuous2"), 0x57);
  EXPECT_EQ(ITbGrabber::DispatchTable().size(), 119u);
  // The three numbers between Initialize2 (0x27) and IsStarted2 (0x2B) have to stay unassigned, so
  // the gap is checked across the whole table.
  for (const tbcom::DispMember& lMember : ITbGrabber::DispatchTable()) {
    EXPECT_FALSE(lMember.mId >= 0x28 && lMember.mId <= 0x2A) << lMember.mName;
  }
  CLSID lClsid{};
  ASSERT_EQ(CLSIDFromProgID(u"TbCamComp.TbGrabber", &lClsid), S_OK);
  EXPECT_EQ(lClsid, CLSID_TbGrabber);
}

// Connect, the device view, the image generator, a grab into a buffer component, a stream.
TEST_F(GrabberComponentTest, AScriptConnectsAndGrabsImagesOfTheStandIn) {
  EXPECT_EQ(Get(&ITbGrabber::get_IsConnected), 0);
  Connect();
  EXPECT_EQ(Get(&ITbGrabber::get_IsConnected), 1);
  VARIANT lDevice;
  VariantInit(&lDevice);
  ASSERT_EQ(Call(mGrabber, u"Device", DISPATCH_PROPERTYGET, {}, &lDevice), S_OK) << Error();
  ASSERT_EQ(lDevice.vt, VT_UNKNOWN);
  ITbDevice* lView = nullptr;
  // QueryInterface takes its own reference, so clearing the VARIANT on the next line leaves lView
  // usable.
  ASSERT_EQ(lDevice.punkVal->QueryInterface(ITbDevice::Iid(), reinterpret_cast<void**>(&lView)), S_OK);
  VariantClear(&lDevice);
  LONG lId[3] = {};
  ASSERT_EQ(lView->GetId(&lId[0], &lId[1], &lId[2]), S_OK);
  // Matches the mModuleID of 1 given to the unit in SetUp, so the number was answered by that
  // unit.
  EXPECT_EQ(lId[1], 1);
  LONG lConnected = 0;
  ASSERT_EQ(lView->get_IsConnected(&lConnected), S_OK);
  EXPECT_EQ(lConnected, 1);

  ASSERT_EQ(Call(mGrabber, u"ImageGenerator", DISPATCH_PROPERTYPUT, {Long(1)}, nullptr), S_OK) << Error();
  EXPECT_EQ(Get(&ITbGrabber::get_ImageGenerator), 1);
  LONG lEnabled = 0;
  // The generator was switched on through the grabber and is read back through the device view,
  // which would show 0 if the view had a device of its own.
  ASSERT_EQ(lView->get_DataGenEnable(&lEnabled), S_OK);
  EXPECT_EQ(lEnabled, 1) << "the view acts on the grabber's own device";
  EXPECT_EQ(Get(&ITbGrabber::get_SizeX), 64);
  EXPECT_EQ(Get(&ITbGrabber::get_SizeY), 32);

  ITbImageBuffer* lBuffer = Buffer();
  // Grab is a single acquisition: the read that follows finds its image, and the monitor then
  // counts exactly one.
  ASSERT_EQ(Call(mGrabber, u"Grab", DISPATCH_METHOD, {Object(mChannel), Object(lBuffer), Long(0)}, nullptr), S_OK)
      << Error();
  EXPECT_TRUE(ReadsPattern(lBuffer));
  LONG lCount = 0;
  ITbPerfMonitor* lMonitor = nullptr;
  ASSERT_EQ(mGrabber->get_PerformanceMonitor2(&lMonitor), S_OK);
  ASSERT_EQ(lMonitor->get_ImageCount(&lCount), S_OK);
  EXPECT_EQ(lCount, 1);

  LONG lStarted = -1;
  // The channel identifies the stream from here on: the state queries and StopGrabbing take it and
  // not the buffer.
  ASSERT_EQ(mGrabber->StartGrabbing(mChannel, lBuffer), S_OK) << Error();
  ASSERT_EQ(mGrabber->get_IsStarted(mChannel, &lStarted), S_OK);
  EXPECT_EQ(lStarted, 1);
  ASSERT_EQ(mGrabber->get_IsStopped(mChannel, &lStarted), S_OK);
  EXPECT_EQ(lStarted, 0);
  // Two reads in a row show that the stream keeps delivering, since each read releases its image
  // before the next one waits.
  for (int lImage = 0; lImage < 2; ++lImage) EXPECT_TRUE(ReadsPattern(lBuffer));
  ASSERT_EQ(mGrabber->StopGrabbing(mChannel), S_OK);
  ASSERT_EQ(mGrabber->get_IsStopped(mChannel, &lStarted), S_OK);
  EXPECT_EQ(lStarted, 1);

  lMonitor->Release();
  lView->Release();
  lBuffer->Release();
  EXPECT_EQ(mGrabber->Disconnect(), S_OK);
}

// The script lets go of the buffer while the grabber streams into it, and of the grabber while
// its views are alive: nothing the grabber uses is freed under it.
TEST_F(GrabberComponentTest, ReleasingInAnyOrderLeavesNoFreedMemoryInUse) {
  Connect();
  ITbImageBuffer* lBuffer = Buffer();
  ASSERT_EQ(mGrabber->StartGrabbing(mChannel, lBuffer), S_OK) << Error();
  // The token is noted before the release, because lBuffer must not be touched afterwards. The
  // handle table then tells from outside whether the library buffer still exists.
  LONG lToken = 0;
  ASSERT_EQ(lBuffer->GetPrivateHandle(&lToken), S_OK);
  lBuffer->Release();  // the grabber keeps it while it streams
  EXPECT_NE(tbcom::HandleTable::Instance().Find(lToken, Wrapper<TbImageBuffer>::HandleClass()), nullptr);
  ITbDevice* lView = nullptr;
  ASSERT_EQ(mGrabber->get_Device2(&lView), S_OK);
  ITbConfig* lConfigView = nullptr;
  ASSERT_EQ(lView->get_Config2(&lConfigView), S_OK);
  ASSERT_EQ(mGrabber->StopGrabbing(mChannel), S_OK);
  // The lookup that succeeded during the stream now fails, so StopGrabbing dropped the reference
  // that StartGrabbing had taken.
  EXPECT_EQ(tbcom::HandleTable::Instance().Find(lToken, Wrapper<TbImageBuffer>::HandleClass()), nullptr)
      << "stopped: the buffer went with its last reference";

  // A new grabber replaces the old one: the old views hold nothing.
  ITbDevice* lOwnDevice = Make<ITbDevice>(CLSID_TbDevice);
  // Initialize discards the grabber that lView and lConfigView were taken from. Both components
  // are still referenced and may be called, but must answer 0x8004001C, which is error 28.
  ASSERT_EQ(mGrabber->Initialize(lOwnDevice), S_OK) << Error();
  LONG lValue = -1;
  EXPECT_EQ(U(lView->get_IsConnected(&lValue)), 0x8004001Cu);
  EXPECT_EQ(U(lConfigView->get_Count(&lValue)), 0x8004001Cu) << "the device's configuration went with it";
  lConfigView->Release();
  lView->Release();
  // The device component of Initialize lives as long as the grabber built on it.
  LONG lDeviceToken = 0;
  // Read before the script's release for the same reason as the buffer token above. It is looked
  // up twice: here it must be found, and at the end it must be gone.
  ASSERT_EQ(lOwnDevice->GetPrivateHandle(&lDeviceToken), S_OK);
  lOwnDevice->Release();
  EXPECT_NE(tbcom::HandleTable::Instance().Find(lDeviceToken, Wrapper<TbDevice>::HandleClass()), nullptr);
  ASSERT_EQ(mGrabber->get_IsConnected(&lValue), S_OK);
  EXPECT_EQ(lValue, 0);

  // A view outlives the script's release of the grabber component, and keeps answering.
  ASSERT_EQ(mGrabber->get_Device2(&lView), S_OK);
  mGrabber->Release();
  // Cleared so that TearDown does not release the component a second time.
  mGrabber = nullptr;
  ASSERT_EQ(lView->get_IsConnected(&lValue), S_OK);
  EXPECT_EQ(lValue, 0);
  lView->Release();
  // The view held the last link to the grabber and so to the device component beneath it. With the
  // view gone, the device leaves the table.
  EXPECT_EQ(tbcom::HandleTable::Instance().Find(lDeviceToken, Wrapper<TbDevice>::HandleClass()), nullptr);
}

// A view of a view: a second grabber component referring to the first one's grabber hands out
// a device view; when the first replaces its grabber, that view answers 28 instead of using the
// freed grabber's device.
TEST_F(GrabberComponentTest, ViewsHandedOutByAViewGoWithTheGrabber) {
  LONG lToken = 0;
  ASSERT_EQ(mGrabber->GetPrivateHandle(&lToken), S_OK);
  ITbGrabber* lReferring = Make<ITbGrabber>(CLSID_TbGrabber);
  // The second component now refers to the first one's grabber by token and does not own it, so
  // the first may replace that grabber while lView and lMonitor are still out.
  ASSERT_EQ(lReferring->SetPrivateHandle(lToken, 0), S_OK) << Error();
  ITbDevice* lView = nullptr;
  ITbPerfMonitor* lMonitor = nullptr;
  ASSERT_EQ(lReferring->get_Device2(&lView), S_OK) << Error();
  ASSERT_EQ(lReferring->get_PerformanceMonitor2(&lMonitor), S_OK) << Error();
  LONG lValue = -1;
  ASSERT_EQ(lView->get_IsConnected(&lValue), S_OK);
  EXPECT_EQ(lValue, 0);

  ITbDevice* lOwnDevice = Make<ITbDevice>(CLSID_TbDevice);
  ASSERT_EQ(mGrabber->Initialize(lOwnDevice), S_OK) << Error();
  lOwnDevice->Release();
  EXPECT_EQ(U(lView->get_IsConnected(&lValue)), 0x8004001Cu);
  EXPECT_EQ(U(lMonitor->get_ImageCount(&lValue)), 0x8004001Cu);
  // The referring component loses its grabber just as its views do. It does not move over to the
  // new grabber that Initialize made.
  EXPECT_EQ(U(lReferring->get_IsConnected(&lValue)), 0x8004001Cu);
  lMonitor->Release();
  lView->Release();
  lReferring->Release();
}

// A null argument gets a message naming its role, such as "Invalid channel object", while an
// object of the wrong kind gets the plain "Invalid object". All of them share the code 0x80040012.
TEST_F(GrabberComponentTest, ArgumentsAreResolvedInTheFramesOrder) {
  ITbImageBuffer* lBuffer = Buffer();
  EXPECT_EQ(U(mGrabber->Grab(nullptr, lBuffer, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid channel object|TbCamComp.TbGrabber.1");
  EXPECT_EQ(U(mGrabber->Grab(mChannel, nullptr, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid image buffer object|TbCamComp.TbGrabber.1");
  // A buffer as channel: the buffer is resolved first and succeeds, the channel fails.
  EXPECT_EQ(U(mGrabber->Grab(lBuffer, lBuffer, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid object|TbCamComp.TbGrabber.1");
  EXPECT_EQ(U(mGrabber->Initialize(nullptr)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid device object|TbCamComp.TbGrabber.1");
  EXPECT_EQ(U(mGrabber->Connect(nullptr, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid config object|TbCamComp.TbGrabber.1");
  // A bad entry index: the configuration's own error, the grabber left alone.
  TokenConfig lConfig(mConfigToken);
  // SetUp added one entry, so index 7 lies outside the configuration. The expected code and text
  // are read from mConfig afterwards, which shows that the component passes them on unchanged.
  const HRESULT lBad = mGrabber->Connect(&lConfig, 7);
  TbErrorInfo lRecord;
  EXPECT_EQ(TbHResultOfCode(mConfig.GetErrorInfo(&lRecord)), lBad);
  EXPECT_EQ(Error(), std::string(lRecord.mMessage) + "|TbCamComp.TbGrabber.1");
  EXPECT_EQ(Get(&ITbGrabber::get_IsConnected), 0);
  lBuffer->Release();
}

// The typed twins take a configuration component of TbComComp, as a script hands it over;
// another object is refused before the grabber sees it.
TEST_F(GrabberComponentTest, Connect2AndConnect3TakeAConfigurationComponent) {
  ITbConfig* lConfig = Make<ITbConfig>(CLSID_TbConfig);
  LONG lHandle = 0;
  ASSERT_EQ(lConfig->GetPrivateHandle(&lHandle), S_OK);
  // The component's handle leads to the library configuration inside it. Copying mConfig there
  // gives it the unit's address without going through the component's own properties.
  auto* lHeld = static_cast<TbConfig*>(tbcom::HandleTable::Instance().Find(lHandle, typeid(TbConfig).name()));
  ASSERT_NE(lHeld, nullptr);
  ASSERT_EQ(TbConfig::CopyConfig(mConfig, *lHeld), 0u);

  // The channel is a valid object but no configuration. The mismatch is answered while the
  // arguments are converted, so the code is COM's own and not one in the library's 0x8004 range.
  EXPECT_EQ(U(Call(mGrabber, u"Connect3", DISPATCH_METHOD, {Object(mChannel), Long(0), Long(0)}, nullptr)),
            U(DISP_E_TYPEMISMATCH));
  EXPECT_EQ(Get(&ITbGrabber::get_IsConnected), 0);
  // A bad entry: the configuration's own error, through the typed member too.
  const HRESULT lBad = mGrabber->Connect3(lConfig, 4, 0);
  TbErrorInfo lRecord;
  EXPECT_EQ(TbHResultOfCode(lHeld->GetErrorInfo(&lRecord)), lBad);
  EXPECT_EQ(Get(&ITbGrabber::get_IsConnected), 0);

  for (const char16_t* lMember : {u"Connect2", u"Connect3"}) {
    // Built anew on each pass because Call uses up the reference that Object adds. Connect3 takes
    // one LONG more than Connect2.
    std::vector<VARIANT> lArguments = {Object(lConfig), Long(0)};
    if (std::u16string(lMember) == u"Connect3") lArguments.push_back(Long(0));
    ASSERT_EQ(Call(mGrabber, lMember, DISPATCH_METHOD, lArguments, nullptr), S_OK) << Error();
    EXPECT_EQ(Get(&ITbGrabber::get_IsConnected), 1);
    // The second pass must start unconnected, or its check for 1 would pass on the first pass's
    // connection.
    ASSERT_EQ(mGrabber->Disconnect(), S_OK);
  }
  lConfig->Release();
}

// Values are cut to the width of the underlying setting and not refused. With 16 bits, 70000 -
// 65536 = 4464 and 0x10003 becomes 3; with 8 bits, 0x1FF becomes 0xFF. The switches turn a nonzero
// value into 1, so 5 reads back as 1.
TEST_F(GrabberComponentTest, PropertiesCarryTheirWidths) {
  const struct {
    const char16_t* mName;
    LONG mPut;
    LONG mGet;
  } kCases[] = {
      {u"SizeX", 70000, 4464},       {u"ImageSize", 70000, 4464}, {u"OffsetX", 70000, 4464},
      {u"DecimationX", 0x10003, 3},  {u"WaterLevel", 0x1FF, 0xFF}, {u"RGBEnabled", 5, 1},
      {u"Packed", 2, 1},             {u"FrameSkip", 0x10002, 2},
  };
  for (const auto& lCase : kCases) {
    ASSERT_EQ(Call(mGrabber, lCase.mName, DISPATCH_PROPERTYPUT, {Long(lCase.mPut)}, nullptr), S_OK) << Error();
    VARIANT lValue;
    VariantInit(&lValue);
    ASSERT_EQ(Call(mGrabber, lCase.mName, DISPATCH_PROPERTYGET, {}, &lValue), S_OK);
    // Four characters are enough to tell the cases apart in a failure message, and each name in
    // the table is longer than that.
    EXPECT_EQ(lValue.lVal, lCase.mGet) << std::string(lCase.mName, lCase.mName + 4);
  }
  // Pinned: these two puts answer S_OK whatever the grabber made of the value.
  EXPECT_EQ(mGrabber->put_BadImagePassthrough(1), S_OK);
  EXPECT_EQ(mGrabber->put_IgnoreMissingPackets(7), S_OK);
  LONG lPipes = 0;
  ASSERT_EQ(mGrabber->put_PipeCount(mChannel, 3), S_OK) << Error();
  ASSERT_EQ(mGrabber->get_PipeCount(mChannel, &lPipes), S_OK);
  EXPECT_EQ(lPipes, 3);
  EXPECT_EQ(U(mGrabber->get_PipeCount(nullptr, &lPipes)), 0x80040012u);
}

// After SetPrivateHandle (0, 0) every member but the handle members, Initialize and the flags
// answers 28.
TEST_F(GrabberComponentTest, WithoutAGrabberMembersAnswerNotInitialized) {
  ITbDevice* lView = nullptr;
  ASSERT_EQ(mGrabber->get_Device2(&lView), S_OK);
  ASSERT_EQ(mGrabber->SetPrivateHandle(0, 0), S_OK);
  LONG lValue = -1;
  EXPECT_EQ(U(lView->get_IsConnected(&lValue)), 0x8004001Cu) << "the view went with the grabber";
  lView->Release();
  ITbImageBuffer* lBuffer = Buffer();
  TokenConfig lConfig(mConfigToken);
  // The calls run while this array is being filled, in the order written. The loop below merely
  // compares the stored results, so one failure does not hide the others.
  const struct {
    const char* mName;
    HRESULT mResult;
  } kCases[] = {
      {"SizeX", mGrabber->get_SizeX(&lValue)},
      {"put SizeX", mGrabber->put_SizeX(1)},
      {"IsConnected", mGrabber->get_IsConnected(&lValue)},
      {"IsMulticastSlave", mGrabber->get_IsMulticastSlave(&lValue)},
      {"Grab", mGrabber->Grab(mChannel, lBuffer, 0)},
      {"StartGrabbing", mGrabber->StartGrabbing(mChannel, lBuffer)},
      {"StopGrabbing", mGrabber->StopGrabbing(mChannel)},
      {"IsStarted", mGrabber->get_IsStarted(mChannel, &lValue)},
      {"Connect", mGrabber->Connect(&lConfig, 0)},
      {"Disconnect", mGrabber->Disconnect()},
      {"LoadConfig", mGrabber->LoadConfig()},
      {"ImageGenerator", mGrabber->get_ImageGenerator(&lValue)},
      {"MaximumPendingResends", mGrabber->get_MaximumPendingResends(&lValue)},
      {"PipeCount", mGrabber->get_PipeCount(mChannel, &lValue)},
      {"BadImagePassthrough", mGrabber->put_BadImagePassthrough(1)},
  };
  for (const auto& lCase : kCases) EXPECT_EQ(U(lCase.mResult), 0x8004001Cu) << lCase.mName;
  IUnknown* lOut = nullptr;
  EXPECT_EQ(U(mGrabber->get_Device(&lOut)), 0x8004001Cu);
  EXPECT_EQ(U(mGrabber->get_PerformanceMonitor(&lOut)), 0x8004001Cu);
  // A getter that fails must leave the output pointer alone, or a caller could release something
  // it was never given.
  EXPECT_EQ(lOut, nullptr);
  EXPECT_EQ(Get(&ITbGrabber::get_FLAG_NO_WAIT), static_cast<LONG>(TbGrabber::FLAG_NO_WAIT));
  EXPECT_EQ(Get(&ITbGrabber::get_FLAG_REUSE_SETTINGS), static_cast<LONG>(TbGrabber::FLAG_REUSE_SETTINGS));
  // A token of 0 is the answer for a component without a grabber, given with S_OK and not as an
  // error.
  EXPECT_EQ(Get(&ITbGrabber::GetPrivateHandle), 0);
  ITbDevice* lDevice = Make<ITbDevice>(CLSID_TbDevice);
  EXPECT_EQ(mGrabber->Initialize2(lDevice), S_OK) << "Initialize makes a grabber again";
  lDevice->Release();
  EXPECT_EQ(mGrabber->get_SizeX(&lValue), S_OK);
  lBuffer->Release();
}

}  // namespace grabbertest
