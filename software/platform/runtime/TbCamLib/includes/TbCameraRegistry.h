// The camera registry: the camera models that the loaded plug-ins registered, looked up by
// camera identifier or model name, walked with a cursor, and created on a grabber.
//
// Registrations are shared by the whole process; each registry object has its own cursor. A
// registry object is not locked: one thread uses it at a time. Registration may run on any
// thread (plug-ins register from the loader).
//
// Choices of this implementation:
// - A camera identifier is (module << 8) | sub-module.
// - AddCamera keeps its own copy of the identifier list. It refuses a null creator or an empty
//   model name (18) and a model name that is already registered (28): the first registration
//   stays. The vendor number is kept with the model.
// - Plug-ins are the files "*.so" of the folder "Cameras" beside the running program, or, when
//   there is no such folder, of "$VEXLOR_ROOT/Cameras". They are loaded with dlopen by full path
//   in name order when the first registry object is constructed (or by LoadPlugIns), and stay
//   loaded until UnloadPlugIns. A plug-in that does not load is skipped and traced. Loading
//   and unloading must not run while another thread uses a registry object.
// - Lookups that find nothing give 25, cursor moves past the last model 21 (the cursor stays),
//   operations that need a cursor without one (or whose model was unloaded) 22.
// - CreateCamera catches whatever the creator throws: a TbErrorInfo is recorded as it is (33
//   when its code is 0), an allocation failure and a null camera give 24, anything else 33.
#pragma once

#include <vector>

#include "TbErrorInterface.h"
#include "TbString.h"
#include "Win32Types.h"

class TbCameraCreator;
class TbCameraInterface;
class TbGrabber;

class TbCameraRegistry : public TbErrorInterface {
 public:
  using CameraIDList = std::vector<ULONG>;

  TbCameraRegistry();
  ~TbCameraRegistry() override;
  TbCameraRegistry(const TbCameraRegistry&) = delete;
  TbCameraRegistry& operator=(const TbCameraRegistry&) = delete;

  static ULONG GetCameraID(UCHAR aModule, UCHAR aSubModule);
  static ULONG AddCamera(const CameraIDList& aIDs, const TbString& aModel, const TbString& aVendor,
                         TbCameraCreator* aCreator, INT aVendorNumber);

  // Every registered model / the models whose identifier list holds aCameraID.
  ULONG CountCameras() const;
  ULONG CountCameras(ULONG aCameraID) const;
  // The cursor: on the first model for the identifier or of that name, on the next one after
  // the cursor, or walking all models in registration order.
  ULONG FindCamera(ULONG aCameraID);
  ULONG FindCamera(const TbString& aModel);
  ULONG FindNextCamera(ULONG aCameraID);
  ULONG FindNextCamera(const TbString& aModel);
  ULONG GotoFirstCamera();
  ULONG GotoNextCamera();
  // The model name under the cursor.
  ULONG GetName(TbString& aName) const;
  // The picker: the models registered for aCameraID, the one under the cursor preselected when
  // it is among them. 0 when the user chose one, which is then under the cursor; 1 when
  // cancelled; 25 when no model fits.
  ULONG SelectCamera(void* aParentWindow, ULONG aCameraID);

  // A camera of the model under the cursor, or of the named model (the cursor stays), on
  // aGrabber; on 0 the caller owns *aCamera, else *aCamera is null.
  ULONG CreateCamera(TbCameraInterface** aCamera, TbGrabber* aGrabber) const;
  ULONG CreateCamera(const TbString& aModel, TbCameraInterface** aCamera,
                     TbGrabber* aGrabber) const;

  // Loads the plug-ins unless they are loaded: 0, or 16 when one of them did not load.
  static ULONG LoadPlugIns();
  // Unloads every plug-in; their creators unregister on the way out.
  static void UnloadPlugIns();
  static ULONG GetPlugInCount();

 private:
  friend class TbCameraCreator;
  static void RemoveCreator(const TbCameraCreator* aCreator);

  template <typename Match>
  ULONG FindFrom(bool aAfterCursor, Match aMatch, const char* aWhat);
  ULONG Create(TbCameraCreator* aCreator, const TbString& aModel, const TbString& aVendor,
               TbCameraInterface** aCamera, TbGrabber* aGrabber) const;

  ULONG mCursor = 0;  // serial number of the model under the cursor, 0 for none
};
