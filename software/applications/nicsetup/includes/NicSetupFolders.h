// The folders the tool decides once at start: its own, the system's, the current one at start,
// Windows', and whether the installation source is the current folder.
#pragma once

#include "TbString.h"

struct NicSetupFolders {
  TbString mOwn;
  TbString mSystem;
  TbString mCurrent;
  TbString mWindows;
  bool mSourceIsCurrent = false;

  // aProgram: the running program's full path; aCurrent: the current folder at start.
  static void Decide(const char* aProgram, const char* aCurrent);
  static const NicSetupFolders& Get();
};
