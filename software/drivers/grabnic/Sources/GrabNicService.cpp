// GrabNic as the system starts it: on the Linux interface its service key binds it to, the
// first time user mode lists the adapters' interfaces.
#include "GrabNicHost.h"
#include "KDriverService.h"
#include "TbDriverControl.h"

namespace {

class GrabNicService : public KDriverService {
 public:
  GrabNicService() : KDriverService(TB_GRABNIC_SERVICE_NAME) {}

  bool ServesClass(const GUID& aClass) const override { return aClass == GUID_GRABNIC_DEVICE_INTERFACE; }

  NTSTATUS Start(const KRegistryKey& aParameters, std::string& aMessage) override {
    std::string lInterface;
    if (!NT_SUCCESS(aParameters.QueryValue(TB_GRABNIC_BINDING_VALUE, lInterface)) || lInterface.empty()) {
      return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    // Never freed: files left open after a stop still reach its driver object, which then
    // answers that the device is gone.
    if (mHost == nullptr) mHost = new GrabNicHost;
    return static_cast<NTSTATUS>(mHost->Open(lInterface, aMessage));
  }

  void Stop() override { mHost->Close(); }

 private:
  GrabNicHost* mHost = nullptr;
};

GrabNicService sService;

}  // namespace
