// The filter as the system starts it: bound to each Linux interface its service key names,
// the first time user mode opens one of its control devices. All of them or none.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "FilterBinding.h"
#include "FilterDevice.h"
#include "KDriverService.h"
#include "TbDriverControl.h"
#include "TbPacketSocketPort.h"

namespace {

// One bound interface; the port, declared first, outlives the binding that receives from it.
struct BoundInterface {
  TbPacketSocketPort mPort;
  vidletfilter::Binding mBinding;
};

std::vector<std::string> SplitInterfaces(std::string aText) {
  for (char& lChar : aText) {
    if (lChar == ',') lChar = ' ';
  }
  std::istringstream lStream(aText);
  std::vector<std::string> lNames;
  for (std::string lName; lStream >> lName;) lNames.push_back(lName);
  return lNames;
}

class FilterService : public KDriverService {
 public:
  FilterService() : KDriverService(TB_FILTER_SERVICE_NAME) {}

  bool Serves(const std::string& aPath) const override {
    int lUnit = -1;
    int lLength = 0;
    return std::sscanf(aPath.c_str(), "\\\\.\\nLoop%d%n", &lUnit, &lLength) == 1 &&
           static_cast<std::size_t>(lLength) == aPath.size() && lUnit >= 0;
  }

  NTSTATUS Start(const KRegistryKey& aParameters, std::string& aMessage) override {
    std::string lText;
    if (!NT_SUCCESS(aParameters.QueryValue(TB_FILTER_BINDING_VALUE, lText))) return STATUS_OBJECT_NAME_NOT_FOUND;
    const std::vector<std::string> lNames = SplitInterfaces(lText);
    if (lNames.empty()) return STATUS_OBJECT_NAME_NOT_FOUND;
    for (const std::string& lName : lNames) {
      const NTSTATUS lStatus = Bind(lName, aMessage);
      if (!NT_SUCCESS(lStatus)) {
        Stop();
        return lStatus;
      }
    }
    return STATUS_SUCCESS;
  }

  void Stop() override {
    // The last bound first, so units are given back in order.
    while (!mBound.empty()) mBound.pop_back();
  }

 private:
  NTSTATUS Bind(const std::string& aInterface, std::string& aMessage) {
    auto lBound = std::make_unique<BoundInterface>();
    std::array<std::uint8_t, 6> lMac{};
    if (!lBound->mPort.Open(aInterface)) {
      return InterfaceOpenFailure(TB_FILTER_SERVICE_NAME, aInterface, errno, aMessage);
    }
    if (!TbPacketSocketPort::ReadInterfaceMac(aInterface, lMac)) {
      return InterfaceOpenFailure(TB_FILTER_SERVICE_NAME, aInterface, ENODEV, aMessage);
    }
    const ULONG lStatus = lBound->mBinding.Bind(lBound->mPort, {});
    if (lStatus != NDIS_STATUS_SUCCESS) {
      char lText[32];
      std::snprintf(lText, sizeof(lText), "0x%08X", static_cast<unsigned>(lStatus));
      aMessage = std::string(TB_FILTER_SERVICE_NAME) + " did not bind to \"" + aInterface + "\" (" + lText + ")";
      return static_cast<NTSTATUS>(lStatus);
    }
    // The adapter's own address, before the stack's first frame shows it.
    Ethernet::EthAddress lAddress{};
    std::memcpy(lAddress.mBytes, lMac.data(), lMac.size());
    lBound->mBinding.GetAdapter().GetDevice()->GetEngine().SetLocalMac(lAddress);
    mBound.push_back(std::move(lBound));
    return STATUS_SUCCESS;
  }

  std::vector<std::unique_ptr<BoundInterface>> mBound;
};

FilterService sService;

}  // namespace
