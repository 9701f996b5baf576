// The TbCamComp server: its classes in the order they register, its exports.
#include "Grabber.h"
#include "ImageBuffer.h"

namespace {

tbcom::Module& TheModule() {
  static tbcom::Module sModule("TbCamComp", LIBID_TBCAMCOMPLib, "TbCamComp 1.0 Type Library",
                               {{&CLSID_TbImageBuffer, "TbCamComp.TbImageBuffer.1", "TbCamComp.TbImageBuffer",
                                 "TbImageBuffer Class", &tbcom::Object<ImageBuffer>::Create},
                                {&CLSID_TbGrabber, "TbCamComp.TbGrabber.1", "TbCamComp.TbGrabber", "TbGrabber Class",
                                 &tbcom::Object<Grabber>::Create}},
                               {{&ITbImageBuffer::Iid(), "ITbImageBuffer"},
                                {&ITbGrabber::Iid(), "ITbGrabber"}});
  return sModule;
}

// Made when the library loads and ended when it unloads.
[[maybe_unused]] tbcom::Module& sModule = TheModule();

}  // namespace

tbcom::Module& ImageBuffer::Module() { return TheModule(); }
tbcom::Module& Grabber::Module() { return TheModule(); }

TB_COM_SERVER(TheModule())
