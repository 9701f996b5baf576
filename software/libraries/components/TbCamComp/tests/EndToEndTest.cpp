// From the device to images through the components alone, as a script goes: both servers
// loaded as a client loads them, members called by name through IDispatch, the JAI CV-A33CL
// camera model behind the device stand-in's serial port (as vidlet-device --camera puts it
// there) and TbCamJAI loaded at run time by the camera registry; then the script lets go of
// everything in different orders, also while the grabber streams.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ComBstr.h"
#include "ComHandleTable.h"
#include "ComRuntime.h"
#include "LoopbackAddress.h"
#include "TbBuildPath.h"
#include "TbCameraComponentInterfaces.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbDeviceInterfaces.h"
#include "TbGrabberInterfaces.h"
#include "TbImageBuffer.h"
#include "TokenConfig.h"
#include "VidletImageGenerator.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"
#include "Win32Clock.h"
#include "Win32Registry.h"
#include "wrapper.h"

#ifdef VIDLET_DEVICE_PROGRAM
#include "DeviceProcess.h"
#include "NetworkNamespace.h"
#endif

// Named, so that a unity build beside the other component tests keeps the helpers apart.
namespace endtoend {

using ServerFunction = HRESULT (*)();

std::uint32_t U(HRESULT aResult) { return static_cast<std::uint32_t>(aResult); }

std::string Ansi(BSTR aText) {
  std::string lText = tbcom::StringFromBstr(aText).c_str_ascii();
  SysFreeString(aText);
  return lText;
}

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

VARIANT Text(const char* aText) {
  VARIANT lValue;
  VariantInit(&lValue);
  lValue.vt = VT_BSTR;
  lValue.bstrVal = tbcom::BstrFromAnsi(aText);
  return lValue;
}

VARIANT Object(IUnknown* aObject) {
  VARIANT lValue;
  VariantInit(&lValue);
  lValue.vt = VT_UNKNOWN;
  lValue.punkVal = aObject;
  aObject->AddRef();
  return lValue;
}

// A call by name, as a script makes it; the arguments in the script's order.
HRESULT Call(IDispatch* aObject, const char16_t* aName, WORD aFlags, std::vector<VARIANT> aArguments,
             VARIANT* aResult = nullptr) {
  OLECHAR* lNames[] = {const_cast<OLECHAR*>(aName)};
  DISPID lId = 0;
  if (HRESULT lResult = aObject->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId); FAILED(lResult)) return lResult;
  std::vector<VARIANT> lReversed(aArguments.rbegin(), aArguments.rend());
  DISPID lPut = DISPID_PROPERTYPUT;
  DISPPARAMS lParams{lReversed.data(), &lPut, static_cast<UINT>(lReversed.size()),
                     (aFlags & DISPATCH_PROPERTYPUT) != 0 ? 1u : 0u};
  HRESULT lResult = aObject->Invoke(lId, IID_NULL, 0, aFlags, &lParams, aResult, nullptr, nullptr);
  for (VARIANT& lArgument : lReversed) VariantClear(&lArgument);
  return lResult;
}

// A property read (or a method's result) by name as a long.
LONG GetLong(IDispatch* aObject, const char16_t* aName, std::vector<VARIANT> aArguments = {},
             WORD aFlags = DISPATCH_PROPERTYGET) {
  VARIANT lValue;
  VariantInit(&lValue);
  EXPECT_EQ(Call(aObject, aName, aFlags, std::move(aArguments), &lValue), S_OK) << Error();
  EXPECT_EQ(VariantChangeType(&lValue, &lValue, 0, VT_I4), S_OK);
  return lValue.lVal;
}

// The object a member hands out, as IDispatch.
IDispatch* GetObject(IDispatch* aObject, const char16_t* aName, WORD aFlags, std::vector<VARIANT> aArguments = {}) {
  VARIANT lValue;
  VariantInit(&lValue);
  EXPECT_EQ(Call(aObject, aName, aFlags, std::move(aArguments), &lValue), S_OK) << Error();
  IDispatch* lObject = nullptr;
  if (lValue.vt == VT_DISPATCH && lValue.pdispVal != nullptr) {
    // As a script holds it: the interface the member hands out names the members.
    lObject = lValue.pdispVal;
    lObject->AddRef();
  } else if (lValue.vt == VT_UNKNOWN && lValue.punkVal != nullptr) {
    lValue.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&lObject));
  }
  VariantClear(&lValue);
  return lObject;
}

IDispatch* Make(const char16_t* aProgId) {
  CLSID lClsid{};
  EXPECT_EQ(CLSIDFromProgID(aProgId, &lClsid), S_OK);
  void* lObject = nullptr;
  EXPECT_EQ(CoCreateInstance(lClsid, nullptr, CLSCTX_ALL, IID_IDispatch, &lObject), S_OK);
  return static_cast<IDispatch*>(lObject);
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mRegistryFile = ::testing::TempDir() + "end-to-end-" + std::to_string(::getpid()) + ".reg";
    std::remove(mRegistryFile.c_str());
    tbplatform::Registry::SetLocation(mRegistryFile);
    for (const char* lPath : {TB_COM_SERVER_PATH, TB_COMCOMP_SERVER_PATH}) {
      void* lServer = ::dlopen(lPath, RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(lServer, nullptr) << ::dlerror();
      mServers.push_back(lServer);
      ASSERT_EQ(reinterpret_cast<ServerFunction>(::dlsym(lServer, "DllRegisterServer"))(), S_OK);
    }
    TbCameraRegistry::UnloadPlugIns();
    setenv("VEXLOR_ROOT", TB_JAI_PLUGIN_ROOT, 1);

    mSettings.mAddress = TestAddress(71);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    mSettings.mSubID = 0;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    std::vector<std::string> lArguments = {"--camera", "JAI CV-A33CL"};
    std::string lError;
    ASSERT_TRUE(tbhardware::TakeVidletUnitOptions(lArguments, mOptions, lError)) << lError;
    mPeripherals = std::make_unique<tbhardware::VidletUnitPeripherals>(*mUnit, mOptions);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    mConfig.AddDevice();
    mConfig.SetAddress(Bracketed(mSettings.mAddress).c_str());
    mConfig.SetAccessMode(TbConfig::MODE_UDP);
    mConfig.SetAnswerTimeout(1000);
    mConfig.SetCommandRetryCount(3);
    mConfig.SetRequestTimeout(2000);
    mConfig.SetFirstPacketTimeout(2000);
    mConfigToken = tbcom::HandleTable::Instance().Add(&mConfig, typeid(TbConfig).name());

    mGrabber = Make(u"TbCamComp.TbGrabber");
    mRegistry = Make(u"TbCamComp.TbCameraRegistry");
    mChannel = Make(u"TbComComp.TbChannel");
    ASSERT_EQ(Call(mChannel, u"Initialize", DISPATCH_METHOD, {Long(0), Text("")}), S_OK) << Error();
  }
  void TearDown() override {
    for (IDispatch* lObject : {mChannel, mRegistry, mGrabber}) {
      if (lObject != nullptr) lObject->Release();
    }
    tbcom::HandleTable::Instance().Withdraw(mConfigToken);
    if (mUnit != nullptr) mUnit->Disconnect();
    mPeripherals.reset();
    mUnit.reset();
    TbCameraRegistry::UnloadPlugIns();  // the cameras are gone with their components
    CoFreeUnusedLibraries();
    for (void* lServer : mServers) ::dlclose(lServer);
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistryFile.c_str());
  }

  void Connect() {
    tbtest::TokenConfig lConfig(mConfigToken);
    ASSERT_EQ(Call(mGrabber, u"Connect", DISPATCH_METHOD, {Object(&lConfig), Long(0)}), S_OK) << Error();
  }
  // The JAI camera, made by the registry for the grabber component.
  IDispatch* Camera() {
    EXPECT_EQ(Call(mRegistry, u"FindCameraByName", DISPATCH_METHOD, {Text("Jai CV A33CL")}), S_OK) << Error();
    return GetObject(mRegistry, u"CreateCamera2", DISPATCH_METHOD, {Object(mGrabber)});
  }
  // A buffer component of the grabber's image size.
  IDispatch* Buffer() {
    IDispatch* lBuffer = Make(u"TbCamComp.TbImageBuffer");
    const LONG lX = GetLong(mGrabber, u"SizeX");
    const LONG lY = GetLong(mGrabber, u"SizeY");
    EXPECT_EQ(Call(lBuffer, u"Initialize", DISPATCH_METHOD, {Long(lX), Long(lY), Long(0x10001)}), S_OK) << Error();
    EXPECT_EQ(Call(lBuffer, u"QueueSize", DISPATCH_PROPERTYPUT, {Long(4)}), S_OK) << Error();
    return lBuffer;
  }
  // Whether the image last grabbed into aBuffer holds the generator's pattern (after the block ID).
  static bool ReadsPattern(IDispatch* aBuffer) {
    VARIANT lImage;
    VariantInit(&lImage);
    if (Call(aBuffer, u"LockForRead", DISPATCH_METHOD, {Long(0)}, &lImage) != S_OK) return false;
    bool lGood = false;
    if ((lImage.vt & VT_ARRAY) != 0) {
      SAFEARRAY* lArray = lImage.parray;
      const LONGLONG lSize = tbcom::ByteArraySize(lArray);
      void* lData = nullptr;
      SafeArrayAccessData(lArray, &lData);
      const auto* lBytes = static_cast<const UCHAR*>(lData);
      lGood = lSize > 4;
      for (LONGLONG i = 4; lGood && i < lSize; ++i) {
        lGood = lBytes[i] == tbhardware::VidletImageGenerator::PatternByte(static_cast<ULONG>(i));
      }
      SafeArrayUnaccessData(lArray);
    }
    VariantClear(&lImage);
    Call(aBuffer, u"SignalReadEnd", DISPATCH_METHOD, {});
    return lGood;
  }

  std::string mRegistryFile;
  std::vector<void*> mServers;
  tbhardware::VidletSettings mSettings;
  tbhardware::VidletUnitOptions mOptions;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  std::unique_ptr<tbhardware::VidletUnitPeripherals> mPeripherals;
  TbConfig mConfig;
  LONG mConfigToken = 0;
  IDispatch* mGrabber = nullptr;
  IDispatch* mRegistry = nullptr;
  IDispatch* mChannel = nullptr;
};

TEST_F(EndToEndTest, AScriptGoesFromTheDeviceToImagesOfTheCamera) {
  Connect();
  IDispatch* lDevice = GetObject(mGrabber, u"Device", DISPATCH_PROPERTYGET);
  ASSERT_NE(lDevice, nullptr);
  ITbDevice* lTyped = nullptr;
  ASSERT_EQ(lDevice->QueryInterface(ITbDevice::Iid(), reinterpret_cast<void**>(&lTyped)), S_OK);
  LONG lId[3] = {-1, -1, -1};
  ASSERT_EQ(lTyped->GetId(&lId[0], &lId[1], &lId[2]), S_OK) << Error();
  lTyped->Release();
  EXPECT_EQ(lId[1], 1);
  EXPECT_EQ(lId[2], 0);

  const LONG lCameraID = GetLong(mRegistry, u"GetCameraID", {Long(lId[1]), Long(lId[2])}, DISPATCH_METHOD);
  EXPECT_EQ(static_cast<ULONG>(lCameraID), TbCameraRegistry::GetCameraID(1, 0));
  ASSERT_EQ(Call(mRegistry, u"FindCameraByID", DISPATCH_METHOD, {Long(lCameraID)}), S_OK) << Error();
  IDispatch* lCamera = Camera();
  ASSERT_NE(lCamera, nullptr);
  OLECHAR* lNames[] = {const_cast<OLECHAR*>(u"SizeX")};
  DISPID lMember = 0;
  EXPECT_EQ(lCamera->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lMember), S_OK) << "the camera's own members";
  ASSERT_EQ(Call(lCamera, u"UpdateToCamera", DISPATCH_METHOD, {}), S_OK) << Error();
  EXPECT_EQ(GetLong(lCamera, u"SizeX"), 656);
  EXPECT_EQ(GetLong(lCamera, u"SizeY"), 493);
  VARIANT lName;
  VariantInit(&lName);
  ASSERT_EQ(Call(lCamera, u"ParameterNameByIndex", DISPATCH_PROPERTYGET, {Long(0)}, &lName), S_OK) << Error();
  ASSERT_EQ(lName.vt, VT_BSTR);
  VARIANT lValue;
  VariantInit(&lValue);
  EXPECT_EQ(Call(lCamera, u"Parameter", DISPATCH_PROPERTYGET, {lName}, &lValue), S_OK) << Error();
  EXPECT_NE(lValue.vt, VT_EMPTY);
  VariantClear(&lValue);

  // The camera set the grabber's image; the generator fills it.
  EXPECT_EQ(GetLong(mGrabber, u"SizeX"), 656);
  ASSERT_EQ(Call(mGrabber, u"ImageGenerator", DISPATCH_PROPERTYPUT, {Long(1)}), S_OK) << Error();
  IDispatch* lBuffer = Buffer();
  ASSERT_EQ(Call(mGrabber, u"Grab", DISPATCH_METHOD, {Object(mChannel), Object(lBuffer), Long(0)}), S_OK) << Error();
  EXPECT_TRUE(ReadsPattern(lBuffer));
  ASSERT_EQ(Call(mGrabber, u"StartGrabbing", DISPATCH_METHOD, {Object(mChannel), Object(lBuffer)}), S_OK)
      << Error();
  EXPECT_EQ(GetLong(mGrabber, u"IsStarted", {Object(mChannel)}), 1);
  EXPECT_TRUE(ReadsPattern(lBuffer));
  ASSERT_EQ(Call(mGrabber, u"StopGrabbing", DISPATCH_METHOD, {Object(mChannel)}), S_OK) << Error();
  EXPECT_EQ(GetLong(mGrabber, u"IsStarted", {Object(mChannel)}), 0);

  // The camera model answers through the device's serial port.
  ASSERT_EQ(Call(lDevice, u"SendCommand", DISPATCH_METHOD, {Long(PORT_SERIAL_0), Text("GA?\r\n"), Long(0)}), S_OK)
      << Error();
  std::string lAnswer;
  // Until the whole line is in, however busy the machine; the bound only turns a hang into a
  // failure.
  tbplatform::Clock::PollUntil(
      [&] {
        VARIANT lPart;
        VariantInit(&lPart);
        if (Call(lDevice, u"ReceiveAnswer", DISPATCH_METHOD, {Long(PORT_SERIAL_0), Long(32), Long(0)}, &lPart) == S_OK) {
          lAnswer += Ansi(lPart.bstrVal);
        }
        return lAnswer.find("\r\n") != std::string::npos;
      },
      60 * tbplatform::kSecond);
  EXPECT_EQ(lAnswer.substr(0, 3), "GA=") << lAnswer;

  // Let go in the script's order: the grabber first, the camera still holding it.
  mGrabber->Release();
  mGrabber = nullptr;
  EXPECT_EQ(GetLong(lCamera, u"SizeX"), 656);
  EXPECT_EQ(GetLong(lDevice, u"IsConnected"), 1);
  lCamera->Release();
  LONG lConnected = 0;
  ASSERT_EQ(lDevice->QueryInterface(ITbDevice::Iid(), reinterpret_cast<void**>(&lTyped)), S_OK);
  ASSERT_EQ(lTyped->get_IsConnected(&lConnected), S_OK) << "the view keeps the grabber it shows";
  EXPECT_EQ(lConnected, 1);
  lTyped->Release();
  lDevice->Release();
  lBuffer->Release();
}

// The script lets go while the grabber streams, in two orders: what is still in use stays
// until the last holder goes, and nothing freed is used.
TEST_F(EndToEndTest, ReleasingWhileGrabbingLeavesNothingFreedInUse) {
  for (const bool lCameraFirst : {true, false}) {
    SCOPED_TRACE(lCameraFirst ? "camera first" : "grabber first");
    if (mGrabber == nullptr) mGrabber = Make(u"TbCamComp.TbGrabber");
    mChannel->Release();
    mChannel = Make(u"TbComComp.TbChannel");
    ASSERT_EQ(Call(mChannel, u"Initialize", DISPATCH_METHOD, {Long(0), Text("")}), S_OK) << Error();
    Connect();
    IDispatch* lCamera = Camera();
    ASSERT_NE(lCamera, nullptr);
    ASSERT_EQ(Call(lCamera, u"UpdateToCamera", DISPATCH_METHOD, {}), S_OK) << Error();
    ASSERT_EQ(Call(mGrabber, u"ImageGenerator", DISPATCH_PROPERTYPUT, {Long(1)}), S_OK) << Error();
    IDispatch* lBuffer = Buffer();
    ASSERT_EQ(Call(mGrabber, u"Grab", DISPATCH_METHOD, {Object(mChannel), Object(lBuffer), Long(0)}), S_OK) << Error();
    EXPECT_TRUE(ReadsPattern(lBuffer));
    ASSERT_EQ(Call(mGrabber, u"StartGrabbing", DISPATCH_METHOD, {Object(mChannel), Object(lBuffer)}), S_OK)
        << Error();
    IDispatch* lDevice = GetObject(mGrabber, u"Device", DISPATCH_PROPERTYGET);
    IDispatch* lMonitor = GetObject(mGrabber, u"PerformanceMonitor", DISPATCH_PROPERTYGET);
    ASSERT_NE(lDevice, nullptr);
    ASSERT_NE(lMonitor, nullptr);
    ITbImageBuffer* lTypedBuffer = nullptr;
    ASSERT_EQ(lBuffer->QueryInterface(ITbImageBuffer::Iid(), reinterpret_cast<void**>(&lTypedBuffer)), S_OK);
    LONG lBufferToken = 0;
    ASSERT_EQ(lTypedBuffer->GetPrivateHandle(&lBufferToken), S_OK);
    lTypedBuffer->Release();
    lBuffer->Release();  // the grabber keeps it while it streams
    // Released while images arrive.
    EXPECT_TRUE(tbplatform::Clock::PollUntil([&] { return GetLong(lMonitor, u"ImageCount") > 0; },
                                             60 * tbplatform::kSecond));
    if (lCameraFirst) {
      lCamera->Release();
      EXPECT_EQ(GetLong(mGrabber, u"IsStarted", {Object(mChannel)}), 1);
      mGrabber->Release();
    } else {
      mGrabber->Release();
      EXPECT_EQ(GetLong(lCamera, u"SizeX"), 656);
      lCamera->Release();
    }
    mGrabber = nullptr;
    // The views keep the grabber they show, and it keeps streaming into the buffer.
    EXPECT_EQ(GetLong(lDevice, u"IsConnected"), 1);
    const LONG lCount = GetLong(lMonitor, u"ImageCount");
    EXPECT_TRUE(tbplatform::Clock::PollUntil([&] { return GetLong(lMonitor, u"ImageCount") > lCount; },
                                             60 * tbplatform::kSecond))
        << "images still arrive";
    EXPECT_NE(tbcom::HandleTable::Instance().Find(lBufferToken, Wrapper<TbImageBuffer>::HandleClass()), nullptr);
    lMonitor->Release();
    lDevice->Release();
    EXPECT_EQ(tbcom::HandleTable::Instance().Find(lBufferToken, Wrapper<TbImageBuffer>::HandleClass()), nullptr)
        << "the last view gone, the grabber stopped and let go of the buffer";
  }
}

#ifdef VIDLET_DEVICE_PROGRAM
// The script starts from discovery: a broadcast search (MODE_UDP) finds the device program
// behind a veth pair; the list's first entry gives the configuration the grabber connects
// with, and the script grabs the device's images. (The camera part of the script runs in the
// test above, against the device stand-in in this process.) Needs root for the namespaces;
// skipped without it.
TEST_F(EndToEndTest, AScriptFindsTheDeviceAndConnectsWithItsConfig) {
  if (!NetworkNamespacePair::CanCreate()) GTEST_SKIP() << "needs root to create network namespaces";
  NetworkNamespacePair lPair;
  const std::string lNet = lPair.Subnet();
  ASSERT_TRUE(lPair.Create(lNet + "2/24", lNet + "1/24"));
  DeviceProcess lProgram(lPair, {"--address", lNet + "2", "--module", "1", "--sub", "0"});
  ASSERT_NE(lProgram.NextLine().find(" at " + lNet + "2,"), std::string::npos);

  // Everything the script makes talks through the PC's end of the pair.
  lPair.AsPC([&] {
    IDispatch* lFinder = Make(u"TbComComp.TbDeviceFinder");
    IDispatch* lList = Make(u"TbComComp.TbDeviceList");
    ASSERT_NE(lFinder, nullptr);
    ASSERT_NE(lList, nullptr);
    // A search ends a second after the last answer; on a busy machine the answer may come
    // later, so the script searches again (keeping what it found) until the device is listed.
    HRESULT lFound = E_FAIL;
    for (int lTry = 0; lTry < 20 && lFound != S_OK; ++lTry) {
      lFound = Call(lFinder, u"Find", DISPATCH_METHOD, {Long(1), Object(lList), Long(1000), Long(0)});
    }
    ASSERT_EQ(lFound, S_OK) << Error();
    EXPECT_EQ(GetLong(lList, u"Count"), 1);
    IDispatch* lInfo = GetObject(lList, u"Item", DISPATCH_PROPERTYGET, {Long(0)});
    ASSERT_NE(lInfo, nullptr);
    lList->Release();
    lFinder->Release();
    EXPECT_EQ(GetLong(lInfo, u"AccessMode"), 1);
    EXPECT_EQ(GetLong(lInfo, u"ModuleID"), 1);
    IDispatch* lConfig = GetObject(lInfo, u"Config", DISPATCH_PROPERTYGET);
    ASSERT_NE(lConfig, nullptr);
    lInfo->Release();
    EXPECT_EQ(GetLong(lConfig, u"Count"), 1);

    ASSERT_EQ(Call(mGrabber, u"Connect", DISPATCH_METHOD, {Object(lConfig), Long(0)}), S_OK) << Error();
    lConfig->Release();
    IDispatch* lDevice = GetObject(mGrabber, u"Device", DISPATCH_PROPERTYGET);
    ASSERT_NE(lDevice, nullptr);
    EXPECT_EQ(GetLong(lDevice, u"IsConnected"), 1);
    // The device's own configuration is the entry it was connected with.
    IDispatch* lConnected = GetObject(lDevice, u"Config", DISPATCH_PROPERTYGET);
    ASSERT_NE(lConnected, nullptr);
    EXPECT_EQ(GetLong(lConnected, u"Count"), 1);
    ITbDevice* lTyped = nullptr;
    ASSERT_EQ(lDevice->QueryInterface(ITbDevice::Iid(), reinterpret_cast<void**>(&lTyped)), S_OK);
    LONG lId[3] = {-1, -1, -1};
    ASSERT_EQ(lTyped->GetId(&lId[0], &lId[1], &lId[2]), S_OK) << Error();
    lTyped->Release();
    EXPECT_EQ(lId[1], 1);
    EXPECT_EQ(lId[2], 0);

    ASSERT_EQ(Call(mGrabber, u"ImageGenerator", DISPATCH_PROPERTYPUT, {Long(1)}), S_OK) << Error();
    IDispatch* lBuffer = Buffer();
    ASSERT_EQ(Call(mGrabber, u"Grab", DISPATCH_METHOD, {Object(mChannel), Object(lBuffer), Long(0)}), S_OK)
        << Error();
    EXPECT_TRUE(ReadsPattern(lBuffer));

    // The grabber goes first: the device view keeps it, so the configuration still reads;
    // once the view is gone, so is the grabber's device, and its configuration view answers
    // 28 instead of reading freed memory.
    mGrabber->Release();
    mGrabber = nullptr;
    EXPECT_EQ(GetLong(lConnected, u"Count"), 1);
    lDevice->Release();
    VARIANT lCount;
    VariantInit(&lCount);
    EXPECT_EQ(U(Call(lConnected, u"Count", DISPATCH_PROPERTYGET, {}, &lCount)), U(DISP_E_EXCEPTION));
    EXPECT_EQ(Error(), "Object is not initialized|TbComComp.TbConfig.1");
    lConnected->Release();
    lBuffer->Release();
  });
}
#endif

// A program of the imaging packages reads Capture Bench's file as a script can: the device
// list through a configuration component, the entry named "Default" (entry 0 when there is
// none), its camera model found by name in the registry, and the model's settings through the
// new camera's LoadFromXML.
TEST_F(EndToEndTest, ACaptureBenchFileGivesTheDeviceAndItsCameraSettings) {
  void* lUtils = ::dlopen(TB_UTILS_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lUtils, nullptr) << ::dlerror();
  ASSERT_EQ(reinterpret_cast<ServerFunction>(::dlsym(lUtils, "DllRegisterServer"))(), S_OK);
  const std::string lFile = ::testing::TempDir() + "capture-bench-" + std::to_string(::getpid()) + ".xml";
  Connect();

  // Capture Bench's side: two entries, the second named "Default" with the JAI model, and the
  // camera's settings with a black level of its own.
  {
    IDispatch* lDocument = Make(u"TbUtilsComp.TbXMLDocument");
    ASSERT_EQ(Call(lDocument, u"Initialize", DISPATCH_METHOD, {Text(lFile.c_str())}), S_OK) << Error();
    ASSERT_EQ(Call(lDocument, u"CreateDocument", DISPATCH_METHOD, {Text("Capture_Bench")}), S_OK) << Error();
    IDispatch* lConfig = Make(u"TbComComp.TbConfig");
    ITbConfig* lTyped = nullptr;
    ASSERT_EQ(lConfig->QueryInterface(ITbConfig::Iid(), reinterpret_cast<void**>(&lTyped)), S_OK);
    LONG lHandle = 0;
    ASSERT_EQ(lTyped->GetPrivateHandle(&lHandle), S_OK);
    lTyped->Release();
    auto* lList = static_cast<TbConfig*>(tbcom::HandleTable::Instance().Find(lHandle, typeid(TbConfig).name()));
    ASSERT_NE(lList, nullptr);
    ASSERT_EQ(TbConfig::CopyConfig(mConfig, *lList), 0u);
    lList->SetName("Line 1");
    lList->SetDeviceType("Nothing");
    lList->AddDevice();
    lList->SetAddress(Bracketed(mSettings.mAddress).c_str());
    lList->SetName("Default");
    lList->SetDeviceType("Jai CV A33CL");
    ASSERT_EQ(Call(lConfig, u"SaveToXML", DISPATCH_METHOD, {Object(lDocument)}), S_OK) << Error();
    lConfig->Release();
    IDispatch* lCamera = Camera();
    ASSERT_NE(lCamera, nullptr);
    ASSERT_EQ(Call(lCamera, u"Parameter", DISPATCH_PROPERTYPUT, {Text("BlackLevel"), Long(20)}), S_OK) << Error();
    ASSERT_EQ(GetLong(lCamera, u"Parameter", {Text("BlackLevel")}), 20);
    ASSERT_EQ(Call(lCamera, u"SaveToXML", DISPATCH_METHOD, {Object(lDocument)}), S_OK) << Error();
    lCamera->Release();
    ASSERT_EQ(Call(lDocument, u"WriteToFile", DISPATCH_METHOD, {}), S_OK) << Error();
    lDocument->Release();
  }

  // The reader's side, from the file alone.
  IDispatch* lDocument = Make(u"TbUtilsComp.TbXMLDocument");
  ASSERT_EQ(Call(lDocument, u"Initialize", DISPATCH_METHOD, {Text(lFile.c_str())}), S_OK) << Error();
  ASSERT_EQ(Call(lDocument, u"LoadDocument", DISPATCH_METHOD, {}), S_OK) << Error();
  IDispatch* lConfig = Make(u"TbComComp.TbConfig");
  ASSERT_EQ(Call(lConfig, u"LoadFromXML", DISPATCH_METHOD, {Object(lDocument)}), S_OK) << Error();
  EXPECT_EQ(GetLong(lConfig, u"Count"), 2);
  VARIANT lIndex;
  VariantInit(&lIndex);
  LONG lEntry = 0;
  if (Call(lConfig, u"FindDeviceByName", DISPATCH_METHOD, {Text("Default")}, &lIndex) == S_OK) {
    VariantChangeType(&lIndex, &lIndex, 0, VT_I4);
    lEntry = lIndex.lVal;
  }
  EXPECT_EQ(lEntry, 1);
  IDispatch* lDevice = GetObject(lConfig, u"Item", DISPATCH_PROPERTYGET, {Long(lEntry)});
  ASSERT_NE(lDevice, nullptr);
  VARIANT lModel;
  VariantInit(&lModel);
  ASSERT_EQ(Call(lDevice, u"DeviceType", DISPATCH_PROPERTYGET, {}, &lModel), S_OK) << Error();
  ASSERT_EQ(lModel.vt, VT_BSTR);
  const std::string lModelName = Ansi(lModel.bstrVal);
  EXPECT_EQ(lModelName, "Jai CV A33CL");
  lDevice->Release();
  lConfig->Release();

  ASSERT_EQ(Call(mRegistry, u"FindCameraByName", DISPATCH_METHOD, {Text(lModelName.c_str())}), S_OK) << Error();
  IDispatch* lMade = GetObject(mRegistry, u"CreateCamera", DISPATCH_METHOD, {Object(mGrabber)});
  ASSERT_NE(lMade, nullptr);
  // CreateCamera hands out the camera link; the script asks it for the camera interface.
  IDispatch* lCamera = nullptr;
  ASSERT_EQ(lMade->QueryInterface(ITbCameraInterface::Iid(), reinterpret_cast<void**>(&lCamera)), S_OK);
  lMade->Release();
  EXPECT_NE(GetLong(lCamera, u"Parameter", {Text("BlackLevel")}), 20) << "a new camera starts from its defaults";
  ASSERT_EQ(Call(lCamera, u"LoadFromXML", DISPATCH_METHOD, {Object(lDocument)}), S_OK) << Error();
  EXPECT_EQ(GetLong(lCamera, u"Parameter", {Text("BlackLevel")}), 20);
  lCamera->Release();
  lDocument->Release();
  std::remove(lFile.c_str());
  CoFreeUnusedLibraries();
  ::dlclose(lUtils);
}

}  // namespace endtoend
