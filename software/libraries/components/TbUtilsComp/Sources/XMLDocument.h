// The XML document component: one TbXMLDocument of TbUtilsLib, always owned.
#pragma once

#include "ITbXMLDocument.h"
#include "TbXMLDocument.h"
#include "wrapper.h"

class XMLDocument : public TbComponent<ITbXMLDocument>, public Wrapper<TbXMLDocument> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();

  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  HRESULT GetPrivateHandle(LONG* aHandle) override;
  HRESULT Initialize(BSTR aFileName) override;
  HRESULT WriteToFile() override;
  HRESULT LoadDocument() override;
  HRESULT CreateDocument(BSTR aRoot) override;
  HRESULT get_Name(BSTR* aValue) override;
  HRESULT put_Name(BSTR aValue) override;
  HRESULT CreateElement(BSTR aName) override;
  HRESULT DeleteElement() override;
  HRESULT GotoElement(BSTR aName) override;
  HRESULT GotoFirstChild() override;
  HRESULT GotoLastChild() override;
  HRESULT GotoNextElement() override;
  HRESULT GotoParentElement() override;
  HRESULT GotoPreviousElement() override;
  HRESULT get_HasChildElements(LONG* aValue) override;

 protected:
  ~XMLDocument() override = default;

 private:
  // The document, or NULL after reporting 28 "Object is not initialized".
  TbXMLDocument* Document();
  // A library call without arguments on the document.
  HRESULT Run(ULONG (TbXMLDocument::*aCall)());
};
