// dshow-harness [--samples N] [--pins N] [--rgb24] [--check] [--screenshot DIR] [--start-device]
// The registry is the one VEXLOR_REGISTRY names, with TbFilterMapper and ZADO_Vidlet
// registered (tools/regsvr). --start-device starts the built vidlet-device with the CV-A33CL
// camera on a loopback address of its own, and walks with a new registry holding the build's
// two servers and a drive C whose "config.xml" names that device as "Default" with the camera's
// settings (8-bit grey); the plug-ins and servers are then the build's unless VEXLOR_ROOT says.
#include <cstdlib>
#include <iostream>

#include "TbBuildPath.h"
#include "TbCameraInterface.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbDShowHarness.h"
#include "TbGrabber.h"
#include "TbHarnessDevice.h"
#include "TbRegisterServer.h"
#include "TbXMLDocument.h"
#include "VidletSettings.h"

namespace {

// "c:\config.xml" below VEXLOR_SYSTEM: the device entry, and the element the camera saves once
// made on that device.
bool WriteConfig(const std::string& aFolder, const std::string& aAddress) {
  ULONG lAddress = 0;
  if (!tbhardware::ParseIPv4(aAddress, lAddress)) return false;
  TbConfig lConfig;
  lConfig.AddDevice();
  lConfig.SetName("Default");
  lConfig.SetAddress(("[" + aAddress + "]").c_str());
  UCHAR lMAC[6];
  tbhardware::DefaultMAC(lAddress, lMAC);
  std::string lText = tbhardware::FormatMAC(lMAC);
  for (char& c : lText) c = c == ':' ? '-' : c;
  lConfig.SetMACAddress(lText.c_str());
  lConfig.SetAccessMode(TbConfig::MODE_UDP);
  lConfig.SetAnswerTimeout(1000);
  lConfig.SetCommandRetryCount(3);
  lConfig.SetRequestTimeout(2000);
  lConfig.SetFirstPacketTimeout(2000);
  lConfig.SetDeviceType("Jai CV A33CL");
  TbXMLDocument lDocument(TbString((aFolder + "/config.xml").c_str()));
  if (lDocument.CreateDocument(TbString("Capture_Bench"), 1, 0) != 0 || lConfig.SaveToXML(lDocument, false) != 0) {
    return false;
  }
  TbGrabber lGrabber(true, 0);
  if (lGrabber.Connect(lConfig, 0) != 0) return false;
  bool lSaved = false;
  {
    TbCameraRegistry lRegistry;
    TbCameraInterface* lCamera = nullptr;
    if (lRegistry.CreateCamera(TbString("Jai CV A33CL"), &lCamera, &lGrabber) == 0) {
      lCamera->SetParameter(ULONG{10}, LONGLONG{0x10001}, false);
      lSaved = lCamera->SaveToXML(lDocument) == 0 && lDocument.WriteToFile() == 0;
      delete lCamera;
    }
  }
  lGrabber.Disconnect();
  TbCameraRegistry::UnloadPlugIns();
  return lSaved;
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
  tbdshow::DShowHarnessOptions lOptions;
  std::string lError;
  if (!tbdshow::ParseDShowHarnessOptions(lArguments, lOptions, lError)) {
    std::cerr << "dshow-harness: " << lError << "\n";
    return 2;
  }
  if (!lStartDevice) return tbdshow::RunDShowHarness(lOptions, std::cout);

  if (std::getenv("VEXLOR_ROOT") == nullptr) setenv("VEXLOR_ROOT", TbBuildPath(""), 1);
  TbHarnessDevice lDevice("JAI CV-A33CL", 73);
  if (!lDevice.IsStarted()) {
    std::cerr << "dshow-harness: " << TbHarnessDevice::GetProgram() << " did not start\n";
    return 3;
  }
  std::cout << "device: " << lDevice.GetFirstLine();
  setenv("VEXLOR_REGISTRY", (lDevice.GetFolder() + "/registry.reg").c_str(), 1);
  setenv("VEXLOR_SYSTEM", lDevice.GetFolder().c_str(), 1);
  const std::string lBinaries = std::string(std::getenv("VEXLOR_ROOT")) + "/Binaries";
  for (const char* lServer : {"/libTbFilterMapper.so", "/ZADO_Vidlet.so"}) {
    std::string lMessage;
    if (tbtools::RegisterServer(lBinaries + lServer, false, lMessage) != 0) {
      std::cerr << "dshow-harness: " << lMessage << "\n";
      return 3;
    }
  }
  if (!WriteConfig(lDevice.GetFolder(), lDevice.GetAddress())) {
    std::cerr << "dshow-harness: cannot write " << lDevice.GetFolder() << "/config.xml with the camera's settings\n";
    return 3;
  }
  return tbdshow::RunDShowHarness(lOptions, std::cout);
}
