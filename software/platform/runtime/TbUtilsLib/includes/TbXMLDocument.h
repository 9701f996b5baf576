// The XML document of the runtime: bound to one file path, with one cursor on a current element.
//
// Nothing is read until LoadDocument and nothing written until WriteToFile. After a successful
// LoadDocument or CreateDocument the cursor stands on the root element. Every operation gives
// 0 or a result code and leaves the failure's text and code in the document's error record.
//
// How this implementation behaves where the callers leave it open:
// - Files are UTF-8 XML. Texts cross the interface as TbString bytes (the ANSI code page) and
//   are converted to and from UTF-8 at the boundary, so documents are valid for any reader.
// - LoadDocument: 6 when the file does not exist, 16 when it exists but cannot be read, 9 when
//   it is not well-formed XML or holds no root element (the text names the parser's reason and
//   byte offset). A failed load changes nothing: the previous document and cursor stay.
// - CreateDocument (root, declaration, standalone): a non-zero declaration writes an XML
//   declaration; a non-zero standalone adds standalone="yes" to it. The callers pass 1 and 0.
// - WriteToFile writes "<path>.tmp" and renames it over the file, so a failing write never
//   leaves a truncated file: 6 when the file cannot be created, 16 when writing fails, 28
//   before anything was loaded or created. Elements are indented by two spaces.
// - Moves see elements only (text, comments and declarations are skipped). A move that finds
//   no element gives 21 (TB_RESULT_NO_MORE_ITEM); GotoElement that finds no match gives 25
//   (TB_RESULT_NOT_FOUND). Either way the cursor stays. The root has no parent to move to.
// - Before a load or create every operation but the constructor and GetPath gives 28.
// - Element and attribute names must be XML names (letters, digits, '_', '-', '.', ':', bytes
//   from 0x80; not starting with a digit, '-' or '.'), else 18; DeleteElement refuses the root
//   (28).
// - Value texts: bool "true"/"false" (read also "1" and "0"); integers in decimal, read back
//   only when the whole text is a number that fits the reference's type (char is a signed
//   number); float and double as their shortest round-trip text; TbString as it is. Leading and
//   trailing blanks are ignored when reading numbers. A missing child gives 25, a text that does
//   not convert 9; the reference is then untouched.
// - Values live in the element's first text child; CreateElement with a value appends an
//   element holding only that text.
#pragma once

#include "TbErrorInterface.h"
#include "TbString.h"
#include "Win32Types.h"

struct TbXMLDocumentData;

class TbXMLDocument : public TbErrorInterface {
 public:
  explicit TbXMLDocument(const TbString& aPath);
  virtual ~TbXMLDocument();
  TbXMLDocument(const TbXMLDocument&) = delete;
  TbXMLDocument& operator=(const TbXMLDocument&) = delete;

  const TbString& GetPath() const;

  virtual ULONG LoadDocument();
  virtual ULONG CreateDocument(const TbString& aRoot, BYTE aDeclaration, BYTE aStandalone);
  virtual ULONG WriteToFile() const;

  // Cursor moves: 0 when the cursor moved.
  virtual ULONG GotoFirstChild();
  virtual ULONG GotoLastChild();
  virtual ULONG GotoNextElement();
  virtual ULONG GotoPreviousElement();
  virtual ULONG GotoParentElement();
  // The first child of that name.
  virtual ULONG GotoElement(const TbString& aName);
  // The first child of that name whose attribute aAttribute has exactly the text aValue.
  virtual ULONG GotoElement(const TbString& aName, const TbString& aAttribute,
                            const TbString& aValue);
  virtual bool HasChildElements() const;

  // The current element's name.
  virtual ULONG GetName(TbString& aName) const;
  virtual ULONG SetName(const TbString& aName);

  // Appends a child to the current element and makes it current.
  virtual ULONG CreateElement(const TbString& aName);
  // Appends a child holding the value as text; the cursor stays.
  ULONG CreateElement(const TbString& aName, bool aValue);
  ULONG CreateElement(const TbString& aName, char aValue);
  ULONG CreateElement(const TbString& aName, UCHAR aValue);
  ULONG CreateElement(const TbString& aName, SHORT aValue);
  ULONG CreateElement(const TbString& aName, USHORT aValue);
  ULONG CreateElement(const TbString& aName, INT aValue);
  ULONG CreateElement(const TbString& aName, ULONG aValue);
  ULONG CreateElement(const TbString& aName, LONGLONG aValue);
  ULONG CreateElement(const TbString& aName, float aValue);
  ULONG CreateElement(const TbString& aName, double aValue);
  ULONG CreateElement(const TbString& aName, const TbString& aValue);
  ULONG CreateElement(const TbString& aName, const char* aValue);
  // Removes the current element with its children; its parent becomes current.
  virtual ULONG DeleteElement();

  // The value of the first child named aName.
  ULONG GetValue(const TbString& aName, bool& aValue) const;
  ULONG GetValue(const TbString& aName, char& aValue) const;
  ULONG GetValue(const TbString& aName, UCHAR& aValue) const;
  ULONG GetValue(const TbString& aName, SHORT& aValue) const;
  ULONG GetValue(const TbString& aName, USHORT& aValue) const;
  ULONG GetValue(const TbString& aName, INT& aValue) const;
  ULONG GetValue(const TbString& aName, ULONG& aValue) const;
  ULONG GetValue(const TbString& aName, LONGLONG& aValue) const;
  ULONG GetValue(const TbString& aName, float& aValue) const;
  ULONG GetValue(const TbString& aName, double& aValue) const;
  ULONG GetValue(const TbString& aName, TbString& aValue) const;
  // The value of the current element.
  ULONG GetValue(bool& aValue) const;
  ULONG GetValue(char& aValue) const;
  ULONG GetValue(UCHAR& aValue) const;
  ULONG GetValue(SHORT& aValue) const;
  ULONG GetValue(USHORT& aValue) const;
  ULONG GetValue(INT& aValue) const;
  ULONG GetValue(ULONG& aValue) const;
  ULONG GetValue(LONGLONG& aValue) const;
  ULONG GetValue(float& aValue) const;
  ULONG GetValue(double& aValue) const;
  ULONG GetValue(TbString& aValue) const;

  // Attributes of the current element; setting replaces an attribute of the same name.
  ULONG SetAttribute(const TbString& aName, INT aValue);
  ULONG SetAttribute(const TbString& aName, ULONG aValue);
  ULONG SetAttribute(const TbString& aName, const TbString& aValue);
  ULONG SetAttribute(const TbString& aName, const char* aValue);
  // 0 when the attribute is present; 25 otherwise (aValue untouched).
  ULONG GetAttribute(const TbString& aName, TbString& aValue) const;

 private:
  template <typename T>
  ULONG CreateValue(const TbString& aName, T aValue);
  template <typename T>
  ULONG ReadChildValue(const TbString& aName, T& aValue) const;
  template <typename T>
  ULONG ReadOwnValue(T& aValue) const;

  TbXMLDocumentData* mData;
};
