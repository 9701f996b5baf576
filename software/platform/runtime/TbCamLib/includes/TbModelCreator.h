// The creator of one camera model that is made by a function: registered under its model and
// vendor names on every module its camera interface (Camera Link or LVDS) runs on.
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

  TbModelCreator(const char* aModel, const char* aVendor, Make aMake) : mMake(std::move(aMake)) {
    TbCameraRegistry::CameraIDList lIDs;
    Interface::GetSupportedModules(lIDs);
    TbCameraRegistry::AddCamera(lIDs, TbString(aModel), TbString(aVendor), this, -1);
  }
  TbCameraInterface* Create(TbGrabber* aGrabber) override { return mMake(aGrabber); }

 private:
  Make mMake;
};
