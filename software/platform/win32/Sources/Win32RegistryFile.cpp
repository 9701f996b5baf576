/*
 * Converts registry content to and from text: bracketed key paths, each followed by name=value
 * lines whose values are a quoted string, dword: or hex(type):. ParseRegistryFile goes line by
 * line, leaving names and values to ReadQuoted and ReadValue, and FormatRegistryFile writes the
 * same syntax. The two directions have to stay matched, above all in their escapes, or a saved
 * file would not load again.
 */
#include "Win32RegistryFile.h"

#include <cctype>
#include <cstdio>

namespace tbplatform {
namespace {

int HexDigit(char aCharacter) {
  if (aCharacter >= '0' && aCharacter <= '9') return aCharacter - '0';
  if (aCharacter >= 'a' && aCharacter <= 'f') return aCharacter - 'a' + 10;
  if (aCharacter >= 'A' && aCharacter <= 'F') return aCharacter - 'A' + 10;
  return -1;
}

// A quoted text starting at aText[aAt] ('"'); moves aAt past the closing quote.
bool ReadQuoted(std::string_view aText, size_t& aAt, std::string& aResult) {
  if (aAt >= aText.size() || aText[aAt] != '"') return false;
  aResult.clear();
  for (++aAt; aAt < aText.size(); ++aAt) {
    char lCharacter = aText[aAt];
    if (lCharacter == '"') {
      ++aAt;
      return true;
    }
    if (lCharacter == '\\') {
      // A backslash at the very end has nothing to escape.
      if (++aAt >= aText.size()) return false;
      char lEscaped = aText[aAt];
      if (lEscaped == 'n') {
        aResult += '\n';
      } else if (lEscaped == 'r') {
        aResult += '\r';
      } else if (lEscaped == '0') {
        aResult += '\0';
      } else if (lEscaped == '"' || lEscaped == '\\') {
        aResult += lEscaped;
      } else {
        // Unknown escapes are refused, not kept: "C:\temp" with a single backslash fails at \t.
        return false;
      }
      continue;
    }
    aResult += lCharacter;
  }
  return false;
}

// Reads pairs such as "01,ff". Empty text is a valid empty value, but a trailing comma is an
// error.
bool ReadHexBytes(std::string_view aText, std::vector<BYTE>& aBytes) {
  aBytes.clear();
  size_t lAt = 0;
  while (lAt < aText.size()) {
    if (lAt + 2 > aText.size()) return false;
    int lHigh = HexDigit(aText[lAt]);
    int lLow = HexDigit(aText[lAt + 1]);
    if (lHigh < 0 || lLow < 0) return false;
    aBytes.push_back(static_cast<BYTE>(lHigh * 16 + lLow));
    lAt += 2;
    if (lAt == aText.size()) break;
    if (aText[lAt] != ',') return false;
    if (++lAt == aText.size()) return false;
  }
  return true;
}

bool ReadValue(std::string_view aText, RegistryValue& aValue) {
  if (aText.size() >= 1 && aText[0] == '"') {
    size_t lAt = 0;
    std::string lText;
    // Anything after the closing quote makes the value malformed.
    if (!ReadQuoted(aText, lAt, lText) || lAt != aText.size()) return false;
    aValue.mType = 1;  // REG_SZ
    aValue.mData.assign(lText.begin(), lText.end());
    // The file leaves out the closing NUL, so it is put back here.
    aValue.mData.push_back(0);
    return true;
  }
  if (aText.substr(0, 6) == "dword:") {
    std::string_view lDigits = aText.substr(6);
    if (lDigits.size() != 8) return false;
    DWORD lValue = 0;
    for (char lCharacter : lDigits) {
      int lDigit = HexDigit(lCharacter);
      if (lDigit < 0) return false;
      lValue = lValue * 16 + static_cast<DWORD>(lDigit);
    }
    aValue.mType = 4;  // REG_DWORD
    // Stored with the low byte first: dword:00000102 becomes 02 01 00 00.
    aValue.mData = {static_cast<BYTE>(lValue), static_cast<BYTE>(lValue >> 8), static_cast<BYTE>(lValue >> 16),
                    static_cast<BYTE>(lValue >> 24)};
    return true;
  }
  if (aText.substr(0, 4) == "hex(") {
    size_t lClose = aText.find(')');
    // The digits start at 4, so a ')' at 4 means no type at all, and one at 12 allows eight
    // digits, the most that fit a 32-bit type.
    if (lClose == std::string_view::npos || lClose == 4 || lClose > 12 || lClose + 1 >= aText.size() ||
        aText[lClose + 1] != ':') {
      return false;
    }
    DWORD lType = 0;
    for (size_t lAt = 4; lAt < lClose; ++lAt) {
      int lDigit = HexDigit(aText[lAt]);
      if (lDigit < 0) return false;
      lType = lType * 16 + static_cast<DWORD>(lDigit);
    }
    aValue.mType = lType;
    // Skips "):". The check above ensures that the colon is there, so the rest may be empty but
    // the offset is in range.
    return ReadHexBytes(aText.substr(lClose + 2), aValue.mData);
  }
  return false;
}

// Line breaks must be escaped because the parser splits the text at each raw newline before it
// looks at quotes.
void WriteQuoted(std::string& aOut, std::string_view aText) {
  aOut += '"';
  for (char lCharacter : aText) {
    switch (lCharacter) {
      case '"':
        aOut += "\\\"";
        break;
      case '\\':
        aOut += "\\\\";
        break;
      case '\n':
        aOut += "\\n";
        break;
      case '\r':
        aOut += "\\r";
        break;
      case '\0':
        aOut += "\\0";
        break;
      default:
        aOut += lCharacter;
    }
  }
  aOut += '"';
}

}  // namespace

// Works byte by byte and keeps the length, which RegEnumKeyEx relies on when it cuts a name out of
// the original path.
std::string RegistryLower(std::string_view aText) {
  std::string lLower(aText);
  for (char& lCharacter : lLower) lCharacter = static_cast<char>(std::tolower(static_cast<unsigned char>(lCharacter)));
  return lLower;
}

bool ParseRegistryFile(std::string_view aText, RegistryContent& aContent, std::string* aError) {
  // Filled separately and moved out only at the end, so an error leaves aContent unchanged.
  RegistryContent lContent;
  RegistryKeyData* lKey = nullptr;
  size_t lLineNumber = 0;
  size_t lStart = 0;
  auto lFail = [&](const char* aWhy) {
    if (aError != nullptr) *aError = "line " + std::to_string(lLineNumber) + ": " + aWhy;
    return false;
  };
  // The "<=" admits the empty piece after a final newline; the breaks below end the loop there.
  while (lStart <= aText.size()) {
    size_t lEnd = aText.find('\n', lStart);
    if (lEnd == std::string_view::npos) lEnd = aText.size();
    std::string_view lLine = aText.substr(lStart, lEnd - lStart);
    lStart = lEnd + 1;
    ++lLineNumber;
    if (!lLine.empty() && lLine.back() == '\r') lLine.remove_suffix(1);
    if (lLine.empty() || lLine[0] == ';') {
      if (lEnd == aText.size()) break;
      continue;
    }
    if (lLine[0] == '[') {
      if (lLine.size() < 3 || lLine.back() != ']') return lFail("malformed key");
      std::string lPath(lLine.substr(1, lLine.size() - 2));
      // A repeated header reopens the same key, adds to its values and takes over the newer
      // spelling.
      RegistryKeyData& lData = lContent[RegistryLower(lPath)];
      lData.mPath = lPath;
      // Kept while later keys are inserted, so RegistryContent must be a container that does not
      // move its elements, as std::map does not.
      lKey = &lData;
    } else {
      if (lKey == nullptr) return lFail("value outside a key");
      size_t lAt = 0;
      RegistryValue lValue;
      if (lLine[0] == '@') {
        // '@' is the default value, whose name stays empty.
        lAt = 1;
      } else if (!ReadQuoted(lLine, lAt, lValue.mName)) {
        return lFail("malformed value name");
      }
      if (lAt >= lLine.size() || lLine[lAt] != '=') return lFail("missing '='");
      if (!ReadValue(lLine.substr(lAt + 1), lValue)) return lFail("malformed value");
      lKey->mValues[RegistryLower(lValue.mName)] = std::move(lValue);
    }
    if (lEnd == aText.size()) break;
  }
  aContent = std::move(lContent);
  return true;
}

std::string FormatRegistryFile(const RegistryContent& aContent) {
  std::string lOut = "; Registry of the Vidlet kit\n";
  for (const auto& [lLower, lKey] : aContent) {
    lOut += "\n[" + lKey.mPath + "]\n";
    for (const auto& [lName, lValue] : lKey.mValues) {
      if (lValue.mName.empty()) {
        lOut += '@';
      } else {
        WriteQuoted(lOut, lValue.mName);
      }
      lOut += '=';
      // Only a string ending in NUL takes the quoted form, since reading adds one. Others fall
      // through to hex(1): and keep their exact bytes.
      bool lText = lValue.mType == 1 && !lValue.mData.empty() && lValue.mData.back() == 0;
      if (lText) {
        WriteQuoted(lOut, std::string_view(reinterpret_cast<const char*>(lValue.mData.data()), lValue.mData.size() - 1));
      } else if (lValue.mType == 4 && lValue.mData.size() == 4) {
        char lDigits[16];
        DWORD lNumber = static_cast<DWORD>(lValue.mData[0]) | (static_cast<DWORD>(lValue.mData[1]) << 8) |
                        (static_cast<DWORD>(lValue.mData[2]) << 16) | (static_cast<DWORD>(lValue.mData[3]) << 24);
        std::snprintf(lDigits, sizeof(lDigits), "dword:%08x", lNumber);
        lOut += lDigits;
      } else {
        char lType[16];
        // The type is in hex, as ReadValue expects: type 3 with the bytes 1 and 255 gives
        // hex(3):01,ff.
        std::snprintf(lType, sizeof(lType), "hex(%x):", lValue.mType);
        lOut += lType;
        for (size_t lIndex = 0; lIndex < lValue.mData.size(); ++lIndex) {
          char lByte[4];
          std::snprintf(lByte, sizeof(lByte), "%02x", lValue.mData[lIndex]);
          if (lIndex > 0) lOut += ',';
          lOut += lByte;
        }
      }
      lOut += '\n';
    }
  }
  return lOut;
}

}  // namespace tbplatform
