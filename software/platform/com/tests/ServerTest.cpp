/*
 * Runs a real component server library through its life: registration, creation, locking and
 * unloading. The fixture points the registry at a temporary file and opens the server with dlopen,
 * so that its exports can be called directly. Creation takes the other path, through the COM
 * runtime, which finds the class in the registry; DllRegisterServer therefore has to run before a
 * test can create a component. The server's use count decides whether DllCanUnloadNow agrees and
 * whether CoFreeUnusedLibraries drops the library.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ComGuid.h"
#include "ComRuntime.h"
#include "TbBuildPath.h"
#include "Win32Registry.h"
#include "server/TestCounter.h"

namespace {

using RegisterFunction = HRESULT (*)();
using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadFunction = HRESULT (*)();

const std::string kClsid = "{5A1C3E70-2B4D-4C6E-9F10-112233445566}";
const std::string kLibid = "{5A1C3E71-2B4D-4C6E-9F10-112233445566}";
const std::string kIid = "{5A1C3E72-2B4D-4C6E-9F10-112233445566}";

// The default value (aName "") or a named value of a key under HKEY_CLASSES_ROOT; "<no key>"
// or "<no value>" when missing.
std::string Row(const std::string& aKey, const char* aName = "") {
  // A key that exists without a default value gives "<no value>", so that answer doubles as proof
  // that the key is there.
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, aKey.c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return "<no key>";
  // Zero-filled, with one byte held back from the size passed on, so the text is terminated even
  // if the stored data has no zero of its own.
  char lData[512] = {};
  DWORD lSize = sizeof(lData) - 1;
  DWORD lType = 0;
  LONG lResult = RegQueryValueEx(lKey, aName, nullptr, &lType, reinterpret_cast<BYTE*>(lData), &lSize);
  RegCloseKey(lKey);
  return lResult == ERROR_SUCCESS ? std::string(lData) : "<no value>";
}

// Creates an empty key, with no value in it. A failed assertion leaves only this helper, not the
// calling test.
void WriteRow(const std::string& aKey) {
  HKEY lKey = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, aKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lKey, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(lKey);
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time from sharing one registry file.
    mRegistry = ::testing::TempDir() + "com-server-test-" + std::to_string(::getpid()) + ".reg";
    std::remove(mRegistry.c_str());
    // Comes before anything touches the registry, so the tests neither read nor change the normal
    // one.
    tbplatform::Registry::SetLocation(mRegistry);
    mServerPath = TB_COM_TEST_SERVER;
    // Being loaded here does not make the class creatable: until it is registered, Create still
    // fails. This handle serves only the direct calls to the exports.
    mServer = ::dlopen(mServerPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mServer, nullptr) << ::dlerror();
  }
  void TearDown() override {
    // The runtime gives up its unused servers first, then the fixture closes its own handle, and
    // only then does the registry go back to its usual place.
    CoFreeUnusedLibraries();
    if (mServer != nullptr) ::dlclose(mServer);
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistry.c_str());
  }
  // The name must be that of an existing export that takes no arguments and returns an HRESULT,
  // because the pointer is called unchecked.
  HRESULT Export(const char* aName) { return reinterpret_cast<RegisterFunction>(::dlsym(mServer, aName))(); }
  // The caller owns the returned reference and must release it. On failure the result is null, and
  // the reason is in aResult if one was passed.
  ITestCounter* Create(HRESULT* aResult = nullptr) {
    void* lObject = nullptr;
    HRESULT lResult = CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, ITestCounter::Iid(), &lObject);
    if (aResult != nullptr) *aResult = lResult;
    return static_cast<ITestCounter*>(lObject);
  }

  std::string mRegistry;
  std::string mServerPath;
  void* mServer = nullptr;
};

TEST_F(ServerTest, RegistrationWritesTheClassRowsAndUnregistrationRemovesThem) {
  ASSERT_EQ(Export("DllRegisterServer"), S_OK);
  char lReal[4096];
  // The server registers its resolved path, so the build path has to be resolved too before the
  // two can be compared.
  ASSERT_NE(::realpath(mServerPath.c_str(), lReal), nullptr);
  const std::string lClass = "CLSID\\" + kClsid;
  struct {
    std::string mKey;
    const char* mName;
    std::string mValue;
  } lRows[] = {
      {"TestServer.TestCounter.1", "", "TestCounter Class"},
      {"TestServer.TestCounter.1\\CLSID", "", kClsid},
      {"TestServer.TestCounter", "", "TestCounter Class"},
      {"TestServer.TestCounter\\CLSID", "", kClsid},
      {"TestServer.TestCounter\\CurVer", "", "TestServer.TestCounter.1"},
      {lClass, "", "TestCounter Class"},
      {lClass + "\\ProgID", "", "TestServer.TestCounter.1"},
      {lClass + "\\VersionIndependentProgID", "", "TestServer.TestCounter"},
      {lClass + "\\Programmable", "", "<no value>"},
      {lClass + "\\InprocServer32", "", lReal},
      {lClass + "\\InprocServer32", "ThreadingModel", "Free"},
      {lClass + "\\TypeLib", "", kLibid},
      {"TypeLib\\" + kLibid + "\\1.0", "", "TestServer 1.0 Type Library"},
      {"TypeLib\\" + kLibid + "\\1.0\\0\\win32", "", lReal},
      {"Interface\\" + kIid, "", "ITestCounter"},
      {"Interface\\" + kIid + "\\ProxyStubClsid32", "", "{00020424-0000-0000-C000-000000000046}"},
      {"Interface\\" + kIid + "\\TypeLib", "", kLibid},
      {"Interface\\" + kIid + "\\TypeLib", "Version", "1.0"},
  };
  // The same table serves twice: here for the values after registration, and further down to show
  // that each of these keys is gone.
  for (const auto& lRow : lRows) EXPECT_EQ(Row(lRow.mKey, lRow.mName), lRow.mValue) << lRow.mKey << " " << lRow.mName;

  // The class's key is replaced whole: a stale row of an earlier registration goes.
  WriteRow(lClass + "\\LocalServer32");
  WriteRow("CLSID\\{00000000-1111-2222-3333-444444444444}");
  ASSERT_EQ(Export("DllRegisterServer"), S_OK);
  EXPECT_EQ(Row(lClass + "\\LocalServer32"), "<no key>");
  EXPECT_EQ(Row(lClass + "\\ProgID"), "TestServer.TestCounter.1");

  ASSERT_EQ(Export("DllUnregisterServer"), S_OK);
  for (const auto& lRow : lRows) EXPECT_EQ(Row(lRow.mKey, lRow.mName), "<no key>") << lRow.mKey;
  EXPECT_EQ(Row("CLSID\\{00000000-1111-2222-3333-444444444444}"), "<no value>") << "other classes stay";
  EXPECT_EQ(Row("CLSID"), "<no value>") << "the CLSID key itself stays";
}

TEST_F(ServerTest, CreatesByClassAndProgIdThroughTheRegistry) {
  HRESULT lResult = S_OK;
  EXPECT_EQ(Create(&lResult), nullptr);
  EXPECT_EQ(lResult, REGDB_E_CLASSNOTREG) << "not registered yet";
  ASSERT_EQ(Export("DllRegisterServer"), S_OK);

  ITestCounter* lCounter = Create(&lResult);
  ASSERT_EQ(lResult, S_OK);
  ASSERT_NE(lCounter, nullptr);
  LONG lSum = 0;
  EXPECT_EQ(lCounter->Add(2, 3, &lSum), S_OK);
  EXPECT_EQ(lSum, 5);
  lCounter->Release();

  CLSID lClsid{};
  // Both the versioned name and the version-independent one lead to the same class; the way back
  // from the class gives the versioned name.
  for (const char16_t* lProgId : {u"TestServer.TestCounter.1", u"TestServer.TestCounter"}) {
    ASSERT_EQ(CLSIDFromProgID(lProgId, &lClsid), S_OK);
    EXPECT_EQ(lClsid, CLSID_TestCounter);
  }
  EXPECT_EQ(CLSIDFromProgID(u"TestServer.Nothing", &lClsid), CO_E_CLASSSTRING);
  EXPECT_EQ(tbcom::ProgIdOfClsid(CLSID_TestCounter), "TestServer.TestCounter.1");

  // Several interfaces at once, as the components hand each other out (context 0x17).
  MULTI_QI lWanted[3] = {{&ITestCounter::Iid(), nullptr, 0}, {&IID_ISupportErrorInfo, nullptr, 0},
                         {&IID_IClassFactory, nullptr, 0}};
  // The component has two of the three interfaces. The call then succeeds with
  // CO_S_NOTALLINTERFACES, and each entry's hr tells its own outcome.
  EXPECT_EQ(CoCreateInstanceEx(CLSID_TestCounter, nullptr, 0x17, nullptr, 3, lWanted), CO_S_NOTALLINTERFACES);
  EXPECT_EQ(lWanted[0].hr, S_OK);
  EXPECT_EQ(lWanted[1].hr, S_OK);
  EXPECT_EQ(lWanted[2].hr, E_NOINTERFACE);
  EXPECT_EQ(lWanted[2].pItf, nullptr);
  // Only the entries that succeeded hold a reference, so the third is not released.
  lWanted[0].pItf->Release();
  lWanted[1].pItf->Release();

  const CLSID lUnknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  void* lObject = nullptr;
  EXPECT_EQ(CoCreateInstance(lUnknown, nullptr, CLSCTX_ALL, IID_IUnknown, &lObject), REGDB_E_CLASSNOTREG);
  // The class is registered with an in-process server only, so asking for a local server alone
  // finds nothing.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &lObject),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ServerTest, AnotherProcessCreatesByProgId) {
  ASSERT_EQ(Export("DllRegisterServer"), S_OK);
  // The child inherits the registry location set by the fixture, so it sees the registration made
  // above.
  pid_t lChild = ::fork();
  ASSERT_GE(lChild, 0);
  if (lChild == 0) {
    CLSID lClsid{};
    void* lObject = nullptr;
    // The exit code tells which step failed: 2 for the ProgID, 3 for the creation, 4 for a wrong
    // sum. _exit skips the exit handlers and the test framework's cleanup, which belong to the
    // parent.
    if (FAILED(CLSIDFromProgID(u"TestServer.TestCounter", &lClsid))) ::_exit(2);
    if (FAILED(CoCreateInstance(lClsid, nullptr, CLSCTX_INPROC_SERVER, ITestCounter::Iid(), &lObject))) ::_exit(3);
    LONG lSum = 0;
    static_cast<ITestCounter*>(lObject)->Add(40, 2, &lSum);
    static_cast<ITestCounter*>(lObject)->Release();
    ::_exit(lSum == 42 ? 0 : 4);
  }
  int lStatus = 0;
  ASSERT_EQ(::waitpid(lChild, &lStatus, 0), lChild);
  // A child killed by a signal has no exit code, so this must hold before the code is read.
  ASSERT_TRUE(WIFEXITED(lStatus));
  EXPECT_EQ(WEXITSTATUS(lStatus), 0);
}

TEST_F(ServerTest, FactoriesRefuseAggregationAndLockTheServer) {
  auto lGet = reinterpret_cast<GetClassObjectFunction>(::dlsym(mServer, "DllGetClassObject"));
  auto lCanUnload = reinterpret_cast<CanUnloadFunction>(::dlsym(mServer, "DllCanUnloadNow"));
  void* lFactory = nullptr;
  const CLSID lUnknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(lGet(lUnknown, IID_IClassFactory, &lFactory), CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(lGet(CLSID_TestCounter, IID_IClassFactory, &lFactory), S_OK);
  void* lSecond = nullptr;
  ASSERT_EQ(lGet(CLSID_TestCounter, IID_IClassFactory, &lSecond), S_OK);
  EXPECT_EQ(lSecond, lFactory) << "one factory per class";
  auto* lClassFactory = static_cast<IClassFactory*>(lFactory);
  // Both pointers name the same factory with one reference each; this gives one back and keeps the
  // other for lClassFactory.
  static_cast<IClassFactory*>(lSecond)->Release();

  // The factory is still held here, yet the server may unload: a reference to the factory does not
  // count as use.
  EXPECT_EQ(lCanUnload(), S_OK);
  void* lObject = nullptr;
  ICreateErrorInfo* lOuter = nullptr;
  // The error object serves merely as a non-null outer object, to ask for aggregation.
  ASSERT_EQ(CreateErrorInfo(&lOuter), S_OK);
  EXPECT_EQ(lClassFactory->CreateInstance(lOuter, IID_IUnknown, &lObject), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(lObject, nullptr);
  lOuter->Release();
  EXPECT_EQ(lClassFactory->CreateInstance(nullptr, IID_IClassFactory, &lObject), E_NOINTERFACE);
  EXPECT_EQ(lCanUnload(), S_OK) << "a refused object does not stay";

  ASSERT_EQ(lClassFactory->CreateInstance(nullptr, IID_IDispatch, &lObject), S_OK);
  EXPECT_EQ(lCanUnload(), S_FALSE);
  static_cast<IDispatch*>(lObject)->Release();
  EXPECT_EQ(lCanUnload(), S_OK);
  // A lock keeps the server loaded without any live component, and has to be undone by a matching
  // FALSE call.
  lClassFactory->LockServer(TRUE);
  EXPECT_EQ(lCanUnload(), S_FALSE);
  lClassFactory->LockServer(FALSE);
  EXPECT_EQ(lCanUnload(), S_OK);
  lClassFactory->Release();
}

TEST_F(ServerTest, UnusedServersAreUnloaded) {
  ASSERT_EQ(Export("DllRegisterServer"), S_OK);
  // Counted relative to the start, so servers already loaded in this process do not disturb the
  // test.
  size_t lBefore = tbcom::LoadedServerCount();
  ITestCounter* lCounter = Create();
  ASSERT_NE(lCounter, nullptr);
  EXPECT_EQ(tbcom::LoadedServerCount(), lBefore + 1);
  CoFreeUnusedLibraries();
  EXPECT_EQ(tbcom::LoadedServerCount(), lBefore + 1) << "a live component keeps its server";
  lCounter->Release();
  // Releasing the component only makes the server idle; it takes this call to drop it from the
  // runtime.
  CoFreeUnusedLibraries();
  EXPECT_EQ(tbcom::LoadedServerCount(), lBefore);
}

}  // namespace
