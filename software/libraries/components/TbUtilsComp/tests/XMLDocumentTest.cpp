/*
 * Tests the component from outside, as a client meets it: the fixture loads the server library,
 * registers it in a registry file of the test's own folder, and the tests make their objects by
 * CoCreateInstance. They go from registration and lifetime over the empty component to a document
 * built, written and read back, then to error texts, a second Initialize and calls by name. The
 * thread's error information is shared state: Error() takes it away, so some calls to it only
 * clear the ground for a later check.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ComGuid.h"
#include "ComRuntime.h"
#include "ITbXMLDocument.h"
#include "TbBuildPath.h"
#include "TbErrorInfo.h"
#include "TbString.h"
#include "TbXMLDocument.h"
#include "Win32Registry.h"
#include "Win32Trace.h"

namespace {

using ServerFunction = HRESULT (*)();

BSTR Text(const char* aText) { return tbcom::BstrFromAnsi(aText); }

// Takes ownership: the BSTR is freed once its text is copied, so a caller must not use it again.
std::string Ansi(BSTR aText) {
  std::string lText = tbcom::StringFromBstr(aText).c_str_ascii();
  SysFreeString(aText);
  return lText;
}

// "description|source" of the thread's error information, "<none>" without; "|?" when it does
// not name the document's interface.
std::string Error() {
  IErrorInfo* lInfo = nullptr;
  if (GetErrorInfo(0, &lInfo) != S_OK) return "<none>";
  BSTR lDescription = nullptr;
  BSTR lSource = nullptr;
  GUID lGuid{};
  lInfo->GetDescription(&lDescription);
  lInfo->GetSource(&lSource);
  lInfo->GetGUID(&lGuid);
  lInfo->Release();
  return Ansi(lDescription) + "|" + Ansi(lSource) + (lGuid == ITbXMLDocument::Iid() ? "" : "|?");
}

// Every test gets its own folder, registry file and handle to the server.
class XMLDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test runs at the same time out of each other's files.
    mFolder = ::testing::TempDir() + "xml-component-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::string lCommand = "mkdir -p '" + mFolder + "'";
    ASSERT_EQ(std::system(lCommand.c_str()), 0);
    // Must come before DllRegisterServer, so that the keys go to the test's own file.
    tbplatform::Registry::SetLocation(mFolder + "registry.reg");
    // RTLD_NOW resolves the server's functions at once, so a missing one fails here and not in the
    // middle of a test.
    mServer = ::dlopen(TB_COM_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mServer, nullptr) << ::dlerror();
    ASSERT_EQ(reinterpret_cast<ServerFunction>(::dlsym(mServer, "DllRegisterServer"))(), S_OK);
  }
  void TearDown() override {
    // The COM runtime gives up servers no longer in use before the test drops its own handle.
    CoFreeUnusedLibraries();
    // TearDown also runs when an ASSERT has stopped SetUp, and mServer may then still be NULL.
    if (mServer != nullptr) ::dlclose(mServer);
    tbplatform::Registry::SetLocation("");
    std::string lCommand = "rm -rf '" + mFolder + "'";
    std::system(lCommand.c_str());
  }
  // The caller owns the one reference and must Release it. EXPECT stands here because ASSERT needs
  // a function that returns void; after a failure the test goes on with the pointer it got.
  ITbXMLDocument* Make() {
    void* lObject = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TbXMLDocument, nullptr, 0x17, ITbXMLDocument::Iid(), &lObject), S_OK);
    return static_cast<ITbXMLDocument*>(lObject);
  }
  HRESULT Initialize(ITbXMLDocument* aDocument, const std::string& aPath) {
    BSTR lPath = Text(aPath.c_str());
    HRESULT lResult = aDocument->Initialize(lPath);
    SysFreeString(lPath);
    return lResult;
  }
  // Lends aCall a BSTR that lives for that one call and is freed whatever the result.
  template <class F>
  static HRESULT WithText(const char* aText, F aCall) {
    BSTR lText = Text(aText);
    HRESULT lResult = aCall(lText);
    SysFreeString(lText);
    return lResult;
  }
  // get_Name makes a new BSTR each time, and Ansi frees it.
  static std::string Name(ITbXMLDocument* aDocument) {
    BSTR lName = nullptr;
    EXPECT_EQ(aDocument->get_Name(&lName), S_OK);
    return Ansi(lName);
  }

  std::string mFolder;
  void* mServer = nullptr;
};

TEST_F(XMLDocumentTest, RegistersItsClassAndIsMadeByClassAndProgId) {
  CLSID lClsid{};
  // The ProgID with a version and the one without must lead to the same class.
  for (const char16_t* lProgId : {u"TbUtilsComp.TbXMLDocument.1", u"TbUtilsComp.TbXMLDocument"}) {
    ASSERT_EQ(CLSIDFromProgID(lProgId, &lClsid), S_OK);
    EXPECT_EQ(lClsid, CLSID_TbXMLDocument);
  }
  const std::string lKey = "CLSID\\{710396FB-E013-4ED3-9769-EB760A2107A5}";
  HKEY lHandle = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, lKey.c_str(), 0, KEY_READ, &lHandle), ERROR_SUCCESS);
  char lText[64] = {};
  // Goes in as the size of the buffer and comes back as the size of the value.
  DWORD lSize = sizeof(lText);
  RegQueryValueEx(lHandle, "", nullptr, nullptr, reinterpret_cast<BYTE*>(lText), &lSize);
  EXPECT_STREQ(lText, "TbXMLDocument Class");
  RegCloseKey(lHandle);
  EXPECT_EQ(tbcom::ProgIdOfClsid(CLSID_TbXMLDocument), "TbUtilsComp.TbXMLDocument.1");

  std::string lTrace;
  // Collects the trace text, so that the test can see the object begin and end.
  tbplatform::TraceSink lOld = tbplatform::SetTraceSink([&](const std::string& aText) { lTrace += aText; });
  void* lObject = nullptr;
  ASSERT_EQ(CoCreateInstance(lClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &lObject), S_OK);
  EXPECT_EQ(lTrace, "XMLDocument::FinalConstruct()\n");
  auto lCanUnload = reinterpret_cast<ServerFunction>(::dlsym(mServer, "DllCanUnloadNow"));
  // A living object keeps the server loaded: S_FALSE now, S_OK after the last Release.
  EXPECT_EQ(lCanUnload(), S_FALSE);
  void* lSupport = nullptr;
  ASSERT_EQ(static_cast<IDispatch*>(lObject)->QueryInterface(IID_ISupportErrorInfo, &lSupport), S_OK);
  EXPECT_EQ(static_cast<ISupportErrorInfo*>(lSupport)->InterfaceSupportsErrorInfo(ITbXMLDocument::Iid()), S_OK);
  EXPECT_EQ(static_cast<ISupportErrorInfo*>(lSupport)->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  // This reference must go first, or the Release below would not be the last and FinalRelease
  // would not run.
  static_cast<ISupportErrorInfo*>(lSupport)->Release();
  lTrace.clear();
  static_cast<IDispatch*>(lObject)->Release();
  EXPECT_EQ(lTrace, "XMLDocument::FinalRelease()\n");
  EXPECT_EQ(lCanUnload(), S_OK);
  // The sink refers to the local lTrace, so the old one goes back before the test ends.
  tbplatform::SetTraceSink(lOld);
}

TEST_F(XMLDocumentTest, AnEmptyComponentAnswersOnlyItsHandleAndInitialize) {
  ITbXMLDocument* lDocument = Make();
  // Starts at -1, so that the 0 below proves that the call wrote it.
  LONG lHandle = -1;
  ASSERT_EQ(lDocument->GetPrivateHandle(&lHandle), S_OK);
  EXPECT_EQ(lHandle, 0);
  // The name test comes first.
  EXPECT_EQ(static_cast<std::uint32_t>(lDocument->GotoElement(nullptr)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid name|TbUtilsComp.TbXMLDocument.1");
  // Code 18 is 0x12, hence 0x80040012. The refused call leaves the component empty for the cases
  // that follow.
  EXPECT_EQ(static_cast<std::uint32_t>(lDocument->Initialize(nullptr)), 0x80040012u);
  Error();

  BSTR lName = nullptr;
  LONG lHas = 0;
  // The calls run from top to bottom while the array is filled, before any result is checked. The
  // error read after the loop is therefore that of the last one, HasChildElements.
  struct {
    const char* mName;
    HRESULT mResult;
  } lCases[] = {
      {"WriteToFile", lDocument->WriteToFile()},
      {"LoadDocument", lDocument->LoadDocument()},
      {"CreateDocument", WithText("Root", [&](BSTR a) { return lDocument->CreateDocument(a); })},
      {"Name get", lDocument->get_Name(&lName)},
      {"Name put", WithText("Root", [&](BSTR a) { return lDocument->put_Name(a); })},
      {"CreateElement", WithText("Root", [&](BSTR a) { return lDocument->CreateElement(a); })},
      {"DeleteElement", lDocument->DeleteElement()},
      {"GotoElement", WithText("Root", [&](BSTR a) { return lDocument->GotoElement(a); })},
      {"GotoFirstChild", lDocument->GotoFirstChild()},
      {"GotoLastChild", lDocument->GotoLastChild()},
      {"GotoNextElement", lDocument->GotoNextElement()},
      {"GotoParentElement", lDocument->GotoParentElement()},
      {"GotoPreviousElement", lDocument->GotoPreviousElement()},
      {"HasChildElements", lDocument->get_HasChildElements(&lHas)},
  };
  for (const auto& lCase : lCases) EXPECT_EQ(static_cast<std::uint32_t>(lCase.mResult), 0x8004001Cu) << lCase.mName;
  EXPECT_EQ(Error(), "Object is not initialized|TbUtilsComp.TbXMLDocument.1");
  // E_POINTER although no document is held: the pointer is tested before the document.
  EXPECT_EQ(lDocument->get_Name(nullptr), E_POINTER);
  EXPECT_EQ(lDocument->GetPrivateHandle(nullptr), E_POINTER);
  lDocument->Release();
}

TEST_F(XMLDocumentTest, BuildsWritesLoadsAndWalksADocument) {
  const std::string lPath = mFolder + "config.xml";
  ITbXMLDocument* lWriter = Make();
  ASSERT_EQ(Initialize(lWriter, lPath), S_OK);
  ASSERT_EQ(WithText("Configuration", [&](BSTR a) { return lWriter->CreateDocument(a); }), S_OK);
  LONG lHas = -1;
  ASSERT_EQ(lWriter->get_HasChildElements(&lHas), S_OK);
  EXPECT_EQ(lHas, 0);
  // CreateElement moves the cursor to the new element. Without the step back to the parent, Camera
  // would land inside Device and Display inside Camera.
  for (const char* lName : {"Device", "Camera", "Display"}) {
    ASSERT_EQ(WithText(lName, [&](BSTR a) { return lWriter->CreateElement(a); }), S_OK);
    ASSERT_EQ(lWriter->GotoParentElement(), S_OK);
  }
  ASSERT_EQ(WithText("Camera", [&](BSTR a) { return lWriter->GotoElement(a); }), S_OK);
  // A character beyond ASCII has to survive the BSTR, the file and the way back.
  ASSERT_EQ(WithText("Camera\xE9", [&](BSTR a) { return lWriter->put_Name(a); }), S_OK);
  ASSERT_EQ(lWriter->GotoParentElement(), S_OK);
  ASSERT_EQ(lWriter->get_HasChildElements(&lHas), S_OK);
  EXPECT_EQ(lHas, 1) << "1, never -1";
  // The last child is Display, made last; its deletion leaves Device and the renamed Camera.
  ASSERT_EQ(lWriter->GotoLastChild(), S_OK);
  ASSERT_EQ(lWriter->DeleteElement(), S_OK);
  EXPECT_EQ(Name(lWriter), "Configuration") << "the cursor is on the parent";
  ASSERT_EQ(lWriter->WriteToFile(), S_OK);
  lWriter->Release();

  std::ifstream lFile(lPath);
  std::stringstream lContent;
  lContent << lFile.rdbuf();
  // Searched without the end of the tag, so the check holds however the library closes an empty
  // element.
  EXPECT_NE(lContent.str().find("<Device"), std::string::npos) << lContent.str();
  EXPECT_EQ(lContent.str().find("<Display"), std::string::npos) << lContent.str();

  ITbXMLDocument* lReader = Make();
  ASSERT_EQ(Initialize(lReader, lPath), S_OK);
  ASSERT_EQ(lReader->LoadDocument(), S_OK);
  EXPECT_EQ(Name(lReader), "Configuration");
  std::vector<std::string> lNames;
  // The cursor must be on a child before the loop, which reads a name first and moves afterwards.
  ASSERT_EQ(lReader->GotoFirstChild(), S_OK);
  do {
    lNames.push_back(Name(lReader));
  } while (SUCCEEDED(lReader->GotoNextElement()));
  // The walk ends with the library's "no more items"; the cursor stays on the last.
  EXPECT_EQ(static_cast<std::uint32_t>(lReader->GotoNextElement()), 0x80040015u);
  Error();
  EXPECT_EQ(lNames, (std::vector<std::string>{"Device", "Camera\xE9"}));
  ASSERT_EQ(lReader->GotoPreviousElement(), S_OK);
  EXPECT_EQ(Name(lReader), "Device");
  ASSERT_EQ(lReader->GotoParentElement(), S_OK);
  EXPECT_EQ(Error(), "<none>");
  // A name the library refuses carries the library's code and text.
  EXPECT_EQ(static_cast<std::uint32_t>(WithText("1bad", [&](BSTR a) { return lReader->CreateElement(a); })),
            0x80040012u);
  // The code is the same 18 as for a NULL name, so only the text shows that the library refused it
  // and not the component.
  EXPECT_NE(Error(), "Invalid name|TbUtilsComp.TbXMLDocument.1");
  LONG lHandle = 0;
  ASSERT_EQ(lReader->GetPrivateHandle(&lHandle), S_OK);
  EXPECT_GT(lHandle, 0);
  lReader->Release();
}

TEST_F(XMLDocumentTest, FailuresCarryTheDocumentsOwnMessage) {
  const std::string lMissing = mFolder + "missing.xml";
  // The same missing file opened without the component gives the text to expect. Its code 6 must
  // come back as 0x80040006.
  TbXMLDocument lDirect(lMissing.c_str());
  ASSERT_EQ(lDirect.LoadDocument(), 6u);
  TbErrorInfo lExpected;
  lDirect.GetErrorInfo(&lExpected);

  ITbXMLDocument* lDocument = Make();
  ASSERT_EQ(Initialize(lDocument, lMissing), S_OK);
  EXPECT_EQ(static_cast<std::uint32_t>(lDocument->LoadDocument()), 0x80040006u);
  EXPECT_EQ(Error(), std::string(lExpected.mMessage) + "|TbUtilsComp.TbXMLDocument.1");

  // Before a load the library fails the name too: a text and the error both come out.
  BSTR lName = nullptr;
  // The component holds a document here, so this 28 comes from the library's GetName and not from
  // Document(). That is why the text is empty but not NULL.
  EXPECT_EQ(static_cast<std::uint32_t>(lDocument->get_Name(&lName)), 0x8004001Cu);
  ASSERT_NE(lName, nullptr);
  EXPECT_EQ(SysStringLen(lName), 0u);
  SysFreeString(lName);
  EXPECT_NE(Error(), "Object is not initialized|TbUtilsComp.TbXMLDocument.1") << "the library's own text";

  // An empty path is taken; the failure comes with the file.
  ASSERT_EQ(Initialize(lDocument, ""), S_OK);
  EXPECT_TRUE(FAILED(lDocument->LoadDocument()));
  Error();
  lDocument->Release();
}

// The handle tells the two documents apart, as it belongs to the one held at the time.
TEST_F(XMLDocumentTest, ASecondInitializeDiscardsTheFirstDocumentUnwritten) {
  const std::string lFirst = mFolder + "first.xml";
  ITbXMLDocument* lDocument = Make();
  ASSERT_EQ(Initialize(lDocument, lFirst), S_OK);
  ASSERT_EQ(WithText("Root", [&](BSTR a) { return lDocument->CreateDocument(a); }), S_OK);
  LONG lBefore = 0;
  lDocument->GetPrivateHandle(&lBefore);
  ASSERT_EQ(Initialize(lDocument, mFolder + "second.xml"), S_OK);
  LONG lAfter = 0;
  lDocument->GetPrivateHandle(&lAfter);
  EXPECT_NE(lAfter, lBefore);
  // CreateDocument works in memory; without WriteToFile the first path never gets a file.
  EXPECT_EQ(std::fopen(lFirst.c_str(), "r"), nullptr);
  lDocument->Release();
}

TEST_F(XMLDocumentTest, ScriptsReachEveryMemberByName) {
  ITbXMLDocument* lDocument = Make();
  // Does what a script engine does: looks up the DISPID by name, packs at most one text argument
  // and calls Invoke.
  auto lCall = [&](const char16_t* aName, WORD aFlags, const char* aText, VARIANT* aResult,
                   EXCEPINFO* aException = nullptr) {
    OLECHAR* lNames[] = {const_cast<OLECHAR*>(aName)};
    DISPID lId = 0;
    EXPECT_EQ(lDocument->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId), S_OK);
    VARIANT lArgument;
    VariantInit(&lArgument);
    // An assignment must name its value with DISPID_PROPERTYPUT. The name is counted for a
    // property put only; a method's argument goes by position.
    DISPID lPut = DISPID_PROPERTYPUT;
    DISPPARAMS lParams{&lArgument, &lPut, 0, 0};
    if (aText != nullptr) {
      lArgument.vt = VT_BSTR;
      lArgument.bstrVal = Text(aText);
      lParams.cArgs = 1;
      lParams.cNamedArgs = (aFlags & DISPATCH_PROPERTYPUT) != 0 ? 1 : 0;
    }
    HRESULT lResult = lDocument->Invoke(lId, IID_NULL, 0, aFlags, &lParams, aResult, aException, nullptr);
    // Frees the text, or does nothing when the argument was left empty.
    VariantClear(&lArgument);
    return lResult;
  };
  const std::string lPath = mFolder + "script.xml";
  VARIANT lResult;
  VariantInit(&lResult);
  // Names are found whatever their case, as this call and the next show.
  ASSERT_EQ(lCall(u"initialize", DISPATCH_METHOD, lPath.c_str(), nullptr), S_OK);
  ASSERT_EQ(lCall(u"CREATEDOCUMENT", DISPATCH_METHOD, "Root", nullptr), S_OK);
  ASSERT_EQ(lCall(u"CreateElement", DISPATCH_METHOD, "Child", nullptr), S_OK);
  // The cursor is still on the new Child, so that is the element renamed.
  ASSERT_EQ(lCall(u"Name", DISPATCH_PROPERTYPUT, "Renamed", nullptr), S_OK);
  ASSERT_EQ(lCall(u"Name", DISPATCH_PROPERTYGET, nullptr, &lResult), S_OK);
  ASSERT_EQ(lResult.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(lResult.bstrVal), u"Renamed");
  VariantClear(&lResult);
  ASSERT_EQ(lCall(u"GotoParentElement", DISPATCH_METHOD, nullptr, nullptr), S_OK);
  ASSERT_EQ(lCall(u"HasChildElements", DISPATCH_PROPERTYGET, nullptr, &lResult), S_OK);
  // The LONG of the interface arrives as VT_I4, not as VT_BOOL.
  EXPECT_EQ(lResult.vt, VT_I4);
  EXPECT_EQ(lResult.lVal, 1);
  ASSERT_EQ(lCall(u"GotoFirstChild", DISPATCH_METHOD, nullptr, nullptr), S_OK);
  // The child has no child of that name.
  ASSERT_EQ(lCall(u"GotoElement", DISPATCH_METHOD, "Renamed", nullptr), DISP_E_EXCEPTION);
  EXCEPINFO lException{};
  // Invoke itself answers only DISP_E_EXCEPTION; the component's HRESULT, here code 21 as
  // 0x80040015, is in scode. The strings of the EXCEPINFO belong to the caller, hence the two
  // frees below.
  ASSERT_EQ(lCall(u"GotoLastChild", DISPATCH_METHOD, nullptr, nullptr, &lException), DISP_E_EXCEPTION);
  EXPECT_EQ(static_cast<std::uint32_t>(lException.scode), 0x80040015u);
  EXPECT_EQ(std::u16string(lException.bstrSource), u"TbUtilsComp.TbXMLDocument.1");
  SysFreeString(lException.bstrSource);
  SysFreeString(lException.bstrDescription);
  // The renamed element is the only child of Root, so it has no neighbour on either side.
  ASSERT_EQ(lCall(u"GotoNextElement", DISPATCH_METHOD, nullptr, nullptr), DISP_E_EXCEPTION);
  ASSERT_EQ(lCall(u"GotoPreviousElement", DISPATCH_METHOD, nullptr, nullptr), DISP_E_EXCEPTION);
  // Removes that child; the file then written and loaded again holds Root alone.
  ASSERT_EQ(lCall(u"DeleteElement", DISPATCH_METHOD, nullptr, nullptr), S_OK);
  ASSERT_EQ(lCall(u"WriteToFile", DISPATCH_METHOD, nullptr, nullptr), S_OK);
  ASSERT_EQ(lCall(u"LoadDocument", DISPATCH_METHOD, nullptr, nullptr), S_OK);
  ASSERT_EQ(lCall(u"GetPrivateHandle", DISPATCH_METHOD, nullptr, &lResult), S_OK);
  EXPECT_EQ(lResult.vt, VT_I4);
  EXPECT_GT(lResult.lVal, 0);
  lDocument->Release();
}

}  // namespace
