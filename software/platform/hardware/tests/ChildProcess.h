// Starting a program (by path or from PATH, no shell) with its output on chosen descriptors.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// The child's id, or -1. aOutput and aErrors, when not -1, become its standard output and
// error; an error output of -2 is /dev/null.
inline pid_t SpawnProgram(const std::vector<std::string>& aCommand, int aOutput = -1,
                          int aErrors = -1) {
  std::vector<char*> lArguments;
  for (const std::string& lArgument : aCommand) {
    lArguments.push_back(const_cast<char*>(lArgument.c_str()));
  }
  lArguments.push_back(nullptr);
  posix_spawn_file_actions_t lActions;
  posix_spawn_file_actions_init(&lActions);
  if (aOutput >= 0) posix_spawn_file_actions_adddup2(&lActions, aOutput, 1);
  if (aErrors >= 0) posix_spawn_file_actions_adddup2(&lActions, aErrors, 2);
  if (aErrors == -2) posix_spawn_file_actions_addopen(&lActions, 2, "/dev/null", O_WRONLY, 0);
  pid_t lChild = -1;
  int lResult =
      posix_spawnp(&lChild, lArguments[0], &lActions, nullptr, lArguments.data(), environ);
  posix_spawn_file_actions_destroy(&lActions);
  return lResult == 0 ? lChild : -1;
}

// Runs a program to its end; true when it ended with 0.
inline bool RunProgram(const std::vector<std::string>& aCommand) {
  pid_t lChild = SpawnProgram(aCommand, -1, -2);
  int lStatus = 0;
  return lChild > 0 && waitpid(lChild, &lStatus, 0) == lChild && WIFEXITED(lStatus) &&
         WEXITSTATUS(lStatus) == 0;
}
