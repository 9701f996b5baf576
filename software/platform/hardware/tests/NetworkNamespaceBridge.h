// Several devices on one segment, as behind a switch: each device in a network namespace of its
// own behind a veth pair with a MAC of its own, the PC's ends of the pairs ports of one bridge
// in the PC's namespace. The PC's side is the bridge. Needs root; tests skip without it.
#pragma once

#include <string>
#include <vector>

#include "NetworkNamespace.h"

class NetworkNamespaceBridge {
 public:
  // One device: its address ("a.b.c.d/prefix") and the MAC of its interface ("02:..").
  struct Device {
    std::string mAddress;
    std::string mMac;
  };

  // Names carry the process id, so tests running side by side never meet.
  NetworkNamespaceBridge()
      : mTag(std::to_string(getpid() % 100000)), mPC("vdl-bpc-" + mTag), mBridge("vdlB" + mTag) {}

  ~NetworkNamespaceBridge() {
    for (const std::string& lDevice : mDevices) RunProgram({"ip", "netns", "del", lDevice});
    RunProgram({"ip", "netns", "del", mPC});
  }

  static bool CanCreate() { return NetworkNamespacePair::CanCreate(); }

  // The PC's namespace with its bridge at aPCAddress and MAC aPCMac, and one namespace per
  // device, in the order given.
  bool Create(const std::vector<Device>& aDevices, const std::string& aPCAddress, const std::string& aPCMac) {
    // The bridge keeps the MAC given to it, whatever ports join later.
    std::vector<std::vector<std::string>> lSteps = {
        {"ip", "netns", "add", mPC},
        PC({"ip", "link", "add", mBridge, "type", "bridge"}),
        PC({"ip", "link", "set", mBridge, "address", aPCMac}),
        PC({"ip", "addr", "add", aPCAddress, "dev", mBridge}),
        PC({"ip", "link", "set", "lo", "up"}),
        PC({"ip", "link", "set", mBridge, "up"}),
    };
    for (size_t i = 0; i < aDevices.size(); ++i) {
      const std::string lIndex = std::to_string(i);
      const std::string lDevice = "vdl-bdev-" + mTag + "-" + lIndex;
      const std::string lDeviceLink = "vdlD" + mTag + "b" + lIndex;
      const std::string lPCLink = "vdlP" + mTag + "b" + lIndex;
      mDevices.push_back(lDevice);
      const std::vector<std::vector<std::string>> lDeviceSteps = {
          {"ip", "netns", "add", lDevice},
          {"ip", "link", "add", lDeviceLink, "type", "veth", "peer", "name", lPCLink},
          {"ip", "link", "set", lDeviceLink, "netns", lDevice},
          {"ip", "link", "set", lPCLink, "netns", mPC},
          PC({"ip", "link", "set", lPCLink, "master", mBridge}),
          PC({"ip", "link", "set", lPCLink, "up"}),
          NetworkNamespacePair::Prefix(lDevice, {"ip", "link", "set", lDeviceLink, "address", aDevices[i].mMac}),
          NetworkNamespacePair::Prefix(lDevice, {"ip", "addr", "add", aDevices[i].mAddress, "dev", lDeviceLink}),
          NetworkNamespacePair::Prefix(lDevice, {"ip", "link", "set", lDeviceLink, "up"}),
          NetworkNamespacePair::Prefix(lDevice, {"ip", "link", "set", "lo", "up"}),
      };
      lSteps.insert(lSteps.end(), lDeviceSteps.begin(), lDeviceSteps.end());
    }
    for (const auto& lStep : lSteps) {
      if (!RunProgram(lStep)) return false;
    }
    return true;
  }

  // Runs aBody on a thread of its own inside the PC's namespace: every socket it makes is
  // the PC's.
  void AsPC(const std::function<void()>& aBody) { NetworkNamespacePair::Inside(mPC, aBody); }
  // The same in device aIndex's namespace.
  void AsDevice(size_t aIndex, const std::function<void()>& aBody) {
    NetworkNamespacePair::Inside(mDevices.at(aIndex), aBody);
  }

  // The PC's interface: the bridge.
  const std::string& PCLink() const { return mBridge; }

 private:
  std::vector<std::string> PC(const std::vector<std::string>& aCommand) const {
    return NetworkNamespacePair::Prefix(mPC, aCommand);
  }

  std::string mTag;
  std::string mPC;
  std::string mBridge;
  std::vector<std::string> mDevices;
};
