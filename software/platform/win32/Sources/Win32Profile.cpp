/*
 * Reads and writes INI-style text files. Both entry points load the whole file as lines and walk
 * them in order, tracking whether the current section is the wanted one; names compare without
 * regard to case. Writing builds a new list of lines, leaving unrelated ones as they were, and
 * then puts it in place through a temporary file.
 */
#include "Win32Profile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Win32SystemPath.h"

namespace {

std::string Trim(const std::string& aText) {
  const auto lFirst = aText.find_first_not_of(" \t\r");
  if (lFirst == std::string::npos) return "";
  const auto lLast = aText.find_last_not_of(" \t\r");
  return aText.substr(lFirst, lLast - lFirst + 1);
}

bool SameName(const std::string& aLeft, const std::string& aRight) {
  // The sizes must match first, because std::equal reads as many characters from aRight as aLeft
  // has.
  return aLeft.size() == aRight.size() &&
         std::equal(aLeft.begin(), aLeft.end(), aRight.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// The section a line opens, or false.
bool SectionOf(const std::string& aLine, std::string* aSection) {
  const std::string lLine = Trim(aLine);
  // The length is tested first because front() and back() need a non-empty string.
  if (lLine.size() < 2 || lLine.front() != '[' || lLine.back() != ']') return false;
  *aSection = Trim(lLine.substr(1, lLine.size() - 2));
  return true;
}

// The key and value of a line, or false.
bool EntryOf(const std::string& aLine, std::string* aKey, std::string* aValue) {
  // Only the first '=' splits, so "a = b=c" gives the key "a" and the value "b=c".
  const auto lEqual = aLine.find('=');
  if (lEqual == std::string::npos) return false;
  *aKey = Trim(aLine.substr(0, lEqual));
  *aValue = Trim(aLine.substr(lEqual + 1));
  return !aKey->empty();
}

// A missing file gives no lines: a read then falls back to the default and a write starts a new
// file.
std::vector<std::string> ReadLines(const std::string& aPath) {
  std::vector<std::string> lLines;
  std::ifstream lFile(aPath);
  for (std::string lLine; std::getline(lFile, lLine);) {
    if (!lLine.empty() && lLine.back() == '\r') lLine.pop_back();
    lLines.push_back(lLine);
  }
  return lLines;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR aSection, LPCSTR aKey, LPCSTR aDefault, char* aValue, DWORD aSize, LPCSTR aFile) {
  if (aValue == nullptr || aSize == 0) return 0;
  std::string lResult = aDefault != nullptr ? aDefault : "";
  if (aSection != nullptr && aKey != nullptr && aFile != nullptr) {
    std::string lSection;
    bool lInside = false;
    for (const std::string& lLine : ReadLines(tbplatform::MapSystemPath(aFile))) {
      std::string lKey, lValue;
      if (SectionOf(lLine, &lSection)) {
        lInside = SameName(lSection, aSection);
      } else if (lInside && EntryOf(lLine, &lKey, &lValue) && SameName(lKey, aKey)) {
        // The first match wins; later duplicates are not looked at.
        lResult = lValue;
        break;
      }
    }
  }
  // One byte is kept for the NUL: with aSize 4, "hello" is cut to "hel" and 3 is returned.
  const DWORD lCount = static_cast<DWORD>(std::min<std::size_t>(lResult.size(), aSize - 1));
  std::memcpy(aValue, lResult.data(), lCount);
  aValue[lCount] = '\0';
  return lCount;
}

// A null aKey removes the whole section, and a null aValue removes just the key.
BOOL WritePrivateProfileStringA(LPCSTR aSection, LPCSTR aKey, LPCSTR aValue, LPCSTR aFile) {
  if (aSection == nullptr || aFile == nullptr) return 0;
  const std::string lPath = tbplatform::MapSystemPath(aFile);
  std::vector<std::string> lLines = ReadLines(lPath);
  std::vector<std::string> lOut;
  std::string lSection;
  bool lInside = false;
  bool lSectionSeen = false;
  bool lDone = false;
  const std::string lNew = aKey != nullptr && aValue != nullptr ? std::string(aKey) + "=" + aValue : "";
  for (const std::string& lLine : lLines) {
    std::string lKey, lValue;
    if (SectionOf(lLine, &lSection)) {
      if (lInside && !lDone && !lNew.empty()) {
        // The key was not in its section: it goes at the section's end.
        while (!lOut.empty() && Trim(lOut.back()).empty()) lOut.pop_back();
        lOut.push_back(lNew);
        lDone = true;
      }
      lInside = SameName(lSection, aSection);
      lSectionSeen = lSectionSeen || lInside;
      if (lInside && aKey == nullptr) continue;
      lOut.push_back(lLine);
      continue;
    }
    if (lInside && aKey == nullptr) continue;
    if (lInside && EntryOf(lLine, &lKey, &lValue) && SameName(lKey, aKey)) {
      // The first match is replaced where it stands; with lDone set, further duplicates are
      // dropped.
      if (!lNew.empty() && !lDone) lOut.push_back(lNew);
      lDone = true;
      continue;
    }
    lOut.push_back(lLine);
  }
  if (!lDone && !lNew.empty()) {
    // A section that ended earlier already got its key at the next header, so being outside here
    // means that the section does not exist yet.
    if (!lInside || !lSectionSeen) lOut.push_back(std::string("[") + aSection + "]");
    lOut.push_back(lNew);
  }
  std::error_code lError;
  const std::filesystem::path lTarget(lPath);
  if (lTarget.has_parent_path()) std::filesystem::create_directories(lTarget.parent_path(), lError);
  const std::string lTemporary = lPath + ".tmp";
  {
    std::ofstream lFile(lTemporary, std::ios::trunc);
    if (!lFile) return 0;
    for (const std::string& lLine : lOut) lFile << lLine << "\r\n";
    if (!lFile.flush()) return 0;
  }
  // The stream is closed by now, and the rename swaps the complete file in, so a write that failed
  // earlier leaves the old one untouched.
  std::filesystem::rename(lTemporary, lTarget, lError);
  return lError ? 0 : 1;
}
