/*
 * Keeps one process-wide record of the system, Windows, program and current folders and builds
 * full paths from it. Decide fills the record and has to run before JoinPath, which reads it
 * through Get. JoinPath adds the separator itself.
 */
#include "NicSetupFolders.h"

#include <string>

#include "NicSetupPaths.h"
#include "Win32Files.h"

namespace {

NicSetupFolders gFolders;

bool IsFolder(const std::string& aPath) {
  const DWORD lAttributes = GetFileAttributesA(aPath.c_str());
  return lAttributes != INVALID_FILE_ATTRIBUTES && (lAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

void NicSetupFolders::Decide(const char* aProgram, const char* aCurrent) {
  const std::string lProgram = aProgram != nullptr ? aProgram : "";
  const std::size_t lCut = lProgram.find_last_of("\\/");
  // Cuts at the last separator and drops it: D:\tools\nicsetup.exe gives D:\tools, and a bare file
  // name gives an empty folder.
  gFolders.mOwn = (lCut == std::string::npos ? std::string() : lProgram.substr(0, lCut)).c_str();
  char lBuffer[4096] = {};
  GetSystemDirectoryA(lBuffer, sizeof lBuffer);
  gFolders.mSystem = lBuffer;
  GetWindowsDirectoryA(lBuffer, sizeof lBuffer);
  gFolders.mWindows = lBuffer;
  gFolders.mCurrent = aCurrent != nullptr ? aCurrent : "";
  const std::string lCurrent = gFolders.mCurrent.c_str_ascii();
  // The current folder counts as the source when it holds both subfolders; otherwise JoinPath
  // takes source files from mOwn.
  gFolders.mSourceIsCurrent = IsFolder(lCurrent + "\\Intel") && IsFolder(lCurrent + "\\Windows 2000");
}

const NicSetupFolders& NicSetupFolders::Get() { return gFolders; }

TbString JoinPath(int aKind, const char* aName) {
  const NicSetupFolders& lFolders = NicSetupFolders::Get();
  TbString lPath = aKind == PATH_SYSTEM    ? lFolders.mSystem
                   : aKind == PATH_WINDOWS ? lFolders.mWindows
                   : lFolders.mSourceIsCurrent ? lFolders.mCurrent
                                               : lFolders.mOwn;
  lPath += "\\";
  lPath += aName;
  return lPath;
}
