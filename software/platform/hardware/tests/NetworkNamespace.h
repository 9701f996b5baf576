// Two network namespaces joined by a veth pair, made and removed by a test: the device on one
// side, the PC on the other. Needs root; tests skip without it.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "VidletSettings.h"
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
    ULONG lAddress = 0;
    tbhardware::ParseIPv4(aText, lAddress);
    return lAddress;
  }

  // Creates both namespaces and the link; aDeviceAddress and aPCAddress as "a.b.c.d/prefix".
  bool Create(const std::string& aDeviceAddress, const std::string& aPCAddress) {
    return RunProgram({"ip", "netns", "add", mDevice}) && RunProgram({"ip", "netns", "add", mPC}) &&
           RunProgram({"ip", "link", "add", mDeviceLink, "type", "veth", "peer", "name", mPCLink}) &&
           RunProgram({"ip", "link", "set", mDeviceLink, "netns", mDevice}) &&
           RunProgram({"ip", "link", "set", mPCLink, "netns", mPC}) &&
           InDevice({"ip", "addr", "add", aDeviceAddress, "dev", mDeviceLink}) &&
           InPC({"ip", "addr", "add", aPCAddress, "dev", mPCLink}) &&
           InDevice({"ip", "link", "set", mDeviceLink, "up"}) &&
           InDevice({"ip", "link", "set", "lo", "up"}) &&
           InPC({"ip", "link", "set", mPCLink, "up"}) && InPC({"ip", "link", "set", "lo", "up"});
  }

  bool InDevice(std::vector<std::string> aCommand) { return RunProgram(Prefix(mDevice, aCommand)); }
  bool InPC(std::vector<std::string> aCommand) { return RunProgram(Prefix(mPC, aCommand)); }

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
  const std::string& PCLink() const { return mPCLink; }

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
