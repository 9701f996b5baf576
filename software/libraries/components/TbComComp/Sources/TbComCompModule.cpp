// The TbComComp server: its classes in the order they register, its exports.
#include "AdapterID.h"
#include "Channel.h"
#include "PerfMonitor.h"

namespace {

tbcom::Module& TheModule() {
  static tbcom::Module sModule(
      "TbComComp", LIBID_TBCOMCOMPLib, "TbComComp 1.0 Type Library",
      {{&CLSID_TbChannel, "TbComComp.TbChannel.1", "TbComComp.TbChannel", "TbChannel Class",
        &tbcom::Object<Channel>::Create},
       {&CLSID_TbPerfMonitor, "TbComComp.TbPerfMonitor.1", "TbComComp.TbPerfMonitor", "TbPerfMonitor Class",
        &tbcom::Object<PerfMonitor>::Create},
       {&CLSID_TbAdapterID, "TbComComp.TbAdapterID.1", "TbComComp.TbAdapterID", "TbAdapterID Class",
        &tbcom::Object<AdapterID>::Create}},
      {{&ITbChannel::Iid(), "ITbChannel"},
       {&ITbPerfMonitor::Iid(), "ITbPerfMonitor"},
       {&ITbAdapterID::Iid(), "ITbAdapterID"}});
  return sModule;
}

// Made when the library loads and ended when it unloads.
[[maybe_unused]] tbcom::Module& sModule = TheModule();

}  // namespace

tbcom::Module& Channel::Module() { return TheModule(); }
tbcom::Module& PerfMonitor::Module() { return TheModule(); }
tbcom::Module& AdapterID::Module() { return TheModule(); }

TB_COM_SERVER(TheModule())
