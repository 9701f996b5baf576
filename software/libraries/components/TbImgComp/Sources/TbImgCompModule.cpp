// The TbImgComp server: its classes in the order they register, its exports.
#include "PixelConverter.h"
#include "PixelType.h"
#include "PixelTypeFactory.h"
#include "RGBFilter.h"

namespace {

tbcom::Module& TheModule() {
  static tbcom::Module sModule(
      "TbImgComp", LIBID_TBIMGCOMPLib, "TbImgComp 1.0 Type Library",
      {{&CLSID_TbPixelType, "TbImgComp.TbPixelType.1", "TbImgComp.TbPixelType", "TbPixelType Class",
        &tbcom::Object<PixelType>::Create},
       {&CLSID_TbPixelTypeFactory, "TbImgComp.TbPixelTypeFactory.1", "TbImgComp.TbPixelTypeFactory",
        "TbPixelTypeFactory Class", &tbcom::Object<PixelTypeFactory>::Create},
       {&CLSID_TbPixelConverter, "TbImgComp.TbPixelConverter.1", "TbImgComp.TbPixelConverter",
        "TbPixelConverter Class", &tbcom::Object<PixelConverter>::Create},
       {&CLSID_TbRGBFilter, "TbImgComp.RGBFilter.1", "TbImgComp.RGBFilter", "RGBFilter Class",
        &tbcom::Object<RGBFilter>::Create}},
      {{&ITbPixelType::Iid(), "ITbPixelType"},
       {&ITbPixelTypeFactory::Iid(), "ITbPixelTypeFactory"},
       {&ITbPixelConverter::Iid(), "ITbPixelConverter"},
       {&ITbRGBFilter::Iid(), "ITbRGBFilter"}});
  return sModule;
}

// Made when the library loads and ended when it unloads.
[[maybe_unused]] tbcom::Module& sModule = TheModule();

}  // namespace

tbcom::Module& PixelType::Module() { return TheModule(); }
tbcom::Module& PixelTypeFactory::Module() { return TheModule(); }
tbcom::Module& PixelConverter::Module() { return TheModule(); }
tbcom::Module& RGBFilter::Module() { return TheModule(); }

TB_COM_SERVER(TheModule())
