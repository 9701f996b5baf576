// The factory base of one camera model. A plug-in keeps one static creator per model; its
// constructor registers the model with TbCameraRegistry::AddCamera, and this destructor takes
// every registration of the creator back, so no creator outlives its plug-in in the registry.
#pragma once

class TbCameraInterface;
class TbGrabber;

class TbCameraCreator {
 public:
  virtual ~TbCameraCreator();
  // A new camera on aGrabber, owned by the caller; null when it could not be allocated.
  virtual TbCameraInterface* Create(TbGrabber* aGrabber) = 0;

 protected:
  TbCameraCreator() = default;
  TbCameraCreator(const TbCameraCreator&) = delete;
  TbCameraCreator& operator=(const TbCameraCreator&) = delete;
};

// Marks the few functions a plug-in exports by name (TbGetVendorID); everything else of a
// plug-in stays hidden.
#define TB_CAMERA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
// Marks a camera class that a plug-in exports for another plug-in to derive from (its
// constructors, destructor, virtual operations and type information).
#define TB_CAMERA_PLUGIN_CLASS_EXPORT __attribute__((visibility("default")))
