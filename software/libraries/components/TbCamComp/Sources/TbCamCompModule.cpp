// The TbCamComp server: its classes in the order they register, its exports.
#include "Camera.h"
#include "CameraRegistry.h"
#include "Grabber.h"
#include "ImageBuffer.h"

namespace {

// A function-local static is built on the first call, so the module is ready even when another
// file's static initialisation asks for it first. Later calls get the same object.
tbcom::Module& TheModule() {
  // A class row gives the CLSID, the ProgID with version, the ProgID without, a readable name and
  // the function that creates an object. A new class needs its row here, and a new interface needs
  // one in the second list, which pairs an IID with its name.
  static tbcom::Module sModule("TbCamComp", LIBID_TBCAMCOMPLib, "TbCamComp 1.0 Type Library",
                               {{&CLSID_TbImageBuffer, "TbCamComp.TbImageBuffer.1", "TbCamComp.TbImageBuffer",
                                 "TbImageBuffer Class", &tbcom::Object<ImageBuffer>::Create},
                                {&CLSID_TbGrabber, "TbCamComp.TbGrabber.1", "TbCamComp.TbGrabber", "TbGrabber Class",
                                 &tbcom::Object<Grabber>::Create},
                                {&CLSID_TbCameraRegistry, "TbCamComp.TbCameraRegistry.1", "TbCamComp.TbCameraRegistry",
                                 "TbCameraRegistry Class", &tbcom::Object<CameraRegistry>::Create},
                                {&CLSID_TbCameraInterface, "TbCamComp.TbCameraInterface.1", "TbCamComp.TbCameraInterface",
                                 "TbCameraInterface Class", &tbcom::Object<CameraInterface>::Create},
                                {&CLSID_TbCameraLink, "TbCamComp.TbCameraLink.1", "TbCamComp.TbCameraLink",
                                 "TbCameraLink Class", &tbcom::Object<CameraLink>::Create}},
                               {{&ITbImageBuffer::Iid(), "ITbImageBuffer"},
                                {&ITbGrabber::Iid(), "ITbGrabber"},
                                {&ITbCameraRegistry::Iid(), "ITbCameraRegistry"},
                                {&ITbCameraInterface::Iid(), "ITbCameraInterface"},
                                {&ITbCameraLink::Iid(), "ITbCameraLink"}});
  return sModule;
}

// Made when the library loads and ended when it unloads.
[[maybe_unused]] tbcom::Module& sModule = TheModule();

}  // namespace

// These definitions stand here because TheModule has internal linkage and cannot be named from the
// classes' own files. They make the five classes share one module.
tbcom::Module& ImageBuffer::Module() { return TheModule(); }
tbcom::Module& Grabber::Module() { return TheModule(); }
tbcom::Module& CameraRegistry::Module() { return TheModule(); }
tbcom::Module& CameraInterface::Module() { return TheModule(); }
tbcom::Module& CameraLink::Module() { return TheModule(); }

TB_COM_SERVER(TheModule())
