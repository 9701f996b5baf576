// Starts the kit's other programs: by full path, with the path as the only argument, in a
// given working folder, without a shell (so no text of the environment is ever parsed as a
// command). A program that cannot be started is not reported.
#pragma once

#include <string>

// Returns whether the program started; with aWait, after it ended.
bool TbStartProgram(const std::string& aPath, const std::string& aWorkingFolder, bool aWait);

// The installation root: VEXLOR_ROOT, or ".." when it is not set.
std::string TbInstallationRoot();
// The folder of the running program, with its trailing '/'.
std::string TbProgramFolder();
