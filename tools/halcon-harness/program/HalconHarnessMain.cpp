// halcon-harness [--interface LIB] [--folder DIR] [--device NAME] [--camera TYPE]
//                [--size WxH] [--grabs N] [--check] [--screenshot DIR] [--start-device]
// --start-device starts the built vidlet-device with the CV-A33CL camera on a loopback address
// of its own and walks against it from a new folder whose "Config.xml" names that device as
// "Default"; the interface is then the build's one unless --interface or VEXLOR_ROOT says.
#include <cstdlib>
#include <iostream>
#include <memory>

#include "TbBuildPath.h"
#include "TbConfig.h"
#include "TbHalconHarness.h"
#include "TbHarnessDevice.h"
#include "TbXMLDocument.h"

namespace {

bool WriteConfig(const std::string& aFolder, const std::string& aAddress) {
  TbConfig lConfig;
  lConfig.AddDevice();
  lConfig.SetName("Default");
  lConfig.SetAddress(("[" + aAddress + "]").c_str());
  lConfig.SetAccessMode(TbConfig::MODE_UDP);
  lConfig.SetAnswerTimeout(1000);
  lConfig.SetCommandRetryCount(3);
  lConfig.SetRequestTimeout(2000);
  lConfig.SetFirstPacketTimeout(2000);
  TbXMLDocument lDocument(TbString((aFolder + "/Config.xml").c_str()));
  return lDocument.CreateDocument(TbString("Capture_Bench"), 1, 0) == 0 && lConfig.SaveToXML(lDocument, false) == 0 &&
         lDocument.WriteToFile() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> lArguments(argv + 1, argv + argc);
  bool lStartDevice = false;
  for (auto lAt = lArguments.begin(); lAt != lArguments.end();) {
    if (*lAt == "--start-device") {
      lStartDevice = true;
      lAt = lArguments.erase(lAt);
    } else {
      ++lAt;
    }
  }
  if (lStartDevice && std::getenv("VEXLOR_ROOT") == nullptr) setenv("VEXLOR_ROOT", TbBuildPath(""), 1);
  tbhalcon::HarnessOptions lOptions;
  std::string lError;
  if (!tbhalcon::ParseHarnessOptions(lArguments, lOptions, lError)) {
    std::cerr << "halcon-harness: " << lError << "\n";
    return 2;
  }
  if (!lStartDevice) return tbhalcon::RunHarness(lOptions, std::cout);

  TbHarnessDevice lDevice("JAI CV-A33CL", 72);
  if (!lDevice.IsStarted()) {
    std::cerr << "halcon-harness: " << TbHarnessDevice::GetProgram() << " did not start\n";
    return 3;
  }
  std::cout << "device: " << lDevice.GetFirstLine();
  if (!WriteConfig(lDevice.GetFolder(), lDevice.GetAddress())) {
    std::cerr << "halcon-harness: cannot write " << lDevice.GetFolder() << "/Config.xml\n";
    return 3;
  }
  lOptions.mFolder = lDevice.GetFolder();
  return tbhalcon::RunHarness(lOptions, std::cout);
}
