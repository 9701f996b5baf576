// The camera registry and camera components as a script uses them: the registry over a test
// plug-in (a Camera Link model and a plain camera interface model), cameras made for a grabber component,
// the typed properties and the parameters by name on a camera of every parameter type, and the
// lifetime of the grabber a camera uses.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ComBstr.h"
#include "ComHandleTable.h"
#include "ComRuntime.h"
#include "TbBuildPath.h"
#include "TbCameraComponentInterfaces.h"
#include "TbDeviceInterfaces.h"
#include "TbCameraLink.h"
#include "TbCameraRegistry.h"
#include "TbGrabber.h"
#include "Win32Registry.h"
#include "wrapper.h"

// Named, so that a unity build beside the other component tests keeps the helpers apart.
namespace cameratest {

using ServerFunction = HRESULT (*)();

// Makes the result unsigned, so that it compares with literals such as 0x80040012u without a
// signed and unsigned mismatch, and a failure prints as a positive number.
std::uint32_t U(HRESULT aResult) { return static_cast<std::uint32_t>(aResult); }

// Takes over the string: it copies the text first and frees the BSTR after that, so a caller must
// not free or read its BSTR again.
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

// Asks by the pointer's own IDispatch part, so the answer depends on which interface of the object
// is passed in. The const_cast is needed because GetIDsOfNames takes its names as non-const; the
// number found is dropped.
bool Names(IDispatch* aObject, const char16_t* aName) {
  OLECHAR* lNames[] = {const_cast<OLECHAR*>(aName)};
  DISPID lId = 0;
  return aObject->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId) == S_OK;
}

// A Camera Link camera with one parameter of every repository type, identifiers 0x200 on.
class TypedCamera : public TbCameraLink {
 public:
  // The base class brings the ordinary camera parameters; these come on top, under identifiers the
  // tests know.
  explicit TypedCamera(TbGrabber* aGrabber) : TbCameraLink(aGrabber) {
    AddParameter("tString", TB_PARAMETER_STRING, ULONG{0x200}, TbString("text"));
    AddParameter("tDouble", TB_PARAMETER_DOUBLE, -1e9, 1e9, ULONG{0x202}, 2.5);
    // Bounds and defaults are 64 bits wide because 0xFFFFFFFF, the maximum of the unsigned types,
    // does not fit a LONG.
    const struct {
      const char* mName;
      ULONG mType;
      LONGLONG mMinimum;
      LONGLONG mMaximum;
      LONGLONG mDefault;
    } kIntegers[] = {
        {"tInt", TB_PARAMETER_INT, -100000, 100000, -7},   {"tBool", TB_PARAMETER_BOOL, 0, 1, 1},
        {"tEnum", TB_PARAMETER_ENUM, 0, 3, 1},             {"tUChar", TB_PARAMETER_UCHAR, 0, 255, 200},
        {"tChar", TB_PARAMETER_CHAR, -128, 127, -5},       {"tShort", TB_PARAMETER_SHORT, -32768, 32767, -300},
        {"tUShort", TB_PARAMETER_USHORT, 0, 65535, 60000}, {"tUInt", TB_PARAMETER_UINT, 0, 0xFFFFFFFF, 70000},
        {"tLong", TB_PARAMETER_LONG, -100000, 100000, -9}, {"tULong", TB_PARAMETER_ULONG, 0, 0xFFFFFFFF, 80000},
    };
    // The loop numbers the integers around tDouble, which already holds 0x202: tInt gets 0x201,
    // the check then moves on to 0x203 for tBool, and the last one, tULong, gets 0x20B.
    ULONG lIdentifier = 0x201;
    for (const auto& lInteger : kIntegers) {
      if (lIdentifier == 0x202) ++lIdentifier;
      AddParameter(lInteger.mName, lInteger.mType, lInteger.mMinimum, lInteger.mMaximum, lIdentifier++,
                   lInteger.mDefault);
    }
    AddParameter("tFloat", TB_PARAMETER_FLOAT, -1e9, 1e9, ULONG{0x20D}, 1.5);
    // Identifiers 0x40 and 0x42 are where the component's Gain property looks for index 0 and
    // index 2. The different defaults, 0 and 12, show which of them was read.
    AddParameter("tGain", TB_PARAMETER_LONG, LONGLONG{-32768}, LONGLONG{32767}, ULONG{0x40}, LONGLONG{0});
    AddParameter("tGain2", TB_PARAMETER_LONG, LONGLONG{-32768}, LONGLONG{32767}, ULONG{0x42}, LONGLONG{12});
  }
};

class CameraComponentTest : public ::testing::Test {
 protected:
  // The order matters: the plug-in root and the registry location must be set before a server
  // registers, so that the classes are written to this test's own file and the models come from
  // the test plug-in.
  void SetUp() override {
    // The test plug-in's models only, whatever an earlier test of the program loaded.
    TbCameraRegistry::UnloadPlugIns();
    setenv("VEXLOR_ROOT", TB_CAMERA_PLUGIN_ROOT, 1);
    // The process number keeps test programs running at the same time apart, and removing a
    // leftover file makes each test start without earlier registrations.
    mRegistryFile = ::testing::TempDir() + "camera-components-" + std::to_string(::getpid()) + ".reg";
    std::remove(mRegistryFile.c_str());
    tbplatform::Registry::SetLocation(mRegistryFile);
    // The server of the camera classes comes first, so it is mServers[0], which the unregistration
    // test relies on.
    for (const char* lPath : {TB_COM_SERVER_PATH, TB_COMCOMP_SERVER_PATH}) {
      void* lServer = ::dlopen(lPath, RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(lServer, nullptr) << ::dlerror();
      // Stored before registration is checked, so that TearDown also closes a library whose
      // registration failed.
      mServers.push_back(lServer);
      ASSERT_EQ(reinterpret_cast<ServerFunction>(::dlsym(lServer, "DllRegisterServer"))(), S_OK);
    }
    mRegistry = Make<ITbCameraRegistry>(CLSID_TbCameraRegistry);
    mGrabber = Make<ITbGrabber>(CLSID_TbGrabber);
  }
  // Runs after a failed SetUp as well, hence the null checks. Components go before the libraries
  // are closed, because their Release is code inside those libraries; the registry file goes last.
  void TearDown() override {
    if (mRegistry != nullptr) mRegistry->Release();
    if (mGrabber != nullptr) mGrabber->Release();
    TbCameraRegistry::UnloadPlugIns();
    CoFreeUnusedLibraries();
    for (void* lServer : mServers) ::dlclose(lServer);
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistryFile.c_str());
  }
  // Returns the new object with one reference, owned by the caller, or null after a recorded
  // failure. The cast from void* is right because the object was asked for by the identifier of
  // the same interface I. EXPECT is used since ASSERT can't leave a function that returns a value.
  template <class I>
  static I* Make(REFCLSID aClsid) {
    void* lObject = nullptr;
    EXPECT_EQ(CoCreateInstance(aClsid, nullptr, CLSCTX_ALL, I::Iid(), &lObject), S_OK);
    return static_cast<I*>(lObject);
  }
  // Goes from the component to the C++ grabber through its token. This works because the test and
  // the server see the same handle table. The pointer is borrowed: the component keeps the
  // grabber, and replacing its handle makes the pointer stale.
  TbGrabber* Grabber() {
    LONG lToken = 0;
    EXPECT_EQ(mGrabber->GetPrivateHandle(&lToken), S_OK);
    return static_cast<TbGrabber*>(tbcom::HandleTable::Instance().Find(lToken, Wrapper<TbGrabber>::HandleClass()));
  }
  // A camera link component owning a TypedCamera on the grabber component's grabber.
  ITbCameraInterface* Typed(TypedCamera** aCamera = nullptr) {
    // The camera is first entered in the handle table without an owner and then claimed by the
    // component through its token; the 1 passes on the deletion. The pointer given back in aCamera
    // is therefore valid only while the component holds the camera.
    auto* lCamera = new TypedCamera(Grabber());
    const LONG lToken = tbcom::HandleTable::Instance().AddUnclaimed(lCamera, Wrapper<TbCameraInterface>::HandleClass());
    auto* lComponent = Make<ITbCameraInterface>(CLSID_TbCameraLink);
    EXPECT_EQ(lComponent->SetPrivateHandle(lToken, 1), S_OK) << Error();
    if (aCamera != nullptr) *aCamera = lCamera;
    return lComponent;
  }
  // Two steps that share state in the registry component: finding a model selects it, and
  // CreateCamera2 makes a camera of the selected model. The name is freed before the result is
  // checked, so that a failed search doesn't leak it; aCamera is then left as it was.
  HRESULT CreateByName(const char* aModel, ITbCameraInterface** aCamera) {
    BSTR lName = tbcom::BstrFromAnsi(aModel);
    HRESULT lResult = mRegistry->FindCameraByName(lName);
    SysFreeString(lName);
    if (FAILED(lResult)) return lResult;
    return mRegistry->CreateCamera2(mGrabber, aCamera);
  }

  std::string mRegistryFile;
  // In the order of loading, holding only libraries that did open.
  std::vector<void*> mServers;
  ITbCameraRegistry* mRegistry = nullptr;
  // A test that releases this itself must set it to null, or TearDown would release it a second
  // time.
  ITbGrabber* mGrabber = nullptr;
};

// Covers the lookups first and the refusals after them, each with its code and its error text.
TEST_F(CameraComponentTest, TheRegistryFindsModelsAndRefusesWhatItCannotUse) {
  LONG lID = 0;
  // Both numbers are cut to their low byte: 0x1A05 becomes 0x05 and 0x302 becomes 0x02, so the
  // identifier equals the one for 5 and 2.
  ASSERT_EQ(mRegistry->GetCameraID(0x1A05, 0x302, &lID), S_OK);
  EXPECT_EQ(static_cast<ULONG>(lID), TbCameraRegistry::GetCameraID(0x05, 0x02));
  EXPECT_EQ(U(mRegistry->FindCameraByName(nullptr)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid camera name|TbCamComp.TbCameraRegistry.1");
  BSTR lNone = tbcom::BstrFromAnsi("No Such Camera");
  EXPECT_TRUE(FAILED(mRegistry->FindCameraByName(lNone)));
  SysFreeString(lNone);
  BSTR lName = nullptr;
  // The name is handed out even when the call fails, so the string has to be freed whatever the
  // result is.
  EXPECT_TRUE(FAILED(mRegistry->get_Name(&lName)) || lName != nullptr);
  EXPECT_NE(lName, nullptr) << "the name comes with the error";
  SysFreeString(lName);

  // A grabber component without a grabber: refused, and the caller's count stays.
  ASSERT_EQ(mGrabber->SetPrivateHandle(0, 0), S_OK);
  // AddRef followed by Release leaves the count unchanged and returns it, which is a way to read
  // it. The same pair after the refused call shows that no reference was kept or dropped.
  mGrabber->AddRef();
  const ULONG lBefore = mGrabber->Release();
  ITbCameraInterface* lCamera = nullptr;
  EXPECT_EQ(U(mRegistry->CreateCamera2(mGrabber, &lCamera)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid object state|TbCamComp.TbCameraRegistry.1");
  EXPECT_EQ(lCamera, nullptr);
  mGrabber->AddRef();
  EXPECT_EQ(mGrabber->Release(), lBefore);
  // The untyped form with no grabber at all gives the same code as the empty grabber component but
  // a different text, so the text tells the two cases apart.
  IUnknown* lOut = nullptr;
  EXPECT_EQ(U(mRegistry->CreateCamera(nullptr, &lOut)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid grabber object|TbCamComp.TbCameraRegistry.1");
}

// A Camera Link model comes back as a camera link component, a model that is a plain camera
// interface (LVDS) as a camera interface component; each IDispatch names its own interface's members.
TEST_F(CameraComponentTest, TheCameraClassFollowsTheModelsKind) {
  ITbCameraInterface* lLink = nullptr;
  ASSERT_EQ(CreateByName("Component Test Link", &lLink), S_OK) << Error();
  // A successful query adds a reference, which is released at once because only the answer counts
  // here.
  void* lQueried = nullptr;
  ASSERT_EQ(lLink->QueryInterface(ITbCameraLink::Iid(), &lQueried), S_OK);
  static_cast<IUnknown*>(lQueried)->Release();
  EXPECT_TRUE(Names(lLink, u"SizeX")) << "the camera's own members";
  // The object has two dispatch faces. Passing lLink uses the camera interface's own, which knows
  // SizeX; querying for IDispatch yields the one of the camera link, which doesn't.
  IDispatch* lDispatch = nullptr;
  ASSERT_EQ(lLink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&lDispatch)), S_OK);
  EXPECT_TRUE(Names(lDispatch, u"DataValidEnabled"));
  EXPECT_FALSE(Names(lDispatch, u"SizeX")) << "IDispatch of a camera link is ITbCameraLink's";
  lDispatch->Release();
  BSTR lModel = nullptr;
  EXPECT_EQ(lLink->get_CameraModel(&lModel), S_OK) << Error();
  SysFreeString(lModel);
  lLink->Release();

  ITbCameraInterface* lLvds = nullptr;
  ASSERT_EQ(CreateByName("Component Test LVDS", &lLvds), S_OK) << Error();
  // Cleared because it still holds the pointer from the first model, whose reference is already
  // gone.
  lQueried = nullptr;
  EXPECT_EQ(lLvds->QueryInterface(ITbCameraLink::Iid(), &lQueried), E_NOINTERFACE);
  lLvds->Release();
}

// Writes through the component and reads back from the C++ camera, so the narrowing seen is that
// of the put and not of the matching get.
TEST_F(CameraComponentTest, TypedPropertiesNarrowAsDeclared) {
  TypedCamera* lCamera = nullptr;
  ITbCameraInterface* lComponent = Typed(&lCamera);
  // The width passes through 16 bits: 70000 - 65536 = 4464.
  ASSERT_EQ(lComponent->put_SizeX(70000), S_OK) << Error();
  ULONG lWidth = 0;
  ASSERT_EQ(lCamera->GetParameter(ULONG{0}, lWidth), 0u);
  EXPECT_EQ(lWidth, 4464u);
  // The camera may refuse the value, so the check applies only when it was taken. The tap count
  // passes through 8 bits, and 257 - 256 leaves 1.
  if (lComponent->put_TapQuantity(257) == S_OK) {
    UCHAR lTaps = 0;
    lCamera->GetParameter(ULONG{11}, lTaps);
    EXPECT_EQ(lTaps, 1);
  }
  // Read as a signed 16-bit number, 40000 becomes 40000 - 65536 = -25536, which lies within the
  // range of tGain.
  ASSERT_EQ(lComponent->put_Gain(0, 40000), S_OK) << Error();
  LONG lGain = 0;
  ASSERT_EQ(lCamera->GetParameter(ULONG{0x40}, lGain), 0u);
  EXPECT_EQ(lGain, -25536);
  // 0x10002 keeps 0x0002, and 0x40 + 2 is 0x42, tGain2 with its default of 12.
  ASSERT_EQ(lComponent->get_Gain(0x10002, &lGain), S_OK);
  EXPECT_EQ(lGain, 12) << "the index keeps its low 16 bits: parameter 0x42";
  if (lCamera->HasParameter(ULONG{18})) {
    // Starts at -1 so that a get that wrote nothing would not pass for the expected 0.
    LONG lFlip = -1;
    ASSERT_EQ(lComponent->put_ImageFlip(2), S_OK);
    ASSERT_EQ(lComponent->get_ImageFlip(&lFlip), S_OK);
    EXPECT_EQ(lFlip, 0) << "2 writes false, not a value outside the parameter's range";
  }
  // The grabber component replaces its grabber: the camera's is gone, the camera answers 28.
  ITbDevice* lDevice = Make<ITbDevice>(CLSID_TbDevice);
  ASSERT_EQ(mGrabber->Initialize2(lDevice), S_OK) << Error();
  lDevice->Release();
  LONG lSize = 0;
  // 0x1C is 28, the code for an object that is not initialized. The camera component itself is
  // still alive and has to be released as usual.
  EXPECT_EQ(U(lComponent->get_SizeX(&lSize)), 0x8004001Cu);
  lComponent->Release();
}

// Runs through every parameter type by name, then by identifier, and ends with writing a boolean.
TEST_F(CameraComponentTest, ParametersByNameCarryTheirTypes) {
  ITbCameraInterface* lCamera = Typed();
  // mDeclared is the type the component reports and mTag the VARIANT tag a read delivers. The two
  // need not match in width: tChar and tUShort come as VT_I4, and tULong comes as VT_UINT where
  // tUInt comes as VT_UI4. For tEnum and tNothing the read fails, so their tag is not compared.
  const struct {
    const char* mName;
    LONG mDeclared;
    VARTYPE mTag;
  } kCases[] = {
      {"tString", STRING_PARAMETER, VT_BSTR}, {"tInt", INT_PARAMETER, VT_I4},
      {"tDouble", DOUBLE_PARAMETER, VT_R8},   {"tBool", BOOL_PARAMETER, VT_BOOL},
      {"tEnum", ENUM_PARAMETER, VT_EMPTY},    {"tUChar", BYTE_PARAMETER, VT_UI1},
      {"tChar", CHAR_PARAMETER, VT_I4},       {"tShort", SHORT_PARAMETER, VT_I2},
      {"tUShort", USHORT_PARAMETER, VT_I4},   {"tUInt", UINT_PARAMETER, VT_UI4},
      {"tLong", LONG_PARAMETER, VT_I4},       {"tULong", ULONG_PARAMETER, VT_UINT},
      {"tFloat", FLOAT_PARAMETER, VT_R4},     {"tNothing", INVALID_PARAMETER, VT_EMPTY},
  };
  for (const auto& lCase : kCases) {
    BSTR lName = tbcom::BstrFromAnsi(lCase.mName);
    // Checked below even when the call fails: -1 would show that the type was not written, while
    // an unknown name must still give INVALID_PARAMETER.
    LONG lType = -1;
    const HRESULT lTypeResult = lCamera->get_ParameterType(lName, &lType);
    EXPECT_EQ(lType, lCase.mDeclared) << lCase.mName;
    VARIANT lValue;
    VariantInit(&lValue);
    const HRESULT lRead = lCamera->get_Parameter(lName, &lValue);
    if (lCase.mDeclared == INVALID_PARAMETER) {
      EXPECT_EQ(U(lTypeResult), 0x80040019u);
      EXPECT_EQ(U(lRead), 0x80040019u);
    } else if (lCase.mDeclared == ENUM_PARAMETER) {
      // An enumeration reports its type but can't be read as a VARIANT, so only the read fails,
      // with code 26.
      EXPECT_EQ(U(lRead), 0x8004001Au);
      EXPECT_EQ(Error(), "The parameter type is not supported|TbCamComp.TbCameraLink.1");
    } else {
      EXPECT_EQ(lRead, S_OK) << lCase.mName << " " << Error();
      EXPECT_EQ(lValue.vt, lCase.mTag) << lCase.mName;
    }
    VariantClear(&lValue);
    SysFreeString(lName);
  }
  // The by-identifier forms agree, and an identifier without a parameter answers 25.
  LONG lType = -1;
  // The identifier is cut to 16 bits as well: 0x10201 becomes 0x201, which is tInt.
  ASSERT_EQ(lCamera->get_ParameterTypeByIndex(0x10201, &lType), S_OK);
  EXPECT_EQ(lType, INT_PARAMETER);
  BSTR lName = nullptr;
  EXPECT_EQ(U(lCamera->get_ParameterNameByIndex(0x3FF, &lName)), 0x80040019u);
  EXPECT_EQ(Ansi(lName), "");

  // True arrives as true, not -1; an unusable tag is refused.
  BSTR lBool = tbcom::BstrFromAnsi("tBool");
  // False is written first because tBool starts as 1; without this step the later read of true
  // would pass even if writing did nothing.
  VARIANT lFalse;
  VariantInit(&lFalse);
  lFalse.vt = VT_BOOL;
  lFalse.boolVal = VARIANT_FALSE;
  ASSERT_EQ(lCamera->put_Parameter(lBool, lFalse), S_OK) << Error();
  VARIANT lTrue = lFalse;
  // VARIANT_TRUE is -1, while the parameter's range is 0 to 1, so the component has to convert it
  // before storing it.
  lTrue.boolVal = VARIANT_TRUE;
  ASSERT_EQ(lCamera->put_Parameter(lBool, lTrue), S_OK) << Error();
  VARIANT lRead;
  VariantInit(&lRead);
  ASSERT_EQ(lCamera->get_Parameter(lBool, &lRead), S_OK);
  EXPECT_EQ(lRead.boolVal, VARIANT_TRUE);
  VARIANT lDate;
  VariantInit(&lDate);
  lDate.vt = static_cast<VARTYPE>(7);  // VT_DATE, which the platform does not name
  EXPECT_EQ(U(lCamera->put_Parameter(lBool, lDate)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid value type|TbCamComp.TbCameraLink.1");
  SysFreeString(lBool);
  lCamera->Release();
}

// A camera keeps the grabber component it was made for; once that grabber is replaced the
// camera answers 28 instead of reaching a deleted grabber.
TEST_F(CameraComponentTest, ACameraKeepsItsGrabberAndNoticesItsReplacement) {
  ITbCameraInterface* lCamera = Typed();
  LONG lToken = 0;
  // The token is taken while the test still holds the component, since it is what the table is
  // searched for afterwards.
  ASSERT_EQ(mGrabber->GetPrivateHandle(&lToken), S_OK);
  // Gives up the test's own reference, so the camera's is what keeps the grabber component alive
  // from here on.
  mGrabber->Release();
  EXPECT_NE(tbcom::HandleTable::Instance().Find(lToken, Wrapper<TbGrabber>::HandleClass()), nullptr)
      << "the camera keeps the grabber component";
  ITbGrabber* lView = nullptr;
  ASSERT_EQ(lCamera->get_Grabber2(&lView), S_OK) << Error();
  LONG lViewToken = 0;
  ASSERT_EQ(lView->GetPrivateHandle(&lViewToken), S_OK);
  // Compares tokens and not interface pointers: equal tokens mean the same C++ grabber.
  EXPECT_EQ(lViewToken, lToken);
  lView->Release();
  LONG lValue = 0;
  EXPECT_EQ(lCamera->get_FLAG_NO_WAIT(&lValue), S_OK);
  // A zero handle is refused here with code 24, whereas the grabber component accepts one; the
  // next line shows that the refused call changed nothing.
  EXPECT_EQ(lCamera->SetPrivateHandle(0, 1), TbHResultOfCode(24));
  EXPECT_EQ(lCamera->get_ParameterCount(&lValue), S_OK) << "a refused handle keeps the camera";
  lCamera->Release();
  // The camera held the last reference, so its release ended the grabber component and took the
  // token out of the table.
  EXPECT_EQ(tbcom::HandleTable::Instance().Find(lToken, Wrapper<TbGrabber>::HandleClass()), nullptr);
  mGrabber = nullptr;

  // A component that was never given a camera exists and answers, but its camera members fail with
  // 28 and its private handle is 0.
  ITbCameraInterface* lEmpty = Make<ITbCameraInterface>(CLSID_TbCameraInterface);
  EXPECT_EQ(U(lEmpty->get_SizeX(&lValue)), 0x8004001Cu);
  EXPECT_EQ(Error(), "Object is not initialized|TbCamComp.TbCameraInterface.1");
  ASSERT_EQ(lEmpty->GetPrivateHandle(&lValue), S_OK);
  EXPECT_EQ(lValue, 0);
  lEmpty->Release();
}

}  // namespace cameratest

namespace cameratest {

// The interface an error record names.
IID ErrorIid() {
  // Takes the record off the thread just as Error does, so a test that wants both the interface
  // and the text has to cause the failure twice. IID_NULL means there was no record.
  IErrorInfo* lInfo = nullptr;
  IID lIid = IID_NULL;
  if (GetErrorInfo(0, &lInfo) != S_OK) return lIid;
  lInfo->GetGUID(&lIid);
  lInfo->Release();
  return lIid;
}

// Every class of the server registers by both ProgIDs, refuses aggregation and goes with the
// server's unregistration, the CLSID key itself staying.
TEST_F(CameraComponentTest, TheServersClassesRegisterAndUnregister) {
  const struct {
    const CLSID* mClsid;
    const char16_t* mProgId;
    const char16_t* mVersioned;
  } kClasses[] = {
      {&CLSID_TbImageBuffer, u"TbCamComp.TbImageBuffer", u"TbCamComp.TbImageBuffer.1"},
      {&CLSID_TbGrabber, u"TbCamComp.TbGrabber", u"TbCamComp.TbGrabber.1"},
      {&CLSID_TbCameraRegistry, u"TbCamComp.TbCameraRegistry", u"TbCamComp.TbCameraRegistry.1"},
      {&CLSID_TbCameraInterface, u"TbCamComp.TbCameraInterface", u"TbCamComp.TbCameraInterface.1"},
      {&CLSID_TbCameraLink, u"TbCamComp.TbCameraLink", u"TbCamComp.TbCameraLink.1"},
  };
  // Any live object will do as the outer one, because the call is expected to fail before making
  // use of it.
  IUnknown* lOuter = mRegistry;
  for (const auto& lClass : kClasses) {
    for (const char16_t* lProgId : {lClass.mProgId, lClass.mVersioned}) {
      CLSID lClsid{};
      ASSERT_EQ(CLSIDFromProgID(lProgId, &lClsid), S_OK);
      EXPECT_EQ(lClsid, *lClass.mClsid);
    }
    // Created through IDispatch to show that the class can be used by a script, then released at
    // once.
    void* lObject = nullptr;
    ASSERT_EQ(CoCreateInstance(*lClass.mClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &lObject), S_OK);
    static_cast<IUnknown*>(lObject)->Release();
    lObject = nullptr;
    // Asks for IUnknown, as COM requires when an outer object is given; with another interface the
    // refusal could be due to that instead of to aggregation.
    EXPECT_EQ(CoCreateInstance(*lClass.mClsid, lOuter, CLSCTX_INPROC_SERVER, IID_IUnknown, &lObject),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(lObject, nullptr);
  }
  // Unregisters only the camera server. Its library stays loaded, and the fixture's registry and
  // grabber remain usable until TearDown releases them.
  ASSERT_EQ(reinterpret_cast<ServerFunction>(::dlsym(mServers[0], "DllUnregisterServer"))(), S_OK);
  for (const auto& lClass : kClasses) {
    CLSID lClsid{};
    EXPECT_NE(CLSIDFromProgID(lClass.mVersioned, &lClsid), S_OK);
    void* lObject = nullptr;
    // The code is still in memory, so this failure shows that creation goes by the registry
    // entries.
    EXPECT_EQ(CoCreateInstance(*lClass.mClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &lObject),
              REGDB_E_CLASSNOTREG);
  }
  HKEY lKey = nullptr;
  // The parent key is opened by itself to show that unregistering removed the classes' entries but
  // not the key that holds them.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &lKey), ERROR_SUCCESS);
  RegCloseKey(lKey);
}

// A camera component's error record names its ProgID and its class's interface: a camera link's
// is ITbCameraLink for the members of both its interfaces.
TEST_F(CameraComponentTest, ErrorsNameTheClassAndItsInterface) {
  LONG lValue = 0;
  ITbCameraInterface* lPlain = Make<ITbCameraInterface>(CLSID_TbCameraInterface);
  EXPECT_EQ(U(lPlain->get_SizeX(&lValue)), 0x8004001Cu);
  EXPECT_EQ(ErrorIid(), ITbCameraInterface::Iid());
  // The same failure again, because ErrorIid has taken the first record and Error needs a fresh
  // one.
  EXPECT_EQ(U(lPlain->get_SizeX(&lValue)), 0x8004001Cu);
  EXPECT_EQ(Error(), "Object is not initialized|TbCamComp.TbCameraInterface.1");
  lPlain->Release();

  // First through the link's own interface, then through the camera interface of the same object.
  // Both must name ITbCameraLink, so the record goes by the class and not by the interface the
  // call came through.
  ITbCameraLink* lLink = Make<ITbCameraLink>(CLSID_TbCameraLink);
  EXPECT_EQ(U(lLink->get_DataValidEnabled(&lValue)), 0x8004001Cu);
  EXPECT_EQ(ErrorIid(), ITbCameraLink::Iid());
  ITbCameraInterface* lAsCamera = nullptr;
  ASSERT_EQ(lLink->QueryInterface(ITbCameraInterface::Iid(), reinterpret_cast<void**>(&lAsCamera)), S_OK);
  EXPECT_EQ(U(lAsCamera->get_SizeX(&lValue)), 0x8004001Cu);
  EXPECT_EQ(ErrorIid(), ITbCameraLink::Iid());
  EXPECT_EQ(U(lAsCamera->get_SizeX(&lValue)), 0x8004001Cu);
  EXPECT_EQ(Error(), "Object is not initialized|TbCamComp.TbCameraLink.1");
  // Two references to one object, one from creation and one from the query, so both pointers have
  // to be released.
  lAsCamera->Release();
  lLink->Release();
}

}  // namespace cameratest
