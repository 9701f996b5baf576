// The TbComComp server: its classes in the order they register, its exports.
#include "AdapterID.h"
#include "Channel.h"
#include "Config.h"
#include "Device.h"
#include "DeviceConfig.h"
#include "DeviceFinder.h"
#include "DeviceInfo.h"
#include "DeviceList.h"
#include "PerfMonitor.h"

namespace {

// The module lives in a function-local static, so the first caller builds it and later callers get
// the same object. A caller that runs during the static initialisation of another file therefore
// still gets a complete module.
tbcom::Module& TheModule() {
  // The class rows and the interface rows run in the same order, nine of each. A class row joins
  // the class identifier to its versioned name, its version-independent name, its display name and
  // the Create function for its object. A new component needs a class row, an interface row and
  // its own Module() definition below.
  static tbcom::Module sModule(
      "TbComComp", LIBID_TBCOMCOMPLib, "TbComComp 1.0 Type Library",
      {{&CLSID_TbDevice, "TbComComp.TbDevice.1", "TbComComp.TbDevice", "TbDevice Class", &tbcom::Object<Device>::Create},
       {&CLSID_TbConfig, "TbComComp.TbConfig.1", "TbComComp.TbConfig", "TbConfig Class",
        &tbcom::Object<Config>::Create},
       {&CLSID_TbDeviceFinder, "TbComComp.TbDeviceFinder.1", "TbComComp.TbDeviceFinder", "TbDeviceFinder Class",
        &tbcom::Object<DeviceFinder>::Create},
       {&CLSID_TbDeviceInfo, "TbComComp.TbDeviceInfo.1", "TbComComp.TbDeviceInfo", "TbDeviceInfo Class",
        &tbcom::Object<DeviceInfo>::Create},
       {&CLSID_TbDeviceList, "TbComComp.TbDeviceList.1", "TbComComp.TbDeviceList", "TbDeviceList Class",
        &tbcom::Object<DeviceList>::Create},
       {&CLSID_TbDeviceConfig, "TbComComp.TbDeviceConfig.1", "TbComComp.TbDeviceConfig", "TbDeviceConfig Class",
        &tbcom::Object<DeviceConfig>::Create},
       {&CLSID_TbChannel, "TbComComp.TbChannel.1", "TbComComp.TbChannel", "TbChannel Class",
        &tbcom::Object<Channel>::Create},
       {&CLSID_TbPerfMonitor, "TbComComp.TbPerfMonitor.1", "TbComComp.TbPerfMonitor", "TbPerfMonitor Class",
        &tbcom::Object<PerfMonitor>::Create},
       {&CLSID_TbAdapterID, "TbComComp.TbAdapterID.1", "TbComComp.TbAdapterID", "TbAdapterID Class",
        &tbcom::Object<AdapterID>::Create}},
      {{&ITbDevice::Iid(), "ITbDevice"},
       {&ITbConfig::Iid(), "ITbConfig"},
       {&ITbDeviceFinder::Iid(), "ITbDeviceFinder"},
       {&ITbDeviceInfo::Iid(), "ITbDeviceInfo"},
       {&ITbDeviceList::Iid(), "ITbDeviceList"},
       {&ITbDeviceConfig::Iid(), "ITbDeviceConfig"},
       {&ITbChannel::Iid(), "ITbChannel"},
       {&ITbPerfMonitor::Iid(), "ITbPerfMonitor"},
       {&ITbAdapterID::Iid(), "ITbAdapterID"}});
  return sModule;
}

// Made when the library loads and ended when it unloads.
[[maybe_unused]] tbcom::Module& sModule = TheModule();

}  // namespace

// These definitions tie all nine component classes to the one module above. They stand outside the
// unnamed namespace because a static member must be defined in a namespace that encloses its
// class.
tbcom::Module& Config::Module() { return TheModule(); }
tbcom::Module& DeviceConfig::Module() { return TheModule(); }
tbcom::Module& Channel::Module() { return TheModule(); }
tbcom::Module& Device::Module() { return TheModule(); }
tbcom::Module& DeviceFinder::Module() { return TheModule(); }
tbcom::Module& DeviceInfo::Module() { return TheModule(); }
tbcom::Module& DeviceList::Module() { return TheModule(); }
tbcom::Module& PerfMonitor::Module() { return TheModule(); }
tbcom::Module& AdapterID::Module() { return TheModule(); }

// The macro gets the call and not the namespace-scope reference, so this use also goes through the
// build-on-first-use path.
TB_COM_SERVER(TheModule())
