/*
 * Keeps two device units and their configurations behind plain C functions, so that a C program
 * can connect a pair and read its roles. The start call hands over one owning pointer; the
 * configurations borrowed from it last until the stop call deletes it. The grabber handle is owned
 * separately and has its own release.
 */
#include "MediumCDevices.h"

#include <unistd.h>

#include <memory>
#include <string>

#include "TbConfig.h"
#include "TbGrabberMedium.h"
#include "VidletUnit.h"

struct MediumCDevices {
  std::unique_ptr<tbhardware::VidletUnit> mUnits[2];
  TbConfig mConfigs[2];
};

extern "C" MediumCDevices* MediumCDevices_Start(void) {
  auto lDevices = std::make_unique<MediumCDevices>();
  const ULONG lPid = static_cast<ULONG>(getpid());
  for (int i = 0; i < 2; ++i) {
    tbhardware::VidletSettings lSettings;
    // From the lowest byte up: 127, the pid's two low bytes, then 81 or 82. Pid 0x1234 gives 127,
    // 52, 18, 81 for the first unit.
    lSettings.mAddress = 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(81 + i) << 24);
    lSettings.mListenSetIP = false;
    lSettings.mModuleID = 1;
    lDevices->mUnits[i] = std::make_unique<tbhardware::VidletUnit>(lSettings);
    // Returning here also destroys the units made so far, since lDevices still owns them.
    if (lDevices->mUnits[i]->Connect(0u) != 0) return nullptr;
    lDevices->mUnits[i]->GetGrabber().SetImageSize(64, 32, 1);
    TbConfig& lConfig = lDevices->mConfigs[i];
    lConfig.AddDevice();
    lConfig.SetAddress(("[" + tbhardware::FormatIPv4(lSettings.mAddress) + "]").c_str());
    lConfig.SetAccessMode(TbConfig::MODE_UDP);
  }
  return lDevices.release();
}

extern "C" const TbConfig* MediumCDevices_Config(MediumCDevices* aDevices, int aIndex) {
  return &aDevices->mConfigs[aIndex & 1];
}

extern "C" uint32_t MediumCDevices_Role(MediumCDevices* aDevices, int aIndex) {
  // Matches no role the caller expects, so a read that leaves it unwritten cannot pass for role 0.
  ULONG lValue = 0xFFFFFFFF;
  aDevices->mUnits[aIndex & 1]->ReadRegister(TbGrabberMedium::REGISTER_ROLE, &lValue);
  return lValue;
}

extern "C" int MediumCDevices_IsConnected(void* aHandle) {
  // A void pointer must first be cast back to the class it came from; only then can the compiler
  // find the base.
  return static_cast<TbGrabber*>(static_cast<TbGrabberMedium*>(aHandle))->IsConnected() ? 1 : 0;
}

extern "C" void MediumCDevices_Release(void* aHandle) { delete static_cast<TbGrabberMedium*>(aHandle); }

extern "C" void MediumCDevices_Stop(MediumCDevices* aDevices) {
  for (auto& lUnit : aDevices->mUnits) lUnit->Disconnect();
  delete aDevices;
}
