// vidlet-device: runs one simulated Vidlet until it is interrupted.
//
//   vidlet-device --address 127.0.0.1 --module 3 --sub 1 --name "Line 4"
//   vidlet-device --address 127.0.0.1 --camera "JAI CV-A33CL"
//
// It prints one line when its ports are bound, and one for every address it takes.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "VidletCameraRegistry.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"

using namespace tbhardware;

// Parses the options, lets the two list requests print and leave early, then connects the unit and
// waits for a signal. Exit status 2 means bad options or image size, 1 a failed connect or
// disconnect, 0 a normal end.
int main(int aCount, char** aArguments) {
  std::vector<std::string> lArguments(aArguments + 1, aArguments + aCount);
  VidletSettings lSettings;
  VidletUnitOptions lUnitOptions;
  std::string lError;
  // A false result with an empty lError is no failure: usage goes to stdout with status 0. With a
  // message, everything goes to stderr with status 2.
  if (!TakeVidletUnitOptions(lArguments, lUnitOptions, lError) ||
      !ParseVidletOptions(lArguments, lSettings, lError)) {
    if (!lError.empty()) std::fprintf(stderr, "vidlet-device: %s\n", lError.c_str());
    std::fputs(VidletUsage(), lError.empty() ? stdout : stderr);
    std::fputs(VidletUnitUsage(), lError.empty() ? stdout : stderr);
    return lError.empty() ? 0 : 2;
  }
  if (lUnitOptions.mListCameras) {
    for (const std::string& lName : VidletCameraRegistry::GetNames()) std::printf("%s\n", lName.c_str());
    return 0;
  }
  if (lUnitOptions.mListDecoders) {
    for (const std::string& lName : VidletDecoderRegistry::GetNames()) std::printf("%s\n", lName.c_str());
    return 0;
  }

  // The signals are taken by sigwait below, on this thread only.
  sigset_t lSignals;
  sigemptyset(&lSignals);
  sigaddset(&lSignals, SIGINT);
  sigaddset(&lSignals, SIGTERM);
  // Blocked before the unit exists because new threads inherit the mask. With one thread left
  // unblocked, SIGTERM could end the process there and skip Disconnect.
  pthread_sigmask(SIG_BLOCK, &lSignals, nullptr);

  VidletUnit lDevice(lSettings);
  // Declared after lDevice, so it is destroyed first, while the unit it refers to still exists.
  VidletUnitPeripherals lPeripherals(lDevice, lUnitOptions);
  if (lPeripherals.GetResult() != TB_RESULT_OK) {
    std::fprintf(stderr, "vidlet-device: invalid image size\n");
    return 2;
  }
  // Set before Connect, so no address taken from then on goes unprinted.
  lDevice.SetAddressObserver([](ULONG aAddress) {
    std::printf("vidlet-device: took address %s\n", FormatIPv4(aAddress).c_str());
    std::fflush(stdout);
  });
  if (lDevice.Connect(0u) != TB_RESULT_OK) {
    TbErrorInfo lInfo;
    lDevice.GetErrorInfo(&lInfo);
    std::fprintf(stderr, "vidlet-device: %s\n", lInfo.mMessage);
    return 1;
  }
  if (!lDevice.GetWarning().empty()) {
    std::fprintf(stderr, "vidlet-device: %s\n", lDevice.GetWarning().c_str());
  }
  std::printf("vidlet-device: %s at %s, module %u, sub-module %u, ports %u-%u\n",
              FormatMAC(lDevice.GetMAC()).c_str(), FormatIPv4(lDevice.GetAddress()).c_str(),
              lDevice.GetModuleID(), lDevice.GetSubID(), TB_ENGINE_CMD_PORT, TB_ENGINE_DATA_PORT);
  // A piped stdout is fully buffered; without the flush a reader waiting for this line, such as
  // DeviceProcess::NextLine, would get nothing.
  std::fflush(stdout);

  int lSignal = 0;
  // A signal that came during Connect is still pending and ends the wait at once.
  sigwait(&lSignals, &lSignal);
  return lDevice.Disconnect() == TB_RESULT_OK ? 0 : 1;
}
