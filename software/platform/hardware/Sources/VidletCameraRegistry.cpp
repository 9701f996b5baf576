/*
 * Maps camera model names to factories under one lock, so models can be added, looked up and
 * created from different threads.
 */
#include "VidletCameraRegistry.h"

#include <map>
#include <mutex>

namespace tbhardware {

namespace {

struct Models {
  std::mutex mLock;
  std::map<std::string, VidletCameraFactory> mFactories;
};

// Built on first use, so models registering from static objects of any file find it.
Models& TheModels() {
  static Models sModels;
  return sModels;
}

}  // namespace

bool VidletCameraRegistry::Add(const std::string& aName, VidletCameraFactory aFactory) {
  if (aName.empty() || !aFactory) return false;
  Models& lModels = TheModels();
  std::lock_guard<std::mutex> lGuard(lModels.mLock);
  // emplace keeps an existing entry, so the first factory under a name stays and a duplicate
  // returns false.
  return lModels.mFactories.emplace(aName, std::move(aFactory)).second;
}

std::unique_ptr<VidletSerialPeer> VidletCameraRegistry::Create(const std::string& aName) {
  VidletCameraFactory lFactory;
  {
    Models& lModels = TheModels();
    std::lock_guard<std::mutex> lGuard(lModels.mLock);
    const auto lAt = lModels.mFactories.find(aName);
    if (lAt == lModels.mFactories.end()) return nullptr;
    // Copied so that the factory runs after the lock is released; it may then call the registry
    // itself without a deadlock.
    lFactory = lAt->second;
  }
  return lFactory();
}

bool VidletCameraRegistry::Has(const std::string& aName) {
  Models& lModels = TheModels();
  std::lock_guard<std::mutex> lGuard(lModels.mLock);
  return lModels.mFactories.count(aName) != 0;
}

std::vector<std::string> VidletCameraRegistry::GetNames() {
  Models& lModels = TheModels();
  std::lock_guard<std::mutex> lGuard(lModels.mLock);
  std::vector<std::string> lNames;
  // The map is ordered, so the names come out sorted.
  for (const auto& lEntry : lModels.mFactories) lNames.push_back(lEntry.first);
  return lNames;
}

}  // namespace tbhardware
