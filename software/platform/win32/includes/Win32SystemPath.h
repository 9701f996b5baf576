// The PC's drive C, for code that names Windows paths ("c:\config.xml", the Windows folder):
// such a path lives below the folder that VEXLOR_SYSTEM names, else below the user's config
// folder ("vexlor/system"). The drive's "windows" folder is the one SHGetFolderPathA gives for
// CSIDL_WINDOWS.
#pragma once

#include <string>

namespace tbplatform {

// The folder that stands for drive C.
std::string SystemDriveFolder();
// A path of drive C ("c:\a\b", "C:/a/b", either case of the letter) as a path of this
// machine, its separators turned to '/'; every other path comes back unchanged.
std::string MapSystemPath(const std::string& aWindowsPath);

}  // namespace tbplatform
