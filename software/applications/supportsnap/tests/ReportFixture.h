// The fixture of the report tests: a registry of the test's own with the grabber driver's
// settings and a PCI device, and a report written from chosen facts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "InjectedFacts.h"
#include "TbSupportReport.h"
#include "Win32Registry.h"

// Gives each test an empty registry in a temporary file and collects the report as one string to
// compare. SetUp has to point the registry at that file before a key is created; a test may then
// call FillRegistry, and Run writes the report from the chosen facts and whatever the registry
// holds. The location is shared state outside the fixture, and tests of one process use the same
// file name, so they cannot run in parallel threads.
inline constexpr DWORD kTypeDwordBigEndian = 5;
inline constexpr DWORD kTypeResourceList = 8;

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mRegistry = ::testing::TempDir() + "report-registry-" + std::to_string(getpid()) + ".reg";
    // A file left under this name would bring its old keys into a test that expects an empty
    // registry.
    std::remove(mRegistry.c_str());
    tbplatform::Registry::SetLocation(mRegistry);
  }
  void TearDown() override {
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistry.c_str());
  }

  // Exactly the bytes of aData are stored, without an added terminator. A failed assertion leaves
  // only this helper, and the calling test goes on.
  static void SetValue(HKEY aKey, const char* aName, DWORD aType, const std::string& aData) {
    ASSERT_EQ(RegSetValueEx(aKey, aName, 0, aType, reinterpret_cast<const BYTE*>(aData.data()),
                            static_cast<DWORD>(aData.size())),
              ERROR_SUCCESS);
  }
  // The caller closes the returned key. EXPECT is used because ASSERT cannot return from a
  // function with a result.
  static HKEY Create(HKEY aRoot, const char* aPath) {
    HKEY lKey = nullptr;
    EXPECT_EQ(RegCreateKeyEx(aRoot, aPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lKey, nullptr), ERROR_SUCCESS);
    return lKey;
  }

  // The grabber driver's parameters with a value of every kind, a sub-key with one of its own,
  // and one PCI device.
  void FillRegistry() {
    HKEY lParameters = Create(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\GrabNic\\Parameters");
    // The explicit lengths keep zero bytes that would otherwise end the string. These four bytes
    // are 256 with the low byte first; the big-endian value below is 258.
    SetValue(lParameters, "ReceiveBuffers", REG_DWORD, std::string("\x00\x01\x00\x00", 4));
    SetValue(lParameters, "SwappedLimit", kTypeDwordBigEndian, std::string("\x00\x00\x01\x02", 4));
    SetValue(lParameters, "Name", REG_SZ, std::string("grabber", 7));
    SetValue(lParameters, "Image", REG_EXPAND_SZ, std::string("%SystemRoot%\\drivers", 20));
    SetValue(lParameters, "Key", REG_BINARY, std::string("\x01\x02\xAB", 3));
    SetValue(lParameters, "Hosts", REG_MULTI_SZ, std::string("a\0b\0\0", 5));
    SetValue(lParameters, "Resources", kTypeResourceList, std::string("\x10", 1));
    SetValue(lParameters, "Marker", REG_NONE, std::string());
    SetValue(lParameters, "Wide", REG_QWORD, std::string("\x01\0\0\0\0\0\0\0", 8));
    HKEY lAdapter = Create(lParameters, "Adapter0");
    // 0x03E8, low byte first, is 1000.
    SetValue(lAdapter, "Speed", REG_DWORD, std::string("\xE8\x03\x00\x00", 4));
    // A key with neither values nor sub-keys; its handle is closed at once, while the parent must
    // still be open to create it.
    RegCloseKey(Create(lAdapter, "Empty"));
    RegCloseKey(lAdapter);
    RegCloseKey(lParameters);
    HKEY lPci = Create(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_8086&DEV_100E");
    SetValue(lPci, "DeviceDesc", REG_SZ, "Intel PRO/1000");
    RegCloseKey(lPci);
  }

  // When the report ends early, the text written up to there is still returned, with the code in
  // aResult.
  std::string Run(InjectedFacts& aFacts, const std::string& aConfiguration, ULONG& aResult) {
    std::string lText;
    TbSupportReport lReport(aFacts, [&](const std::string& aPiece) { lText += aPiece; }, aConfiguration);
    aResult = lReport.Write();
    return lText;
  }

  std::string mRegistry;
};

// Binary mode keeps CR LF as stored. A file that cannot be opened gives an empty string, so
// callers have to check for that.
inline std::string ReadWhole(const std::string& aPath) {
  std::ifstream lFile(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(lFile), std::istreambuf_iterator<char>());
}

