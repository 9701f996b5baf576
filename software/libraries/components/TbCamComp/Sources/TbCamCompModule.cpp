// The TbCamComp server: its classes in the order they register, its exports.
#include "ImageBuffer.h"

namespace {

tbcom::Module& TheModule() {
  static tbcom::Module sModule("TbCamComp", LIBID_TBCAMCOMPLib, "TbCamComp 1.0 Type Library",
                               {{&CLSID_TbImageBuffer, "TbCamComp.TbImageBuffer.1", "TbCamComp.TbImageBuffer",
                                 "TbImageBuffer Class", &tbcom::Object<ImageBuffer>::Create}},
                               {{&ITbImageBuffer::Iid(), "ITbImageBuffer"}});
  return sModule;
}

// Made when the library loads and ended when it unloads.
[[maybe_unused]] tbcom::Module& sModule = TheModule();

}  // namespace

tbcom::Module& ImageBuffer::Module() { return TheModule(); }

TB_COM_SERVER(TheModule())
