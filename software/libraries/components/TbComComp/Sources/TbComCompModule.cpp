// The TbComComp server: its classes in the order they register, its exports.
#include "AdapterID.h"
#include "Channel.h"
#include "Config.h"
#include "DeviceConfig.h"
#include "PerfMonitor.h"

namespace {

tbcom::Module& TheModule() {
  static tbcom::Module sModule(
      "TbComComp", LIBID_TBCOMCOMPLib, "TbComComp 1.0 Type Library",
      {{&CLSID_TbConfig, "TbComComp.TbConfig.1", "TbComComp.TbConfig", "TbConfig Class",
        &tbcom::Object<Config>::Create},
       {&CLSID_TbDeviceConfig, "TbComComp.TbDeviceConfig.1", "TbComComp.TbDeviceConfig", "TbDeviceConfig Class",
        &tbcom::Object<DeviceConfig>::Create},
       {&CLSID_TbChannel, "TbComComp.TbChannel.1", "TbComComp.TbChannel", "TbChannel Class",
        &tbcom::Object<Channel>::Create},
       {&CLSID_TbPerfMonitor, "TbComComp.TbPerfMonitor.1", "TbComComp.TbPerfMonitor", "TbPerfMonitor Class",
        &tbcom::Object<PerfMonitor>::Create},
       {&CLSID_TbAdapterID, "TbComComp.TbAdapterID.1", "TbComComp.TbAdapterID", "TbAdapterID Class",
        &tbcom::Object<AdapterID>::Create}},
      {{&ITbConfig::Iid(), "ITbConfig"},
       {&ITbDeviceConfig::Iid(), "ITbDeviceConfig"},
       {&ITbChannel::Iid(), "ITbChannel"},
       {&ITbPerfMonitor::Iid(), "ITbPerfMonitor"},
       {&ITbAdapterID::Iid(), "ITbAdapterID"}});
  return sModule;
}

// Made when the library loads and ended when it unloads.
[[maybe_unused]] tbcom::Module& sModule = TheModule();

}  // namespace

tbcom::Module& Config::Module() { return TheModule(); }
tbcom::Module& DeviceConfig::Module() { return TheModule(); }
tbcom::Module& Channel::Module() { return TheModule(); }
tbcom::Module& PerfMonitor::Module() { return TheModule(); }
tbcom::Module& AdapterID::Module() { return TheModule(); }

TB_COM_SERVER(TheModule())
