/*
 * Keeps an XML tree in memory together with a cursor, the current element, on which nearly every
 * operation works. LoadDocument or CreateDocument must succeed first; until then tree operations
 * return a state error. The Goto methods move the cursor, the create, set and delete methods
 * change the tree around it, and the GetValue methods convert element text into typed values.
 * Changes reach the disk only through WriteToFile. Names and texts pass through the UTF-8 helpers
 * on their way in and out.
 */
#include "TbXMLDocument.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "TbResultCodes.h"
#include "TbXMLText.h"

// The cursor is merely a handle into the tree that mDocument owns, so the two must be replaced
// together.
struct TbXMLDocumentData {
  TbString mPath;
  std::unique_ptr<pugi::xml_document> mDocument;
  pugi::xml_node mCursor;  // null until a load or create succeeded
};

namespace {

// Line ends are kept as they are, so that a text written with a carriage return reads back
// the same.
constexpr unsigned kParseOptions =
    (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_declaration;

// A null node is not an element either, so callers need no separate null test.
bool IsElement(const pugi::xml_node& aNode) { return aNode.type() == pugi::node_element; }

// The search includes the node passed in and skips text and other non-element nodes, returning
// null at the end of the siblings.
pugi::xml_node FirstElement(pugi::xml_node aNode) {
  while (aNode && !IsElement(aNode)) aNode = aNode.next_sibling();
  return aNode;
}

pugi::xml_node LastElement(pugi::xml_node aNode) {
  while (aNode && !IsElement(aNode)) aNode = aNode.previous_sibling();
  return aNode;
}

// Nodes other than elements can carry names too, for example processing instructions, so a match
// by name alone is not enough.
pugi::xml_node ChildNamed(const pugi::xml_node& aParent, const std::string& aName) {
  for (pugi::xml_node lChild = aParent.child(aName.c_str()); lChild;
       lChild = lChild.next_sibling(aName.c_str())) {
    if (IsElement(lChild)) return lChild;
  }
  return {};
}

}  // namespace

// A macro rather than a function, so that the file and line recorded are those of the failing
// place.
#define TB_XML_FAIL(aText, aCode) SetErrorInfo(aText, aCode, __FILE__, __LINE__, 0)

// Every operation on the tree needs a loaded or created document.
#define TB_XML_NEED_CURSOR()                                                              \
  do {                                                                                    \
    if (!mData->mCursor) {                                                                \
      return TB_XML_FAIL("The document is neither loaded nor created", TB_RESULT_STATE_ERROR); \
    }                                                                                     \
  } while (0)

TbXMLDocument::TbXMLDocument(const TbString& aPath) : mData(new TbXMLDocumentData) {
  mData->mPath = aPath;
}

TbXMLDocument::~TbXMLDocument() { delete mData; }

const TbString& TbXMLDocument::GetPath() const { return mData->mPath; }

// Parses into a local document and swaps it in only after all checks, so a failed load leaves the
// earlier tree and cursor in place.
ULONG TbXMLDocument::LoadDocument() {
  const std::string lPath = mData->mPath.c_str_ascii();
  std::ifstream lFile(lPath, std::ios::binary);
  if (!lFile) {
    // Saved first, because building the message may change errno.
    const int lError = errno;
    const std::string lText = "Cannot open file " + lPath;
    return SetErrorInfo(lText.c_str(),
                        lError == ENOENT || lPath.empty() ? TB_RESULT_CANNOT_OPEN_FILE
                                                          : TB_RESULT_FILE_ERROR,
                        __FILE__, __LINE__, static_cast<ULONG>(lError));
  }
  std::ostringstream lBytes;
  lBytes << lFile.rdbuf();
  if (lFile.bad()) {
    const std::string lText = "Cannot read file " + lPath;
    return TB_XML_FAIL(lText.c_str(), TB_RESULT_FILE_ERROR);
  }
  const std::string lContent = lBytes.str();

  auto lDocument = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result lResult =
      lDocument->load_buffer(lContent.data(), lContent.size(), kParseOptions, pugi::encoding_auto);
  if (!lResult) {
    const std::string lText = "Invalid XML in " + lPath + ": " + lResult.description() +
                              " at offset " + std::to_string(lResult.offset);
    return TB_XML_FAIL(lText.c_str(), TB_RESULT_CORRUPTED_FILE);
  }
  // The parser itself accepts several top-level elements. A content of <a/><b/> parses, but is
  // refused here because b follows the root a.
  pugi::xml_node lRoot = lDocument->document_element();
  if (!lRoot || FirstElement(lRoot.next_sibling())) {
    const std::string lText = "Not exactly one root element in " + lPath;
    return TB_XML_FAIL(lText.c_str(), TB_RESULT_CORRUPTED_FILE);
  }
  // This assignment frees the previous tree, so the cursor has to be moved to the new root right
  // after it.
  mData->mDocument = std::move(lDocument);
  mData->mCursor = lRoot;
  return TB_RESULT_OK;
}

// Replaces the tree in memory and puts the cursor on the new root; no file is created yet. The
// standalone flag has an effect only together with the declaration.
ULONG TbXMLDocument::CreateDocument(const TbString& aRoot, BYTE aDeclaration, BYTE aStandalone) {
  const std::string lRootName = TbXMLToUtf8(aRoot);
  // Checked before anything is built, so an invalid name leaves the current document untouched.
  if (!TbXMLIsName(lRootName)) return TB_XML_FAIL("Invalid root name", TB_RESULT_INVALID_ARGUMENT);
  auto lDocument = std::make_unique<pugi::xml_document>();
  if (aDeclaration != 0) {
    pugi::xml_node lDeclaration = lDocument->append_child(pugi::node_declaration);
    lDeclaration.append_attribute("version") = "1.0";
    lDeclaration.append_attribute("encoding") = "UTF-8";
    if (aStandalone != 0) lDeclaration.append_attribute("standalone") = "yes";
  }
  pugi::xml_node lRoot = lDocument->append_child(lRootName.c_str());
  if (!lRoot) return TB_XML_FAIL("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY);
  mData->mDocument = std::move(lDocument);
  mData->mCursor = lRoot;
  return TB_RESULT_OK;
}

// Writes to a neighbouring file first, for example a.xml.tmp for a.xml, and renames it once the
// content is complete. A failed write thus leaves the earlier file as it was.
ULONG TbXMLDocument::WriteToFile() const {
  TB_XML_NEED_CURSOR();
  const std::string lPath = mData->mPath.c_str_ascii();
  const std::string lTemporary = lPath + ".tmp";
  {
    // The stream lives in its own block so that it is closed before the rename.
    std::ofstream lFile(lTemporary, std::ios::binary | std::ios::trunc);
    if (!lFile) {
      const std::string lText = "Cannot create file " + lPath;
      return SetErrorInfo(lText.c_str(), TB_RESULT_CANNOT_OPEN_FILE, __FILE__, __LINE__,
                          static_cast<ULONG>(errno));
    }
    // The flag only stops the library from adding a declaration of its own; one that is present in
    // the tree is still written.
    mData->mDocument->save(lFile, "  ", pugi::format_default | pugi::format_no_declaration,
                           pugi::encoding_utf8);
    // Flushing pushes buffered bytes out now, so that a full disk shows up in the test below.
    lFile.flush();
    if (!lFile) {
      std::remove(lTemporary.c_str());
      const std::string lText = "Cannot write file " + lPath;
      return TB_XML_FAIL(lText.c_str(), TB_RESULT_FILE_ERROR);
    }
  }
  if (std::rename(lTemporary.c_str(), lPath.c_str()) != 0) {
    // Kept before the clean-up call, which may set errno itself.
    const int lError = errno;
    std::remove(lTemporary.c_str());
    const std::string lText = "Cannot replace file " + lPath;
    return SetErrorInfo(lText.c_str(), TB_RESULT_FILE_ERROR, __FILE__, __LINE__,
                        static_cast<ULONG>(lError));
  }
  return TB_RESULT_OK;
}

// Like the other moves, this one leaves the cursor where it was when there is no target.
ULONG TbXMLDocument::GotoFirstChild() {
  TB_XML_NEED_CURSOR();
  const pugi::xml_node lChild = FirstElement(mData->mCursor.first_child());
  if (!lChild) return TB_XML_FAIL("The current element has no child", TB_RESULT_NO_MORE_ITEM);
  mData->mCursor = lChild;
  return TB_RESULT_OK;
}

ULONG TbXMLDocument::GotoLastChild() {
  TB_XML_NEED_CURSOR();
  const pugi::xml_node lChild = LastElement(mData->mCursor.last_child());
  if (!lChild) return TB_XML_FAIL("The current element has no child", TB_RESULT_NO_MORE_ITEM);
  mData->mCursor = lChild;
  return TB_RESULT_OK;
}

ULONG TbXMLDocument::GotoNextElement() {
  TB_XML_NEED_CURSOR();
  // Starts at the sibling, not at the cursor, since the search would otherwise return the current
  // element itself.
  const pugi::xml_node lNext = FirstElement(mData->mCursor.next_sibling());
  if (!lNext) return TB_XML_FAIL("No next element", TB_RESULT_NO_MORE_ITEM);
  mData->mCursor = lNext;
  return TB_RESULT_OK;
}

ULONG TbXMLDocument::GotoPreviousElement() {
  TB_XML_NEED_CURSOR();
  const pugi::xml_node lPrevious = LastElement(mData->mCursor.previous_sibling());
  if (!lPrevious) return TB_XML_FAIL("No previous element", TB_RESULT_NO_MORE_ITEM);
  mData->mCursor = lPrevious;
  return TB_RESULT_OK;
}

ULONG TbXMLDocument::GotoParentElement() {
  TB_XML_NEED_CURSOR();
  const pugi::xml_node lParent = mData->mCursor.parent();
  // The parent of the root is the document node, which is not an element, so the cursor cannot
  // climb above the root.
  if (!IsElement(lParent)) return TB_XML_FAIL("The root has no parent", TB_RESULT_NO_MORE_ITEM);
  mData->mCursor = lParent;
  return TB_RESULT_OK;
}

// Looks at direct children only and takes the first match in document order; deeper levels need
// one call each.
ULONG TbXMLDocument::GotoElement(const TbString& aName) {
  TB_XML_NEED_CURSOR();
  const std::string lName = TbXMLToUtf8(aName);
  const pugi::xml_node lChild = ChildNamed(mData->mCursor, lName);
  if (!lChild) {
    const std::string lText = "No element " + lName;
    return TB_XML_FAIL(lText.c_str(), TB_RESULT_NOT_FOUND);
  }
  mData->mCursor = lChild;
  return TB_RESULT_OK;
}

// Selects among children of the same name by an attribute value, compared exactly and with case.
// When several match, the first one wins.
ULONG TbXMLDocument::GotoElement(const TbString& aName, const TbString& aAttribute,
                                 const TbString& aValue) {
  TB_XML_NEED_CURSOR();
  const std::string lName = TbXMLToUtf8(aName);
  const std::string lAttribute = TbXMLToUtf8(aAttribute);
  const std::string lValue = TbXMLToUtf8(aValue);
  for (pugi::xml_node lChild = ChildNamed(mData->mCursor, lName); lChild;
       lChild = lChild.next_sibling(lName.c_str())) {
    const pugi::xml_attribute lFound = lChild.attribute(lAttribute.c_str());
    // A missing attribute reads as an empty text, so without the test of lFound an empty aValue
    // would match elements that lack the attribute. The element test is repeated because the step
    // to the next sibling matches by name alone.
    if (IsElement(lChild) && lFound && lValue == lFound.value()) {
      mData->mCursor = lChild;
      return TB_RESULT_OK;
    }
  }
  const std::string lText = "No element " + lName + " with " + lAttribute + "=\"" + lValue + "\"";
  return TB_XML_FAIL(lText.c_str(), TB_RESULT_NOT_FOUND);
}

// Without a document the answer is simply false, and no error is recorded.
bool TbXMLDocument::HasChildElements() const {
  return mData->mCursor && FirstElement(mData->mCursor.first_child());
}

ULONG TbXMLDocument::GetName(TbString& aName) const {
  TB_XML_NEED_CURSOR();
  aName = TbXMLFromUtf8(mData->mCursor.name());
  return TB_RESULT_OK;
}

ULONG TbXMLDocument::SetName(const TbString& aName) {
  TB_XML_NEED_CURSOR();
  const std::string lName = TbXMLToUtf8(aName);
  if (!TbXMLIsName(lName)) return TB_XML_FAIL("Invalid element name", TB_RESULT_INVALID_ARGUMENT);
  mData->mCursor.set_name(lName.c_str());
  return TB_RESULT_OK;
}

// Appends an empty element and moves the cursor into it, so further calls fill the new element.
// The overloads that take a value leave the cursor on the parent instead, which lets a caller add
// several values in a row.
ULONG TbXMLDocument::CreateElement(const TbString& aName) {
  TB_XML_NEED_CURSOR();
  const std::string lName = TbXMLToUtf8(aName);
  if (!TbXMLIsName(lName)) return TB_XML_FAIL("Invalid element name", TB_RESULT_INVALID_ARGUMENT);
  const pugi::xml_node lChild = mData->mCursor.append_child(lName.c_str());
  if (!lChild) return TB_XML_FAIL("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY);
  mData->mCursor = lChild;
  return TB_RESULT_OK;
}

// Shared body of the overloads with a value. The text is formatted before the element is appended,
// and the cursor does not move.
template <typename T>
ULONG TbXMLDocument::CreateValue(const TbString& aName, T aValue) {
  TB_XML_NEED_CURSOR();
  const std::string lName = TbXMLToUtf8(aName);
  if (!TbXMLIsName(lName)) return TB_XML_FAIL("Invalid element name", TB_RESULT_INVALID_ARGUMENT);
  std::string lText;
  // Text is passed by reference and only converted to UTF-8; the other types go through the value
  // formatter.
  if constexpr (std::is_same_v<T, const TbString&>) {
    lText = TbXMLToUtf8(aValue);
  } else {
    lText = TbXMLFormatValue(aValue);
  }
  pugi::xml_node lChild = mData->mCursor.append_child(lName.c_str());
  // An empty text adds no text node. The element stays empty and reads back as an empty text.
  if (!lChild || (!lText.empty() && !lChild.text().set(lText.c_str()))) {
    return TB_XML_FAIL("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY);
  }
  return TB_RESULT_OK;
}

ULONG TbXMLDocument::CreateElement(const TbString& aName, bool aValue) {
  return CreateValue(aName, aValue);
}
ULONG TbXMLDocument::CreateElement(const TbString& aName, char aValue) {
  return CreateValue(aName, aValue);
}
ULONG TbXMLDocument::CreateElement(const TbString& aName, UCHAR aValue) {
  return CreateValue(aName, aValue);
}
ULONG TbXMLDocument::CreateElement(const TbString& aName, SHORT aValue) {
  return CreateValue(aName, aValue);
}
ULONG TbXMLDocument::CreateElement(const TbString& aName, USHORT aValue) {
  return CreateValue(aName, aValue);
}
ULONG TbXMLDocument::CreateElement(const TbString& aName, INT aValue) {
  return CreateValue(aName, aValue);
}
ULONG TbXMLDocument::CreateElement(const TbString& aName, ULONG aValue) {
  return CreateValue(aName, aValue);
}
ULONG TbXMLDocument::CreateElement(const TbString& aName, LONGLONG aValue) {
  return CreateValue(aName, aValue);
}
ULONG TbXMLDocument::CreateElement(const TbString& aName, float aValue) {
  return CreateValue(aName, aValue);
}
ULONG TbXMLDocument::CreateElement(const TbString& aName, double aValue) {
  return CreateValue(aName, aValue);
}
ULONG TbXMLDocument::CreateElement(const TbString& aName, const TbString& aValue) {
  // The type is spelled out because deduction would give plain TbString, which misses the text
  // branch in CreateValue.
  return CreateValue<const TbString&>(aName, aValue);
}
// Without this overload a string literal would turn into a bool, since that built-in conversion is
// preferred to constructing a TbString. A null pointer counts as empty text.
ULONG TbXMLDocument::CreateElement(const TbString& aName, const char* aValue) {
  return CreateValue<const TbString&>(aName, TbString(aValue == nullptr ? "" : aValue));
}

// Removes the current element with everything below it. The root is refused, so a document keeps
// its one root element.
ULONG TbXMLDocument::DeleteElement() {
  TB_XML_NEED_CURSOR();
  pugi::xml_node lParent = mData->mCursor.parent();
  if (!IsElement(lParent)) return TB_XML_FAIL("The root cannot be deleted", TB_RESULT_STATE_ERROR);
  lParent.remove_child(mData->mCursor);
  // The old cursor refers to a removed node, so it has to move; the parent is also where a caller
  // can go on searching.
  mData->mCursor = lParent;
  return TB_RESULT_OK;
}

namespace {

// Reading as text cannot fail, while the other types report whether the text is a valid value.
template <typename T>
bool ConvertText(const char* aText, T& aValue) {
  if constexpr (std::is_same_v<T, TbString>) {
    aValue = TbXMLFromUtf8(aText);
    return true;
  } else {
    return TbXMLParseValue(aText, aValue);
  }
}

}  // namespace

// Reads a child without moving the cursor. A missing child and an unreadable value give different
// codes, and in both cases aValue keeps its content.
template <typename T>
ULONG TbXMLDocument::ReadChildValue(const TbString& aName, T& aValue) const {
  TB_XML_NEED_CURSOR();
  const std::string lName = TbXMLToUtf8(aName);
  const pugi::xml_node lChild = ChildNamed(mData->mCursor, lName);
  if (!lChild) {
    const std::string lText = "No element " + lName;
    return TB_XML_FAIL(lText.c_str(), TB_RESULT_NOT_FOUND);
  }
  // An element without text yields an empty string, which is a valid TbString but an invalid
  // number or boolean.
  if (!ConvertText(lChild.text().get(), aValue)) {
    const std::string lText = "Invalid value of element " + lName;
    return TB_XML_FAIL(lText.c_str(), TB_RESULT_CORRUPTED_FILE);
  }
  return TB_RESULT_OK;
}

// Reads the element under the cursor, for use after a Goto call has selected it, as when several
// children share one name.
template <typename T>
ULONG TbXMLDocument::ReadOwnValue(T& aValue) const {
  TB_XML_NEED_CURSOR();
  if (!ConvertText(mData->mCursor.text().get(), aValue)) {
    const std::string lText = std::string("Invalid value of element ") + mData->mCursor.name();
    return TB_XML_FAIL(lText.c_str(), TB_RESULT_CORRUPTED_FILE);
  }
  return TB_RESULT_OK;
}

// Generates both readers for a type, by child name and for the current element. A further type
// needs its declarations and, unless it is text, a matching TbXMLParseValue overload.
#define TB_XML_GET_VALUE(aType)                                                   \
  ULONG TbXMLDocument::GetValue(const TbString& aName, aType& aValue) const {     \
    return ReadChildValue(aName, aValue);                                         \
  }                                                                               \
  ULONG TbXMLDocument::GetValue(aType& aValue) const { return ReadOwnValue(aValue); }

TB_XML_GET_VALUE(bool)
TB_XML_GET_VALUE(char)
TB_XML_GET_VALUE(UCHAR)
TB_XML_GET_VALUE(SHORT)
TB_XML_GET_VALUE(USHORT)
TB_XML_GET_VALUE(INT)
TB_XML_GET_VALUE(ULONG)
TB_XML_GET_VALUE(LONGLONG)
TB_XML_GET_VALUE(float)
TB_XML_GET_VALUE(double)
TB_XML_GET_VALUE(TbString)

ULONG TbXMLDocument::SetAttribute(const TbString& aName, INT aValue) {
  // Numbers are formatted first and then take the text path, so the name check and the replacement
  // rule exist in one place.
  return SetAttribute(aName, TbString(TbXMLFormatValue(aValue)));
}

ULONG TbXMLDocument::SetAttribute(const TbString& aName, ULONG aValue) {
  return SetAttribute(aName, TbString(TbXMLFormatValue(aValue)));
}

ULONG TbXMLDocument::SetAttribute(const TbString& aName, const char* aValue) {
  return SetAttribute(aName, TbString(aValue == nullptr ? "" : aValue));
}

ULONG TbXMLDocument::SetAttribute(const TbString& aName, const TbString& aValue) {
  TB_XML_NEED_CURSOR();
  const std::string lName = TbXMLToUtf8(aName);
  if (!TbXMLIsName(lName)) {
    return TB_XML_FAIL("Invalid attribute name", TB_RESULT_INVALID_ARGUMENT);
  }
  pugi::xml_attribute lAttribute = mData->mCursor.attribute(lName.c_str());
  // An existing attribute is reused, so setting a name twice changes its value instead of adding a
  // second attribute.
  if (!lAttribute) lAttribute = mData->mCursor.append_attribute(lName.c_str());
  if (!lAttribute || !lAttribute.set_value(TbXMLToUtf8(aValue).c_str())) {
    return TB_XML_FAIL("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY);
  }
  return TB_RESULT_OK;
}

ULONG TbXMLDocument::GetAttribute(const TbString& aName, TbString& aValue) const {
  TB_XML_NEED_CURSOR();
  const std::string lName = TbXMLToUtf8(aName);
  const pugi::xml_attribute lAttribute = mData->mCursor.attribute(lName.c_str());
  // Tested explicitly because a missing attribute would otherwise read like an empty one; aValue
  // stays unchanged in that case.
  if (!lAttribute) {
    const std::string lText = "No attribute " + lName;
    return TB_XML_FAIL(lText.c_str(), TB_RESULT_NOT_FOUND);
  }
  aValue = TbXMLFromUtf8(lAttribute.value());
  return TB_RESULT_OK;
}
