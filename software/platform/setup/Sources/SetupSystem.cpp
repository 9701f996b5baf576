/*
 * Maps Windows paths onto a host folder that plays drive C, and reads the settings kept in that
 * folder's model file. The folder comes from the environment on each call, so a change of
 * VEXLOR_SYSTEM takes effect at once for path mapping and settings alike. Paths are resolved part
 * by part, each matched against the folder found so far without regard to case. A readiness check
 * tells whether the folders, the model file and the registry file are in place.
 */
#include "SetupSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Win32Registry.h"

namespace tbsetup {

namespace {

// Changes ASCII letters only, whatever the locale; other bytes pass through unchanged.
std::string Lower(std::string aText) {
  for (char& lCharacter : aText) {
    if (lCharacter >= 'A' && lCharacter <= 'Z') lCharacter = static_cast<char>(lCharacter - 'A' + 'a');
  }
  return aText;
}

// aFolder/aName, or the entry of aFolder whose name matches aName without regard to case.
std::filesystem::path Component(const std::filesystem::path& aFolder, const std::string& aName) {
  std::filesystem::path lExact = aFolder / aName;
  std::error_code lError;
  // The exact name wins, so the folder is scanned only when it is missing.
  if (std::filesystem::exists(lExact, lError)) return lExact;
  const std::string lWanted = Lower(aName);
  // The error_code forms do not throw for a missing or unreadable folder: the loop ends, and the
  // name is returned as the caller wrote it, which lets new files be created.
  for (std::filesystem::directory_iterator lEntry(aFolder, lError), lEnd; !lError && lEntry != lEnd;
       lEntry.increment(lError)) {
    if (Lower(lEntry->path().filename().string()) == lWanted) return lEntry->path();
  }
  return lExact;
}

}  // namespace

std::string SystemFolder() {
  const char* lFolder = std::getenv("VEXLOR_SYSTEM");
  return lFolder != nullptr ? std::string(lFolder) : std::string();
}

// Checks from the root inwards and stops at the first failure. aWhy may be null, and it is left
// untouched when the system is ready.
bool SystemIsReady(std::string* aWhy) {
  auto lFail = [aWhy](const std::string& aText) {
    if (aWhy != nullptr) *aWhy = aText;
    return false;
  };
  const std::string lRoot = SystemFolder();
  std::error_code lError;
  if (lRoot.empty() || !std::filesystem::is_directory(lRoot, lError)) return lFail("VEXLOR_SYSTEM names no folder");
  for (const char* lFolder : {"C:\\Windows\\system32", "C:\\Windows\\system32\\drivers", "C:\\Windows\\inf"}) {
    if (!std::filesystem::is_directory(HostPath(lFolder), lError)) {
      std::string lText = "no folder ";
      lText += lFolder;
      return lFail(lText);
    }
  }
  if (!std::filesystem::is_regular_file(std::filesystem::path(lRoot) / MODEL_FILE, lError)) {
    std::string lText = "no ";
    lText += MODEL_FILE;
    return lFail(lText);
  }
  // Both paths are made canonical first, so links and ".." parts cannot change the outcome of the
  // prefix comparison.
  const std::filesystem::path lRegistry = std::filesystem::weakly_canonical(tbplatform::Registry::GetLocation(), lError);
  const std::filesystem::path lCanonicalRoot = std::filesystem::weakly_canonical(lRoot, lError);
  const std::string lInside = lRegistry.string();
  // The closing slash keeps a sibling out: without it "/srv/sys2/a.reg" would count as inside
  // "/srv/sys".
  const std::string lPrefix = lCanonicalRoot.string() + "/";
  if (lInside.compare(0, lPrefix.size(), lPrefix) != 0 || !std::filesystem::is_regular_file(lRegistry, lError)) {
    return lFail("VEXLOR_REGISTRY names no file inside the system folder");
  }
  return true;
}

// With the system folder at "/srv/sys", "c:\WINDOWS\Inf" becomes "/srv/sys/Windows/inf" if those
// are the names on disk. A leading slash without a drive starts at the host's root, and anything
// else stays relative.
std::string HostPath(const std::string& aWindowsPath) {
  std::string lRest = aWindowsPath;
  std::filesystem::path lPath;
  const bool lDriveC = lRest.size() >= 2 && (lRest[0] == 'c' || lRest[0] == 'C') && lRest[1] == ':';
  if (lDriveC) {
    lPath = SystemFolder();
    lRest = lRest.substr(2);
  } else if (!lRest.empty() && (lRest[0] == '/' || lRest[0] == '\\')) {
    lPath = "/";
  }
  std::string lName;
  // Takes the collected part into the path. Empty parts, from doubled or trailing separators, and
  // "." change nothing.
  auto lFlush = [&]() {
    if (lName.empty() || lName == ".") {
    } else if (lName == "..") {
      // Drive C has no parent: the path stays inside the system folder.
      if (!(lDriveC && lPath == std::filesystem::path(SystemFolder()))) lPath = lPath.parent_path();
    } else if (lPath.empty()) {
      // The lookup needs a folder to search, so it uses "." and then drops it again: "./inf"
      // becomes "inf".
      lPath = Component(".", lName).lexically_relative(".");
    } else {
      lPath = Component(lPath, lName);
    }
    lName.clear();
  };
  for (char lCharacter : lRest) {
    if (lCharacter == '\\' || lCharacter == '/') {
      lFlush();
    } else {
      lName += lCharacter;
    }
  }
  // The last part has no separator after it and would be lost without this call.
  lFlush();
  return lPath.string();
}

// Gathers the values of every matching line in file order, reading the file anew each time. The
// name is compared without regard to case, and a missing file gives an empty list.
std::vector<std::string> ModelValues(const std::string& aName) {
  std::vector<std::string> lValues;
  std::ifstream lStream(std::filesystem::path(SystemFolder()) / MODEL_FILE);
  std::string lLine;
  while (std::getline(lStream, lLine)) {
    // Lines that end in CR LF would otherwise carry the CR into the value.
    if (!lLine.empty() && lLine.back() == '\r') lLine.pop_back();
    const std::size_t lEqual = lLine.find('=');
    if (lLine.empty() || lLine[0] == '#' || lEqual == std::string::npos) continue;
    // Only the first "=" divides the line: "a=b=c" gives the value "b=c". Blanks around it are
    // kept.
    if (Lower(lLine.substr(0, lEqual)) == Lower(aName)) lValues.push_back(lLine.substr(lEqual + 1));
  }
  return lValues;
}

// The first line wins when a name is repeated. The default stands for a missing name only, so
// "name=" gives an empty text.
std::string ModelValue(const std::string& aName, const std::string& aDefault) {
  std::vector<std::string> lValues = ModelValues(aName);
  return lValues.empty() ? aDefault : lValues.front();
}

}  // namespace tbsetup
