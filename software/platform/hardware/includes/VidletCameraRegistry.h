// The camera models a simulated Vidlet can carry on its serial port, by model name
// ("JAI CV-A33CL"). Each model registers itself from its own source file in
// software/platform/hardware/cameras/<maker>:
//
//   const VidletCameraRegistration sRegistration("JAI CV-A33CL", [] {
//     return std::make_unique<VidletJAICVA33CLModel>();
//   });
//
// so a new maker's folder adds its models without editing a list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VidletSerialPeer.h"

namespace tbhardware {

using VidletCameraFactory = std::function<std::unique_ptr<VidletSerialPeer>()>;

class VidletCameraRegistry {
 public:
  // False when the name is empty or taken (the first keeps it).
  static bool Add(const std::string& aName, VidletCameraFactory aFactory);
  // A new camera of that model; null for a name nobody registered.
  static std::unique_ptr<VidletSerialPeer> Create(const std::string& aName);
  static bool Has(const std::string& aName);
  // Every registered name, sorted.
  static std::vector<std::string> GetNames();
};

struct VidletCameraRegistration {
  VidletCameraRegistration(const std::string& aName, VidletCameraFactory aFactory) {
    VidletCameraRegistry::Add(aName, std::move(aFactory));
  }
};

}  // namespace tbhardware
