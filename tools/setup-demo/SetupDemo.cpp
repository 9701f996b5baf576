// setup-demo <folder> [--from-machine]
// setup-demo --package <folder>      (the installation package alone, as the build lays it)
//
// Writes <folder>/system, a simulated Windows system for NicSetup, and <folder>/package, its
// installation package ("Windows 2000" and "Intel"). Without --from-machine the system holds
// three adapters (one of ours without a driver, one running GrabNic, one running Intel's
// driver); with it, the network controllers of /sys/bus/pci/devices, read and never changed.
// Then:
//
//   cd <folder>/package
//   VEXLOR_SYSTEM=<folder>/system VEXLOR_REGISTRY=<folder>/system/registry.reg NicSetup
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "SetupSystemWriter.h"

namespace {

// A file that is missing or empty gives an empty string rather than an exception.
std::string ReadLine(const std::filesystem::path& aPath) {
  std::ifstream lStream(aPath);
  std::string lLine;
  std::getline(lStream, lLine);
  return lLine;
}

// Base 0 lets stoul follow the prefix, so "0x8086" is read as hexadecimal. It throws on an empty
// line, which is how an unreadable file shows itself to FromMachine.
unsigned ReadNumber(const std::filesystem::path& aPath) { return static_cast<unsigned>(std::stoul(ReadLine(aPath), nullptr, 0)); }

void FromMachine() {
  std::error_code lError;
  int lCount = 0;
  // With lError passed, a machine without this folder gives an empty loop instead of an exception,
  // and the system is left without adapters.
  for (const auto& lDevice : std::filesystem::directory_iterator("/sys/bus/pci/devices", lError)) {
    // Each device has its own try: one whose files cannot be read is dropped and the loop goes on
    // to the next.
    try {
      // The class file holds three bytes with the base class on top: 0x020000 >> 16 is 0x02 and
      // passes, while a display controller's 0x030000 gives 0x03 and is skipped.
      if ((ReadNumber(lDevice.path() / "class") >> 16) != 0x02) continue;  // network controllers only
      char lKey[64];
      // The subsystem's device comes before its vendor, the reverse of the VEN and DEV order:
      // device 0x1376 of vendor 0x8086 gives SUBSYS_13768086.
      std::snprintf(lKey, sizeof lKey, "VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_%02X", ReadNumber(lDevice.path() / "vendor"),
                    ReadNumber(lDevice.path() / "device"), ReadNumber(lDevice.path() / "subsystem_device"),
                    ReadNumber(lDevice.path() / "subsystem_vendor"), ReadNumber(lDevice.path() / "revision"));
      // The counter makes the instance part differ between two identical cards, whose keys would
      // otherwise be the same. A device that failed to read above has used up no number.
      tbsetup::AddPciDevice(lKey, "3&" + std::to_string(lCount++), true,
                            {{"DeviceDesc", "Ethernet Controller"}, {"LocationInformation", lDevice.path().filename().string()}});
    } catch (...) {
    }
  }
}

void Fixtures() {
  tbsetup::AddPciDevice("VEN_1D5A&DEV_1076&SUBSYS_00001D5A&REV_05", "3&11583659&0&10", true,
                        {{"DeviceDesc", "Ethernet Controller"}, {"LocationInformation", "PCI bus 2, device 2, function 0"},
                         {"UINumber", "2"}});
  const std::string lGrabber = "{FF646F80-8DEF-11D2-9449-00105A075F6B}";
  // The Driver value is the class GUID with a numbered subkey, here 0000. It has to match the key
  // written below with InfPath, just as Service has to match the GrabNic key under Services.
  tbsetup::AddPciDevice("VEN_8086&DEV_107C&SUBSYS_13768086&REV_05", "3&11583659&0&18", true,
                        {{"DeviceDesc", "Intel PRO/1000 Grabber Adapter (82541 PI)"}, {"Class", "PRO/1000 Grabber Devices"},
                         {"ClassGUID", lGrabber}, {"Service", "GrabNic"}, {"Driver", lGrabber + "\\0000"},
                         {"Mfg", "Vexlor Systems"}, {"LocationInformation", "PCI bus 2, device 3, function 0"}, {"UINumber", "3"}});
  tbsetup::WriteKey("SYSTEM\\CurrentControlSet\\Control\\Class\\" + lGrabber,
                    {{"Class", "PRO/1000 Grabber Devices"}, {"Installer32", "GrabNic.dll,GrabNicGrabberClassInstaller"}});
  tbsetup::WriteKey("SYSTEM\\CurrentControlSet\\Control\\Class\\" + lGrabber + "\\0000", {{"InfPath", "oem4.inf"}});
  tbsetup::WriteKey("SYSTEM\\CurrentControlSet\\Services\\GrabNic", {{"ImagePath", "system32\\drivers\\GrabNic.sys"}});
  // This version is lower than the 1, 5, 0, 3 that Package gives its GrabNic.sys, so the demo
  // starts with an older driver installed than the package offers.
  tbsetup::WriteVersionedFile("C:\\Windows\\system32\\drivers\\GrabNic.sys", "040904b0", "1, 4, 0, 12");
  tbsetup::WriteTextFile("C:\\Windows\\system32\\GrabNic.dll", "class installer");
  const std::string lNet = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
  tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00008086&REV_05", "3&11583659&0&20", true,
                        {{"DeviceDesc", "Intel(R) PRO/1000 GT Desktop Adapter"}, {"Class", "Net"}, {"ClassGUID", lNet},
                         {"Service", "e1000"}, {"Driver", lNet + "\\0007"}, {"Mfg", "Intel"},
                         {"LocationInformation", "PCI bus 2, device 4, function 0"}, {"UINumber", "4"}});
  tbsetup::WriteKey("SYSTEM\\CurrentControlSet\\Services\\e1000", {{"ImagePath", "system32\\DRIVERS\\E1000325.sys"}});
  tbsetup::WriteVersionedFile("C:\\Windows\\system32\\drivers\\E1000325.sys", "000004B0", "8.9.1.0");
}

// Needs no simulated system, which is why --package can call it alone. The paths it writes are
// real ones under aFolder, unlike the C:\Windows paths in Fixtures.
void Package(const std::filesystem::path& aFolder) {
  // The closing slash matters, since file names are appended directly.
  const std::string lW2k = (aFolder / "Windows 2000").string() + "/";
  const std::string lIntel = (aFolder / "Intel").string() + "/";
  tbsetup::WriteVersionedFile(lW2k + "GrabNic.sys", "040904b0", "1, 5, 0, 3");
  tbsetup::WriteTextFile(lW2k + "GrabNic.dll", "class installer");
  tbsetup::WriteVersionedFile(lW2k + "VidletHimem.sys", "040904b0", "2, 3, 0, 1");
  std::string lGrabNic =
      "; GrabNic for the supported adapters\n[Version]\nClassGUID={FF646F80-8DEF-11D2-9449-00105A075F6B}\n"
      "Class=PRO/1000 Grabber Devices\nProvider=Vexlor Systems\n[ClassInstall32]\n[Devices]\n";
  std::string lE1000 = "[Version]\nClassGUID={4D36E972-E325-11CE-BFC1-08002BE10318}\nClass=Net\nProvider=Intel\n[Devices]\n";
  // Both Intel files share this header. The copy is taken before the loop adds device rows, so
  // each then collects only its own.
  std::string lE1Express = lE1000;
  // Each device id gives two GrabNic rows, one per vendor, and one Intel row for vendor 8086
  // alone: ten rows in GrabNic.inf and five shared between the two Intel files.
  for (const char* lDevice : {"1076", "107C", "105E", "107D", "109A"}) {
    for (const char* lVendor : {"8086", "1D5A"}) {
      lGrabNic += std::string("PCI\\VEN_") + lVendor + "&DEV_" + lDevice + "=GrabNic,drivers\\GrabNic.sys,Intel PRO/1000 Grabber Adapter\n";
    }
    // All five listed ids compare at or above "105E" as text, so the two exclusions decide: 1076
    // and 107C go to e1000, and 105E, 107D and 109A to e1express. Another e1000 id in this range
    // has to be excluded here as well.
    const bool lExpress = std::string(lDevice) >= "105E" && std::string(lDevice) != "1076" && std::string(lDevice) != "107C";
    (lExpress ? lE1Express : lE1000) += std::string("PCI\\VEN_8086&DEV_") + lDevice +
                                        (lExpress ? "=e1express,drivers\\E1e5032.sys,Intel(R) PRO/1000 PT Network Connection\n"
                                                  : "=e1000,drivers\\E1000325.sys,Intel(R) PRO/1000 MT Network Connection\n");
  }
  tbsetup::WriteTextFile(lW2k + "GrabNic.inf", lGrabNic);
  tbsetup::WriteTextFile(lIntel + "e1000325.inf", lE1000);
  tbsetup::WriteVersionedFile(lIntel + "E1000325.sys", "000004B0", "8.10.3.0");
  tbsetup::WriteTextFile(lIntel + "e1e5132.inf", lE1Express);
  tbsetup::WriteVersionedFile(lIntel + "E1e5032.SYS", "000004B0", "9.12.30.0");
}

}  // namespace

int main(int aArgumentCount, char** aArguments) {
  if (aArgumentCount < 2) {
    std::fprintf(stderr, "usage: setup-demo <folder> [--from-machine]\n");
    return 2;
  }
  if (std::string(aArguments[1]) == "--package" && aArgumentCount > 2) {
    Package(std::filesystem::absolute(aArguments[2]));
    return 0;
  }
  // Made absolute because the printed command changes folder first; a relative VEXLOR_SYSTEM would
  // then be looked up from inside the package folder.
  const std::filesystem::path lFolder = std::filesystem::absolute(aArguments[1]);
  // Has to come before FromMachine or Fixtures: their calls name no system folder, so they rely on
  // the one set up here.
  tbsetup::CreateSystem((lFolder / "system").string());
  if (aArgumentCount > 2 && std::string(aArguments[2]) == "--from-machine") {
    FromMachine();
  } else {
    Fixtures();
  }
  Package(lFolder / "package");
  std::printf("cd %s && VEXLOR_SYSTEM=%s VEXLOR_REGISTRY=%s NicSetup\n", (lFolder / "package").c_str(),
              (lFolder / "system").c_str(), (lFolder / "system" / "registry.reg").c_str());
  return 0;
}
