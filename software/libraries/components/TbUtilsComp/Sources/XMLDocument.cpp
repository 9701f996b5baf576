/*
 * Carries the calls of COM clients to one TbXMLDocument and turns its ULONG codes into HRESULTs
 * with error information. A method that takes a text refuses NULL first, then asks Document() for
 * the held object, converts the BSTR and hands the library's code to SetError. Run does the same
 * for calls without arguments. Initialize must come first: until it has attached a document, the
 * calls that need one end with code 28.
 */
#include "XMLDocument.h"



#include "TbErrorInfo.h"
#include "Win32Trace.h"

namespace {

constexpr const char* PROG_ID = "TbUtilsComp.TbXMLDocument.1";

}  // namespace

HRESULT XMLDocument::FinalConstruct() {
  OutputDebugString("XMLDocument::FinalConstruct()\n");
  BindKeeper(Self());
  return ObjectRoot::FinalConstruct();
}

void XMLDocument::FinalRelease() {
  ReleaseObject();
  ObjectRoot::FinalRelease();
  OutputDebugString("XMLDocument::FinalRelease()\n");
}

HRESULT XMLDocument::SetError(ULONG aCode, const char* aText) { return ReportError(aCode, aText, PROG_ID); }

// The text of a library failure is the document's own error record.
HRESULT XMLDocument::SetError(ULONG aCode) {
  // Code 0 leaves before the error record is touched, so a success reports nothing.
  if (aCode == 0) return S_OK;
  TbErrorInfo lInfo;
  // Without a held document the text is that of the fresh record.
  if (mObj != nullptr) mObj->GetErrorInfo(&lInfo);
  return SetError(aCode, lInfo.mMessage);
}

TbXMLDocument* XMLDocument::Document() {
  TbXMLDocument* lDocument = GetObject();
  if (lDocument == nullptr) SetError(28, "Object is not initialized");
  return lDocument;
}

// Takes only library calls of the shape ULONG f(); those with arguments write the same steps out
// themselves.
HRESULT XMLDocument::Run(ULONG (TbXMLDocument::*aCall)()) {
  TbXMLDocument* lDocument = Document();
  // Document() has already reported the error, so only its code goes back: 28 is 0x1C, which gives
  // 0x8004001C.
  if (lDocument == nullptr) return TbHResultOfCode(28);
  return SetError((lDocument->*aCall)());
}

HRESULT XMLDocument::GetPrivateHandle(LONG* aHandle) { return GetHandle(aHandle); }

HRESULT XMLDocument::Initialize(BSTR aFileName) {
  // Only NULL is refused here, and the document held before stays; an empty path passes and fails
  // later, at the file.
  if (aFileName == nullptr) return SetError(18, "Invalid name");
  // Attach refuses NULL with "Not enough memory", the document held before staying.
  return Attach(new TbXMLDocument(tbcom::StringFromBstr(aFileName)));
}

HRESULT XMLDocument::WriteToFile() {
  TbXMLDocument* lDocument = Document();
  if (lDocument == nullptr) return TbHResultOfCode(28);
  return SetError(lDocument->WriteToFile());
}

HRESULT XMLDocument::LoadDocument() { return Run(&TbXMLDocument::LoadDocument); }

HRESULT XMLDocument::CreateDocument(BSTR aRoot) {
  if (aRoot == nullptr) return SetError(18, "Invalid name");
  TbXMLDocument* lDocument = Document();
  if (lDocument == nullptr) return TbHResultOfCode(28);
  // The client chooses the root name only; the other two arguments are fixed.
  return SetError(lDocument->CreateDocument(tbcom::StringFromBstr(aRoot), 1, 0));
}

HRESULT XMLDocument::get_Name(BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = nullptr;
  // The client's pointer is already NULL here, so an early return leaves it nothing to free.
  TbXMLDocument* lDocument = Document();
  if (lDocument == nullptr) return TbHResultOfCode(28);
  TbString lName;
  // The code is kept until the text has been handed out, as SetError ends the method.
  ULONG lResult = lDocument->GetName(lName);
  // The text goes out whatever the result; the caller frees it.
  *aValue = tbcom::BstrFromString(lName);
  return SetError(lResult);
}

HRESULT XMLDocument::put_Name(BSTR aValue) {
  if (aValue == nullptr) return SetError(18, "Invalid name");
  TbXMLDocument* lDocument = Document();
  if (lDocument == nullptr) return TbHResultOfCode(28);
  return SetError(lDocument->SetName(tbcom::StringFromBstr(aValue)));
}

HRESULT XMLDocument::CreateElement(BSTR aName) {
  if (aName == nullptr) return SetError(18, "Invalid name");
  TbXMLDocument* lDocument = Document();
  if (lDocument == nullptr) return TbHResultOfCode(28);
  return SetError(lDocument->CreateElement(tbcom::StringFromBstr(aName)));
}

HRESULT XMLDocument::DeleteElement() { return Run(&TbXMLDocument::DeleteElement); }

HRESULT XMLDocument::GotoElement(BSTR aName) {
  if (aName == nullptr) return SetError(18, "Invalid name");
  TbXMLDocument* lDocument = Document();
  if (lDocument == nullptr) return TbHResultOfCode(28);
  return SetError(lDocument->GotoElement(tbcom::StringFromBstr(aName)));
}

HRESULT XMLDocument::GotoFirstChild() { return Run(&TbXMLDocument::GotoFirstChild); }
HRESULT XMLDocument::GotoLastChild() { return Run(&TbXMLDocument::GotoLastChild); }
HRESULT XMLDocument::GotoNextElement() { return Run(&TbXMLDocument::GotoNextElement); }
HRESULT XMLDocument::GotoParentElement() { return Run(&TbXMLDocument::GotoParentElement); }
HRESULT XMLDocument::GotoPreviousElement() { return Run(&TbXMLDocument::GotoPreviousElement); }

// The answer is 1 or 0, not the -1 of a VARIANT_BOOL. Without a document aValue keeps its old
// content.
HRESULT XMLDocument::get_HasChildElements(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbXMLDocument* lDocument = Document();
  if (lDocument == nullptr) return TbHResultOfCode(28);
  *aValue = lDocument->HasChildElements() ? 1 : 0;
  return S_OK;
}
