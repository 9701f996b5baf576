// Two network namespaces joined by a veth pair, made and removed by a test: the device on one
// side, the PC on the other. Needs root; tests skip without it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Win32Types.h"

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
    RunProgram({"ip", "netns", "del", mDevice});
    RunProgram({"ip", "netns", "del", mPC});
  }

  static bool CanCreate() { return geteuid() == 0; }

  // "10.a.b." of a /24 of this process's own, for the two ends' addresses.
  std::string Subnet() const {
    const unsigned lTag = static_cast<unsigned>(getpid());
    return "10." + std::to_string(100 + lTag % 100) + "." + std::to_string((lTag / 100) % 250) +
           ".";
  }

  // "a.b.c.d" in the protocol's address layout (first number in the lowest byte).
  static ULONG Address(const std::string& aText) {
    in_addr lAddress = {};
    inet_pton(AF_INET, aText.c_str(), &lAddress);
    return lAddress.s_addr;
  }

  // Creates both namespaces and the link; aDeviceAddress and aPCAddress as "a.b.c.d/prefix".
  bool Create(const std::string& aDeviceAddress, const std::string& aPCAddress) {
    const std::vector<std::vector<std::string>> lSteps = {
        {"ip", "netns", "add", mDevice},
        {"ip", "netns", "add", mPC},
        {"ip", "link", "add", mDeviceLink, "type", "veth", "peer", "name", mPCLink},
        {"ip", "link", "set", mDeviceLink, "netns", mDevice},
        {"ip", "link", "set", mPCLink, "netns", mPC},
        Prefix(mDevice, {"ip", "addr", "add", aDeviceAddress, "dev", mDeviceLink}),
        Prefix(mPC, {"ip", "addr", "add", aPCAddress, "dev", mPCLink}),
        Prefix(mDevice, {"ip", "link", "set", mDeviceLink, "up"}),
        Prefix(mDevice, {"ip", "link", "set", "lo", "up"}),
        Prefix(mPC, {"ip", "link", "set", mPCLink, "up"}),
        Prefix(mPC, {"ip", "link", "set", "lo", "up"}),
    };
    for (const auto& lStep : lSteps) {
      if (!RunProgram(lStep)) return false;
    }
    return true;
  }

  bool InDevice(std::vector<std::string> aCommand) { return RunProgram(Prefix(mDevice, aCommand)); }
  bool InPC(std::vector<std::string> aCommand) { return RunProgram(Prefix(mPC, aCommand)); }

  // The argument list that runs aCommand in the device's namespace.
  std::vector<std::string> DeviceCommand(const std::vector<std::string>& aCommand) const {
    return Prefix(mDevice, aCommand);
  }
  // The same in the PC's namespace.
  std::vector<std::string> PCCommand(const std::vector<std::string>& aCommand) const {
    return Prefix(mPC, aCommand);
  }

  // Runs aBody on a thread of its own inside the PC's namespace: every socket it makes is
  // the PC's.
  void AsPC(const std::function<void()>& aBody) { Inside(mPC, aBody); }
  // The same in the device's namespace (a device stand-in of the test's own process).
  void AsDevice(const std::function<void()>& aBody) { Inside(mDevice, aBody); }

  const std::string& DeviceLink() const { return mDeviceLink; }
  const std::string& PCLink() const { return mPCLink; }

  // Starts a program with its standard output on aOutput (when not -1); its id, or -1.
  static pid_t Spawn(const std::vector<std::string>& aCommand, int aOutput) {
    return SpawnProgram(aCommand, aOutput);
  }

  // Runs aBody on a thread of its own inside the named namespace.
  static void Inside(const std::string& aNamespace, const std::function<void()>& aBody) {
    std::thread lThread([&] {
      int lNamespace = open(("/var/run/netns/" + aNamespace).c_str(), O_RDONLY | O_CLOEXEC);
      if (lNamespace < 0 || setns(lNamespace, CLONE_NEWNET) != 0) return;
      close(lNamespace);
      aBody();
    });
    lThread.join();
  }

  // The argument list that runs aCommand in the named namespace.
  static std::vector<std::string> Prefix(const std::string& aNamespace,
                                         const std::vector<std::string>& aCommand) {
    std::vector<std::string> lCommand = {"ip", "netns", "exec", aNamespace};
    lCommand.insert(lCommand.end(), aCommand.begin(), aCommand.end());
    return lCommand;
  }

 private:
  std::string mTag;
  std::string mDevice;
  std::string mPC;
  std::string mDeviceLink;
  std::string mPCLink;
};
