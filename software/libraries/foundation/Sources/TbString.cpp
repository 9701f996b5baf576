/*
 * Implements a byte string whose whole state sits in one heap block taken from TbObject's
 * allocator: a std::string with the text, plus separate buffers for narrow and wide conversion.
 * The constructors go through Construct, which must run before anything touches mData, and the
 * destructor takes the block apart again. Edits, comparisons and searches forward to the
 * std::string, with results narrowed to UINT. Null C texts count as empty throughout.
 */
#include "TbString.h"

#include <cwchar>
#include <new>

#include "TbAnsiCodePage.h"

// The string's data block. The conversion buffers are kept apart from the text so that the
// pointers handed out stay valid until the next conversion of the same kind.
struct TbStringData {
  std::string mText;
  // Filled only by the constructor from wide text and kept until destruction; c_str_ascii does not
  // use it.
  char* mNarrow = nullptr;
  UINT mNarrowCapacity = 0;
  wchar_t* mWide = nullptr;
  UINT mWideCapacity = 0;
};

namespace {

constexpr std::size_t kNotFound = std::string::npos;

// The not-found marker is mapped by name, since std::size_t and UINT can differ in width.
UINT ToPosition(std::size_t aPosition) {
  return aPosition == kNotFound ? TbString::npos : static_cast<UINT>(aPosition);
}

template <typename T>
T* AllocateBuffer(UINT aElements) {
  // This operator new reports exhaustion with null, which is turned into an exception here so that
  // callers need no test. The memory is raw, which suits only plain types such as char and
  // wchar_t.
  void* lBlock = TbObject::operator new(sizeof(T) * aElements);
  if (lBlock == nullptr) throw std::bad_alloc();
  return static_cast<T*>(lBlock);
}

TbStringData* NewData() {
  void* lBlock = TbObject::operator new(sizeof(TbStringData));
  if (lBlock == nullptr) throw std::bad_alloc();
  // Placement new, so the destructor of TbString has to call ~TbStringData itself before freeing
  // the block.
  return new (lBlock) TbStringData();
}

const char* OrEmpty(const char* aText) { return aText == nullptr ? "" : aText; }

}  // namespace

void TbString::Construct(const char* aText) {
  mData = NewData();
  mData->mText = OrEmpty(aText);
}

TbString::TbString() { Construct(""); }

TbString::TbString(const TbString& aSource, UINT aPosition, UINT aCount) {
  // Check before allocating: the out-of-range exception must not leak the block.
  const std::string& lSource = aSource.mData->mText;
  // A position past the end throws, and a count past the end is cut: position 2 and count 3 of
  // "camera" give "mer".
  std::string lPart = lSource.substr(aPosition, aCount);
  Construct("");
  mData->mText = std::move(lPart);
}

TbString::TbString(const char* aText) { Construct(aText); }

TbString::TbString(const char* aText, UINT aCount) {
  Construct("");
  // Takes exactly aCount bytes without looking for a terminator, so embedded zeros are kept and
  // the caller must supply that many bytes.
  if (aText != nullptr) mData->mText.assign(aText, aCount);
}

TbString::TbString(const wchar_t* aText) {
  Construct("");
  if (aText == nullptr) return;
  UINT lLength = static_cast<UINT>(std::wcslen(aText));
  mData->mNarrowCapacity = TbStringBufferSize(lLength);
  mData->mNarrow = AllocateBuffer<char>(mData->mNarrowCapacity);
  // Each wide character becomes one byte, so the text has the same length as the input.
  for (UINT lIndex = 0; lIndex < lLength; ++lIndex) {
    mData->mNarrow[lIndex] = TbWideToAnsi(aText[lIndex]);
  }
  mData->mNarrow[lLength] = '\0';
  mData->mText.assign(mData->mNarrow, lLength);
}

TbString::~TbString() {
  TbObject::operator delete(mData->mNarrow);
  TbObject::operator delete(mData->mWide);
  mData->~TbStringData();
  // The block goes last because it holds the pointers to both buffers.
  TbObject::operator delete(mData);
}

TbString& TbString::operator=(const TbString& aOther) {
  // Only the text is copied; a wide pointer handed out earlier still shows the old text.
  if (this != &aOther) mData->mText = aOther.mData->mText;
  return *this;
}

TbString& TbString::operator=(const char* aText) {
  mData->mText = OrEmpty(aText);
  return *this;
}

UINT TbString::size() const { return static_cast<UINT>(mData->mText.size()); }

bool TbString::empty() const { return mData->mText.empty(); }

// Points into the text itself, so a later edit of the string can invalidate it.
const char* TbString::c_str_ascii() const { return mData->mText.c_str(); }

const wchar_t* TbString::c_str_wide() const {
  TbObject::operator delete(mData->mWide);
  // Cleared before allocating: if AllocateBuffer throws, the destructor must not free the old
  // buffer a second time.
  mData->mWide = nullptr;
  UINT lLength = size();
  mData->mWideCapacity = TbStringBufferSize(lLength);
  mData->mWide = AllocateBuffer<wchar_t>(mData->mWideCapacity);
  for (UINT lIndex = 0; lIndex < lLength; ++lIndex) {
    // The cast keeps bytes above 127 positive: 0xE9 becomes 233, where a signed char would give
    // -23.
    mData->mWide[lIndex] = TbAnsiToWide(static_cast<unsigned char>(mData->mText[lIndex]));
  }
  mData->mWide[lLength] = L'\0';
  return mData->mWide;
}

bool TbString::operator==(const TbString& aOther) const {
  return mData->mText == aOther.mData->mText;
}

bool TbString::operator==(const char* aText) const { return mData->mText == OrEmpty(aText); }

bool TbString::operator<(const TbString& aOther) const {
  // char_traits<char> compares as unsigned char, as the name map's order requires.
  return mData->mText < aOther.mData->mText;
}

TbString& TbString::operator+=(const TbString& aOther) {
  mData->mText += aOther.mData->mText;
  return *this;
}

TbString& TbString::operator+=(const char* aText) {
  mData->mText += OrEmpty(aText);
  return *this;
}

TbString& TbString::operator+=(char aCharacter) {
  mData->mText += aCharacter;
  return *this;
}

TbString& TbString::erase(UINT aPosition, UINT aCount) {
  mData->mText.erase(aPosition, aCount);
  return *this;
}

TbString& TbString::replace(UINT aPosition, UINT aCount1, UINT aCount2, char aCharacter) {
  // Swaps aCount1 characters for aCount2 copies of aCharacter: on "a--b", the arguments 1, 2, 1,
  // '_' give "a_b".
  mData->mText.replace(aPosition, aCount1, aCount2, aCharacter);
  return *this;
}

void TbString::resize(UINT aCount, char aCharacter) { mData->mText.resize(aCount, aCharacter); }

TbString TbString::substr(UINT aPosition, UINT aCount) const {
  return TbString(*this, aPosition, aCount);
}

UINT TbString::find(const char* aText, UINT aPosition) const {
  return ToPosition(mData->mText.find(OrEmpty(aText), aPosition));
}

UINT TbString::find(const TbString& aText, UINT aPosition) const {
  return ToPosition(mData->mText.find(aText.mData->mText, aPosition));
}

UINT TbString::find(char aCharacter, UINT aPosition) const {
  return ToPosition(mData->mText.find(aCharacter, aPosition));
}

UINT TbString::find_first_of(const char* aSet, UINT aPosition) const {
  // An empty set matches no character, so the result is npos.
  return ToPosition(mData->mText.find_first_of(OrEmpty(aSet), aPosition));
}

UINT TbString::find_last_of(const char* aSet, UINT aPosition) const {
  // Searches backwards from aPosition: for "." in "a.b.c", position 2 gives 1. A position past the
  // end starts at the last character.
  return ToPosition(mData->mText.find_last_of(OrEmpty(aSet), aPosition));
}
