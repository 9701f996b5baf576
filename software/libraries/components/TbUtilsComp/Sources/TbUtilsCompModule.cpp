// The TbUtilsComp server: its one class, its exports.
#include "XMLDocument.h"

tbcom::Module& XMLDocument::Module() {
  static tbcom::Module sModule("TbUtilsComp", LIBID_TBUTILSCOMPLib, "TbUtilsComp 1.0 Type Library",
                               {{&CLSID_TbXMLDocument, "TbUtilsComp.TbXMLDocument.1", "TbUtilsComp.TbXMLDocument",
                                 "TbXMLDocument Class", &tbcom::Object<XMLDocument>::Create}},
                               {{&ITbXMLDocument::Iid(), "ITbXMLDocument"}});
  return sModule;
}

namespace {

// Made when the library loads and ended when it unloads.
[[maybe_unused]] tbcom::Module& sModule = XMLDocument::Module();

}  // namespace

TB_COM_SERVER(XMLDocument::Module())
