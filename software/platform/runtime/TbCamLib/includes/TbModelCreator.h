// The creator of one camera model that is made by a function: registered under its model and
// vendor names, with a vendor number (-1 for none), on every module its camera interface
// (Camera Link or LVDS) runs on, or on a module and sub-module list of its own (a camera behind
// a video decoder, one with the device built in).
#pragma once

#include <functional>
#include <utility>

#include "TbCameraCreator.h"
#include "TbCameraLink.h"
#include "TbCameraRegistry.h"
#include "TbString.h"

template <class Interface = TbCameraLink>
class TbModelCreator : public TbCameraCreator {
 public:
  using Make = std::function<TbCameraInterface*(TbGrabber*)>;

  TbModelCreator(const char* aModel, const char* aVendor, Make aMake, INT aVendorNumber = -1)
      : TbModelCreator(InterfaceModules(), TbString(aModel), aVendor, std::move(aMake), aVendorNumber) {}
  TbModelCreator(const TbCameraRegistry::CameraIDList& aModules, const TbString& aModel, const char* aVendor,
                 Make aMake, INT aVendorNumber = -1)
      : mMake(std::move(aMake)) {
    TbCameraRegistry::AddCamera(aModules, aModel, TbString(aVendor), this, aVendorNumber);
  }
  TbCameraInterface* Create(TbGrabber* aGrabber) override { return mMake(aGrabber); }

  static TbCameraRegistry::CameraIDList InterfaceModules() {
    TbCameraRegistry::CameraIDList lIDs;
    Interface::GetSupportedModules(lIDs);
    return lIDs;
  }

 private:
  Make mMake;
};
