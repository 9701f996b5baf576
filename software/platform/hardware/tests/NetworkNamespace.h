// Two network namespaces joined by a veth pair, made and removed by a test: the device on one
// side, the PC on the other. Needs root; tests skip without it.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class NetworkNamespacePair {
 public:
  // Names carry the process id, so tests running side by side never meet.
  NetworkNamespacePair()
      : mTag(std::to_string(getpid() % 100000)),
        mDevice("vdl-dev-" + mTag),
        mPC("vdl-pc-" + mTag),
        mDeviceLink("vdlD" + mTag),
        mPCLink("vdlP" + mTag) {}

  ~NetworkNamespacePair() {
    Run({"ip", "netns", "del", mDevice});
    Run({"ip", "netns", "del", mPC});
  }

  static bool CanCreate() { return geteuid() == 0; }

  // Creates both namespaces and the link; aDeviceAddress and aPCAddress as "a.b.c.d/prefix".
  bool Create(const std::string& aDeviceAddress, const std::string& aPCAddress) {
    return Run({"ip", "netns", "add", mDevice}) && Run({"ip", "netns", "add", mPC}) &&
           Run({"ip", "link", "add", mDeviceLink, "type", "veth", "peer", "name", mPCLink}) &&
           Run({"ip", "link", "set", mDeviceLink, "netns", mDevice}) &&
           Run({"ip", "link", "set", mPCLink, "netns", mPC}) &&
           InDevice({"ip", "addr", "add", aDeviceAddress, "dev", mDeviceLink}) &&
           InPC({"ip", "addr", "add", aPCAddress, "dev", mPCLink}) &&
           InDevice({"ip", "link", "set", mDeviceLink, "up"}) &&
           InDevice({"ip", "link", "set", "lo", "up"}) &&
           InPC({"ip", "link", "set", mPCLink, "up"}) && InPC({"ip", "link", "set", "lo", "up"});
  }

  bool InDevice(std::vector<std::string> aCommand) { return Run(Prefix(mDevice, aCommand)); }
  bool InPC(std::vector<std::string> aCommand) { return Run(Prefix(mPC, aCommand)); }

  // The argument list that runs aCommand in the device's namespace.
  std::vector<std::string> DeviceCommand(const std::vector<std::string>& aCommand) const {
    return Prefix(mDevice, aCommand);
  }

  // Runs aBody on a thread of its own inside the PC's namespace: every socket it makes is
  // the PC's.
  void AsPC(const std::function<void()>& aBody) {
    std::thread lThread([&] {
      int lNamespace = open(("/var/run/netns/" + mPC).c_str(), O_RDONLY | O_CLOEXEC);
      if (lNamespace < 0 || setns(lNamespace, CLONE_NEWNET) != 0) return;
      close(lNamespace);
      aBody();
    });
    lThread.join();
  }

  const std::string& DeviceLink() const { return mDeviceLink; }

  // Runs a program (no shell) and tells whether it ended with 0.
  static bool Run(const std::vector<std::string>& aCommand) {
    pid_t lChild = Spawn(aCommand, -1);
    int lStatus = 0;
    return lChild > 0 && waitpid(lChild, &lStatus, 0) == lChild && WIFEXITED(lStatus) &&
           WEXITSTATUS(lStatus) == 0;
  }

  // Starts a program with its standard output on aOutput (when not -1); its id, or -1.
  static pid_t Spawn(const std::vector<std::string>& aCommand, int aOutput) {
    std::vector<char*> lArguments;
    for (const std::string& lArgument : aCommand) {
      lArguments.push_back(const_cast<char*>(lArgument.c_str()));
    }
    lArguments.push_back(nullptr);
    posix_spawn_file_actions_t lActions;
    posix_spawn_file_actions_init(&lActions);
    if (aOutput >= 0) posix_spawn_file_actions_adddup2(&lActions, aOutput, 1);
    pid_t lChild = -1;
    int lResult = posix_spawnp(&lChild, lArguments[0], &lActions, nullptr, lArguments.data(),
                               environ);
    posix_spawn_file_actions_destroy(&lActions);
    return lResult == 0 ? lChild : -1;
  }

 private:
  static std::vector<std::string> Prefix(const std::string& aNamespace,
                                         const std::vector<std::string>& aCommand) {
    std::vector<std::string> lCommand = {"ip", "netns", "exec", aNamespace};
    lCommand.insert(lCommand.end(), aCommand.begin(), aCommand.end());
    return lCommand;
  }

  std::string mTag;
  std::string mDevice;
  std::string mPC;
  std::string mDeviceLink;
  std::string mPCLink;
};
