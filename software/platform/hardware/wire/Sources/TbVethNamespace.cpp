/*
 * Builds a veth pair and a network namespace by running the ip, sysctl and ethtool programs, and
 * removes them the same way. Commands that must finish go through Run, which collects their output
 * and exit status; a long-running one is started with StartInside and must be handed to Stop to be
 * ended and reaped. The constructor chains its commands through Step, which keeps the failing
 * command and its output as the reason. Commands for the inner end are prefixed with "ip netns
 * exec", while SocketInside enters the namespace itself.
 */
#include "TbVethNamespace.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

std::atomic<int> gCounter{0};

// The pointers borrow the strings' storage, so aArguments must outlive the result and stay
// unchanged. The closing null is what posix_spawnp takes as the end of the list.
std::vector<char*> Argv(const std::vector<std::string>& aArguments) {
  std::vector<char*> lArgv;
  for (const std::string& lArgument : aArguments)
    lArgv.push_back(const_cast<char*>(lArgument.c_str()));
  lArgv.push_back(nullptr);
  return lArgv;
}

// Returns 0 when nothing was started. A negative aOutput leaves the child with our own stdout and
// stderr; otherwise both go to aOutput, and the duplicates stay open in the child although aOutput
// itself is close-on-exec.
pid_t Spawn(const std::vector<std::string>& aArguments, int aOutput) {
  posix_spawn_file_actions_t lActions;
  posix_spawn_file_actions_init(&lActions);
  if (aOutput >= 0) {
    posix_spawn_file_actions_adddup2(&lActions, aOutput, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&lActions, aOutput, STDERR_FILENO);
  }
  auto lArgv = Argv(aArguments);
  pid_t lPid = 0;
  int lResult = posix_spawnp(&lPid, lArgv[0], &lActions, nullptr, lArgv.data(), environ);
  posix_spawn_file_actions_destroy(&lActions);
  return lResult == 0 ? lPid : 0;
}

std::vector<std::string> Inside(const std::string& aNamespace,
                                const std::vector<std::string>& aArguments) {
  std::vector<std::string> lAll = {"ip", "netns", "exec", aNamespace};
  lAll.insert(lAll.end(), aArguments.begin(), aArguments.end());
  return lAll;
}

}  // namespace

bool TbVethNamespace::CanCreate() { return geteuid() == 0; }

int TbVethNamespace::Run(const std::vector<std::string>& aArguments, std::string* aOutput) {
  int lPipe[2];
  if (pipe2(lPipe, O_CLOEXEC) != 0) return -1;
  pid_t lPid = Spawn(aArguments, lPipe[1]);
  // Our copy of the write end has to go before reading, or the loop below would never see the end
  // of the output.
  close(lPipe[1]);
  std::string lText;
  char lChunk[4096];
  ssize_t lRead;
  // Reading comes before waitpid: a child that fills the pipe would block, and waiting for it
  // first would hang both.
  while ((lRead = read(lPipe[0], lChunk, sizeof(lChunk))) > 0)
    lText.append(lChunk, static_cast<std::size_t>(lRead));
  close(lPipe[0]);
  if (aOutput != nullptr) *aOutput = lText;
  if (lPid == 0) return -1;
  int lStatus = 0;
  while (waitpid(lPid, &lStatus, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal has no exit status and gives -1 too.
  return WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
}

int TbVethNamespace::RunInside(const std::vector<std::string>& aArguments,
                               std::string* aOutput) const {
  return Run(Inside(mNamespace, aArguments), aOutput);
}

pid_t TbVethNamespace::StartInside(const std::vector<std::string>& aArguments,
                                   const std::string& aLogFile) const {
  int lLog = open(aLogFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_t lPid = Spawn(Inside(mNamespace, aArguments), lLog);
  if (lLog >= 0) close(lLog);
  return lPid;
}

// Zero or less must not reach kill, where it would address a process group or every process we may
// signal. The wait has no time limit, so it lasts until the process has really ended.
void TbVethNamespace::Stop(pid_t aProcess) {
  if (aProcess <= 0) return;
  kill(aProcess, SIGTERM);
  int lStatus;
  while (waitpid(aProcess, &lStatus, 0) < 0 && errno == EINTR) {
  }
}

int TbVethNamespace::SocketInside(int aDomain, int aType, int aProtocol) const {
  int lSocket = -1;
  // A thread of its own enters the namespace, so this thread's stays as it is.
  std::thread([&] {
    std::string lPath = "/var/run/netns/" + mNamespace;
    int lFd = open(lPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (lFd < 0) return;
    // A socket belongs to the namespace its thread is in when it is created, so it remains usable
    // there after this thread ends.
    if (setns(lFd, CLONE_NEWNET) == 0) lSocket = socket(aDomain, aType | SOCK_CLOEXEC, aProtocol);
    close(lFd);
  }).join();
  return lSocket;
}

bool TbVethNamespace::Step(const std::vector<std::string>& aArguments) {
  std::string lOutput;
  if (Run(aArguments, &lOutput) == 0) return true;
  mFailure = aArguments[0];
  for (std::size_t i = 1; i < aArguments.size(); ++i) mFailure += " " + aArguments[i];
  mFailure += ": " + lOutput;
  return false;
}

TbVethNamespace::TbVethNamespace(const std::string& aInnerCidr, const std::string& aInnerMac) {
  // The tag keeps names apart between processes and instances: process id 1234567 with counter 3
  // gives "34567x3". The longest interface name, such as "tbo99999x99", has 11 characters, within
  // Linux's limit of 15.
  std::string lTag = std::to_string(getpid() % 100000) + "x" + std::to_string(gCounter++ % 100);
  mNamespace = "tbnic" + lTag;
  mOuter = "tbo" + lTag;
  mInner = "tbi" + lTag;
  if (!CanCreate()) {
    mFailure = "not root";
    return;
  }
  // Leftovers of an earlier run that had the same process id go first.
  Run({"ip", "link", "del", mOuter});
  Run({"ip", "netns", "del", mNamespace});
  auto lIn = [&](std::vector<std::string> aArguments) { return Inside(mNamespace, aArguments); };
  // The order matters: both ends exist before the inner one is moved, and from then on it can be
  // reached only through lIn. The first failing step ends the chain, so mFailure describes that
  // one.
  mReady = Step({"ip", "netns", "add", mNamespace}) &&
           Step({"ip", "link", "add", mOuter, "type", "veth", "peer", "name", mInner}) &&
           Step({"ip", "link", "set", mInner, "netns", mNamespace}) &&
           Step({"sysctl", "-q", "-w", "net.ipv6.conf." + mOuter + ".disable_ipv6=1"}) &&
           Step({"ethtool", "-K", mOuter, "tx", "off"}) &&
           Step({"ip", "link", "set", mOuter, "up"}) &&
           Step(lIn({"ip", "link", "set", "lo", "up"})) &&
           Step(lIn({"sysctl", "-q", "-w", "net.ipv6.conf." + mInner + ".disable_ipv6=1"})) &&
           Step(lIn({"ip", "link", "set", mInner, "address", aInnerMac})) &&
           Step(lIn({"ethtool", "-K", mInner, "tx", "off"})) &&
           Step(lIn({"ip", "addr", "add", aInnerCidr, "dev", mInner})) &&
           Step(lIn({"ip", "link", "set", mInner, "up"}));
}

// Also clears up after a constructor that stopped halfway, since failures of these commands are
// ignored. Deleting one end of a veth pair removes its peer as well.
TbVethNamespace::~TbVethNamespace() {
  if (!CanCreate()) return;
  Run({"ip", "link", "del", mOuter});
  Run({"ip", "netns", "del", mNamespace});
}
