/*
 * Maps paths on drive C to a folder of the host system, chosen from the environment on each call;
 * other paths pass through unchanged. A variable that is set but empty counts as unset.
 */
#include "Win32SystemPath.h"

#include <cstdlib>

namespace tbplatform {

std::string SystemDriveFolder() {
  if (const char* lPath = std::getenv("VEXLOR_SYSTEM"); lPath != nullptr && *lPath != '\0') return lPath;
  std::string lFolder;
  if (const char* lConfig = std::getenv("XDG_CONFIG_HOME"); lConfig != nullptr && *lConfig != '\0') {
    lFolder = lConfig;
  } else if (const char* lHome = std::getenv("HOME"); lHome != nullptr && *lHome != '\0') {
    lFolder = std::string(lHome) + "/.config";
  } else {
    lFolder = "/tmp";
  }
  return lFolder + "/vexlor/system";
}

std::string MapSystemPath(const std::string& aWindowsPath) {
  // The colon must end the path or be followed by a separator. "C:\a\b" becomes the folder plus
  // "/a/b", "C:" the folder plus "/", and "C:a" stays as it is.
  const bool lDriveC = aWindowsPath.size() >= 2 && (aWindowsPath[0] == 'c' || aWindowsPath[0] == 'C') &&
                       aWindowsPath[1] == ':' && (aWindowsPath.size() == 2 || aWindowsPath[2] == '\\' || aWindowsPath[2] == '/');
  if (!lDriveC) return aWindowsPath;
  std::string lRest = aWindowsPath.substr(2);
  for (char& lCharacter : lRest) {
    if (lCharacter == '\\') lCharacter = '/';
  }
  if (lRest.empty()) lRest = "/";
  return SystemDriveFolder() + lRest;
}

}  // namespace tbplatform
