/*
 * Starts another program as a child process, without a shell and without arguments, and finds the
 * folders programs are looked up in. The result of TbStartProgram tells whether the start worked,
 * not how the child ended.
 */
#include "TbProgramStarter.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "MfcWinApp.h"

extern char** environ;

bool TbStartProgram(const std::string& aPath, const std::string& aWorkingFolder, bool aWait) {
  posix_spawn_file_actions_t lActions;
  // From here on every way out has to destroy the file actions.
  if (posix_spawn_file_actions_init(&lActions) != 0) return false;
  if (!aWorkingFolder.empty() && posix_spawn_file_actions_addchdir_np(&lActions, aWorkingFolder.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&lActions);
    return false;
  }
  // Made absolute first: a relative path would otherwise be taken from the working folder.
  std::error_code lError;
  const std::string lAbsolute = std::filesystem::absolute(aPath, lError).string();
  if (lError) {
    posix_spawn_file_actions_destroy(&lActions);
    return false;
  }
  // The argument array needs writable, terminated characters, so the path is copied; it serves as
  // argv[0] as well.
  std::vector<char> lPath(lAbsolute.begin(), lAbsolute.end());
  lPath.push_back('\0');
  char* lArguments[] = {lPath.data(), nullptr};
  pid_t lChild = 0;
  const int lResult = posix_spawn(&lChild, lPath.data(), &lActions, nullptr, lArguments, environ);
  posix_spawn_file_actions_destroy(&lActions);
  if (lResult != 0) return false;
  const auto lReap = [lChild] {
    int lStatus = 0;
    // A signal can interrupt the wait, which is then repeated; any other error ends it.
    while (waitpid(lChild, &lStatus, 0) < 0 && errno == EINTR) {
    }
  };
  if (aWait) {
    lReap();
  } else {
    // Reaped when it ends, so a program left running never lingers as a zombie.
    std::thread(lReap).detach();
  }
  return true;
}

std::string TbInstallationRoot() {
  const char* lRoot = std::getenv("VEXLOR_ROOT");
  return lRoot != nullptr ? lRoot : "..";
}

std::string TbProgramFolder() {
  char lProgram[4096];
  const DWORD lLength = GetModuleFileName(nullptr, lProgram, sizeof lProgram);
  const std::string lPath(lProgram, lLength);
  const std::size_t lSlash = lPath.find_last_of('/');
  // The slash is kept so that a file name can be appended directly: "/opt/x/app" gives "/opt/x/".
  return lSlash == std::string::npos ? std::string() : lPath.substr(0, lSlash + 1);
}
